/*
 * Checks the Ogg Vorbis and MP3 decoders through ISoundDecoder, and the conversion helpers they
 * use. Inputs are built in memory by the soundassets encoders and served by a MemorySource, which
 * counts closes and can misreport its size. DecodeStereo drains a decoder and splits its
 * interleaved 16-bit output into left and right, so tests can compare channels and count frames
 * and blocks. Many tests check that a source is closed exactly once, whether Open fails, a second
 * Open replaces it or the decoder is destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "soundlib/Mp3Decoder.h"
#include "soundlib/OggDecoder.h"
#include "tools/soundassets/SoundAssets.h"

using namespace brinkel;
using namespace soundassets;

namespace {

// Blocks counts the blocks Decode handed out, so a test can bound how finely the output is
// chopped.
struct Stereo {
    std::vector<int16_t> Left, Right;
    size_t Blocks = 0;
};

// Reads each block from ReadPos as 4-byte frames, left then right, each little-endian, until
// Decode returns a consumed block. Setting ReadPos to Length marks the block read; the WAV tests
// show an unread block being handed back.
Stereo DecodeStereo(ISoundDecoder& d) {
    Stereo s;
    for (SoundBlock* b = d.Decode(); !b->Consumed(); b = d.Decode()) {
        for (int32_t i = b->ReadPos; i + 4 <= b->Length; i += 4) {
            s.Left.push_back(static_cast<int16_t>(b->Data[i] | b->Data[i + 1] << 8));
            s.Right.push_back(static_cast<int16_t>(b->Data[i + 2] | b->Data[i + 3] << 8));
        }
        b->ReadPos = b->Length;
        ++s.Blocks;
    }
    return s;
}

// Every channel of a frame holds the same value, amplitude·sin(2π·440·i/44100) truncated toward
// zero, so amplitude is the peak in sample units.
std::vector<int16_t> Tone(int channels, size_t frames, double amplitude) {
    std::vector<int16_t> pcm;
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            pcm.push_back(static_cast<int16_t>(amplitude * std::sin(2 * M_PI * 440 * static_cast<double>(i) / 44100)));
    return pcm;
}

}  // namespace

// The cases pin a scale of 32768 with saturation: 0.5 gives 16384, while 1.0 and 1.5 stop at 32767
// and -3.0 at -32768. 3/65536 scales to 1.5 and gives 1, so the fraction is dropped rather than
// rounded to nearest.
TEST(OggDecoder, FloatTo16Bits) {
    const std::pair<double, int16_t> cases[] = {{1.0, 32767},   {-1.0, -32768},   {1.5, 32767},     {0.5, 16384},
                                                {-0.5, -16384}, {1.0 / 65536, 0}, {3.0 / 65536, 1}, {-3.0, -32768}};
    for (auto [x, v] : cases) EXPECT_EQ(FloatToPcm16(x), v) << x;
}

TEST(OggDecoder, DownMixesToStereo) {
    const float six[6] = {0, 0.5f, 0, 0, 0, 0.25f};
    const float three[3] = {0.5f, 0.2f, 0};
    const float mono[1] = {0.3f};
    struct Case {
        const float* frame;
        int channels;
        int16_t left, right;
    } cases[] = {{six, 6, 19777, 19777}, {three, 3, 21018, 4634}, {mono, 1, 9830, 9830}};
    for (const Case& c : cases) {
        std::vector<const float*> planes;
        for (int k = 0; k < c.channels; ++k) planes.push_back(c.frame + k);
        double l = 0, r = 0;
        DownMix(planes.data(), c.channels, 0, l, r);
        EXPECT_EQ(FloatToPcm16(l), c.left) << c.channels;
        EXPECT_EQ(FloatToPcm16(r), c.right) << c.channels;
    }
}

// Only channel 1 of a six-channel sine keeps its signal. 22050 frames at 44100 Hz make the 500 ms
// length, and the output must be two channels within 2 of each other.
TEST(OggDecoder, FiveOneCentreLandsOnBothSides) {
    Planar p = Sine(6, 44100, 440, 0.5, 22050);
    for (int c : {0, 2, 3, 4, 5}) std::fill(p[c].begin(), p[c].end(), 0.0f);
    MemorySource src(MakeOgg(44100, {p}));
    {
        COggDecoder d;
        ASSERT_TRUE(d.Open(src.Source()));
        EXPECT_EQ(d.Channels(), 2);
        EXPECT_EQ(d.BitsPerSample(), 16);
        EXPECT_EQ(d.SampleRate(), 44100);
        EXPECT_NEAR(static_cast<double>(d.LengthMs()), 500, 1);
        const Stereo s = DecodeStereo(d);
        ASSERT_EQ(s.Left.size(), 22050u);
        int peak = 0;
        for (size_t i = 0; i < s.Left.size(); ++i) {
            EXPECT_NEAR(s.Left[i], s.Right[i], 2) << i;
            peak = std::max(peak, std::abs(static_cast<int>(s.Left[i])));
        }
        EXPECT_GT(peak, 8000);             // 0.5 × 0.707 of full scale
        EXPECT_LE(s.Blocks, 22050u / 64);  // blocks of many samples, not one per packet piece
    }
    // The source is closed once, when the decoder is destroyed.
    EXPECT_EQ(src.Closes(), 1);
}

TEST(OggDecoder, MonoGivesEqualChannels) {
    MemorySource src(MakeOgg(22050, {Sine(1, 22050, 300, 0.5, 11025)}));
    COggDecoder d;
    ASSERT_TRUE(d.Open(src.Source()));
    const Stereo s = DecodeStereo(d);
    ASSERT_EQ(s.Left.size(), 11025u);
    EXPECT_EQ(s.Left, s.Right);
}

// The file chains two streams of 1 s and 2 s. Length and output cover only the first, and
// SeekMs(0) plays it again.
TEST(OggDecoder, ChainedFilePlaysTheFirstStreamOnly) {
    MemorySource src(MakeOgg(44100, {Sine(2, 44100, 440, 0.5, 44100), Sine(2, 44100, 220, 0.5, 88200)}));
    COggDecoder d;
    ASSERT_TRUE(d.Open(src.Source()));
    EXPECT_NEAR(static_cast<double>(d.LengthMs()), 1000, 1);
    EXPECT_EQ(DecodeStereo(d).Left.size(), 44100u);
    EXPECT_TRUE(d.Decode()->Consumed());  // stays at its end
    ASSERT_TRUE(d.SeekMs(0));
    EXPECT_EQ(d.TellMs(), 0);
    EXPECT_EQ(DecodeStereo(d).Left.size(), 44100u);
}

// A failed seek leaves the library's position undefined: TellMs answers the last position it gave
// (0 before any) until a seek succeeds, and decoding stays at its end until then.
TEST(OggDecoder, AFailedSeekKeepsTheLastPosition) {
    MemorySource src(MakeOgg(8000, {Sine(1, 8000, 300, 0.5, 8000)}));  // 1 s
    COggDecoder d;
    ASSERT_TRUE(d.Open(src.Source()));
    // A negative time, a time past the 1 s end and one near the top of int64 are all refused.
    for (const int64_t bad : {int64_t{-1}, int64_t{5000}, INT64_MAX / 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(d.SeekMs(bad));
        EXPECT_EQ(d.TellMs(), 0);
        EXPECT_TRUE(d.Decode()->Consumed());
    }
    ASSERT_TRUE(d.SeekMs(500));
    EXPECT_NEAR(static_cast<double>(d.TellMs()), 500, 1);
    // A failed seek after a good one still reports the good one's 500, not 0.
    EXPECT_FALSE(d.SeekMs(5000));
    EXPECT_NEAR(static_cast<double>(d.TellMs()), 500, 1);
    ASSERT_TRUE(d.SeekMs(0));  // the loop's restart starts the stream over
    EXPECT_EQ(d.TellMs(), 0);
    EXPECT_EQ(DecodeStereo(d).Left.size(), 8000u);
}

// 5000 bytes of 0x42 are no Ogg stream. The failed Open closes the source, and the decoder then
// refuses seeks, tells 0 and is at its end.
TEST(OggDecoder, RefusesWhatIsNoOggAndClosesOnEveryPath) {
    MemorySource garbage(Bytes(5000, 0x42));
    {
        COggDecoder d;
        EXPECT_FALSE(d.Open(garbage.Source()));
        EXPECT_FALSE(d.SeekMs(0));
        EXPECT_EQ(d.TellMs(), 0);
        EXPECT_TRUE(d.Decode()->Consumed());
    }
    EXPECT_EQ(garbage.Closes(), 1);

    // A second Open closes the first source and keeps the second until the decoder is destroyed.
    const Bytes ogg = MakeOgg(8000, {Sine(1, 8000, 300, 0.5, 800)});
    MemorySource a(ogg), b(ogg);
    {
        COggDecoder d;
        ASSERT_TRUE(d.Open(a.Source()));
        ASSERT_TRUE(d.Open(b.Source()));
        EXPECT_EQ(a.Closes(), 1);
        EXPECT_EQ(b.Closes(), 0);
    }
    EXPECT_EQ(b.Closes(), 1);
}

// 1 << 28 is fixed-point 1.0 and saturates at 32767. 8192 (2^13) gives 1 and -1 gives -1, as a
// shift dropping 13 low bits would, and the int32 extremes saturate.
TEST(Mp3Decoder, MadFixedPointTo16Bits) {
    const std::pair<int32_t, int16_t> cases[] = {
        {1 << 28, 32767}, {(1 << 28) - 1, 32767}, {-(1 << 28), -32767}, {-(1 << 28) + 1, -32768}, {8192, 1},
        {-1, -1},         {INT32_MAX, 32767},     {INT32_MIN, -32767}};
    for (auto [s, v] : cases) EXPECT_EQ(MadToPcm16(s), v) << s;
}

TEST(Mp3Decoder, MonoComesOutAsEqualStereo) {
    const size_t frames = 44100;  // 1 s
    MemorySource src(MakeMp3(1, Tone(1, frames, 12000)));
    CMp3Decoder d;
    ASSERT_TRUE(d.Open(src.Source()));
    EXPECT_EQ(d.SampleRate(), 44100);
    EXPECT_EQ(d.Channels(), 2);
    EXPECT_EQ(d.BitsPerSample(), 16);
    // The first block is the 1152 samples of one MPEG-1 Layer III frame, at 4 bytes each once made
    // stereo: 4608 bytes.
    SoundBlock* first = d.Decode();
    EXPECT_EQ(first->Length, 1152 * 4);  // Open kept the first frame
    const Stereo s = DecodeStereo(d);
    EXPECT_EQ(s.Left, s.Right);
    EXPECT_GE(s.Left.size(), frames);
    // The encoder adds its delay and padding: the length is that of the frames in the file.
    EXPECT_NEAR(static_cast<double>(d.LengthMs()), static_cast<double>(s.Left.size()) * 1000 / 44100, 26);
    EXPECT_GT(*std::max_element(s.Left.begin(), s.Left.end()), 8000);
}

TEST(Mp3Decoder, SeekAndTellFollowTheBitRate) {
    // The input is 2 s of stereo tone. Seeking to 1000 ms should leave about 44100 frames, within
    // three 1152-sample frames.
    const Bytes mp3 = MakeMp3(2, Tone(2, 88200, 8000));
    MemorySource src(mp3);
    CMp3Decoder d;
    ASSERT_TRUE(d.Open(src.Source()));
    // The first frame is at 0 (no tag), 16000 bytes a second.
    EXPECT_EQ(d.LengthMs(), static_cast<int64_t>(mp3.size()) * 1000 / 16000);
    ASSERT_TRUE(d.SeekMs(1000));
    EXPECT_EQ(d.TellMs(), 1000);
    const Stereo rest = DecodeStereo(d);
    EXPECT_NEAR(static_cast<double>(rest.Left.size()), 44100, 1152 * 3);
    ASSERT_TRUE(d.SeekMs(0));
    EXPECT_GE(DecodeStereo(d).Left.size(), 88200u);
}

TEST(Mp3Decoder, DataStartsAtTheFirstFrame) {
    // 20000 bytes before the first frame: it is found in the second input buffer.
    Bytes file(20000, 0);
    const Bytes mp3 = MakeMp3(2, Tone(2, 44100, 8000));
    file.insert(file.end(), mp3.begin(), mp3.end());
    MemorySource src(file);
    CMp3Decoder d;
    ASSERT_TRUE(d.Open(src.Source()));
    // The 20000 leading bytes count neither toward the length nor as the place SeekMs(0) returns
    // to.
    EXPECT_EQ(d.LengthMs(), static_cast<int64_t>(mp3.size()) * 1000 / 16000);
    ASSERT_TRUE(d.SeekMs(0));
    EXPECT_EQ(d.TellMs(), 0);
    EXPECT_GE(DecodeStereo(d).Left.size(), 44100u);
}

TEST(Mp3Decoder, GarbageGivesZerosAndNoCrash) {
    Bytes junk(40000);
    uint32_t x = 12345;
    // The fixed seed makes the same junk on every run; each step keeps the top byte of the 32-bit
    // state.
    for (auto& b : junk) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 24);
    for (const Bytes& data : {junk, Bytes{}, Bytes(3, 0xFF)}) {
        MemorySource src(data);
        {
            CMp3Decoder d;
            // Unlike the Ogg decoder, Open succeeds even on junk and empty input. When no sample
            // rate is found, length and position are 0 and seeks are refused.
            EXPECT_TRUE(d.Open(src.Source()));
            DecodeStereo(d);
            if (d.SampleRate() == 0) {
                EXPECT_EQ(d.LengthMs(), 0);
                EXPECT_EQ(d.TellMs(), 0);
                EXPECT_FALSE(d.SeekMs(100));
            }
        }
        EXPECT_EQ(src.Closes(), 1);
    }
}

TEST(Mp3Decoder, TruncatedLastFrameAndShortSourceEndCleanly) {
    Bytes mp3 = MakeMp3(2, Tone(2, 44100, 8000));
    // Cutting 200 bytes truncates the last frame; what comes before it still decodes.
    mp3.resize(mp3.size() - 200);
    MemorySource cut(mp3);
    CMp3Decoder d;
    ASSERT_TRUE(d.Open(cut.Source()));
    EXPECT_GT(DecodeStereo(d).Left.size(), 40000u);

    MemorySource liar(mp3);
    liar.ReportedSize = static_cast<int64_t>(mp3.size()) * 4;  // claims more than it holds
    CMp3Decoder e;
    ASSERT_TRUE(e.Open(liar.Source()));
    EXPECT_GT(DecodeStereo(e).Left.size(), 40000u);

    ASSERT_TRUE(e.Open(cut.Source()));  // re-open closes the previous source once
    EXPECT_EQ(liar.Closes(), 1);
}

// A source's size is its own word: one that claims too much or too little neither hangs a decoder
// nor overflows its arithmetic, and is closed once.
TEST(OggMp3Decoders, SourcesThatMisstateTheirSize) {
    const Bytes ogg = MakeOgg(8000, {Sine(1, 8000, 300, 0.5, 800)});
    const Bytes mp3 = MakeMp3(1, Tone(1, 4410, 8000));
    const auto real = static_cast<int64_t>(ogg.size());
    // real is the Ogg size; for the MP3 it is just another wrong claim.
    for (const int64_t claim : {int64_t{0}, int64_t{100}, real / 2, real + 1, int64_t{1} << 40, INT64_MAX}) {
        MemorySource oggSource(ogg), mp3Source(mp3);
        oggSource.ReportedSize = mp3Source.ReportedSize = claim;
        {
            COggDecoder o;
            o.Open(oggSource.Source());  // a cut file may still open; a claim past the data may not
            DecodeStereo(o);
            CMp3Decoder m;
            // The MP3 decoder opens under every claim, keeps a non-negative length and accepts a
            // seek to INT64_MAX.
            ASSERT_TRUE(m.Open(mp3Source.Source()));
            EXPECT_GE(m.LengthMs(), 0) << claim;
            EXPECT_TRUE(m.SeekMs(INT64_MAX));
            DecodeStereo(m);
        }
        EXPECT_EQ(oggSource.Closes(), 1) << claim;
        EXPECT_EQ(mp3Source.Closes(), 1) << claim;
    }
    MemorySource over(ogg);
    // Claiming one byte beyond the data is enough for the Ogg decoder to refuse.
    over.ReportedSize = real + 1;
    COggDecoder d;
    EXPECT_FALSE(d.Open(over.Source()));
}
