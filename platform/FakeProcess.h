#pragma once

#include <condition_variable>  // also std::chrono: <chrono> itself cannot be compiled to GBK
#include <mutex>
#include <string>
#include <vector>

#include "platform/Process.h"

namespace morvek::platform {

// Records every start; optionally forwards it to a real starter. Tests wait for a call instead of
// sleeping.
class FakeProcess final : public Process {
public:
    struct Call {
        std::string file;
        std::vector<std::string> args;
        std::string cwd;
        pid_t pid = -1;  // what the forwarded start returned (-1 when not forwarded)
    };

    explicit FakeProcess(Process* forwardTo = nullptr) : forwardTo_(forwardTo) {}

    pid_t Spawn(const std::string& file, const std::vector<std::string>& args, const std::string& cwd) override {
        const pid_t pid = forwardTo_ != nullptr ? forwardTo_->Spawn(file, args, cwd) : startedPid_;
        {
            std::lock_guard lock(mutex_);
            calls_.push_back({file, args, cwd, pid});
        }
        called_.notify_all();
        return pid;
    }

    // What a start that is not forwarded returns: -1 (it failed) unless set.
    void SetStartedPid(pid_t pid) { startedPid_ = pid; }

    std::vector<Call> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    // True once at least `count` calls were made, false when `timeout` passed first.
    bool WaitForCalls(size_t count, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return called_.wait_for(lock, timeout, [&] { return calls_.size() >= count; });
    }

private:
    Process* forwardTo_;
    pid_t startedPid_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable called_;
    std::vector<Call> calls_;
};

}  // namespace morvek::platform
