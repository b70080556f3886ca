#include "soundlib/MidiEngine.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <mutex>

#include "soundlib/OutputConfig.h"

namespace brinkel {

MidiSong::MidiSong(fluid_settings_t* settings, const std::string& soundFont) {
    if (settings == nullptr || access(soundFont.c_str(), R_OK) != 0) return;
    synth_ = new_fluid_synth(settings);
    if (synth_ != nullptr && fluid_synth_sfload(synth_, soundFont.c_str(), 1) == FLUID_FAILED) {
        delete_fluid_synth(synth_);
        synth_ = nullptr;
    }
}

MidiSong::~MidiSong() {
    Unload();
    if (synth_ != nullptr) delete_fluid_synth(synth_);
}

bool MidiSong::Load(const uint8_t* data, int32_t size) {
    Unload();
    if (synth_ == nullptr) return false;
    player_ = new_fluid_player(synth_);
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
    if (synth_ != nullptr) fluid_synth_all_sounds_off(synth_, -1);
}

void MidiSong::Render(float* out, int32_t frames) { fluid_synth_write_float(synth_, frames, out, 0, 2, out, 1, 2); }

MidiEngine::MidiEngine(int32_t sampleRate, std::string soundFont) : soundFont_(std::move(soundFont)) {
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

MidiEngine::~MidiEngine() {
    if (settings_ != nullptr) delete_fluid_settings(settings_);
}

std::unique_ptr<MidiSong> MidiEngine::NewSong() {
    auto song = std::make_unique<MidiSong>(settings_, soundFont_);
    return song->Ready() ? std::move(song) : nullptr;
}

std::string DefaultSoundFont() {
    for (const char* path : config::kSoundFonts)
        if (access(path, R_OK) == 0) return path;
    return "";
}

}  // namespace brinkel
