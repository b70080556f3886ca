/*
 * Checks the streaming sound buffer against a capture device driven by a manual clock. CDxSoundOut
 * makes a CDxSoundBuffer per sound, fed by a WAV decoder over an in-memory file. Play fills the
 * device buffer, and each Update refills the space the play position has freed. The fixture owns
 * sources and sounds so they live through each test, and Run pumps in 20 ms steps as a timer
 * would. Captured bytes are compared with what a separate decoder yields, proving nothing is lost,
 * shifted or repeated.
 */
#include <gtest/gtest.h>

#include "soundlib/CaptureAudioDevice.h"
#include "soundlib/DxSoundOut.h"
#include "soundlib/NullAudioDevice.h"
#include "soundlib/WavDecoder.h"
#include "tools/soundassets/SoundAssets.h"

using namespace brinkel;
using namespace soundassets;

namespace {

// Bytes that differ from their neighbours, so that any shift shows.
Bytes Pattern(size_t n) {
    Bytes b(n);
    // i * 7 alone repeats every 256 bytes; adding i / 251 breaks that period, so a shift of 256
    // bytes also shows.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return b;
}

// Every byte a fresh decoder delivers for the file.
Bytes Decoded(const Bytes& wav) {
    MemorySource src(wav);
    CWavDecoder d;
    EXPECT_TRUE(d.Open(src.Source()));
    Bytes out;
    // Each block is marked fully read, as a consumer would mark it, so the next Decode moves on.
    // The loop stops at the first block that is already consumed when returned.
    for (SoundBlock* b = d.Decode(); !b->Consumed(); b = d.Decode()) {
        out.insert(out.end(), b->Data, b->Data + b->Length);
        b->ReadPos = b->Length;
    }
    return out;
}

class DxSoundOutTest : public ::testing::Test {
protected:
    // A sound of the WAV file, ready to play (serial: its device buffer's).
    CDxSoundBuffer* Sound(const Bytes& wav) {
        sources_.push_back(std::make_unique<MemorySource>(wav));
        auto decoder = std::make_unique<CWavDecoder>();
        EXPECT_TRUE(decoder->Open(sources_.back()->Source()));
        sounds_.emplace_back(out_.CreateBuffer());
        // The decoder is handed over to the sound, while its source stays owned by the fixture.
        sounds_.back()->SetDecoder(std::move(decoder));
        return sounds_.back().get();
    }
    // Pumps every 20 ms for `ms`.
    void Run(CDxSoundBuffer* sound, int64_t ms) {
        for (int64_t t = 0; t < ms; t += 20) {
            // Advancing the capture device moves the clock and play position before each Update,
            // like one timer tick.
            device_->Advance(20);
            out_.Update(sound);
        }
    }

    ManualClock clock_;
    std::shared_ptr<CaptureAudioDevice> device_ = std::make_shared<CaptureAudioDevice>(clock_);
    CDxSoundOut out_{clock_, device_};
    std::vector<std::unique_ptr<MemorySource>> sources_;
    std::vector<std::unique_ptr<CDxSoundBuffer>> sounds_;

    void SetUp() override { ASSERT_TRUE(out_.Init()); }
};

}  // namespace

TEST_F(DxSoundOutTest, BufferHolds200Ms) {
    const struct {
        uint32_t rate;
        uint16_t channels, bits;
        int32_t size;
    } cases[] = {{44100, 2, 16, 35280}, {22050, 1, 8, 4408}, {48000, 2, 16, 38400}, {11025, 2, 24, 13228}};
    for (const auto& c : cases) {
        CDxSoundBuffer* s = Sound(MakeWav(PcmSpec(c.channels, c.rate, c.bits), Bytes(600, 0)));
        EXPECT_EQ(s->BufferSize(), c.size) << c.rate;
        ASSERT_NE(s->DeviceBuffer(), nullptr);
        EXPECT_EQ(s->DeviceBuffer()->Size(), c.size);
    }
}

