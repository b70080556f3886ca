/*
 * Runs SdlAudioDevice under SDL's dummy driver, whose callback thread mixes in real time. A
 * playing buffer must advance, buffers must survive being made, locked and moved while it mixes,
 * signal handlers must stay as set, and out-of-range formats must be refused.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include "soundlib/Clock.h"
#include "soundlib/SdlAudioDevice.h"

using namespace brinkel;

namespace {

// Waits for the dummy driver's callback thread, which runs in real time; bounded.
template <class Condition>
bool PollFor(Condition done) {
    // The 5 s deadline turns a stalled callback into a failed test instead of a hang.
    SteadyClock clock;
    const int64_t deadline = clock.NowMs() + 5000;
    while (!done()) {
        if (clock.NowMs() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace

TEST(SdlAudioDevice, DummyDriverMixesPlayingBuffers) {
    ASSERT_STREQ(std::getenv("SDL_AUDIODRIVER"), "dummy");
    auto device = SdlAudioDevice::Open();
    ASSERT_NE(device, nullptr);
    EXPECT_GT(device->MidiSampleRate(), 0);
    // 35280 bytes are 200 ms of 16-bit stereo at 44100 Hz; the position must move in whole 4-byte
    // frames.
    auto buffer = device->CreateBuffer({2, 44100, 16}, 35280);
    ASSERT_NE(buffer, nullptr);
    buffer->Play(true);
    EXPECT_TRUE(PollFor([&] { return buffer->GetCurrentPosition() != 0; }));
    EXPECT_EQ(buffer->GetCurrentPosition() % 4, 0);

    // Buffers come and go, are locked and moved while the callback mixes.
    const AudioFormat formats[] = {{1, 22050, 8}, {2, 48000, 16}, {2, 11025, 24}, {6, 96000, 32}, {1, 8000, 16}};
    // Each of 40 rounds makes five buffers, half of them paused, and destroys them at the round's
    // end while the callback may be mixing.
    for (int round = 0; round < 40; ++round) {
        std::vector<std::unique_ptr<StreamBuffer>> live;
        for (const AudioFormat& f : formats) {
            live.push_back(device->CreateBuffer(f, 4000 + 4 * round));
            ASSERT_NE(live.back(), nullptr);
            live.back()->Play(round % 2 == 0);
            LockedRegion region;
            // In round 0's 4000-byte buffer, 2000 bytes from 3000 wrap: 1000 to the end in P1 and
            // 1000 from the start in P2.
            ASSERT_EQ(live.back()->Lock(3000, 2000, region), LockResult::Ok);
            std::fill(region.P1, region.P1 + region.N1, 0x40);
            std::fill(region.P2, region.P2 + region.N2, 0x40);
            live.back()->Unlock(region);
            live.back()->SetCurrentPosition(round * 10);
        }
        std::this_thread::yield();
    }
}

// A program that plays sounds still ends on SIGINT and SIGTERM: the device leaves their handlers
// as the program set them.
TEST(SdlAudioDevice, OpeningTheDeviceLeavesTheTerminationSignalsAlone) {
    // The handlers are reset first, so the check sees only what the device left.
    for (const int signal : {SIGINT, SIGTERM}) std::signal(signal, SIG_DFL);
    auto device = SdlAudioDevice::Open();
    ASSERT_NE(device, nullptr);
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction action {};
        ASSERT_EQ(sigaction(signal, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << signal;
    }
}

TEST(SdlAudioDevice, RefusesFormatsOutsideTheRanges) {
    auto device = SdlAudioDevice::Open();
    ASSERT_NE(device, nullptr);
    const struct {
        AudioFormat format;
        int32_t bytes;
    } refused[] = {{{0, 44100, 16}, 4000}, {{9, 44100, 16}, 4000}, {{2, 0, 16}, 4000},          {{2, 192001, 16}, 4000},
                   {{2, 44100, 12}, 4000}, {{2, 44100, 16}, 3},    {{2, 44100, 16}, 0x10000000}};
    for (const auto& r : refused) EXPECT_EQ(device->CreateBuffer(r.format, r.bytes), nullptr);
    auto eightBit = device->CreateBuffer({1, 8000, 8}, 100);
    ASSERT_NE(eightBit, nullptr);
    LockedRegion region;
    // 90 + 20 passes the 100-byte end, so the region splits 10 and 10.
    ASSERT_EQ(eightBit->Lock(90, 20, region), LockResult::Ok);
    EXPECT_EQ(region.N1, 10);
    EXPECT_EQ(region.N2, 10);
    // 8-bit PCM is unsigned, so silence is 0x80.
    EXPECT_EQ(eightBit->Memory[0], 0x80);  // starts silent
}
