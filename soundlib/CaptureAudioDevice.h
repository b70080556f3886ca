#pragma once
// A device for tests: time passes only through Advance, and every byte a buffer plays is captured
// in the buffer's own format, kept after the buffer is gone. Buffers are named by their serial,
// the order in which the device created them.

#include <deque>
#include <utility>

#include "soundlib/AudioDevice.h"
#include "soundlib/Clock.h"

namespace brinkel {

class CaptureAudioDevice : public AudioDevice {
public:
    explicit CaptureAudioDevice(ManualClock& clock) : clock_(clock) {}
    int32_t MidiSampleRate() const override;

    // Moves the clock by `ms` and plays that much of every playing buffer and attached song.
    void Advance(int64_t ms);
    // The next `count` locks of the buffer answer `result`.
    void FailNextLock(int32_t serial, LockResult result, int count = 1);

    int32_t BufferCount();
    std::vector<uint8_t> Captured(int32_t serial);
    std::vector<std::pair<int32_t, int32_t>> Locks(int32_t serial);  // (offset, size)
    std::vector<int32_t> PositionsSet(int32_t serial);
    std::vector<uint8_t> Memory(int32_t serial);  // empty once the buffer is gone
    bool Alive(int32_t serial);
    // Stereo float frames rendered by attached songs (only while one was attached).
    std::vector<float> MidiCaptured();

protected:
    void OnCreated(StreamBuffer& buffer) override;
    void OnDestroyed(StreamBuffer& buffer) override;
    LockResult NextLockResult(StreamBuffer& buffer) override;
    void OnLocked(StreamBuffer& buffer, int32_t offset, int32_t size) override;
    void OnPositionSet(StreamBuffer& buffer, int32_t position) override;

private:
    struct Record {
        StreamBuffer* Live = nullptr;
        std::vector<uint8_t> Captured;
        std::vector<std::pair<int32_t, int32_t>> Locks;
        std::vector<int32_t> Positions;
        std::deque<LockResult> Failures;
    };
    Record& At(int32_t serial);

    ManualClock& clock_;
    std::deque<Record> records_;
    int64_t midiRunMs_ = 0;
    int64_t midiFrames_ = 0;
    std::vector<float> midiCaptured_;
    std::vector<float> scratch_;
};

}  // namespace brinkel