TEST_F(DxSoundOutTest, StartFillAndQuarterRule) {
    const Bytes wav = MakeWav(PcmSpec(2, 44100, 16), Pattern(176400 * 2));
    const Bytes decoded = Decoded(wav);
    CDxSoundBuffer* s = Sound(wav);
    s->Play(true, -1);
    // The first fill locks 35272 bytes from 0, eight short of the 35280-byte buffer, and the
    // device position is set to 35276 and then 0.
    EXPECT_EQ(device_->Locks(0), (std::vector<std::pair<int32_t, int32_t>>{{0, 35272}}));
    EXPECT_EQ(device_->PositionsSet(0), (std::vector<int32_t>{35276, 0}));
    const Bytes memory = device_->Memory(0);
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.begin() + 35272, memory.begin()));
    EXPECT_EQ(s->WriteCursor(), 35272);
    EXPECT_EQ(s->DeviceBuffer()->GetCurrentPosition(), 0);
    EXPECT_TRUE(s->DeviceBuffer()->IsPlaying());

    // After 40 ms at 176400 bytes a second the play position is 7056. The free space from the
    // cursor at 35272 round to it is 7056 + 8, below a quarter of the buffer.
    device_->Advance(40);
    out_.Update(s);  // free 7064 < 8820
    EXPECT_EQ(device_->Locks(0).size(), 1u);
    // At 50 ms the position reaches 8820, a quarter. The refill locks 8824 bytes from 35272: the
    // last 8 bytes of the buffer, then 8816 from the start, where the cursor stops.
    device_->Advance(10);
    out_.Update(s);
    ASSERT_EQ(device_->Locks(0).size(), 2u);
    EXPECT_EQ(device_->Locks(0)[1], std::make_pair(35272, 8824));
    EXPECT_EQ(s->WriteCursor(), 8816);
    const Bytes after = device_->Memory(0);
    // The wrapped write continues the decoded stream: bytes 35272 to 35280 land at the buffer's
    // end and the rest at offset 0.
    EXPECT_TRUE(std::equal(decoded.begin() + 35272, decoded.begin() + 35280, after.begin() + 35272));
    EXPECT_TRUE(std::equal(decoded.begin() + 35280, decoded.begin() + 35272 + 8824, after.begin()));
}

TEST_F(DxSoundOutTest, OneShotEndsFourHundredMsAfterItsDataAndThenPlaysSilence) {
    for (uint16_t bits : {16, 8}) {
        // Both widths hold 100 ms of data: 17640 bytes at 16 bits and 8820 at 8 bits.
        const Bytes wav = MakeWav(PcmSpec(2, 44100, bits), Pattern(17640 * bits / 16));
        const Bytes decoded = Decoded(wav);
        // The new sound's device buffer takes the next serial, which equals the count before it is
        // made.
        const int32_t serial = device_->BufferCount();
        const int64_t start = clock_.NowMs();
        CDxSoundBuffer* s = Sound(wav);
        s->Play(false, -1);
        // EndTime reads 400 in both passes even though the second starts later on the clock, so it
        // is measured from Play.
        EXPECT_EQ(s->EndTime(), 400) << bits;
        Run(s, 380);
        // Finished is checked one millisecond before 400 ms and exactly at 400 ms, with no Update
        // between, so the end follows the clock alone.
        device_->Advance(19);
        EXPECT_FALSE(s->IsFinished()) << bits;
        device_->Advance(1);
        EXPECT_EQ(clock_.NowMs() - start, 400);
        EXPECT_TRUE(s->IsFinished()) << bits;
        const Bytes captured = device_->Captured(serial);
        ASSERT_GT(captured.size(), decoded.size());
        EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), captured.begin())) << bits;
        // Past the data the device plays silence, which is 0x80 for unsigned 8-bit samples and 0
        // for signed 16-bit ones.
        const uint8_t silence = bits == 8 ? 0x80 : 0;
        EXPECT_TRUE(std::all_of(captured.begin() + static_cast<long>(decoded.size()), captured.end(), [&](uint8_t b) {
            return b == silence;
        })) << bits;
    }
}

TEST_F(DxSoundOutTest, LoopPlaysPassAfterPassAndEndsByItsLimit) {
    const Bytes wav = MakeWav(PcmSpec(2, 44100, 16), Pattern(17640));
    const Bytes decoded = Decoded(wav);
    CDxSoundBuffer* s = Sound(wav);
    // Loops until 5000 ms, and each pass of 17640 bytes lasts 100 ms.
    s->Play(true, 5000);
    Run(s, 4980);
    device_->Advance(19);
    EXPECT_FALSE(s->IsFinished());
    device_->Advance(1);
    EXPECT_TRUE(s->IsFinished());
    const Bytes captured = device_->Captured(0);
    ASSERT_EQ(captured.size(), 882000u);  // 5 s
    // The 50 passes follow one another with no gap or overlap, each one 17640 bytes after the
    // last.
    for (size_t pass = 0; pass < 50; ++pass)
        ASSERT_TRUE(std::equal(decoded.begin(), decoded.end(), captured.begin() + static_cast<long>(pass * 17640)))
            << pass;

    CDxSoundBuffer* forever = Sound(wav);
    forever->Play(true, -1);
    // A limit of -1 never ends the loop, even with a million milliseconds on the clock.
    clock_.Advance(1000000);
    EXPECT_FALSE(forever->IsFinished());
}

TEST_F(DxSoundOutTest, OneLostLockChangesNothingHeard) {
    const Bytes wav = MakeWav(PcmSpec(2, 44100, 16), Pattern(17640));
    // The first sound plays 1 s untouched on device buffer 0 as the reference. The second plays
    // the same on buffer 1, with one lock lost halfway.
    CDxSoundBuffer* clean = Sound(wav);
    clean->Play(true, -1);
    Run(clean, 1000);
    clean->Stop();
    CDxSoundBuffer* lost = Sound(wav);
    lost->Play(true, -1);
    Run(lost, 500);
    device_->FailNextLock(1, LockResult::Lost);
    Run(lost, 500);
    // A single lost lock is absorbed without a restart, and the captured bytes match the
    // reference.
    EXPECT_FALSE(lost->Restarting());
    EXPECT_EQ(device_->Captured(1), device_->Captured(0));
}

