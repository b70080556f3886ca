/*
 * Runs each connect on two detached threads: a reader that connects and reads length-prefixed
 * frames, and a writer that drains a queue. Both pass what they produce to the main thread through
 * one shared attempt. Each hand-off is posted to the loop, and the thread then blocks until the
 * main thread calls Take and Done, or until Stop wakes it. A count of live threads and a registry
 * of live attempts back the test hooks that wait for quiet.
 */
#include "net/UnitCommThread.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "net/DataPackage.h"

namespace morvek {
namespace {

std::mutex threadsMutex;
std::condition_variable threadsEnded;
// Guarded by threadsMutex; threadsEnded is signalled each time it drops.
int liveThreads = 0;

// Every live attempt, for the settling probe. Never freed: a connection thread may free its
// attempt after the statics at exit.
struct Attempts {
    std::mutex mutex;
    std::vector<TCommAttempt*> list;
};
Attempts& LiveAttempts() {
    static Attempts& attempts = *new Attempts;
    return attempts;
}

// The body's captures (the attempt) are dropped before the thread counts as ended.
void Launch(std::function<void()> body) {
    {
        std::lock_guard lock(threadsMutex);
        // Counted before the thread starts, so a waiter cannot see zero between launch and run.
        ++liveThreads;
    }
    std::thread([body = std::move(body)]() mutable {
        body();
        // Drops the captured shared attempt before decrementing, so a thread counted as ended no
        // longer holds its attempt.
        body = nullptr;
        std::lock_guard lock(threadsMutex);
        --liveThreads;
        threadsEnded.notify_all();
    }).detach();
}

void Execute(TCommAttempt& attempt, const VConnectAndReadThread::TTarget& target) {
    using TKind = TCommHandOff::TKind;
    const auto slot = TCommThreadSlot::Reader;
    try {
        attempt.Client.Connect(target.Host, target.Port, target.Socks,
                               std::chrono::steady_clock::now() + std::chrono::milliseconds(target.TimeoutMs));
    } catch (const std::exception& error) {
        // Marks the connect over even on failure, so the attempt no longer counts as connecting
        // while the error is handed over.
        attempt.Connected();
        attempt.HandOff(slot, {TKind::Error, error.what()});
        return;
    }
    try {
        // Connected is handed over before connecting_ clears, so while the main thread handles it,
        // Settled still reports the attempt as busy.
        const bool handedOff = attempt.HandOff(slot, {TKind::Connected, ""});
        attempt.Connected();
        if (!handedOff) return;
        for (;;) {
            std::string frame = attempt.Client.ReadExact(4);
            // The four length characters stay at the front of the frame: a header of "000A" is
            // followed by ten more characters read in full.
            frame += attempt.Client.ReadExact(ParseFrameLength(frame));
            if (!attempt.HandOff(slot, {TKind::Frame, std::move(frame)})) return;
        }
    } catch (const std::exception& error) {
        attempt.HandOff(slot, {TKind::Error, error.what()});
    }
}

}  // namespace

TCommAttempt::TCommAttempt(platform::MessageLoop& loop, platform::WindowHandle window, uint32_t message, uintptr_t id)
    : Id(id), loop_(loop), window_(window), message_(message) {
    std::lock_guard lock(LiveAttempts().mutex);
    // Registered in the constructor and removed in the destructor, so the probe sees exactly the
    // attempts alive.
    LiveAttempts().list.push_back(this);
}

TCommAttempt::~TCommAttempt() {
    std::lock_guard lock(LiveAttempts().mutex);
    std::vector<TCommAttempt*>& list = LiveAttempts().list;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TCommAttempt::Connected() {
    {
        std::lock_guard lock(mutex_);
        connecting_ = false;
    }
    platform::NoteTcpActivity();
}

bool TCommAttempt::Settled() {
    std::lock_guard lock(mutex_);
    return stopped_ || (!connecting_ && !writing_ && queue_.empty());
}

void TCommAttempt::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    // stopped_ is set before the client is stopped and both waits are woken, so each woken thread
    // finds it set.
    Client.Stop();
    queued_.notify_all();
    handedBack_.notify_all();
}

void TCommAttempt::Enqueue(std::string frame) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(frame));
    }
    queued_.notify_one();
}

