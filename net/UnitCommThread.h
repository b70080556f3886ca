#pragma once

#include <condition_variable>  // also std::chrono: <chrono> itself cannot be compiled to GBK
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/MessageLoop.h"
#include "platform/TcpClient.h"

namespace morvek {

// What a connection thread hands to the main thread.
struct TCommHandOff {
    enum class TKind { Connected, Frame, Error };
    TKind Kind = TKind::Connected;
    std::string Text;
};

// Which thread a hand-off comes from; the hand-off message carries it in its LParam.
enum class TCommThreadSlot { Reader = 0, Writer = 1 };

// Everything the two threads of one connect touch, shared with the connection that started them.
// The threads are never joined: the connection stops an attempt and forgets it, and whoever ends
// last frees it. A hand-off is a message posted to the connection's hidden window (the same FIFO as
// every other message) after which the thread waits until the main thread has handled it, or the
// attempt is stopped, so the main thread handles frame n completely before frame n+1 arrives.
class TCommAttempt {
public:
    TCommAttempt(platform::MessageLoop& loop, platform::WindowHandle window, uint32_t message, uintptr_t id);
    ~TCommAttempt();
    TCommAttempt(const TCommAttempt&) = delete;
    TCommAttempt& operator=(const TCommAttempt&) = delete;

    platform::TcpClient Client;
    const uintptr_t Id;  // the hand-off message's WParam

    // Any thread: wakes both threads; every hand-off from now on does nothing.
    void Stop();
    // Any thread: queues a frame for the writer.
    void Enqueue(std::string frame);

    // Thread side: posts the hand-off and waits for it; false when the attempt is stopped. A
    // hand-off the loop refuses is retried once as a connection error, then stops the attempt.
    // As with Synchronize, a failure of the main thread's handling of a Connected or Frame
    // hand-off is raised here (std::runtime_error with its text).
    bool HandOff(TCommThreadSlot slot, TCommHandOff handOff);
    // Writer side: blocks until a frame is queued (true) or the attempt stops (false).
    bool NextFrame(std::string& frame);

    // Main-thread side: takes the slot's waiting hand-off (false when there is none or the attempt
    // stopped); Done releases the waiting thread, with the text of the handling's failure if any.
    bool Take(TCommThreadSlot slot, TCommHandOff& handOff);
    void Done(TCommThreadSlot slot, std::optional<std::string> failure = std::nullopt);

    // Reader side: the connect and its hand-off are over (the reads' waits are the connection's).
    void Connected();
    // Whether this attempt has nothing of its own in flight: stopped, or connected with no frame
    // queued or being written.
    bool Settled();

private:
    struct Slot {
        TCommHandOff HandOff;
        bool Waiting = false;
        std::optional<std::string> Failure;  // set when the handling raised
    };

    platform::MessageLoop& loop_;
    const platform::WindowHandle window_;
    const uint32_t message_;
    std::mutex mutex_;
    std::condition_variable queued_;      // the writer: a frame or the stop
    std::condition_variable handedBack_;  // a thread waiting for its hand-off: done or the stop
    bool stopped_ = false;
    bool connecting_ = true;
    bool writing_ = false;
    Slot slots_[2];
    std::deque<std::string> queue_;
};

// Connects (lookup, connect and proxy within the time-out), hands over Connected, then reads
// frames (four hexadecimal length digits of either case, then that many characters) and hands
// each over; the first error is handed over unless the attempt was stopped.
class VConnectAndReadThread {
public:
    struct TTarget {
        std::string Host;
        int32_t Port = 0;
        platform::SocksOptions Socks;
        uint32_t TimeoutMs = 0;
    };
    static void Start(std::shared_ptr<TCommAttempt> attempt, TTarget target);
};

// Writes the queued frames in order; a failed write is handed over as an error.
class VWriteThread {
public:
    static void Start(std::shared_ptr<TCommAttempt> attempt);
};

// Test hook: the connection threads still running, and a wait (true) until none is left.
int CommThreadCount();
// Test hook: every attempt of the process is settled (see TCommAttempt::Settled); with
// platform::AllTcpClientsSettled, nothing the connection threads do is in flight.
bool AllCommAttemptsSettled();
bool WaitForNoCommThreads(std::chrono::milliseconds timeout);

}  // namespace morvek
