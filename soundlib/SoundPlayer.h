#pragma once
// The player: a list of playing sounds and a 20 ms pump that refills them and removes those that
// have finished.

#include <memory>
#include <string>
#include <vector>

#include "soundlib/Brinkel.h"
#include "soundlib/Clock.h"
#include "soundlib/CriticalSection.h"
#include "soundlib/DxSoundOut.h"
#include "soundlib/MidiOut.h"
#include "soundlib/Timer.h"

namespace brinkel {

enum SoundType : int32_t { kWav = 1, kOgg = 2, kMp3 = 3, kMidi = 4 };

class CImportSoundPlayer {
public:
    // device null: the library's shared device. The timer is set to 20 ms and started.
    CImportSoundPlayer(std::shared_ptr<AudioDevice> device, Clock& clock, std::unique_ptr<CTimer> timer,
                       const std::string& soundFont);
    virtual ~CImportSoundPlayer();
    CImportSoundPlayer(const CImportSoundPlayer&) = delete;
    CImportSoundPlayer& operator=(const CImportSoundPlayer&) = delete;

    // The sound's id (negative for MIDI), or 0 when nothing was started. ms: a loop's time limit,
    // -1 = none. An unsupported type leaves the source alone; any other source is taken over.
    int32_t PlaySound(const BrinkelSource& source, int32_t type, bool loop, int32_t ms);
    int32_t Play(const BrinkelSource& source, int32_t type) { return PlaySound(source, type, false, -1); }
    int32_t LoopPlay(const BrinkelSource& source, int32_t type, int32_t ms) {
        return PlaySound(source, type, true, ms);
    }
    bool Stop(int32_t id);
    void StopAll();
    // One tick: never waits for the lock.
    void Pump();
    static void PumpTimerCallback(CTimer* timer, void* player);

    size_t SoundCount();
    CCriticalSectionEx& ListLock() { return lock_; }
    void SetLastId(int32_t id) { lastId_ = id; }  // tests: the wrap of the counter

private:
    void RemoveAt(size_t index);

    std::vector<ISoundBufferBase*> sounds_;
    int32_t lastId_ = 10000;
    std::unique_ptr<CDxSoundOut> dx_;
    std::unique_ptr<CMIDIOut> midi_;
    std::unique_ptr<CTimer> timer_;
    CCriticalSectionEx lock_;
};

// What a player handle points at; it only forwards.
class CSoundPlayer {
public:
    explicit CSoundPlayer(std::unique_ptr<CImportSoundPlayer> player) : player_(std::move(player)) {}
    virtual ~CSoundPlayer() = default;
    CImportSoundPlayer& Player() { return *player_; }

private:
    std::unique_ptr<CImportSoundPlayer> player_;
};

}  // namespace brinkel
