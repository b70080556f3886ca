#pragma once

#include <condition_variable>  // also std::chrono: <chrono> itself cannot be compiled to GBK
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/HiddenWindow.h"
#include "platform/MessageLoop.h"
#include "platform/WindowMessages.h"

namespace morvek::test {

// Runs the loop until done() or `bound` of real time has passed; returns done(). For loops on a
// fake clock: their own timers do not run by themselves, so the guard is a thread of its own.
inline bool RunLoopUntil(platform::MessageLoop& loop, const std::function<bool()>& done,
                         std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    if (done()) return true;
    constexpr uint32_t kGuardMessage = platform::WM_APP_FIRST + 0x77;
    bool expired = false;
    platform::HiddenWindow guard([&](platform::Message& message) { expired |= message.Msg == kGuardMessage; }, &loop);
    std::mutex mutex;
    std::condition_variable over;
    bool pumped = false;
    std::thread timer([&] {
        std::unique_lock lock(mutex);
        if (!over.wait_for(lock, bound, [&] { return pumped; })) loop.PostMessage(guard.Handle(), kGuardMessage, 0, 0);
    });
    loop.RunModal([&] { return expired || done(); });
    {
        std::lock_guard lock(mutex);
        pumped = true;
    }
    over.notify_all();
    timer.join();
    return done();
}

}  // namespace morvek::test
