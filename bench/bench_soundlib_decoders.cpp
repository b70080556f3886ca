// Decoders against the bare libraries on 10 s of 44.1 kHz stereo. The counter "realtime" is how many
// times faster than real time the loop decodes.
#include <benchmark/benchmark.h>
#include <mad.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "soundlib/Mp3Decoder.h"
#include "soundlib/OggDecoder.h"
#include "soundlib/WavDecoder.h"
#include "tools/soundassets/SoundAssets.h"

using namespace soundassets;

namespace {

// 441000 frames at 44100 Hz is 10 s of audio, which is why RealTime multiplies the iteration count
// by 10.0.
constexpr size_t kFrames = 441000;

// Builds interleaved stereo: 440 Hz plus 1250 Hz on the left and 330 Hz plus 2900 Hz on the right.
// The peak of 9000 + 3000 = 12000 stays inside int16, so the cast never wraps.
std::vector<int16_t> Music() {
    std::vector<int16_t> pcm(kFrames * 2);
    for (size_t i = 0; i < kFrames; ++i) {
        const double t = static_cast<double>(i) / 44100;
        pcm[2 * i] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 440 * t) + 3000 * std::sin(2 * M_PI * 1250 * t));
        pcm[2 * i + 1] =
            static_cast<int16_t>(9000 * std::sin(2 * M_PI * 330 * t) + 3000 * std::sin(2 * M_PI * 2900 * t));
    }
    return pcm;
}

const Bytes& Wav() {
    // The static local is encoded once, on the first call, so encoding never falls inside a timed
    // loop. Every WAV benchmark reads the same bytes.
    static const Bytes wav = [] { return MakeWav(PcmSpec(2, 44100, 16), Pcm16(Music())); }();
    return wav;
}

const Bytes& Ogg() {
    static const Bytes ogg = [] {
        const auto pcm = Music();
        // One float vector per channel. Each int16 sample is scaled by 1/32768, so a peak of 12000
        // becomes about 0.366.
        Planar p(2, std::vector<float>(kFrames));
        for (size_t i = 0; i < kFrames; ++i)
            for (int c = 0; c < 2; ++c) p[c][i] = static_cast<float>(pcm[2 * i + c] / 32768.0);
        return MakeOgg(44100, {p});
    }();
    return ogg;
}

const Bytes& Mp3() {
    static const Bytes mp3 = MakeMp3(2, Music());
    return mp3;
}

