#pragma once
// MIDI through FluidSynth, driven by whoever renders it (no audio driver of its own): one engine per
// MIDI output, one sequencer per song, one synthesiser per song that plays at the same time. A song
// that ends hands its synthesiser back to the engine, reset, for the next: making one and loading
// its SoundFont is slow, and the library keeps a little memory of every synthesiser ever made.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "soundlib/AudioDevice.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_player_t fluid_player_t;

namespace brinkel {

// The engine's settings and the synthesisers no song holds; shared by the engine and its songs, so
// that a song may outlive its engine.
class SynthPool {
public:
    SynthPool(int32_t sampleRate, std::string soundFont);
    ~SynthPool();
    SynthPool(const SynthPool&) = delete;
    SynthPool& operator=(const SynthPool&) = delete;

    struct Synth {
        fluid_synth_t* Handle = nullptr;
        int64_t FramesRendered = 0;  // handed out since it was made
    };
    // An idle synthesiser, or a new one with the SoundFont loaded; no handle when none can be made.
    Synth Take();
    // Silences it and puts it back as a new one starts: programs, controllers, voices and effects
    // reset, the frames left of its last block thrown away.
    void Give(Synth synth);
    int32_t Made() const;

private:
    fluid_settings_t* settings_ = nullptr;
    const std::string soundFont_;
    mutable std::mutex mutex_;
    std::vector<Synth> idle_;
    int32_t made_ = 0;
};

class MidiSong : public MidiRenderSource {
public:
    explicit MidiSong(std::shared_ptr<SynthPool> pool);
    ~MidiSong() override;  // the song must be detached from every device first
    MidiSong(const MidiSong&) = delete;
    MidiSong& operator=(const MidiSong&) = delete;

    // False when the synthesiser or its SoundFont could not be made.
    bool Ready() const { return synth_.Handle != nullptr; }
    // A new sequencer holding a copy of the file.
    bool Load(const uint8_t* data, int32_t size);
    void Unload();
    bool Start(bool loop);
    bool IsPlaying() const;
    // Stops the sequencer and silences every voice (only while detached).
    void Stop();
    void Render(float* out, int32_t frames) override;

private:
    std::shared_ptr<SynthPool> pool_;
    SynthPool::Synth synth_;
    fluid_player_t* player_ = nullptr;
};

class MidiEngine {
public:
    explicit MidiEngine(int32_t sampleRate, std::string soundFont);
    MidiEngine(const MidiEngine&) = delete;
    MidiEngine& operator=(const MidiEngine&) = delete;

    std::unique_ptr<MidiSong> NewSong();
    // How many synthesisers the engine has made.
    int32_t SynthesisersMade() const { return pool_->Made(); }

private:
    std::shared_ptr<SynthPool> pool_;
};

// The first SoundFont of the configured list that exists, or "".
std::string DefaultSoundFont();

}  // namespace brinkel
