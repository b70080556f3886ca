#pragma once
// The library's own audio output: looping streaming buffers in their own PCM format, mixed by a
// device, and MIDI songs rendered into the same mix.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace brinkel {

struct AudioFormat {
    int32_t Channels = 0;
    int32_t SampleRate = 0;
    int32_t BitsPerSample = 0;  // 8 unsigned; 16, 24, 32 signed little-endian

    int32_t BlockAlign() const { return Channels * BitsPerSample / 8; }
    int64_t AvgBytesPerSec() const { return static_cast<int64_t>(SampleRate) * BlockAlign(); }
    uint8_t Silence() const { return BitsPerSample == 8 ? 0x80 : 0; }
};

enum class LockResult { Ok, Lost, Error };

// A locked span of a buffer, wrapping at its end: P1/N1 then P2/N2.
struct LockedRegion {
    uint8_t* P1 = nullptr;
    int32_t N1 = 0;
    uint8_t* P2 = nullptr;
    int32_t N2 = 0;
    int32_t Offset = 0;
};

// Renders stereo float frames into a mix (a MIDI song).
class MidiRenderSource {
public:
    virtual ~MidiRenderSource() = default;
    // Writes `frames` interleaved stereo frames into `out`.
    virtual void Render(float* out, int32_t frames) = 0;
};

class AudioDevice;

// One looping buffer of a device. Every call is thread-safe against the device's mixer.
class StreamBuffer {
public:
    StreamBuffer(AudioDevice& device, const AudioFormat& format, int32_t size);
    ~StreamBuffer();  // detaches from the mixer first
    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;

    const AudioFormat& Format() const { return format_; }
    int32_t Size() const { return size_; }
    int32_t Serial() const { return serial_; }

    // Hands out `bytes` at `offset`; what is written there reaches the buffer at Unlock.
    LockResult Lock(int32_t offset, int32_t bytes, LockedRegion& region);
    void Unlock(const LockedRegion& region);
    bool Restore();
    void Play(bool looping);
    void Stop();  // the cursor stays
    bool IsPlaying();
    // The first byte not yet consumed.
    int32_t GetCurrentPosition();
    void SetCurrentPosition(int32_t position);

    // Device side, with the device's mutex held.
    std::vector<uint8_t> Memory;
    int32_t Position = 0;
    bool Playing = false;
    bool Looping = false;
    int64_t RunMs = 0;     // time consumed since the position was last set or playing started
    int64_t RunBytes = 0;  // whole frames consumed in that run
    int64_t LastMs = 0;    // clock devices: when the buffer was last caught up
    double Phase = 0;      // resampling mixers: fraction between the current frame and the next
    // Consumes the whole frames of `ms` more playing time; `sink(data, n)` sees each consumed span.
    template <class Sink>
    void ConsumeMs(int64_t ms, Sink&& sink);
    // Advances the position by `bytes`, stopping at the end when not looping.
    template <class Sink>
    void Consume(int64_t bytes, Sink&& sink);

private:
    AudioDevice& device_;
    AudioFormat format_;
    int32_t size_;
    int32_t serial_;
    std::vector<uint8_t> staging_;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // A silent buffer, or null when the format or size is out of range.
    std::unique_ptr<StreamBuffer> CreateBuffer(const AudioFormat& format, int32_t bytes);
    // The rate at which attached MIDI songs render; 0 = this device plays no MIDI.
    virtual int32_t MidiSampleRate() const = 0;
    void AttachMidi(MidiRenderSource* source);
    void DetachMidi(MidiRenderSource* source);  // when it returns, the source is not rendering

protected:
    friend class StreamBuffer;
    // Brings the buffer up to date before it is read or changed (mutex held).
    virtual void CatchUp(StreamBuffer&) {}
    virtual LockResult NextLockResult(StreamBuffer&) { return LockResult::Ok; }
    virtual void OnCreated(StreamBuffer&) {}
    virtual void OnLocked(StreamBuffer&, int32_t, int32_t) {}
    virtual void OnPositionSet(StreamBuffer&, int32_t) {}
    virtual void OnDestroyed(StreamBuffer&) {}

    std::mutex mutex_;
    std::vector<StreamBuffer*> buffers_;
    std::vector<MidiRenderSource*> midi_;
    int32_t nextSerial_ = 0;
};

template <class Sink>
void StreamBuffer::Consume(int64_t bytes, Sink&& sink) {
    while (bytes > 0 && Playing) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(bytes, size_ - Position));
        sink(Memory.data() + Position, n);
        bytes -= n;
        Position += n;
        if (Position == size_) {
            Position = 0;
            if (!Looping) Playing = false;
        }
    }
}

template <class Sink>
void StreamBuffer::ConsumeMs(int64_t ms, Sink&& sink) {
    RunMs += ms;
    const int64_t align = format_.BlockAlign();
    const int64_t target = RunMs * format_.AvgBytesPerSec() / 1000 / align * align;
    const int64_t bytes = target - RunBytes;
    RunBytes = target;
    Consume(bytes, sink);
}

}  // namespace brinkel
