/*
 * Checks CWavDecoder on WAV files built in memory. Tests cover header checks, walking chunks to
 * the data, length from the data size, the fade over the last samples at each bit depth, blocks
 * that point into the source memory, seeking and closing once. DecodeAll gathers every delivered
 * byte; FindDataStart locates the samples so tests can patch the data size or compare addresses.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "soundlib/WavDecoder.h"
#include "tools/soundassets/SoundAssets.h"

using namespace brinkel;
using namespace soundassets;

namespace {

// Every byte the decoder delivers until its end.
Bytes DecodeAll(ISoundDecoder& d) {
    // Marking each block read is needed, because an unread block is handed back, as a later test
    // shows.
    Bytes out;
    for (SoundBlock* b = d.Decode(); !b->Consumed(); b = d.Decode()) {
        out.insert(out.end(), b->Data + b->ReadPos, b->Data + b->Length);
        b->ReadPos = b->Length;
    }
    return out;
}

int16_t At16(const Bytes& b, size_t i) { return static_cast<int16_t>(b[i] | b[i + 1] << 8); }

Bytes Constant8(uint8_t v, size_t n) { return Bytes(n, v); }

// Scans from byte 36, past the RIFF header and a 16-byte fmt chunk, and returns the offset after
// the tag and its 4-byte size; start - 4 is therefore the size field.
int64_t FindDataStart(const Bytes& wav) {
    for (size_t i = 36; i + 4 <= wav.size(); ++i)
        if (std::memcmp(wav.data() + i, "data", 4) == 0) return static_cast<int64_t>(i + 8);
    return -1;
}

}  // namespace

TEST(WavDecoder, RefusesBadHeadersAndClosesOnce) {
    const Bytes good = MakeWav({}, Pcm16(1, 100));
    // Copies the good file and overwrites bytes at a header offset: 20 is the format tag, 22
    // channels, 24 rate, 28 bytes a second, 34 bits and 36 the data tag.
    auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"shorter than 12", Bytes(good.begin(), good.begin() + 11)},
        {"shorter than 36", Bytes(good.begin(), good.begin() + 35)},
        {"no RIFF", patched(0, {'R', 'I', 'F', 'X'})},
        {"no fmt", patched(12, {'f', 'm', 'x'})},
        {"float tag", patched(20, {3, 0})},
        {"extensible tag", patched(20, {0xFE, 0xFF})},
        {"no channels", patched(22, {0, 0})},
        {"rate 0", patched(24, {0, 0, 0, 0})},
        {"average 0", patched(28, {0, 0, 0, 0})},
        {"12 bits", patched(34, {12, 0})},
        {"no data", patched(36, {'d', 'a', 't', 'x'})},
        {"data header cut", Bytes(good.begin(), good.begin() + 42)},
    };
    for (const auto& c : cases) {
        MemorySource src(c.file);
        {
            CWavDecoder d;
            EXPECT_FALSE(d.Open(src.Source())) << c.name;
            // A failed Open closes the source right away, and destroying the decoder does not
            // close it again.
            EXPECT_EQ(src.Closes(), 1) << c.name;
        }
        EXPECT_EQ(src.Closes(), 1) << c.name;
    }
}

TEST(WavDecoder, FindsDataAfterListChunkAndStopsAtItsEnd) {
    WavSpec spec;
    // The LIST payload holds the bytes 'data', so the data chunk must be found by chunk sizes
    // rather than by searching; the junk chunk after it must not be played.
    spec.BeforeData = MakeChunk("LIST", Bytes{'I', 'N', 'F', 'O', 'd', 'a', 't', 'a', 9, 9, 9, 9, 'x'});
    spec.AfterData = MakeChunk("junk", Bytes(64, 0x55));
    const Bytes data = Pcm16(7, 50);
    MemorySource src(MakeWav(spec, data));
    CWavDecoder d;
    ASSERT_TRUE(d.Open(src.Source()));
    const Bytes out = DecodeAll(d);
    ASSERT_EQ(out.size(), data.size());
    // Nothing past the fade is decoded from the junk chunk, and the start is untouched.
    EXPECT_EQ(At16(out, 0), 7);
}

TEST(WavDecoder, LengthFromDataSize) {
    const WavSpec spec = PcmSpec(2, 44100, 16);
    for (auto [size, ms] : {std::pair<uint32_t, int64_t>{176400, 1000}, {100000000, 566893}}) {
        Bytes wav = MakeWav(spec, Bytes(16, 0));
        const int64_t start = FindDataStart(wav);
        // Writes the data size little-endian. 176400 bytes at 176400 a second are 1000 ms;
        // 100000000 bytes give 566893 ms, truncated.
        for (int k = 0; k < 4; ++k) wav[start - 4 + k] = static_cast<uint8_t>(size >> (8 * k));
        MemorySource src(wav);
        CWavDecoder d;
        ASSERT_TRUE(d.Open(src.Source()));
        EXPECT_EQ(d.LengthMs(), ms);
        EXPECT_EQ(d.SampleRate(), 44100);
        EXPECT_EQ(d.Channels(), 2);
        EXPECT_EQ(d.BitsPerSample(), 16);
        // A data size past the file's end plays what exists.
        EXPECT_EQ(DecodeAll(d).size(), 16u);
    }
}

TEST(WavDecoder, FadesTheLastSamples16Bit) {
    // The file holds 16000 samples of 10000 at 8000 Hz, and the fade covers the last 1120 samples,
    // 140 ms. Sample 14880 (byte 29760) still holds 10000, sample 15440 with 560 left holds 5000,
    // and the last holds about 10000/1120. The pages are read-only and compared afterwards, so
    // fading must not write into the source.
    MemorySource src(MakeWav(PcmSpec(1, 8000, 16), Pcm16(10000, 16000)), true);  // read-only pages
    const Bytes original(src.Data(), src.Data() + src.Size());
    CWavDecoder d;
    ASSERT_TRUE(d.Open(src.Source()));
    for (int pass = 0; pass < 2; ++pass) {
        const Bytes out = DecodeAll(d);
        ASSERT_EQ(out.size(), 32000u);
        EXPECT_EQ(At16(out, 29758), 10000);
        EXPECT_EQ(At16(out, 29760), 10000);
        EXPECT_EQ(At16(out, 30880), 5000);
        EXPECT_EQ(At16(out, 31998), 9);
        ASSERT_TRUE(d.SeekMs(0));  // every looped pass fades alike
    }
    EXPECT_EQ(0, std::memcmp(original.data(), src.Data(), src.Size()));

    // At 4000 samples the fade is shorter. Sample 3500 still holds 10000 and sample 3750 is at
    // 5000, so the fade spans 500 samples.
    MemorySource half(MakeWav(PcmSpec(1, 8000, 16), Pcm16(10000, 4000)));
    CWavDecoder h;
    ASSERT_TRUE(h.Open(half.Source()));
    const Bytes out = DecodeAll(h);
    EXPECT_EQ(At16(out, 6998), 10000);
    EXPECT_EQ(At16(out, 7000), 10000);
    EXPECT_EQ(At16(out, 7500), 5000);
}

TEST(WavDecoder, FadesEightBitAroundTheMiddle) {
    // 8-bit samples fade toward 128. 228 and 28 lie 100 from it and are 50 from it at sample 7500;
    // sample 6999 is still whole.
    for (auto [value, faded] : {std::pair<uint8_t, uint8_t>{228, 178}, {28, 78}}) {
        MemorySource src(MakeWav(PcmSpec(1, 8000, 8), Constant8(value, 8000)));
        CWavDecoder d;
        ASSERT_TRUE(d.Open(src.Source()));
        const Bytes out = DecodeAll(d);
        EXPECT_EQ(out[6999], value);
        EXPECT_EQ(out[7500], faded);
    }
}

TEST(WavDecoder, WideSamplesKeepTheirSign) {
    struct Case {
        uint16_t bits;
        Bytes sample;  // one negative sample, little-endian
    } cases[] = {{24, {0x00, 0x00, 0x80}}, {32, {0x00, 0x00, 0x00, 0x80}}};
    for (const Case& c : cases) {
        Bytes data;
        for (int i = 0; i < 4000; ++i) data.insert(data.end(), c.sample.begin(), c.sample.end());
        MemorySource src(MakeWav(PcmSpec(1, 4000, c.bits), data));
        CWavDecoder d;
        ASSERT_TRUE(d.Open(src.Source()));
        const Bytes out = DecodeAll(d);
        ASSERT_EQ(out.size(), data.size());
        const size_t width = c.sample.size();
        // 15/16 of the bytes, rounded down to a whole sample: for 24-bit this is sample 3750 of
        // 4000.
        const size_t middle = out.size() * 15 / 16 / width * width;  // inside the fade
        EXPECT_GE(out[middle + width - 1], 0xC0) << c.bits;          // negative, about half
        EXPECT_LT(out[middle + width - 1], 0xE0) << c.bits;
        EXPECT_EQ(out[out.size() - 1], 0xFF) << c.bits;  // last sample: small and still negative
    }
}

TEST(WavDecoder, BlocksBeforeTheFadeAreTheSourceMemoryAndSeekAligns) {
    // 10 s at 176400 B/s: 1 764 000 bytes, the fade in the last 140 ms.
    MemorySource src(MakeWav(PcmSpec(2, 44100, 16), Bytes(1764000, 1)));
    const int64_t start = FindDataStart(Bytes(src.Data(), src.Data() + 64));
    CWavDecoder d;
    ASSERT_TRUE(d.Open(src.Source()));
    SoundBlock* b = d.Decode();
    // The first block points into the source memory at the data, not at a copy, and is 65536 bytes
    // long.
    EXPECT_EQ(b->Data, src.Data() + start);
    EXPECT_EQ(b->Length, 65536);
    b->ReadPos = 100;
    EXPECT_EQ(d.Decode()->ReadPos, 100);  // not consumed: the same block

    // Seeks land on whole 4-byte frames: 500 ms is 88200 bytes, and 3 ms is 529.2 bytes, which
    // goes down to 528.
    for (auto [ms, offset] : {std::pair<int64_t, int64_t>{500, 88200}, {3, 528}, {0, 0}}) {
        ASSERT_TRUE(d.SeekMs(ms));
        EXPECT_EQ(d.Decode()->Data, src.Data() + start + offset) << ms;
    }
    // After the seek to 0 and one decoded block, the position counts that block: 65536 bytes are
    // 371 ms.
    EXPECT_EQ(d.TellMs(), 65536 * 1000 / 176400);
    ASSERT_TRUE(d.SeekMs(0));
    EXPECT_EQ(d.TellMs(), 0);
}

TEST(WavDecoder, ClosesOnceOnReopenAndDestroy) {
    MemorySource a(MakeWav({}, Pcm16(1, 10)));
    MemorySource b(MakeWav({}, Pcm16(1, 10)));
    {
        CWavDecoder d;
        ASSERT_TRUE(d.Open(a.Source()));
        ASSERT_TRUE(d.Open(b.Source()));
        EXPECT_EQ(a.Closes(), 1);
        EXPECT_EQ(b.Closes(), 0);
    }
    EXPECT_EQ(a.Closes(), 1);
    EXPECT_EQ(b.Closes(), 1);
}
