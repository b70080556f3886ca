/*
 * Implements the buffer calls and device bookkeeping declared with AudioDevice. Each StreamBuffer
 * call takes the device mutex and first lets the device CatchUp the buffer, so the mixer's
 * consumption up to now is settled before the call reads or changes the position, memory or play
 * state. The device's virtual hooks observe creation, locks, position sets and destruction.
 * Writers never touch Memory directly: Lock hands out a staging area and Unlock copies it in.
 */
#include "soundlib/AudioDevice.h"

#include <algorithm>
#include <cstring>

#include "soundlib/OutputConfig.h"

namespace brinkel {

StreamBuffer::StreamBuffer(AudioDevice& device, const AudioFormat& format, int32_t size)
    : Memory(size, format.Silence()), device_(device), format_(format), size_(size), serial_(0) {
    // The serial is taken and the buffer listed under the lock, so serials are unique and follow
    // creation order.
    std::lock_guard lock(device_.mutex_);
    serial_ = device_.nextSerial_++;
    device_.buffers_.push_back(this);
    device_.OnCreated(*this);
}

StreamBuffer::~StreamBuffer() {
    std::lock_guard lock(device_.mutex_);
    // Caught up before being unlisted, so the device settles what was played up to now.
    device_.CatchUp(*this);
    device_.OnDestroyed(*this);
    std::erase(device_.buffers_, this);
}

LockResult StreamBuffer::Lock(int32_t offset, int32_t bytes, LockedRegion& region) {
    std::lock_guard lock(device_.mutex_);
    region = {};
    // A request may not exceed the whole buffer; on error nothing is handed out and the region
    // stays empty.
    if (offset < 0 || offset >= size_ || bytes <= 0 || bytes > size_) return LockResult::Error;
    const LockResult result = device_.NextLockResult(*this);
    if (result != LockResult::Ok) return result;
    device_.OnLocked(*this, offset, bytes);
    if (staging_.size() < static_cast<size_t>(bytes)) staging_.resize(bytes);
    region.Offset = offset;
    region.P1 = staging_.data();
    // Splits at the buffer's end: with size 1000, offset 900 and 300 bytes, N1 is 100 and P2
    // covers the other 200, which Unlock copies to the start of Memory.
    region.N1 = std::min(bytes, size_ - offset);
    if (region.N1 < bytes) {
        region.P2 = staging_.data() + region.N1;
        region.N2 = bytes - region.N1;
    }
    return LockResult::Ok;
}

void StreamBuffer::Unlock(const LockedRegion& region) {
    std::lock_guard lock(device_.mutex_);
    device_.CatchUp(*this);
    if (region.N1 > 0) std::memcpy(Memory.data() + region.Offset, region.P1, region.N1);
    if (region.N2 > 0) std::memcpy(Memory.data(), region.P2, region.N2);
}

// Loss happens here only by injection, and the memory is kept.
bool StreamBuffer::Restore() { return true; }

void StreamBuffer::Play(bool looping) {
    std::lock_guard lock(device_.mutex_);
    device_.CatchUp(*this);
    // Starting a stopped buffer begins a new timed run; Play on a buffer already playing keeps its
    // current run.
    if (!Playing) RunMs = RunBytes = 0;
    Playing = true;
    Looping = looping;
}

void StreamBuffer::Stop() {
    std::lock_guard lock(device_.mutex_);
    device_.CatchUp(*this);
    Playing = false;
}

bool StreamBuffer::IsPlaying() {
    std::lock_guard lock(device_.mutex_);
    device_.CatchUp(*this);
    return Playing;
}

int32_t StreamBuffer::GetCurrentPosition() {
    std::lock_guard lock(device_.mutex_);
    device_.CatchUp(*this);
    return Position;
}

void StreamBuffer::SetCurrentPosition(int32_t position) {
    std::lock_guard lock(device_.mutex_);
    device_.CatchUp(*this);
    // Clamped to the last byte, never one past the end; a new timed run and resampling phase start
    // here.
    Position = std::clamp(position, 0, size_ - 1);
    RunMs = RunBytes = 0;
    Phase = 0;
    device_.OnPositionSet(*this, Position);
}

std::unique_ptr<StreamBuffer> AudioDevice::CreateBuffer(const AudioFormat& f, int32_t bytes) {
    using namespace config;
    const bool bitsOk = f.BitsPerSample == 8 || f.BitsPerSample == 16 || f.BitsPerSample == 24 || f.BitsPerSample == 32;
    if (!bitsOk || f.Channels < kMinChannels || f.Channels > kMaxChannels || f.SampleRate < kMinRate ||
        f.SampleRate > kMaxRate || bytes < kMinBufferBytes || bytes > kMaxBufferBytes) {
        return nullptr;
    }
    return std::make_unique<StreamBuffer>(*this, f, bytes);
}

void AudioDevice::AttachMidi(MidiRenderSource* source) {
    std::lock_guard lock(mutex_);
    // Attaching the same source twice keeps one entry, so it renders once per mix.
    if (std::find(midi_.begin(), midi_.end(), source) == midi_.end()) midi_.push_back(source);
}

void AudioDevice::DetachMidi(MidiRenderSource* source) {
    std::lock_guard lock(mutex_);
    std::erase(midi_, source);
}

}  // namespace brinkel
