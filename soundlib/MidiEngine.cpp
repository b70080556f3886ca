#include "soundlib/MidiEngine.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "soundlib/OutputConfig.h"

namespace brinkel {

namespace {
// Longer than the short fade a cut voice plays.
constexpr int64_t kFadeOutFrames = 4096;
constexpr int64_t kMaxPiece = 4096;
}  // namespace

SynthPool::SynthPool(int32_t sampleRate, std::string soundFont) : soundFont_(std::move(soundFont)) {
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        // Warnings about SoundFont details and the like would only clutter the host's output.
        for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);
    });
    settings_ = new_fluid_settings();
    if (settings_ == nullptr) return;
    fluid_settings_setstr(settings_, "player.timing-source", "sample");
    fluid_settings_setint(settings_, "player.reset-synth", 0);
    fluid_settings_setnum(settings_, "synth.sample-rate", sampleRate);
}

SynthPool::~SynthPool() {
    for (const Synth& synth : idle_) delete_fluid_synth(synth.Handle);
    if (settings_ != nullptr) delete_fluid_settings(settings_);
}

SynthPool::Synth SynthPool::Take() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            const Synth synth = idle_.back();
            idle_.pop_back();
            return synth;
        }
    }
    Synth synth;
    if (settings_ == nullptr || access(soundFont_.c_str(), R_OK) != 0) return synth;
    synth.Handle = new_fluid_synth(settings_);
    if (synth.Handle != nullptr && fluid_synth_sfload(synth.Handle, soundFont_.c_str(), 1) == FLUID_FAILED) {
        delete_fluid_synth(synth.Handle);
        synth.Handle = nullptr;
    }
    if (synth.Handle != nullptr) {
        std::lock_guard lock(mutex_);
        ++made_;
    }
    return synth;
}

void SynthPool::Give(Synth synth) {
    if (synth.Handle == nullptr) return;
    // The synthesiser renders whole blocks and hands out what a call asks for: the rest of the last
    // block, the end of the song, would open the next one.
    std::vector<float> scratch;
    const auto playAway = [&](int64_t frames) {
        scratch.resize(2 * static_cast<size_t>(std::clamp<int64_t>(frames, 1, kMaxPiece)));
        for (int64_t done = 0; done < frames;) {
            const auto n = static_cast<int32_t>(std::min<int64_t>(frames - done, kMaxPiece));
            fluid_synth_write_float(synth.Handle, n, scratch.data(), 0, 2, scratch.data(), 1, 2);
            done += n;
            synth.FramesRendered += n;
        }
    };
    const int64_t block = std::max(fluid_synth_get_internal_bufsize(synth.Handle), 1);
    playAway((block - synth.FramesRendered % block) % block);
    // Every channel back to its first program and its controllers, reverb and chorus emptied; the
    // reset releases the voices, so they are cut after it.
    fluid_synth_system_reset(synth.Handle);
    fluid_synth_all_sounds_off(synth.Handle, -1);
    // The cut voices' short fade is played away here, not at the start of the next song.
    playAway((kFadeOutFrames + block - 1) / block * block);
    std::lock_guard lock(mutex_);
    idle_.push_back(synth);
}

int32_t SynthPool::Made() const {
    std::lock_guard lock(mutex_);
    return made_;
}

MidiSong::MidiSong(std::shared_ptr<SynthPool> pool) : pool_(std::move(pool)), synth_(pool_->Take()) {}

MidiSong::~MidiSong() {
    Unload();
    pool_->Give(synth_);
}

bool MidiSong::Load(const uint8_t* data, int32_t size) {
    Unload();
    if (synth_.Handle == nullptr) return false;
    player_ = new_fluid_player(synth_.Handle);
    if (player_ == nullptr) return false;
    if (fluid_player_add_mem(player_, data, static_cast<size_t>(size)) != FLUID_OK) {
        Unload();
        return false;
    }
    return true;
}

void MidiSong::Unload() {
    if (player_ == nullptr) return;
    delete_fluid_player(player_);
    player_ = nullptr;
}

bool MidiSong::Start(bool loop) {
    if (player_ == nullptr) return false;
    fluid_player_set_loop(player_, loop ? -1 : 1);
    return fluid_player_play(player_) == FLUID_OK;
}

// The sequencer reports playing until the voices' tails have died away, seconds after the last
// event; the song itself plays until its last tick.
bool MidiSong::IsPlaying() const {
    if (player_ == nullptr || fluid_player_get_status(player_) != FLUID_PLAYER_PLAYING) return false;
    const int total = fluid_player_get_total_ticks(player_);  // 0 until the first render loads the file
    return total <= 0 || fluid_player_get_current_tick(player_) < total;
}

void MidiSong::Stop() {
    if (player_ != nullptr) fluid_player_stop(player_);
    if (synth_.Handle != nullptr) fluid_synth_all_sounds_off(synth_.Handle, -1);
}

void MidiSong::Render(float* out, int32_t frames) {
    fluid_synth_write_float(synth_.Handle, frames, out, 0, 2, out, 1, 2);
    synth_.FramesRendered += frames;
}

MidiEngine::MidiEngine(int32_t sampleRate, std::string soundFont)
    : pool_(std::make_shared<SynthPool>(sampleRate, std::move(soundFont))) {}

std::unique_ptr<MidiSong> MidiEngine::NewSong() {
    auto song = std::make_unique<MidiSong>(pool_);
    return song->Ready() ? std::move(song) : nullptr;
}

std::string DefaultSoundFont() {
    for (const char* path : config::kSoundFonts)
        if (access(path, R_OK) == 0) return path;
    return "";
}

}  // namespace brinkel
