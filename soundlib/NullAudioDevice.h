#pragma once
// A device without a sound card: buffers play silently, their cursors moving with the clock.

#include "soundlib/AudioDevice.h"
#include "soundlib/Clock.h"

namespace brinkel {

class NullAudioDevice : public AudioDevice {
public:
    explicit NullAudioDevice(Clock& clock) : clock_(clock) {}
    int32_t MidiSampleRate() const override { return 0; }

protected:
    void CatchUp(StreamBuffer& buffer) override;

private:
    Clock& clock_;
};

}  // namespace brinkel
