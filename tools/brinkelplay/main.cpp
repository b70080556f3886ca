// brinkel-play [--loop | --loop-ms N] [--ms N] FILE...
// Plays every file at once through libBrinkel.so, prints each sound's id, and runs for N ms or, without
// --ms, until Enter, the end of the input or Ctrl-C. A file that cannot play is named on stderr with
// the reason; the exit status is 2 when any file could not be started (and it ends at once when none
// could).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "soundlib/Brinkel.h"

namespace {

int g_wake[2] = {-1, -1};

void OnInterrupt(int) {
    const char c = 1;
    (void)!write(g_wake[1], &c, 1);
}

int Usage() {
    std::fprintf(stderr, "usage: brinkel-play [--loop | --loop-ms N] [--ms N] FILE...\n");
    return 1;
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

int64_t NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Until `ms` have passed (ms < 0: until Enter or the end of the input), or Ctrl-C.
void Wait(int32_t ms) {
    const int64_t deadline = NowMs() + ms;
    while (true) {
        pollfd fds[2] = {{g_wake[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        int timeout = -1;
        if (ms >= 0) {
            const int64_t left = deadline - NowMs();
            if (left <= 0) return;
            timeout = static_cast<int>(left);
        }
        const int n = poll(fds, ms >= 0 ? 1 : 2, timeout);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || fds[0].revents != 0) return;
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

    void* player = Brinkel_new(nullptr);
    if (player == nullptr) return 2;
    int status = 0;
    int started = 0;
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
        const int32_t id = !loop         ? Brinkel_play_by_name(player, file.c_str(), type)
                           : loopMs >= 0 ? Brinkel_loop_play_by_name_by_time(player, file.c_str(), type, loopMs)
                                         : Brinkel_loop_play_by_name(player, file.c_str(), type);
        if (id == 0) {
            std::fprintf(stderr, "brinkel-play: %s: not a playable WAV/Ogg/MP3/MIDI file\n", file.c_str());
            status = 2;
            continue;
        }
        std::printf("%s: %d\n", file.c_str(), id);
        ++started;
    }
    std::fflush(stdout);
    if (started > 0) Wait(runMs);
    Brinkel_stop_all(player);
    Brinkel_delete(player);
    return status;
}