TEST_F(DxSoundOutTest, LockFailureRestartsAtTheElapsedTime) {
    const Bytes wav = MakeWav(PcmSpec(2, 44100, 16), Pattern(176400 * 2));
    const Bytes decoded = Decoded(wav);
    CDxSoundBuffer* s = Sound(wav);
    s->Play(true, -1);
    Run(s, 100);
    // A lost lock followed by an error sends the sound into restarting within ten ticks.
    device_->FailNextLock(0, LockResult::Lost);
    device_->FailNextLock(0, LockResult::Error);
    for (int tick = 0; tick < 10 && !s->Restarting(); ++tick) Run(s, 20);
    ASSERT_TRUE(s->Restarting());
    device_->Advance(3);  // the elapsed time now falls inside a frame
    const int64_t elapsed = clock_.NowMs();
    const size_t locks = device_->Locks(0).size();
    const size_t positions = device_->PositionsSet(0).size();
    // This Update ends the restart. It sets the positions and fills 35272 bytes from 0 as Play
    // does, but from the decoded stream at the elapsed time.
    out_.Update(s);
    EXPECT_FALSE(s->Restarting());
    EXPECT_EQ(s->WriteCursor(), 35272);
    const auto set = device_->PositionsSet(0);
    EXPECT_EQ(std::vector<int32_t>(set.begin() + static_cast<long>(positions), set.end()),
              (std::vector<int32_t>{35276, 0}));
    ASSERT_EQ(device_->Locks(0).size(), locks + 1);
    EXPECT_EQ(device_->Locks(0).back(), std::make_pair(0, 35272));
    const Bytes memory = device_->Memory(0);
    // The start is elapsed milliseconds times 176400, over 1000, rounded down to a 4-byte frame.
    // For example, 123 ms gives 21697, kept as 21696.
    const auto at = static_cast<size_t>(elapsed * 176400 / 1000 / 4 * 4);
    EXPECT_TRUE(std::equal(memory.begin(), memory.begin() + 35272, decoded.begin() + static_cast<long>(at)));
}

TEST_F(DxSoundOutTest, NullDeviceEndsAOneShotOnTheSameTick) {
    const Bytes wav = MakeWav(PcmSpec(1, 22050, 16), Pattern(33075));  // 750 ms
    // Plays the one-shot on the given output and answers the first tick on which it is seen
    // finished, or -1 after 199 ticks. The caller decides how time moves.
    auto finishTick = [&](CDxSoundOut& out, auto advance) {
        MemorySource src(wav);
        auto decoder = std::make_unique<CWavDecoder>();
        decoder->Open(src.Source());
        std::unique_ptr<CDxSoundBuffer> s(out.CreateBuffer());
        s->SetDecoder(std::move(decoder));
        const int64_t start = clock_.NowMs();
        s->Play(false, -1);
        for (int tick = 1; tick < 200; ++tick) {
            advance(20);
            if (s->IsFinished()) return tick;
            out.Update(s.get());
            // The device position follows elapsed time at 44100 bytes a second, rounded down to a
            // 2-byte frame and wrapped in the 8820-byte buffer. For example, 260 ms gives 11466,
            // which wraps to 2646.
            EXPECT_EQ(s->DeviceBuffer()->GetCurrentPosition(), (clock_.NowMs() - start) * 44100 / 1000 / 2 * 2 % 8820);
        }
        return -1;
    };
    const int onCapture = finishTick(out_, [&](int ms) { device_->Advance(ms); });
    auto null = std::make_shared<NullAudioDevice>(clock_);
    CDxSoundOut nullOut(clock_, null);
    ASSERT_TRUE(nullOut.Init());
    // On the null device only the clock moves, and its one-shot must end on the same tick as on
    // the capture device.
    const int onNull = finishTick(nullOut, [&](int ms) { clock_.Advance(ms); });
    EXPECT_GT(onCapture, 0);
    EXPECT_EQ(onNull, onCapture);
}

TEST_F(DxSoundOutTest, RefusedFormatMeansNoDeviceBufferAndAnEndAtOnce) {
    // 9 channels: no device buffer; played once it is finished at the next check.
    CDxSoundBuffer* s = Sound(MakeWav(PcmSpec(9, 8000, 16), Bytes(1800, 0)));
    EXPECT_EQ(s->DeviceBuffer(), nullptr);
    s->Play(false, -1);
    EXPECT_TRUE(s->IsFinished());
    out_.Update(s);  // nothing to refill
    CDxSoundBuffer* loop = Sound(MakeWav(PcmSpec(9, 8000, 16), Bytes(1800, 0)));
    loop->Play(true, -1);
    // A loop without a device buffer is not finished at once.
    EXPECT_FALSE(loop->IsFinished());
}
