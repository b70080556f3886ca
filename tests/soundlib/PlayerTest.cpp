/*
 * Drives CImportSoundPlayer with a capture device, a manual clock and a manual timer, so each pump
 * runs only when a test fires the timer. Tests cover the ids Play and LoopPlay hand out, stopping,
 * what a pump removes, a pump skipped under a held list lock, two players on one device and
 * closing every source once. A last test runs the real CMMTimer.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "soundlib/CaptureAudioDevice.h"
#include "soundlib/FileSource.h"
#include "soundlib/SoundPlayer.h"
#include "tools/soundassets/SoundAssets.h"

using namespace brinkel;
using namespace soundassets;

namespace {

// The player owns the timer; timer_ is a raw pointer kept to fire it, valid while player_ lives.
// player_ is declared last, so it is destroyed first, while the sources it closes still exist.
class PlayerTest : public ::testing::Test {
protected:
    PlayerTest() {
        auto timer = std::make_unique<CManualTimer>();
        timer_ = timer.get();
        player_ = std::make_unique<CImportSoundPlayer>(device_, clock_, std::move(timer), DefaultSoundFont());
    }
    // The fixture keeps each MemorySource, so Closes(index) counts by the order of Source calls,
    // even after the player is gone.
    BrinkelSource Source(const Bytes& data) {
        sources_.push_back(std::make_unique<MemorySource>(data));
        return sources_.back()->Source();
    }
    int Closes(size_t index) const { return sources_[index]->Closes(); }
    // One pump tick 20 ms later, through the timer as the real one would fire it.
    void Tick() {
        device_->Advance(20);
        timer_->Fire();
    }

    const Bytes wav_ = MakeWav(PcmSpec(2, 44100, 16), Bytes(17640, 3));  // 100 ms
    ManualClock clock_;
    std::shared_ptr<CaptureAudioDevice> device_ = std::make_shared<CaptureAudioDevice>(clock_);
    std::vector<std::unique_ptr<MemorySource>> sources_;
    CManualTimer* timer_ = nullptr;
    std::unique_ptr<CImportSoundPlayer> player_;
};

}  // namespace

TEST_F(PlayerTest, TimerIsSetUpForTheTwentyMsPump) {
    EXPECT_EQ(timer_->Delay(), 20);
    EXPECT_EQ(timer_->Resolution(), 10);
    EXPECT_TRUE(timer_->Running());
    EXPECT_TRUE(timer_->Started());
}

TEST_F(PlayerTest, EveryStartTakesAnId) {
    // The id counter advances on every start, whether it succeeds or not. MIDI ids come back
    // negated, and the two failed starts still use up 10003 and 10004, so the next id is 10005.
    EXPECT_EQ(player_->Play(Source(wav_), kWav), 10001);
    EXPECT_EQ(player_->Play(Source(MakeTune(1)), kMidi), -10002);
    EXPECT_EQ(player_->Play(Source(wav_), 5), 0);
    EXPECT_EQ(Closes(2), 0);  // an unsupported type leaves the source alone
    EXPECT_EQ(player_->Play(Source(Bytes(100, 1)), kWav), 0);
    EXPECT_EQ(Closes(3), 1);
    EXPECT_EQ(player_->Play(Source(wav_), kWav), 10005);
    EXPECT_EQ(player_->SoundCount(), 3u);

    // Past INT32_MAX the counter wraps to 10000.
    player_->SetLastId(INT32_MAX - 1);
    EXPECT_EQ(player_->Play(Source(wav_), kWav), INT32_MAX);
    EXPECT_EQ(player_->Play(Source(wav_), kWav), 10000);
    EXPECT_EQ(player_->Play(Source(wav_), kWav), 10001);
}

TEST_F(PlayerTest, StopDeletesTheSoundAndClosesItsSourceOnce) {
    const int32_t a = player_->Play(Source(wav_), kWav);
    const int32_t b = player_->LoopPlay(Source(MakeTune(1)), kMidi, -1);
    const int32_t c = player_->LoopPlay(Source(wav_), kWav, -1);
    // Stop closes the source at once; a second Stop or an unknown id returns false.
    EXPECT_TRUE(player_->Stop(a));
    EXPECT_EQ(Closes(0), 1);
    EXPECT_FALSE(player_->Stop(a));
    EXPECT_FALSE(player_->Stop(999));
    EXPECT_EQ(player_->SoundCount(), 2u);
    player_->StopAll();
    EXPECT_EQ(player_->SoundCount(), 0u);
    EXPECT_FALSE(player_->Stop(b));
    EXPECT_FALSE(player_->Stop(c));
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Closes(i), 1) << i;
}

TEST_F(PlayerTest, PumpRemovesFinishedSoundsAndRefillsTheOthers) {
    // Three sounds: a 3 s timed loop, an endless loop and one 100 ms shot.
    const int32_t timed = player_->LoopPlay(Source(wav_), kWav, 3000);
    player_->LoopPlay(Source(wav_), kWav, -1);
    player_->Play(Source(wav_), kWav);
    for (int t = 0; t < 149; ++t) Tick();  // 2980 ms
    EXPECT_EQ(player_->SoundCount(), 2u);  // the one-shot ended 400 ms after its data
    device_->Advance(19);
    timer_->Fire();  // 2999
    EXPECT_EQ(player_->SoundCount(), 2u);
    device_->Advance(1);
    timer_->Fire();  // 3000
    EXPECT_EQ(player_->SoundCount(), 1u);
    EXPECT_FALSE(player_->Stop(timed));
    EXPECT_EQ(Closes(0), 1);
    // The unlimited loop played all along: 3 s of it, pass after pass.
    EXPECT_EQ(device_->Captured(1).size(), 529200u);
    // However much time passes, the endless loop stays.
    clock_.Advance(10000000);
    timer_->Fire();
    EXPECT_EQ(player_->SoundCount(), 1u);
}

TEST_F(PlayerTest, PumpSkipsWhileAnotherThreadHoldsTheLock) {
    player_->LoopPlay(Source(wav_), kWav, -1);
    const size_t locks = device_->Locks(0).size();
    std::promise<void> held, release;
    // The promises order the threads: held makes sure the lock is taken before Fire, and release
    // lets the holder end.
    std::thread holder([&] {
        CriticalSectionGuard guard(player_->ListLock());
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    device_->Advance(100);
    timer_->Fire();  // returns at once, nothing done
    // No buffer lock was taken: the pump gave up instead of waiting.
    EXPECT_EQ(device_->Locks(0).size(), locks);
    release.set_value();
    holder.join();
    timer_->Fire();
    EXPECT_EQ(device_->Locks(0).size(), locks + 1);
}

TEST_F(PlayerTest, WhatCannotPlayByNameIsGoneAtTheNextPump) {
    const char* missing = "/nonexistent/brinkel/sound";
    // Opened by name, a missing file still gets an id for MP3 and MIDI, but WAV and Ogg fail at
    // once; the next pump removes the two.
    EXPECT_GT(player_->Play(FileSource(missing), kMp3), 0);
    EXPECT_LT(player_->Play(FileSource(missing), kMidi), 0);
    EXPECT_EQ(player_->Play(FileSource(missing), kWav), 0);
    EXPECT_EQ(player_->Play(FileSource(missing), kOgg), 0);
    EXPECT_EQ(player_->SoundCount(), 2u);
    timer_->Fire();
    EXPECT_EQ(player_->SoundCount(), 0u);
}

TEST_F(PlayerTest, LoopByTimeZeroEndsAtTheNextPump) {
    player_->LoopPlay(Source(wav_), kWav, 0);
    EXPECT_EQ(player_->SoundCount(), 1u);
    timer_->Fire();
    EXPECT_EQ(player_->SoundCount(), 0u);
}

TEST_F(PlayerTest, TwoPlayersShareADevice) {
    auto other =
        std::make_unique<CImportSoundPlayer>(device_, clock_, std::make_unique<CManualTimer>(), DefaultSoundFont());
    player_->LoopPlay(Source(wav_), kWav, -1);
    other->LoopPlay(Source(wav_), kWav, -1);
    other.reset();
    EXPECT_EQ(Closes(1), 1);
    Tick();
    // One 20 ms tick at 176400 bytes a second is 3528 bytes; the destroyed player's buffer is no
    // longer alive.
    EXPECT_EQ(device_->Captured(0).size(), 3528u);
    EXPECT_FALSE(device_->Alive(1));
}

TEST_F(PlayerTest, DestroyingThePlayerClosesEverySourceOnce) {
    for (int i = 0; i < 5; ++i) player_->LoopPlay(Source(wav_), kWav, -1);
    player_->Play(Source(MakeTune(2)), kMidi);
    Tick();
    player_.reset();
    for (size_t i = 0; i < sources_.size(); ++i) EXPECT_EQ(Closes(i), 1) << i;
    EXPECT_FALSE(device_->Alive(0));
}

TEST(MMTimer, FiresPeriodicallyUntilKilled) {
    CMMTimer timer;
    std::atomic<int> fired{0};
    std::promise<void> three;
    struct Ctx {
        std::atomic<int>* fired;
        std::promise<void>* three;
    } ctx{&fired, &three};
    timer.SetDelay(0);  // raised to 1
    EXPECT_EQ(timer.Delay(), 1);
    // The callback is a plain function with a user pointer, so the counter and the promise go
    // through ctx. The promise is set only at the third call, because a second set_value would
    // throw.
    timer.SetCallback(
        [](CTimer*, void* user) {
            auto* c = static_cast<Ctx*>(user);
            if (++*c->fired == 3) c->three->set_value();
        },
        &ctx);
    timer.SetRunning(true);
    three.get_future().wait();
    timer.Kill();
    const int after = fired.load();
    EXPECT_GE(after, 3);
    timer.Kill();  // twice is harmless
    // No callback runs after Kill has returned.
    EXPECT_EQ(fired.load(), after);
}

// An Ogg file whose first audio packet the library refuses, after which the library's state would
// divide by zero on the loop's restart: played once it ends, looped it keeps playing (silence), and
// the process lives either way.
TEST_F(PlayerTest, AnOggThatBreaksItsDecoderEndsOnceAndLoopsSafely) {
    // A file from the regression corpus, whose directory the build supplies.
    const std::string file = MORVEK_FUZZ_REGRESSIONS "/ogg/ogg-loop-restart-divides-by-zero.ogg";
    const int32_t once = player_->Play(FileSource(file.c_str()), kOgg);
    const int32_t looped = player_->LoopPlay(FileSource(file.c_str()), kOgg, -1);
    ASSERT_GT(once, 0);
    ASSERT_GT(looped, 0);
    // 50 ticks of 20 ms are 1 s. By then the one-shot has ended, while the loop is still there to
    // stop.
    for (int t = 0; t < 50; ++t) Tick();  // a second: every refill restarts the loop
    EXPECT_FALSE(player_->Stop(once));
    EXPECT_TRUE(player_->Stop(looped));
    EXPECT_EQ(player_->SoundCount(), 0u);
}
