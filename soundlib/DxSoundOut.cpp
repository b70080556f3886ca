/*
 * Streams a decoder's PCM through a short looping device buffer. Play primes nearly the whole
 * buffer and starts it looping; at each pump Update calls Refill, which writes fresh decoded bytes
 * from the write cursor into the span the play cursor has left behind. Ending is judged by time
 * alone: IsFinished compares the clock with endTime_, set by Play or, for a one-shot sound, once
 * its data runs out.
 */
#include "soundlib/DxSoundOut.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "soundlib/NullAudioDevice.h"
#include "soundlib/OutputConfig.h"
#include "soundlib/SdlAudioDevice.h"

namespace brinkel {

// Held only weakly here, so the device closes when its last user releases it and the next caller
// opens a new one; that caller's clock drives a null device.
std::shared_ptr<AudioDevice> SharedAudioDevice(Clock& clock) {
    static std::mutex mutex;
    static std::weak_ptr<AudioDevice> shared;
    std::lock_guard lock(mutex);
    std::shared_ptr<AudioDevice> device = shared.lock();
    if (device == nullptr) {
        device = SdlAudioDevice::Open();
        if (device == nullptr) device = std::make_shared<NullAudioDevice>(clock);
        shared = device;
    }
    return device;
}

CDxSoundBuffer::CDxSoundBuffer(std::shared_ptr<AudioDevice> device, Clock& clock)
    : device_(std::move(device)), clock_(clock), durationMs_(config::kBufferMs) {}

CDxSoundBuffer::~CDxSoundBuffer() {
    Stop();
    buffer_.reset();
    decoder_.reset();  // closes the source
}

void CDxSoundBuffer::SetDecoder(std::unique_ptr<ISoundDecoder> decoder) {
    buffer_.reset();
    decoder_ = std::move(decoder);
    const AudioFormat format{decoder_->Channels(), decoder_->SampleRate(), decoder_->BitsPerSample()};
    // The bytes of durationMs_ rounded down to whole 4-byte units: 44100 Hz stereo 16-bit over 200
    // ms gives 176400 * 200 / 4000 * 4 = 35280.
    size_ = static_cast<int32_t>(std::min<int64_t>(format.AvgBytesPerSec() * durationMs_ / 4000 * 4, INT32_MAX));
    silence_ = format.Silence();
    if (device_ != nullptr) buffer_ = device_->CreateBuffer(format, size_);
}

void CDxSoundBuffer::Play(bool loop, int32_t ms) {
    loop_ = loop;
    endTime_ = ms;
    // A sound played once that has no device buffer ends at the next pump instead of holding its
    // decoder and source until it is stopped.
    if (buffer_ == nullptr && !loop) endTime_ = 0;
    if (playing_) Stop();
    startTime_ = clock_.NowMs();
    if (buffer_ != nullptr) {
        decoder_->SeekMs(0);
        // With the cursor parked 4 bytes before the end, Refill sees almost the whole buffer as
        // free and fills it; the cursor then returns to 0 so playback starts at the first written
        // byte.
        buffer_->SetCurrentPosition(size_ - 4);
        writeCursor_ = 0;
        restart_ = false;
        Refill();
        buffer_->SetCurrentPosition(0);
        buffer_->Play(true);
    }
    playing_ = true;
}

// A negative end time never finishes; an end time of 0 finishes at the first check.
bool CDxSoundBuffer::IsFinished() { return endTime_ >= 0 && clock_.NowMs() >= startTime_ + endTime_; }

void CDxSoundBuffer::Stop() {
    if (!playing_) return;
    if (buffer_ != nullptr) buffer_->Stop();
    playing_ = false;
}

// The data has ended only when asking for more gives a block that is still consumed.
bool CDxSoundBuffer::DataEnded() { return decoder_->Decode()->Consumed(); }

void CDxSoundBuffer::Refill() {
    if (buffer_ == nullptr) return;
    int64_t free = 0;
    if (restart_) {
        writeCursor_ = 0;
        free = size_ - 4;
        buffer_->SetCurrentPosition(size_ - 4);
        // Resynchronises with wall time: a looping 3000 ms sound checked 7500 ms after its start
        // seeks to 1500.
        const int64_t elapsed = clock_.NowMs() - startTime_;
        const int64_t length = decoder_->LengthMs();
        decoder_->SeekMs(loop_ ? (length > 0 ? elapsed % length : 0) : elapsed);
    } else {
        free = buffer_->GetCurrentPosition() - writeCursor_;
    }
    if (free < 0) free += size_;
    // Waits until at least a quarter of the buffer has played, and writes at most free minus 4
    // bytes so the write cursor stops short of the play cursor.
    if (free < size_ / 4) return;
    const auto bytes = static_cast<int32_t>((free - 4) / 4 * 4);
    if (bytes <= 0) return;
    LockedRegion region;
    LockResult result = buffer_->Lock(writeCursor_, bytes, region);
    // A lost buffer is restored and tried once more; any other failure makes the next pump rewrite
    // the buffer from a resynchronised position.
    if (result == LockResult::Lost) {
        buffer_->Restore();
        result = buffer_->Lock(writeCursor_, bytes, region);
    }
    if (result != LockResult::Ok) {
        restart_ = true;
        return;
    }
    FillFromDecoder(region.P1, region.N1);
    FillFromDecoder(region.P2, region.N2);
    buffer_->Unlock(region);
    // Gives the bytes still buffered time to play: data ending 5000 ms in with a 200 ms buffer
    // ends the sound at 5400.
    if (!loop_ && endTime_ < 0 && DataEnded()) endTime_ = 2 * durationMs_ + (clock_.NowMs() - startTime_);
    writeCursor_ = (writeCursor_ + bytes) % size_;
    if (restart_) {
        buffer_->SetCurrentPosition(0);
        restart_ = false;
    }
}

void CDxSoundBuffer::FillFromDecoder(uint8_t* out, int32_t length) {
    while (length > 0) {
        SoundBlock* block = decoder_->Decode();
        // A looping sound rewinds once at its end; if the rewound data is still empty, the rest of
        // the span is filled with silence.
        if (loop_ && block->Consumed()) {
            decoder_->SeekMs(0);
            block = decoder_->Decode();
        }
        if (block->Consumed()) {
            std::memset(out, silence_, static_cast<size_t>(length));
            return;
        }
        const int32_t n = std::min(length, block->Length - block->ReadPos);
        std::memcpy(out, block->Data + block->ReadPos, static_cast<size_t>(n));
        block->ReadPos += n;
        out += n;
        length -= n;
    }
}

CDxSoundOut::CDxSoundOut(Clock& clock, std::shared_ptr<AudioDevice> device)
    : clock_(clock), injected_(std::move(device)) {}

bool CDxSoundOut::Init() {
    device_ = injected_ != nullptr ? injected_ : SharedAudioDevice(clock_);
    return device_ != nullptr;
}

CDxSoundBuffer* CDxSoundOut::CreateBuffer() { return new CDxSoundBuffer(device_, clock_); }

void CDxSoundOut::Update(ISoundBufferBase* sound) {
    auto* buffer = static_cast<CDxSoundBuffer*>(sound);
    if (buffer->IsPlaying()) buffer->Refill();
}

void CDxSoundOut::DeleteBuffer(ISoundBufferBase* sound) { delete sound; }

}  // namespace brinkel
