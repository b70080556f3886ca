#pragma once

// The sound players made outside a recording (tests/support/RecordingBrinkel.h counts its own): a
// global sound manager made by a test without one, and left alive, would play the next test's
// sounds on the real library, where its recording never hears them. The binary's players go
// through counting exports over the real library from the first test on.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "table/SoundManager.h"
#include "tests/support/ProcessState.h"

namespace morvek::test {
namespace detail {

inline std::atomic<int> realPlayers{0};

inline TBrinkelExports CountingBrinkelExports() {
    TBrinkelExports e = RealBrinkelExports();
    e.New = [](void* window) -> void* {
        void* player = RealBrinkelExports().New(window);
        if (player != nullptr) ++realPlayers;
        return player;
    };
    e.Delete = [](void* player) {
        if (player != nullptr) --realPlayers;
        RealBrinkelExports().Delete(player);
    };
    return e;
}

class CountingBrinkelListener : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        exports_ = std::make_unique<ScopedBrinkelExports>(CountingBrinkelExports());
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override { exports_.reset(); }
    std::unique_ptr<ScopedBrinkelExports> exports_;
};

}  // namespace detail

// Registers the counting exports (call once, at static initialisation, before WatchProcessState).
inline std::vector<StateCheck> SoundPlayersStateChecks() {
    static const bool registered = [] {
        ::testing::UnitTest::GetInstance()->listeners().Append(new detail::CountingBrinkelListener);
        return true;
    }();
    (void)registered;
    return {{"the sound players on the real library (FreeSoundManager / FreeMusicManager)",
             [] { return std::to_string(detail::realPlayers.load()); }}};
}

}  // namespace morvek::test
