#include "soundlib/SoundPlayer.h"

#include <algorithm>

#include "soundlib/Mp3Decoder.h"
#include "soundlib/OggDecoder.h"
#include "soundlib/WavDecoder.h"

namespace brinkel {

namespace {
std::unique_ptr<ISoundDecoder> NewDecoder(int32_t type) {
    switch (type) {
        case kWav: return std::make_unique<CWavDecoder>();
        case kOgg: return std::make_unique<COggDecoder>();
        default: return std::make_unique<CMp3Decoder>();
    }
}
}  // namespace

CImportSoundPlayer::CImportSoundPlayer(std::shared_ptr<AudioDevice> device, Clock& clock, std::unique_ptr<CTimer> timer,
                                       const std::string& soundFont)
    : dx_(std::make_unique<CDxSoundOut>(clock, std::move(device))) {
    dx_->Init();  // without a device every buffer fails to play
    midi_ = std::make_unique<CMIDIOut>(dx_->Device(), clock, soundFont);
    timer_ = std::move(timer);
    timer_->SetDelay(20);
    timer_->SetResolution(10);
    timer_->SetCallback(PumpTimerCallback, this);
    timer_->SetRunning(true);
}

CImportSoundPlayer::~CImportSoundPlayer() {
    CriticalSectionGuard guard(lock_);
    timer_.reset();  // stops the pump: a late tick finds the lock held and skips
    StopAll();
    midi_.reset();
    dx_.reset();
}

int32_t CImportSoundPlayer::PlaySound(const BrinkelSource& source, int32_t type, bool loop, int32_t ms) {
    // Every call takes an id, a failed one too; past INT32_MAX the count starts again at 10000.
    int32_t id = lastId_ == INT32_MAX ? 10000 : std::max(lastId_ + 1, 10000);
    lastId_ = id;
    ISoundBufferBase* sound = nullptr;
    if (type == kMidi) {
        CMidiBuf* midi = midi_->CreateBuffer();  // the synthesiser is made outside the lock
        midi->SetSource(source);
        sound = midi;
        id = -id;
    } else if (type == kWav || type == kOgg || type == kMp3) {
        std::unique_ptr<ISoundDecoder> decoder = NewDecoder(type);
        if (!decoder->Open(source)) return 0;  // the decoder has closed the source
        CDxSoundBuffer* buffer = dx_->CreateBuffer();
        buffer->SetDecoder(std::move(decoder));
        sound = buffer;
    } else {
        return 0;
    }
    CriticalSectionGuard guard(lock_);
    sound->SetId(id);
    sound->Play(loop, ms);
    sounds_.push_back(sound);
    return sound->GetId();
}

bool CImportSoundPlayer::Stop(int32_t id) {
    CriticalSectionGuard guard(lock_);
    for (size_t i = 0; i < sounds_.size(); ++i) {
        if (sounds_[i] != nullptr && sounds_[i]->GetId() == id) {
            RemoveAt(i);
            return true;
        }
    }
    return false;
}

void CImportSoundPlayer::StopAll() {
    CriticalSectionGuard guard(lock_);
    for (size_t i = sounds_.size(); i-- > 0;) RemoveAt(i);
}

void CImportSoundPlayer::RemoveAt(size_t index) {
    if (index >= sounds_.size() || sounds_[index] == nullptr) return;
    ISoundBufferBase* sound = sounds_[index];
    if (sound->GetId() < 0) {
        midi_->DeleteBuffer(sound);
    } else {
        dx_->DeleteBuffer(sound);
    }
    sounds_.erase(sounds_.begin() + static_cast<std::ptrdiff_t>(index));
}

// Skips the tick rather than wait: a caller holding the lock (or the destructor stopping this
// timer) is never waited for, so the pump can neither block nor run into a freed player.
void CImportSoundPlayer::Pump() {
    if (lock_.Count() > 0 || !lock_.TryEnter()) return;
    if (lock_.Count() != 1) {
        lock_.Leave();
        return;
    }
    for (size_t i = sounds_.size(); i-- > 0;) {
        ISoundBufferBase* sound = sounds_[i];
        if (sound == nullptr) continue;
        if (sound->IsFinished()) {
            RemoveAt(i);
        } else if (sound->GetId() > 0) {
            dx_->Update(sound);
        }
    }
    lock_.Leave();
}

void CImportSoundPlayer::PumpTimerCallback(CTimer*, void* player) { static_cast<CImportSoundPlayer*>(player)->Pump(); }

size_t CImportSoundPlayer::SoundCount() {
    CriticalSectionGuard guard(lock_);
    return sounds_.size();
}

}  // namespace brinkel
