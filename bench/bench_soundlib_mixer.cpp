// One 1024-frame device period at 48 kHz mixing 16 streaming buffers, against SDL doing the same
// job (an SDL_AudioStream per stream for the conversion, SDL_MixAudioFormat to add it up); and what
// FluidSynth costs to render a dense MIDI file for one period.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>

#include "soundlib/CaptureAudioDevice.h"
#include "soundlib/MidiEngine.h"
#include "soundlib/SdlAudioDevice.h"
#include "tools/soundassets/SoundAssets.h"

using namespace brinkel;

namespace {

// One device period: 1024 frames at 48 kHz is about 21.3 ms.
constexpr int32_t kFrames = 1024;
constexpr int32_t kRate = 48000;

// Six 44.1 kHz stereo, six 48 kHz stereo and four 22.05 kHz mono streams.
std::vector<AudioFormat> Formats() {
    std::vector<AudioFormat> f;
    // Indices 0–5 are 44.1 kHz stereo, 6–11 are 48 kHz stereo and 12–15 are 22.05 kHz mono.
    for (int i = 0; i < 16; ++i)
        f.push_back(i < 6 ? AudioFormat{2, 44100, 16} : i < 12 ? AudioFormat{2, 48000, 16} : AudioFormat{1, 22050, 16});
    return f;
}

void Noise(std::vector<uint8_t>& bytes) {
    // A linear congruential generator with the fixed seed 1, so every buffer gets identical bytes
    // on every run. Only the top byte is kept, because the low bits of such a generator repeat
    // quickly.
    uint32_t x = 1;
    for (auto& b : bytes) b = static_cast<uint8_t>((x = x * 1664525 + 1013904223) >> 24);
}

void BM_MixerPeriod(benchmark::State& state) {
    ManualClock clock;
    CaptureAudioDevice device(clock);
    std::vector<std::unique_ptr<StreamBuffer>> buffers;
    for (const AudioFormat& f : Formats()) {
        // The expression is 200 ms of bytes, kept a multiple of 4. For example, 176400 * 200 /
        // 4000 = 8820, times 4 = 35280 for 44.1 kHz stereo, and 9600 * 4 = 38400 at 48 kHz.
        buffers.push_back(device.CreateBuffer(f, static_cast<int32_t>(f.AvgBytesPerSec() * 200 / 4000 * 4)));
        Noise(buffers.back()->Memory);
        buffers.back()->Play(true);
    }
    std::vector<float> out(2 * kFrames);
    for (auto _ : state) {
        // out is cleared each period because the 16 streams are summed into it.
        std::fill(out.begin(), out.end(), 0.0f);
        for (auto& b : buffers) MixStream(*b, out.data(), kFrames, kRate);
        // Clamps after all 16 streams are summed, since their sum can leave [-1, 1].
        for (float& v : out) v = std::clamp(v, -1.0f, 1.0f);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_SdlStreamsAndMix(benchmark::State& state) {
    struct Stream {
        SDL_AudioStream* stream;
        std::vector<uint8_t> input;
        int32_t bytesPerPeriod;
    };
    std::vector<Stream> streams;
    for (const AudioFormat& f : Formats()) {
        // Each SDL stream converts signed 16-bit little-endian audio at the source channels and
        // rate to float stereo at 48 kHz.
        Stream s{SDL_NewAudioStream(AUDIO_S16LSB, static_cast<Uint8>(f.Channels), f.SampleRate, AUDIO_F32SYS, 2, kRate),
                 {},
                 static_cast<int32_t>((f.SampleRate * kFrames / kRate + 1) * f.BlockAlign())};
        s.input.resize(s.bytesPerPeriod);
        Noise(s.input);
        streams.push_back(std::move(s));
    }
    std::vector<float> out(2 * kFrames), one(2 * kFrames);
    const int bytes = static_cast<int>(out.size() * sizeof(float));
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (Stream& s : streams) {
            // The converter can hold samples back for resampling, so it is fed until a whole
            // period of 8192 bytes (2 * 1024 floats) is available.
            while (SDL_AudioStreamAvailable(s.stream) < bytes)
                SDL_AudioStreamPut(s.stream, s.input.data(), s.bytesPerPeriod);
            SDL_AudioStreamGet(s.stream, one.data(), bytes);
            // For float audio, SDL_MixAudioFormat adds and clamps to [-1, 1] at each stream,
            // whereas BM_MixerPeriod clamps once at the end.
            SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()), reinterpret_cast<const Uint8*>(one.data()),
                               AUDIO_F32SYS, static_cast<Uint32>(bytes), SDL_MIX_MAXVOLUME);
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Freed after the timing loop, so teardown is not measured.
    for (Stream& s : streams) SDL_FreeAudioStream(s.stream);
}

// Chords of eight notes, a new one every eighth note, for 30 s.
soundassets::Bytes DenseSong() {
    using namespace soundassets;
    // 500000 µs per quarter note is 120 beats per minute.
    std::vector<SmfEvent> events{{0, Tempo(500000)}};
    // 120 chords, each lasting 240 ticks, an eighth note at 480 ticks per quarter, i.e. 0.25 s at
    // this tempo: 120 * 0.25 = 30 s.
    for (int chord = 0; chord < 120; ++chord) {
        // Notes spread over channels 0–3, five semitones apart, wrapping within 48..83.
        for (int n = 0; n < 8; ++n) events.push_back({0, NoteOn(n % 4, 48 + (chord + 5 * n) % 36, 100)});
        // Only the first NoteOff carries the 240-tick delta, so all eight notes end together and
        // the next chord starts at that same tick.
        for (int n = 0; n < 8; ++n) events.push_back({n == 0 ? 240u : 0u, NoteOff(n % 4, 48 + (chord + 5 * n) % 36)});
    }
    return MakeSmf(0, 480, {MakeTrack(events)});
}

void BM_FluidSynthDensePeriod(benchmark::State& state) {
    MidiEngine engine(kRate, DefaultSoundFont());
    auto song = engine.NewSong();
    // Without a song, the benchmark is reported as skipped with an error instead of rendering.
    if (song == nullptr) {
        state.SkipWithError("no SoundFont");
        return;
    }
    const auto smf = DenseSong();
    song->Load(smf.data(), static_cast<int32_t>(smf.size()));
    song->Start(true);
    std::vector<float> out(2 * kFrames);
    // 100 periods of 1024 frames at 48 kHz is about 2.1 s, so timing starts with chords already
    // sounding.
    for (int i = 0; i < 100; ++i) song->Render(out.data(), kFrames);  // into the chords
    for (auto _ : state) {
        song->Render(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
}

}  // namespace

BENCHMARK(BM_MixerPeriod)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlStreamsAndMix)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FluidSynthDensePeriod)->Unit(benchmark::kMicrosecond);