bool TCommAttempt::HandOff(TCommThreadSlot slot, TCommHandOff handOff) {
    Slot& waiting = slots_[static_cast<int>(slot)];
    std::unique_lock lock(mutex_);
    bool error = false;
    for (bool retried = false;; retried = true) {
        if (stopped_) return false;
        error = handOff.Kind == TCommHandOff::TKind::Error;
        waiting = Slot{std::move(handOff), true, std::nullopt};
        lock.unlock();
        const bool posted = loop_.PostMessage(window_, message_, Id, static_cast<intptr_t>(slot));
        lock.lock();
        if (posted) break;
        waiting.Waiting = false;
        if (retried || error) {
            lock.unlock();
            Stop();
            return false;
        }
        // On the first refusal of a Connected or Frame hand-off, the next round posts this error
        // instead; a second refusal stops the attempt.
        handOff = {TCommHandOff::TKind::Error, "Message queue refused the hand-off"};
    }
    // Done clears Waiting and wakes this wait; Stop wakes it with stopped_ set.
    handedBack_.wait(lock, [&] { return stopped_ || !waiting.Waiting; });
    if (stopped_) return false;
    // An error hand-off is the thread's last word: a failure handling it is not raised again.
    if (waiting.Failure && !error) throw std::runtime_error(*waiting.Failure);
    return true;
}

bool TCommAttempt::NextFrame(std::string& frame) {
    {
        std::unique_lock lock(mutex_);
        // The frame taken last has been written (or failed) by now.
        writing_ = false;
        if (queue_.empty()) {
            lock.unlock();
            platform::NoteTcpActivity();
            lock.lock();
        }
        queued_.wait(lock, [&] { return stopped_ || !queue_.empty(); });
        if (stopped_) return false;
        frame = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
    }
    return true;
}

bool TCommAttempt::Take(TCommThreadSlot slot, TCommHandOff& handOff) {
    std::lock_guard lock(mutex_);
    Slot& waiting = slots_[static_cast<int>(slot)];
    // Take leaves Waiting set; only Done clears it, so the thread stays blocked until handling
    // ends.
    if (stopped_ || !waiting.Waiting) return false;
    handOff = std::move(waiting.HandOff);
    return true;
}

void TCommAttempt::Done(TCommThreadSlot slot, std::optional<std::string> failure) {
    {
        std::lock_guard lock(mutex_);
        Slot& waiting = slots_[static_cast<int>(slot)];
        waiting.Waiting = false;
        waiting.Failure = std::move(failure);
    }
    handedBack_.notify_all();
}

void VConnectAndReadThread::Start(std::shared_ptr<TCommAttempt> attempt, TTarget target) {
    Launch([attempt = std::move(attempt), target = std::move(target)] { Execute(*attempt, target); });
}

void VWriteThread::Start(std::shared_ptr<TCommAttempt> attempt) {
    Launch([attempt = std::move(attempt)] {
        std::string frame;
        // Exits when NextFrame reports the stop or an error hand-off returns false; after a
        // handed-over error the loop keeps writing later frames.
        while (attempt->NextFrame(frame)) {
            try {
                attempt->Client.WriteAll(frame);
            } catch (const std::exception& error) {
                if (!attempt->HandOff(TCommThreadSlot::Writer, {TCommHandOff::TKind::Error, error.what()})) return;
            }
        }
    });
}

bool AllCommAttemptsSettled() {
    std::lock_guard lock(LiveAttempts().mutex);
    const std::vector<TCommAttempt*>& list = LiveAttempts().list;
    // Holds the registry lock while each attempt takes its own lock, so no attempt can be
    // destroyed during the check.
    return std::all_of(list.begin(), list.end(), [](TCommAttempt* attempt) { return attempt->Settled(); });
}

int CommThreadCount() {
    std::lock_guard lock(threadsMutex);
    return liveThreads;
}

bool WaitForNoCommThreads(std::chrono::milliseconds timeout) {
    std::unique_lock lock(threadsMutex);
    // Returns false if threads are still live when the timeout passes.
    return threadsEnded.wait_for(lock, timeout, [] { return liveThreads == 0; });
}

}  // namespace morvek