void RealTime(benchmark::State& state) {
    // kIsRate divides the value by the run's measured time. For example, 100 iterations of 10 s of
    // audio in 2 s reports 10 * 100 / 2 = 500 times real time.
    state.counters["realtime"] =
        benchmark::Counter(10.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Drains a decoder, copying each block out as the output buffer would.
void Drain(brinkel::ISoundDecoder& d, uint8_t* out) {
    // The loop ends only on a block whose Consumed() is true. Setting ReadPos to Length hands each
    // block back as fully read.
    for (brinkel::SoundBlock* b = d.Decode(); !b->Consumed(); b = d.Decode()) {
        // Only the unread tail from ReadPos is copied, and always to the start of out, because the
        // copy is what is measured, not the result.
        std::memcpy(out, b->Data + b->ReadPos, static_cast<size_t>(b->Length - b->ReadPos));
        b->ReadPos = b->Length;
    }
}

template <class Decoder>
void BM_Decoder(benchmark::State& state, const Bytes& file) {
    MemorySource src(file);
    std::vector<uint8_t> out(65536);
    Decoder d;
    // The decoder is opened once, outside the loop, so header parsing is not timed. Each iteration
    // only rewinds with SeekMs(0) and decodes the whole 10 s again.
    d.Open(src.Source());
    for (auto _ : state) {
        d.SeekMs(0);
        Drain(d, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    RealTime(state);
}

void BM_WavDecoder(benchmark::State& state) { BM_Decoder<brinkel::CWavDecoder>(state, Wav()); }
void BM_OggDecoder(benchmark::State& state) { BM_Decoder<brinkel::COggDecoder>(state, Ogg()); }
void BM_Mp3Decoder(benchmark::State& state) { BM_Decoder<brinkel::CMp3Decoder>(state, Mp3()); }

void BM_WavMemcpy(benchmark::State& state) {
    const Bytes& wav = Wav();
    std::vector<uint8_t> out(65536);
    for (auto _ : state) {
        // Skips the first 44 bytes, then copies 64 KiB chunks. The min keeps the last, shorter
        // chunk inside the file.
        for (size_t at = 44; at < wav.size(); at += 65536) {
            std::memcpy(out.data(), wav.data() + at, std::min<size_t>(65536, wav.size() - at));
            benchmark::DoNotOptimize(out.data());
        }
    }
    RealTime(state);
}

void BM_VorbisfileRead16(benchmark::State& state) {
    // A copy, because fmemopen takes a non-const buffer while Ogg() returns a const reference.
    Bytes ogg = Ogg();
    std::vector<char> out(16384);
    for (auto _ : state) {
        // Unlike BM_Decoder, this reopens the stream on every iteration, so Vorbis header parsing
        // is part of each timed pass.
        FILE* f = fmemopen(ogg.data(), ogg.size(), "rb");
        OggVorbis_File vf;
        // With OV_CALLBACKS_DEFAULT, libvorbisfile reads through stdio and closes the FILE* itself
        // in ov_clear.
        ov_open_callbacks(f, &vf, nullptr, 0, OV_CALLBACKS_DEFAULT);
        int link = 0;
        // Arguments 0, 2, 1 ask for little-endian, 2-byte, signed samples. The loop stops on 0 at
        // the end of the stream or on a negative error code.
        while (ov_read(&vf, out.data(), static_cast<int>(out.size()), 0, 2, 1, &link) > 0)
            benchmark::DoNotOptimize(out.data());
        ov_clear(&vf);
    }
    RealTime(state);
}

void BM_LibmadBare(benchmark::State& state) {
    Bytes mp3 = Mp3();
    // resize zero-fills MAD_BUFFER_GUARD extra bytes, which libmad needs after the data to decode
    // the last frame.
    mp3.resize(mp3.size() + MAD_BUFFER_GUARD);
    // 1152 samples per channel is the size of an MPEG-1 Layer III frame, doubled for two
    // interleaved channels.
    std::vector<int16_t> out(1152 * 2);
    for (auto _ : state) {
        mad_stream stream;
        mad_frame frame;
        mad_synth synth;
        mad_stream_init(&stream);
        mad_frame_init(&frame);
        mad_synth_init(&synth);
        mad_stream_buffer(&stream, mp3.data(), mp3.size());
        while (true) {
            // Recoverable errors skip to the next frame. Any other error, including running out of
            // buffer at the end of the data, ends the pass.
            if (mad_frame_decode(&frame, &stream) != 0) {
                if (MAD_RECOVERABLE(stream.error)) continue;
                break;
            }
            mad_synth_frame(&synth, &frame);
            for (unsigned i = 0; i < synth.pcm.length; ++i) {
                // libmad samples are fixed point with 28 fraction bits. Shifting right by 13
                // leaves 15 fraction bits, i.e. the 16-bit range, truncated.
                out[2 * i] = static_cast<int16_t>(synth.pcm.samples[0][i] >> 13);
                out[2 * i + 1] = static_cast<int16_t>(synth.pcm.samples[1][i] >> 13);
            }
            benchmark::DoNotOptimize(out.data());
        }
        mad_synth_finish(&synth);
        mad_frame_finish(&frame);
        mad_stream_finish(&stream);
    }
    RealTime(state);
}

}  // namespace

BENCHMARK(BM_WavDecoder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WavMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OggDecoder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VorbisfileRead16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp3Decoder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibmadBare)->Unit(benchmark::kMillisecond);
