#pragma once
// MIDI through FluidSynth, driven by whoever renders it (no audio driver of its own): one engine per
// MIDI output, one synthesiser and sequencer per song.

#include <cstdint>
#include <memory>
#include <string>

#include "soundlib/AudioDevice.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_player_t fluid_player_t;

namespace brinkel {

class MidiSong : public MidiRenderSource {
public:
    MidiSong(fluid_settings_t* settings, const std::string& soundFont);
    ~MidiSong() override;  // the song must be detached from every device first
    MidiSong(const MidiSong&) = delete;
    MidiSong& operator=(const MidiSong&) = delete;

    // False when the synthesiser or its SoundFont could not be made.
    bool Ready() const { return synth_ != nullptr; }
    // A new sequencer holding a copy of the file.
    bool Load(const uint8_t* data, int32_t size);
    void Unload();
    bool Start(bool loop);
    bool IsPlaying() const;
    // Stops the sequencer and silences every voice (only while detached).
    void Stop();
    void Render(float* out, int32_t frames) override;

private:
    fluid_synth_t* synth_ = nullptr;
    fluid_player_t* player_ = nullptr;
};

class MidiEngine {
public:
    explicit MidiEngine(int32_t sampleRate, std::string soundFont);
    ~MidiEngine();
    MidiEngine(const MidiEngine&) = delete;
    MidiEngine& operator=(const MidiEngine&) = delete;

    std::unique_ptr<MidiSong> NewSong();

private:
    fluid_settings_t* settings_;
    std::string soundFont_;
};

// The first SoundFont of the configured list that exists, or "".
std::string DefaultSoundFont();

}  // namespace brinkel
