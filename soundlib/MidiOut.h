#pragma once
// MIDI sounds: a Standard MIDI File from the caller's source, synthesised into the device's mix.

#include <memory>
#include <string>

#include "soundlib/AudioDevice.h"
#include "soundlib/Clock.h"
#include "soundlib/MidiEngine.h"
#include "soundlib/SoundOut.h"
#include "soundlib/Source.h"

namespace brinkel {

// Holds the MIDI engine of one output; no engine when the device plays no MIDI.
class CImportMIDIOut {
public:
    CImportMIDIOut(std::shared_ptr<AudioDevice> device, Clock& clock, const std::string& soundFont);
    virtual ~CImportMIDIOut() = default;

    const std::shared_ptr<AudioDevice> Device;
    Clock& OutClock;
    const std::unique_ptr<MidiEngine> Engine;
};

class CMidiBuf : public ISoundBufferBase {
public:
    enum State { Empty = 0, Loaded = 1, Started = 2, SeenPlaying = 3, Stopped = 4 };

    // Makes the synthesiser and loads the SoundFont: the slow part, done before the player's lock.
    explicit CMidiBuf(CImportMIDIOut& out);
    ~CMidiBuf() override;
    void SetId(int32_t id) override { id_ = id; }
    int32_t GetId() override { return id_; }
    void Play(bool loop, int32_t ms) override;
    bool IsFinished() override;
    void Stop() override;
    // Takes over the source (closing one held before).
    void SetSource(const BrinkelSource& source);

    bool Load(const uint8_t* data, int32_t size);
    void Start();
    void Unload();
    int GetState() const { return state_; }
    int64_t LengthMs() const { return lengthMs_; }

private:
    CImportMIDIOut& out_;
    std::unique_ptr<MidiSong> song_;  // null when no MIDI can be played
    int state_ = Empty;
    OwnedSource source_;
    int32_t id_ = -1;
    bool loop_ = false;
    int64_t startTime_ = 0;
    int64_t lengthMs_ = -1;  // the time limit of a loop, or the length of a sound played once
    int64_t fileLengthMs_ = 0;
};

class CMIDIOut {
public:
    CMIDIOut(std::shared_ptr<AudioDevice> device, Clock& clock, const std::string& soundFont);
    virtual ~CMIDIOut();
    CMidiBuf* CreateBuffer();
    void Update(ISoundBufferBase*) {}  // the synthesiser plays by itself
    void DeleteBuffer(ISoundBufferBase* sound);

private:
    std::unique_ptr<CImportMIDIOut> import_;
};

}  // namespace brinkel
