// brinkel-play [--loop | --loop-ms N] [--ms N] FILE...
// Plays every file at once through libBrinkel.so ("playing FILE (sound id N)" for each), says so when
// there is no audio device to hear them on, and ends when every sound has finished (never while
// looping), when N ms of --ms have passed, at Enter, at the end of the input or at Ctrl-C, whichever
// comes first. A file that cannot play is named on stderr with the reason; the exit status is 2 when
// any file could not be started (and it ends at once when none could).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "soundlib/Brinkel.h"

namespace {

int g_wake[2] = {-1, -1};

void Wake() {
    const char c = 1;
    (void)!write(g_wake[1], &c, 1);
}

volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) {
    g_interrupted = 1;
    Wake();
}

constexpr char kUsage[] =
    "usage: brinkel-play [--loop | --loop-ms N] [--ms N] FILE...\n"
    "Plays WAV, Ogg, MP3 and MIDI files (.wav .ogg .mp3 .mid .midi) at once through libBrinkel.so\n"
    "and ends when all of them have finished, at Enter, at the end of the input or at Ctrl-C.\n"
    "  --loop       play each file again and again (until Enter, Ctrl-C or --ms)\n"
    "  --loop-ms N  play each file again and again for N milliseconds, then stop it\n"
    "  --ms N       end after N milliseconds at most\n"
    "SDL_AUDIODRIVER picks the audio driver (dummy: none, disk: into SDL_DISKAUDIOFILE).\n";

int Usage(bool asked = false) {
    std::fputs(kUsage, asked ? stdout : stderr);
    return asked ? 0 : 1;
}

// A file read whole into memory, handed to the library as its source: the library closes it when
// the sound ends (finished, stopped or refused), which is how the player learns the sound is over.
struct FileSound {
    std::vector<char> bytes;
    std::atomic<bool> closed{false};

    static int64_t Size(void* context) { return static_cast<int64_t>(static_cast<FileSound*>(context)->bytes.size()); }
    static const void* Pointer(void* context, int64_t offset, int32_t* length) {
        auto& bytes = static_cast<FileSound*>(context)->bytes;
        *length = Clip(bytes.size(), offset, *length);
        return *length > 0 ? bytes.data() + offset : nullptr;
    }
    static void Into(void* context, void* buffer, int64_t offset, int32_t* length) {
        auto& bytes = static_cast<FileSound*>(context)->bytes;
        *length = Clip(bytes.size(), offset, *length);
        if (*length > 0) std::memcpy(buffer, bytes.data() + offset, static_cast<size_t>(*length));
    }
    static void Close(void* context) {
        static_cast<FileSound*>(context)->closed = true;
        Wake();
    }
    static int32_t Clip(size_t size, int64_t offset, int32_t length) {
        if (offset < 0 || length <= 0 || static_cast<uint64_t>(offset) >= size) return 0;
        return static_cast<int32_t>(std::min<uint64_t>(static_cast<uint64_t>(length), size - offset));
    }
    BrinkelSource Source() { return {this, Size, Pointer, Into, Close}; }
};

// Whether a sound card takes the library's output; when not, the reason.
std::string NoAudioDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
    std::string problem;
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver != nullptr && std::strcmp(driver, "dummy") == 0) {
        problem = "the audio driver is \"dummy\"";
    } else {
        SDL_AudioSpec want{};
        want.freq = 48000;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 1024;
        const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, SDL_AUDIO_ALLOW_ANY_CHANGE);
        if (id == 0)
            problem = SDL_GetError();
        else
            SDL_CloseAudioDevice(id);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return problem;
}

bool ParseMs(const char* text, int32_t& ms) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 0 || v > INT32_MAX) return false;
    ms = static_cast<int32_t>(v);
    return true;
}

