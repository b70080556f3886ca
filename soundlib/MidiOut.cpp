/*
 * Plays Standard MIDI Files through an engine shared by one output. A CMidiBuf owns one MidiSong
 * and the caller's source. Play reads the whole file, and Load parses it with SmfFile for its
 * length and hands it to the song. Start then attaches the song to the device. The state moves
 * Empty, Loaded, Started, SeenPlaying and Stopped, and Unload returns it to Empty. Stop always
 * detaches the song from the device before silencing it.
 */
#include "soundlib/MidiOut.h"

#include "soundlib/OutputConfig.h"
#include "soundlib/SmfFile.h"

namespace brinkel {

namespace {
std::unique_ptr<MidiEngine> MakeEngine(const std::shared_ptr<AudioDevice>& device, const std::string& soundFont) {
    // With a sample rate of 0, as NullAudioDevice reports, or with no SoundFont, there is no
    // engine, so every CMidiBuf gets no song.
    if (device == nullptr || device->MidiSampleRate() <= 0 || soundFont.empty()) return nullptr;
    return std::make_unique<MidiEngine>(device->MidiSampleRate(), soundFont);
}
}  // namespace

CImportMIDIOut::CImportMIDIOut(std::shared_ptr<AudioDevice> device, Clock& clock, const std::string& soundFont)
    : Device(std::move(device)), OutClock(clock), Engine(MakeEngine(Device, soundFont)) {}

CMidiBuf::CMidiBuf(CImportMIDIOut& out) : out_(out) {
    if (out_.Engine != nullptr) song_ = out_.Engine->NewSong();
}

// Unload runs first, so the song is detached from the device before song_ is destroyed.
CMidiBuf::~CMidiBuf() {
    Unload();
    source_.Reset();
    song_.reset();
}

void CMidiBuf::SetSource(const BrinkelSource& source) {
    Unload();
    source_.Reset(source);
}

void CMidiBuf::Play(bool loop, int32_t ms) {
    Unload();
    loop_ = loop;
    lengthMs_ = ms;
    // The whole file, unless it claims more than a MIDI file can reasonably hold.
    const int64_t size = source_.Size();
    // A size above kMaxMidiBytes gives got 0, so nothing is read and the buffer ends Empty.
    int32_t got = size <= config::kMaxMidiBytes ? static_cast<int32_t>(size) : 0;
    const uint8_t* data = got > 0 ? source_.ReadPtr(0, got) : nullptr;
    // Requiring got == size rejects a short read of the file.
    if (data != nullptr && got == size && Load(data, got)) {
        Start();
    } else {
        Unload();
    }
}

bool CMidiBuf::Load(const uint8_t* data, int32_t size) {
    const std::optional<SmfFile> smf = SmfFile::Parse(data, static_cast<size_t>(size));
    if (!smf || song_ == nullptr || !song_->Load(data, size)) return false;
    fileLengthMs_ = smf->LengthMs();
    state_ = Loaded;
    return true;
}

void CMidiBuf::Start() {
    if (state_ == Empty) return;
    if (state_ == Started || state_ == SeenPlaying) Stop();
    // If the song fails to start, the state stays Loaded and the song is never attached.
    if (!song_->Start(loop_)) return;
    out_.Device->AttachMidi(song_.get());
    state_ = Started;
    startTime_ = out_.OutClock.NowMs();
    // A sound played once is limited to the length parsed from the file, whatever ms the caller
    // gave.
    if (!loop_) lengthMs_ = fileLengthMs_;
}

bool CMidiBuf::IsFinished() {
    if (state_ != Started && state_ != SeenPlaying) return true;
    const int64_t now = out_.OutClock.NowMs();
    // A loop with lengthMs_ -1 never finishes by itself; only Stop or Unload ends it.
    if (loop_) return lengthMs_ >= 0 && now >= startTime_ + lengthMs_;
    if (song_->IsPlaying()) {
        state_ = SeenPlaying;
        return false;
    }
    // Once the sequencer has been seen playing, its stopping means finished. Before that, the file
    // length is the deadline: started at 1000 with 3000 ms, the sound is finished at 4000.
    return state_ == SeenPlaying || now >= startTime_ + lengthMs_;
}

void CMidiBuf::Stop() {
    if (state_ != Started && state_ != SeenPlaying) return;
    // Detached first: silent within one device period, reverb tail included.
    out_.Device->DetachMidi(song_.get());
    song_->Stop();
    state_ = Stopped;
}

void CMidiBuf::Unload() {
    if (state_ == Empty) return;
    Stop();
    song_->Unload();
    state_ = Empty;
}

CMIDIOut::CMIDIOut(std::shared_ptr<AudioDevice> device, Clock& clock, const std::string& soundFont)
    : import_(std::make_unique<CImportMIDIOut>(std::move(device), clock, soundFont)) {}

CMIDIOut::~CMIDIOut() = default;

// The caller owns the buffer and must pass it back to DeleteBuffer.
CMidiBuf* CMIDIOut::CreateBuffer() { return new CMidiBuf(*import_); }

void CMIDIOut::DeleteBuffer(ISoundBufferBase* sound) { delete sound; }

}  // namespace brinkel
