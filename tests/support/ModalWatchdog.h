#pragma once

#include <gtest/gtest.h>

#include <condition_variable>  // also std::chrono: <chrono> itself cannot be compiled to GBK
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/HiddenWindow.h"
#include "platform/MessageLoop.h"
#include "platform/WindowMessages.h"

namespace morvek::test {

// Bounds the modal loops of a test's message loop in real time: a modal window that nothing closes
// (a box, a browser window opened by a hook an earlier test left installed) would otherwise wait
// for ever. A loop that stays inside modal loops for `bound` without a break fails the test with a
// message and is made to quit, so every modal loop returns and the test ends. The beat is posted
// from a thread of its own and handled on the loop's thread, inside whatever modal loop runs.
class ModalWatchdog {
public:
    explicit ModalWatchdog(platform::MessageLoop& loop, std::chrono::seconds bound = std::chrono::seconds(120))
        : loop_(loop), beats_(static_cast<int>(bound.count())),
          window_([this](platform::Message& m) { Beat(m); }, &loop) {
        thread_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            while (!stop_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; }))
                loop_.PostMessage(window_.Handle(), kBeat, 0, 0);
        });
    }
    ~ModalWatchdog() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stop_.notify_all();
        thread_.join();
    }
    ModalWatchdog(const ModalWatchdog&) = delete;
    ModalWatchdog& operator=(const ModalWatchdog&) = delete;

    // True once the watchdog has ended a modal loop.
    bool Fired() const { return fired_; }

private:
    static constexpr uint32_t kBeat = platform::WM_APP_FIRST + 0x78;

    void Beat(const platform::Message& message) {
        if (message.Msg != kBeat) return;
        inModal_ = loop_.ModalDepth() > 0 ? inModal_ + 1 : 0;
        if (inModal_ < beats_ || fired_) return;
        fired_ = true;
        ADD_FAILURE() << "A modal loop ran for " << beats_ << " s of real time with nothing closing it; the "
                      << "loop was made to quit";
        loop_.Quit();
    }

    platform::MessageLoop& loop_;
    const int beats_;
    int inModal_ = 0;
    bool fired_ = false;
    platform::HiddenWindow window_;
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace morvek::test
