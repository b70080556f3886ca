#pragma once
// Decoded sounds streamed through a 200 ms looping device buffer that the pump refills.

#include <memory>

#include "soundlib/AudioDevice.h"
#include "soundlib/Clock.h"
#include "soundlib/SoundDecoder.h"
#include "soundlib/SoundOut.h"

namespace brinkel {

class CDxSoundBuffer : public ISoundBufferBase {
public:
    CDxSoundBuffer(std::shared_ptr<AudioDevice> device, Clock& clock);
    ~CDxSoundBuffer() override;
    void SetId(int32_t id) override { id_ = id; }
    int32_t GetId() override { return id_; }
    void Play(bool loop, int32_t ms) override;
    bool IsFinished() override;
    void Stop() override;
    // Takes the decoder and makes a device buffer in its format (none when the device refuses it).
    void SetDecoder(std::unique_ptr<ISoundDecoder> decoder);

    void Refill();
    bool IsPlaying() const { return playing_; }
    StreamBuffer* DeviceBuffer() const { return buffer_.get(); }
    int32_t BufferSize() const { return size_; }
    int32_t WriteCursor() const { return writeCursor_; }
    int64_t EndTime() const { return endTime_; }
    bool Restarting() const { return restart_; }

private:
    void FillFromDecoder(uint8_t* out, int32_t length);
    bool DataEnded();

    std::shared_ptr<AudioDevice> device_;
    Clock& clock_;
    std::unique_ptr<ISoundDecoder> decoder_;
    std::unique_ptr<StreamBuffer> buffer_;
    bool playing_ = false;
    int64_t startTime_ = 0;
    int32_t size_ = 0;
    int32_t durationMs_;
    int32_t writeCursor_ = 0;
    bool loop_ = false;
    int64_t endTime_ = -1;  // ms after the start; -1 = none yet
    bool restart_ = false;
    int32_t id_ = -1;
    uint8_t silence_ = 0;
};

class CDxSoundOut : public ISoundOut {
public:
    // Without a device, Init takes the library's shared one.
    explicit CDxSoundOut(Clock& clock, std::shared_ptr<AudioDevice> device = nullptr);
    bool Init() override;
    CDxSoundBuffer* CreateBuffer() override;
    void Update(ISoundBufferBase* sound) override;
    void DeleteBuffer(ISoundBufferBase* sound) override;
    const std::shared_ptr<AudioDevice>& Device() const { return device_; }

private:
    Clock& clock_;
    std::shared_ptr<AudioDevice> injected_;
    std::shared_ptr<AudioDevice> device_;
};

// The library's one sound card, opened by its first user and closed with its last; a silent
// device when there is no sound card.
std::shared_ptr<AudioDevice> SharedAudioDevice(Clock& clock);

}  // namespace brinkel
