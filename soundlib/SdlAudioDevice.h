#pragma once
// The sound card through SDL's audio subsystem: a callback mixes every playing buffer (linear
// resampling to the card's rate) and every attached MIDI song.

#include <memory>

#include "soundlib/AudioDevice.h"

namespace brinkel {

class SdlAudioDevice : public AudioDevice {
public:
    // Null when SDL has no usable audio device.
    static std::unique_ptr<SdlAudioDevice> Open();
    ~SdlAudioDevice() override;
    int32_t MidiSampleRate() const override { return rate_; }

private:
    SdlAudioDevice(uint32_t id, int32_t rate, int32_t period);
    static void Callback(void* self, uint8_t* stream, int length);
    void Mix(float* out, int32_t frames);

    uint32_t id_;
    int32_t rate_;
    std::vector<float> scratch_;  // one period of a MIDI song, allocated once
};

// Adds `frames` stereo float frames of a playing buffer at `outRate` to `out`, consuming whole
// frames of it (with the device's mutex held).
void MixStream(StreamBuffer& b, float* out, int32_t frames, int32_t outRate);

}  // namespace brinkel
