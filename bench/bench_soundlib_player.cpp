// The player's pump and start against the decoders working alone. "p99_us" is the 99th percentile
// of one pump tick.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "soundlib/Brinkel.h"
#include "soundlib/FileSource.h"
#include "soundlib/Mp3Decoder.h"
#include "soundlib/NullAudioDevice.h"
#include "soundlib/OggDecoder.h"
#include "soundlib/SoundPlayer.h"
#include "soundlib/WavDecoder.h"
#include "tools/soundassets/SoundAssets.h"

using namespace brinkel;
using namespace soundassets;

namespace {

// 44100 frames/s * 4 bytes per frame * 0.02 s = 3528 bytes.
constexpr int32_t kTickBytes = 3528;  // 20 ms of 44.1 kHz 16-bit stereo

// The monotonic clock is used so that wall-clock adjustments cannot distort tick timings.
double NowUs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Mono tone copied to both channels at amplitude 8000, about a quarter of the int16 range.
std::vector<int16_t> Tone(size_t frames, double hz) {
    std::vector<int16_t> pcm(frames * 2);
    for (size_t i = 0; i < frames; ++i)
        pcm[2 * i] = pcm[2 * i + 1] =
            static_cast<int16_t>(8000 * std::sin(2 * M_PI * hz * static_cast<double>(i) / 44100));
    return pcm;
}

// Builds the test sounds in memory once. The Ogg and MP3 are also written to a temporary folder
// for the benchmarks that open by path, and the destructor deletes the files and then the folder.
struct Files {
    Bytes ogg, wav, mp3;
    std::string dir, oggPath, mp3Path;
    Files() {
        Planar music = Sine(2, 44100, 440, 0.4, 441000);  // 10 s
        ogg = MakeOgg(44100, {music});
        wav = MakeWav(PcmSpec(2, 44100, 16), Pcm16(Tone(44100, 880)));  // 1 s
        mp3 = MakeMp3(2, Tone(441000, 660));
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, not a
        // string literal.
        char pattern[] = "/tmp/brinkel-bench-XXXXXX";
        dir = mkdtemp(pattern);
        oggPath = dir + "/music.ogg";
        mp3Path = dir + "/music.mp3";
        WriteFile(oggPath, ogg);
        WriteFile(mp3Path, mp3);
    }
    ~Files() {
        unlink(oggPath.c_str());
        unlink(mp3Path.c_str());
        rmdir(dir.c_str());
    }
};

// The static instance is built on first use and destroyed at program exit, which removes the
// temporary files.
Files& TheFiles() {
    static Files files;
    return files;
}

// Copies `n` bytes out of the decoder as the streaming buffer would, from the start again at its
// end when looping.
void Pull(ISoundDecoder& d, uint8_t* out, int32_t n, bool loop) {
    // Copies partial blocks and advances ReadPos, so the rest of a block serves the next call. For
    // example, with n = 3528 and 4096 unread bytes, 568 remain. On a consumed block without loop
    // it returns early, leaving the rest of out unwritten.
    for (int32_t done = 0; done < n;) {
        SoundBlock* b = d.Decode();
        if (b->Consumed()) {
            if (!loop) return;
            d.SeekMs(0);
            continue;
        }
        const int32_t part = std::min(n - done, b->Length - b->ReadPos);
        std::memcpy(out + done, b->Data + b->ReadPos, static_cast<size_t>(part));
        b->ReadPos += part;
        done += part;
    }
}

// One Ogg music and fifteen WAV and MP3 effects, all looping.
std::vector<std::pair<const Bytes*, int32_t>> Mix() {
    Files& f = TheFiles();
    std::vector<std::pair<const Bytes*, int32_t>> mix{{&f.ogg, kOgg}};
    // Even i gives WAV and odd i gives MP3, so the 15 effects are 8 WAV and 7 MP3.
    for (int i = 0; i < 15; ++i) mix.emplace_back(i % 2 == 0 ? &f.wav : &f.mp3, i % 2 == 0 ? kWav : kMp3);
    return mix;
}

void BM_PumpTick16Sounds(benchmark::State& state) {
    ManualClock clock;
    auto device = std::make_shared<NullAudioDevice>(clock);
    auto timer = std::make_unique<CManualTimer>();
    // The raw pointer is kept before the timer is moved into the player, so the test can fire the
    // pump by hand. It stays valid as long as the player owns the timer.
    CManualTimer* pump = timer.get();
    CImportSoundPlayer player(device, clock, std::move(timer), "");
    std::vector<std::unique_ptr<MemorySource>> sources;
    for (auto [data, type] : Mix()) {
        sources.push_back(std::make_unique<MemorySource>(*data));
        player.LoopPlay(sources.back()->Source(), type, -1);
    }
    std::vector<double> ticks;
    for (auto _ : state) {
        // The manual clock moves one 20 ms tick before each timed Fire, so every pump sees exactly
        // one tick's worth of time passing.
        clock.Advance(20);
        const double start = NowUs();
        pump->Fire();
        ticks.push_back(NowUs() - start);
    }
    std::sort(ticks.begin(), ticks.end());
    // Index size * 99 / 100 of the sorted ticks. For example, 1000 ticks gives index 990. The
    // empty check guards a run with no iterations.
    state.counters["p99_us"] = ticks.empty() ? 0 : ticks[ticks.size() * 99 / 100];
}

void BM_Decode16SoundsDirectly(benchmark::State& state) {
    std::vector<std::unique_ptr<MemorySource>> sources;
    std::vector<std::unique_ptr<ISoundDecoder>> decoders;
    for (auto [data, type] : Mix()) {
        sources.push_back(std::make_unique<MemorySource>(*data));
        // Picks the same decoder class per type that the mix declares, so this measures decoding
        // alone against the player's pump.
        decoders.push_back(type == kOgg   ? std::unique_ptr<ISoundDecoder>(new COggDecoder)
                           : type == kWav ? std::unique_ptr<ISoundDecoder>(new CWavDecoder)
                                          : std::unique_ptr<ISoundDecoder>(new CMp3Decoder));
        decoders.back()->Open(sources.back()->Source());
    }
    std::vector<uint8_t> out(kTickBytes);
    for (auto _ : state) {
        // One tick's bytes from each of the 16 decoders, rewinding at the end, as the pump would
        // need.
        for (auto& d : decoders) Pull(*d, out.data(), kTickBytes, true);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_StartByName(benchmark::State& state, bool ogg) {
    // The dummy SDL driver keeps the player from opening a real audio device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // never a real sound card
    Files& f = TheFiles();
    void* player = Brinkel_new(nullptr);
    for (auto _ : state) {
        const int32_t id =
            Brinkel_play_by_name(player, (ogg ? f.oggPath : f.mp3Path).c_str(), ogg ? BRINKEL_OGG : BRINKEL_MP3);
        // Stopping happens with the timer paused, so only the start by file name is measured.
        state.PauseTiming();
        Brinkel_stop(player, id);
        state.ResumeTiming();
    }
    Brinkel_delete(player);
}

void BM_OpenAndDecode200Ms(benchmark::State& state, bool ogg) {
    Files& f = TheFiles();
    // 35280 bytes is 200 ms of 44.1 kHz 16-bit stereo, i.e. ten ticks of 3528.
    std::vector<uint8_t> out(35280);
    for (auto _ : state) {
        // Creating and opening the decoder from the file on disk is inside the timed loop,
        // matching what a start by name must do.
        std::unique_ptr<ISoundDecoder> d(ogg ? static_cast<ISoundDecoder*>(new COggDecoder) : new CMp3Decoder);
        d->Open(FileSource((ogg ? f.oggPath : f.mp3Path).c_str()));
        Pull(*d, out.data(), 35280, false);
        benchmark::DoNotOptimize(out.data());
    }
}

}  // namespace

BENCHMARK(BM_PumpTick16Sounds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Decode16SoundsDirectly)->Unit(benchmark::kMicrosecond);
// BENCHMARK_CAPTURE passes true or false as the ogg argument and adds the suffix ogg or mp3 to the
// benchmark's name.
BENCHMARK_CAPTURE(BM_StartByName, ogg, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OpenAndDecode200Ms, ogg, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StartByName, mp3, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OpenAndDecode200Ms, mp3, false)->Unit(benchmark::kMicrosecond);
