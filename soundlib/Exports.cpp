// The library's ten exports. No C++ exception leaves them.
#include <atomic>
#include <memory>

#include "soundlib/Brinkel.h"
#include "soundlib/FileSource.h"
#include "soundlib/MidiEngine.h"
#include "soundlib/SoundPlayer.h"
#include "soundlib/Source.h"

// C linkage keeps the names unmangled, and default visibility keeps them exported even when the
// rest of the library is built with hidden visibility.
#define BRINKEL_EXPORT extern "C" __attribute__((visibility("default")))

using namespace brinkel;

namespace {

// Stored for the sound devices, which need no window here.
std::atomic<void*> g_window{nullptr};

// The handle is cast without a check, so it must be a pointer returned by Brinkel_new and not yet
// passed to Brinkel_delete.
CImportSoundPlayer* PlayerOf(void* handle) { return &static_cast<CSoundPlayer*>(handle)->Player(); }

// The type codes are treated as one contiguous range, from kWav through kMidi.
bool Supported(int32_t type) { return type >= kWav && type <= kMidi; }

// Returns PlaySound's id. A null handle, an unusable source or any exception gives 0. Every export
// without a time passes -1 for ms.
int32_t Start(void* handle, const BrinkelSource* source, int32_t type, bool loop, int32_t ms) {
    if (handle == nullptr || !IsUsableSource(source)) return 0;
    try {
        return PlayerOf(handle)->PlaySound(*source, type, loop, ms);
    } catch (...) {
        return 0;
    }
}

int32_t StartByName(void* handle, const char* path, int32_t type, bool loop, int32_t ms) {
    // The type is checked first: a source made for an unsupported type would never be closed.
    if (handle == nullptr || path == nullptr || !Supported(type)) return 0;
    try {
        // FileSource returns a source even for a missing file; that source reports size 0.
        const BrinkelSource source = FileSource(path);
        return PlayerOf(handle)->PlaySound(source, type, loop, ms);
    } catch (...) {
        return 0;
    }
}

}  // namespace

// The window is stored before construction, so it stays set even when the player cannot be made
// and nullptr is returned.
BRINKEL_EXPORT void* Brinkel_new(void* window) {
    g_window = window;
    try {
        return new CSoundPlayer(std::make_unique<CImportSoundPlayer>(nullptr, SteadyClock::Instance(),
                                                                     std::make_unique<CMMTimer>(), DefaultSoundFont()));
    } catch (...) {
        return nullptr;
    }
}

// Null is ignored, and an exception from the destructor is swallowed, so the caller cannot learn
// of it.
BRINKEL_EXPORT void Brinkel_delete(void* player) {
    if (player == nullptr) return;
    try {
        delete static_cast<CSoundPlayer*>(player);
    } catch (...) {
    }
}

BRINKEL_EXPORT int32_t Brinkel_play(void* player, const BrinkelSource* source, int32_t type) {
    return Start(player, source, type, false, -1);
}

BRINKEL_EXPORT int32_t Brinkel_loop_play(void* player, const BrinkelSource* source, int32_t type) {
    return Start(player, source, type, true, -1);
}

// Same as Brinkel_loop_play, except that ms is passed through as the loop's time limit.
BRINKEL_EXPORT int32_t Brinkel_loop_play_by_time(void* player, const BrinkelSource* source, int32_t type, int32_t ms) {
    return Start(player, source, type, true, ms);
}

BRINKEL_EXPORT int32_t Brinkel_play_by_name(void* player, const char* path, int32_t type) {
    return StartByName(player, path, type, false, -1);
}

BRINKEL_EXPORT int32_t Brinkel_loop_play_by_name(void* player, const char* path, int32_t type) {
    return StartByName(player, path, type, true, -1);
}

BRINKEL_EXPORT int32_t Brinkel_loop_play_by_name_by_time(void* player, const char* path, int32_t type, int32_t ms) {
    return StartByName(player, path, type, true, ms);
}

// Returns 1 only when Stop reports true; a null handle, false or an exception all give 0.
BRINKEL_EXPORT int32_t Brinkel_stop(void* player, int32_t id) {
    if (player == nullptr) return 0;
    try {
        return PlayerOf(player)->Stop(id) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

BRINKEL_EXPORT void Brinkel_stop_all(void* player) {
    if (player == nullptr) return;
    try {
        PlayerOf(player)->StopAll();
    } catch (...) {
    }
}