bool EndsWith(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = s[s.size() - n + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

int32_t TypeOf(const std::string& path) {
    if (EndsWith(path, ".wav")) return BRINKEL_WAV;
    if (EndsWith(path, ".ogg")) return BRINKEL_OGG;
    if (EndsWith(path, ".mp3")) return BRINKEL_MP3;
    if (EndsWith(path, ".mid") || EndsWith(path, ".midi")) return BRINKEL_MIDI;
    return 0;
}

// Why the file cannot be read, or empty when it can be opened as a regular file.
std::string OpenProblem(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    struct stat info {};
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    return regular ? "" : "not a regular file";
}

bool ReadWhole(const std::string& path, std::vector<char>& bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[65536];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    const int error = errno;
    close(fd);
    errno = error;
    return got == 0;
}

int64_t NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Until every sound has ended, `ms` have passed (ms < 0: until Enter or the end of the input), or
// Ctrl-C.
void Wait(int32_t ms, const std::vector<std::unique_ptr<FileSound>>& sounds) {
    const auto allEnded = [&] {
        for (const auto& sound : sounds)
            if (!sound->closed) return false;
        return true;
    };
    const int64_t deadline = NowMs() + ms;
    while (!allEnded()) {
        pollfd fds[2] = {{g_wake[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        int timeout = -1;
        if (ms >= 0) {
            const int64_t left = deadline - NowMs();
            if (left <= 0) return;
            timeout = static_cast<int>(left);
        }
        const int n = poll(fds, ms >= 0 ? 1 : 2, timeout);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return;
        if (fds[0].revents != 0) {
            // A sound ended or Ctrl-C: which one tells the flags.
            char drained[64];
            (void)!read(g_wake[0], drained, sizeof drained);
            if (g_interrupted) return;
        }
        if (ms < 0 && fds[1].revents != 0) {
            char line[256];
            const ssize_t got = read(STDIN_FILENO, line, sizeof line);
            if (got <= 0 || std::memchr(line, '\n', static_cast<size_t>(got)) != nullptr) return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool loop = false;
    int32_t loopMs = -1;
    int32_t runMs = -1;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--loop") {
            loop = true;
        } else if (arg == "--loop-ms" && i + 1 < argc) {
            loop = true;
            if (!ParseMs(argv[++i], loopMs)) return Usage();
        } else if (arg == "--ms" && i + 1 < argc) {
            if (!ParseMs(argv[++i], runMs)) return Usage();
        } else if (arg == "--help" || arg == "-h") {
            return Usage(true);
        } else if (arg.rfind("--", 0) == 0) {
            return Usage();
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) return Usage();
    if (pipe(g_wake) != 0) return 1;
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigaction(SIGINT, &sa, nullptr);

    if (const std::string problem = NoAudioDevice(); !problem.empty())
        std::fprintf(stderr, "brinkel-play: no audio device (%s): the sounds play, but nothing is heard\n",
                     problem.c_str());
    void* player = Brinkel_new(nullptr);
    if (player == nullptr) return 2;
    int status = 0;
    int started = 0;
    std::vector<std::unique_ptr<FileSound>> sounds;
    for (const std::string& file : files) {
        const int32_t type = TypeOf(file);
        if (type == 0) {
            std::fprintf(stderr, "brinkel-play: %s: unknown type (not .wav, .ogg, .mp3, .mid or .midi)\n",
                         file.c_str());
            status = 2;
            continue;
        }
        if (const std::string problem = OpenProblem(file); !problem.empty()) {
            std::fprintf(stderr, "brinkel-play: %s: cannot be opened: %s\n", file.c_str(), problem.c_str());
            status = 2;
            continue;
        }
        auto sound = std::make_unique<FileSound>();
        if (!ReadWhole(file, sound->bytes)) {
            std::fprintf(stderr, "brinkel-play: %s: cannot be read: %s\n", file.c_str(), std::strerror(errno));
            status = 2;
            continue;
        }
        const BrinkelSource source = sound->Source();
        const int32_t id = !loop         ? Brinkel_play(player, &source, type)
                           : loopMs >= 0 ? Brinkel_loop_play_by_time(player, &source, type, loopMs)
                                         : Brinkel_loop_play(player, &source, type);
        if (id == 0) {
            std::fprintf(stderr, "brinkel-play: %s: not a playable WAV/Ogg/MP3/MIDI file\n", file.c_str());
            status = 2;
            // The library closes a source it could not open: the sound goes with the player.
            sounds.push_back(std::move(sound));
            sounds.back()->closed = true;
            continue;
        }
        std::printf("playing %s (sound id %d)\n", file.c_str(), id);
        sounds.push_back(std::move(sound));
        ++started;
    }
    std::fflush(stdout);
    if (started > 0) Wait(runMs, sounds);
    Brinkel_stop_all(player);
    Brinkel_delete(player);
    sounds.clear();  // after the player, which closed every source
    return status;
}
