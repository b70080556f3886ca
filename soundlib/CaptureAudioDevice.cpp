/*
 * A test device without a mixer thread: Advance moves the manual clock and drains every playing
 * buffer by that many milliseconds through ConsumeMs, appending the consumed bytes to a record per
 * serial, then renders attached MIDI songs for the same time. The hooks fill the same records with
 * lock requests, positions set and the live pointer, and NextLockResult answers from a queue that
 * FailNextLock fills. Every query takes the mutex and returns a copy.
 */
#include "soundlib/CaptureAudioDevice.h"

#include "soundlib/OutputConfig.h"

namespace brinkel {

int32_t CaptureAudioDevice::MidiSampleRate() const { return config::kCaptureMidiRate; }

// Grows the records to reach any serial, so a query for an unseen serial answers empty data; the
// deque keeps earlier records in place as it grows.
CaptureAudioDevice::Record& CaptureAudioDevice::At(int32_t serial) {
    if (serial >= static_cast<int32_t>(records_.size())) records_.resize(serial + 1);
    return records_[serial];
}

void CaptureAudioDevice::Advance(int64_t ms) {
    std::lock_guard lock(mutex_);
    clock_.Advance(ms);
    for (StreamBuffer* b : buffers_) {
        if (!b->Playing) continue;
        Record& r = At(b->Serial());
        b->ConsumeMs(ms, [&](const uint8_t* p, int32_t n) { r.Captured.insert(r.Captured.end(), p, p + n); });
    }
    midiRunMs_ += ms;
    // Frames come from the total time, not each step, so fractions carry over: at 22050 frames a
    // second, twenty 1 ms steps add 22 or 23 frames each and exactly 441 in all.
    const int64_t target = midiRunMs_ * config::kCaptureMidiRate / 1000;
    const auto frames = static_cast<int32_t>(target - midiFrames_);
    midiFrames_ = target;
    // Time counts even with no song attached, so a song attached later starts at the current time
    // rather than catching up.
    if (midi_.empty() || frames <= 0) return;
    // Two floats per frame; each song renders into its own buffer, which is summed into the mix.
    scratch_.assign(static_cast<size_t>(frames) * 2, 0.0f);
    std::vector<float> one(scratch_.size());
    for (MidiRenderSource* song : midi_) {
        song->Render(one.data(), frames);
        for (size_t i = 0; i < one.size(); ++i) scratch_[i] += one[i];
    }
    midiCaptured_.insert(midiCaptured_.end(), scratch_.begin(), scratch_.end());
}

void CaptureAudioDevice::FailNextLock(int32_t serial, LockResult result, int count) {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < count; ++i) At(serial).Failures.push_back(result);
}

int32_t CaptureAudioDevice::BufferCount() {
    std::lock_guard lock(mutex_);
    // Counts every buffer ever created, destroyed ones included.
    return nextSerial_;
}

std::vector<uint8_t> CaptureAudioDevice::Captured(int32_t serial) {
    std::lock_guard lock(mutex_);
    return At(serial).Captured;
}

std::vector<std::pair<int32_t, int32_t>> CaptureAudioDevice::Locks(int32_t serial) {
    std::lock_guard lock(mutex_);
    return At(serial).Locks;
}

std::vector<int32_t> CaptureAudioDevice::PositionsSet(int32_t serial) {
    std::lock_guard lock(mutex_);
    return At(serial).Positions;
}

std::vector<uint8_t> CaptureAudioDevice::Memory(int32_t serial) {
    std::lock_guard lock(mutex_);
    const Record& r = At(serial);
    return r.Live != nullptr ? r.Live->Memory : std::vector<uint8_t>{};
}

bool CaptureAudioDevice::Alive(int32_t serial) {
    std::lock_guard lock(mutex_);
    return At(serial).Live != nullptr;
}

std::vector<float> CaptureAudioDevice::MidiCaptured() {
    std::lock_guard lock(mutex_);
    return midiCaptured_;
}

void CaptureAudioDevice::OnCreated(StreamBuffer& buffer) { At(buffer.Serial()).Live = &buffer; }
void CaptureAudioDevice::OnDestroyed(StreamBuffer& buffer) { At(buffer.Serial()).Live = nullptr; }

LockResult CaptureAudioDevice::NextLockResult(StreamBuffer& buffer) {
    Record& r = At(buffer.Serial());
    // Queued results are answered in the order they were queued, one per lock.
    if (r.Failures.empty()) return LockResult::Ok;
    const LockResult result = r.Failures.front();
    r.Failures.pop_front();
    return result;
}

void CaptureAudioDevice::OnLocked(StreamBuffer& buffer, int32_t offset, int32_t size) {
    At(buffer.Serial()).Locks.emplace_back(offset, size);
}

void CaptureAudioDevice::OnPositionSet(StreamBuffer& buffer, int32_t position) {
    At(buffer.Serial()).Positions.push_back(position);
}

}  // namespace brinkel
