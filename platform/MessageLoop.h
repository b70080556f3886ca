#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Message.h"

namespace morvek::platform {

// Opaque and never reused, so a post to a window that has gone is dropped, not misdelivered.
using WindowHandle = uint64_t;
using WindowProcedure = std::function<void(Message&)>;

// The system's bound on posted messages that wait.
constexpr size_t kMaxPostedMessages = 10000;
// Window timers shorter than this run at it, as on the system.
constexpr uint32_t kMinTimerIntervalMs = 10;

// A window system's event queue that the loop drains: Pump turns what has arrived into input posts
// (PostInput) and invalidations; Wait sleeps until an event arrives or timeoutMs (-1: no limit)
// passes; Wake, from any thread, ends a Wait.
class EventSource {
public:
    virtual ~EventSource() = default;
    virtual void Pump() = 0;
    virtual void Wait(int32_t timeoutMs) = 0;
    virtual void Wake() = 0;
};

// Deadlines kept by the loop itself rather than by a thread that posts: while the loop sleeps it
// wakes for the earliest, and before each dispatch every source runs what has come due (loop
// thread). A source is added and removed on the loop thread and removes itself before it goes.
class DeadlineSource {
public:
    virtual ~DeadlineSource() = default;
    // Milliseconds until the earliest deadline (0: due now), or -1 for none.
    virtual int64_t MsUntilDue() = 0;
    virtual void RunDue() = 0;
};

// The application object's exception handler: every exception that escapes a window procedure
// goes here and the loop goes on. The default writes one debug-output line.
using ApplicationExceptionHandler = std::function<void(std::exception_ptr)>;
// Installs the handler (an empty one restores the default) and returns the previous one.
ApplicationExceptionHandler SetApplicationExceptionHandler(ApplicationExceptionHandler handler);
void HandleException(std::exception_ptr error);

// The message loop of the thread that makes it, with its hidden windows, window timers and the
// Synchronize hand-off. Posted messages and Synchronize calls share one FIFO.
class MessageLoop {
public:
    explicit MessageLoop(Clock& clock = SystemClock(), size_t maxPosted = kMaxPostedMessages);
    ~MessageLoop();
    MessageLoop(const MessageLoop&) = delete;
    MessageLoop& operator=(const MessageLoop&) = delete;

    // The loop made last and still alive; null when there is none.
    static MessageLoop* Current();

    bool IsLoopThread() const { return std::this_thread::get_id() == owner_; }

    // Windows: loop thread only (asserted). Destroying removes the window's queued messages and timers.
    WindowHandle CreateWindow(WindowProcedure procedure);
    void DestroyWindow(WindowHandle handle);

    // Any thread, never waits for the loop thread. False for an unknown or destroyed window, a full
    // queue or after Shutdown; nothing is queued then.
    bool PostMessage(WindowHandle handle, uint32_t msg, uintptr_t wParam, intptr_t lParam);
    // Window input, in the same FIFO as posts. A mouse move replaces the same window's move when that
    // is still the last thing queued, so a slow frame does not build up a backlog of moves.
    bool PostInput(WindowHandle handle, uint32_t msg, uintptr_t wParam, intptr_t lParam);
    // A window whose invalid region is not empty gets one WM_PAINT when no post or input waits.
    void SetPaintPending(WindowHandle handle, bool pending);
    // The window system's events (loop thread; null: none, the condition variable is the only wait).
    void SetEventSource(EventSource* source);
    void AddDeadlineSource(DeadlineSource* source);
    void RemoveDeadlineSource(DeadlineSource* source);
    // Any thread: a sleeping loop wakes and looks at its deadlines again.
    void Wake();

    // Loop thread only: calls the procedure at once; an unknown window answers 0.
    intptr_t SendMessage(WindowHandle handle, uint32_t msg, uintptr_t wParam, intptr_t lParam);

    // A due timer comes as WM_TIMER (wParam = id) when no posted message waits; at most one is
    // pending per timer and the next is due one interval after the delivery.
    bool SetTimer(WindowHandle handle, uintptr_t id, uint32_t intervalMs);
    bool KillTimer(WindowHandle handle, uintptr_t id);

    // A posted message, input, Synchronize call, pending paint or due timer waits (not the one being
    // handled); the window system's events are pumped first.
    bool AnyMessageWaiting();
    // The same without pumping the window system: what the loop has queued already.
    bool AnyQueuedWork() const;
    // Dispatches until nothing waits, including what is posted meanwhile; never blocks.
    void ProcessMessages();
    // Dispatches until Quit, sleeping while nothing waits.
    void Run();
    // Nested loop until done() (checked after each dispatch) is true (true) or Quit (false).
    bool RunModal(const std::function<bool()>& done);
    int ModalDepth() const { return modalDepth_; }
    // Any thread: ends every modal loop, then Run.
    void Quit();

    // On the loop thread runs fn at once; from another thread queues it and blocks until it has run
    // (true), rethrowing what fn threw. False, unrun, at and after Shutdown.
    bool Synchronize(const std::function<void()>& fn);
    // Joins the thread while running only Synchronize calls; posted messages wait.
    void WaitFor(std::thread& thread);

    // Idempotent: drops queued messages and timers; Synchronize calls and posts fail from now on.
    void Shutdown();

private:
    struct SyncCall;
    struct Entry {
        WindowHandle handle = 0;  // 0: a Synchronize call
        Message message;
        SyncCall* call = nullptr;
    };
    struct Timer {
        uint32_t intervalMs = 0;
        uint64_t dueMs = 0;
    };
    struct Window {
        std::shared_ptr<WindowProcedure> procedure;
        std::map<uintptr_t, Timer> timers;
        bool paintPending = false;
    };

    // Takes the next thing to do under the lock and runs it outside, returning with the lock held;
    // false when nothing waits.
    bool DispatchOneLocked(std::unique_lock<std::mutex>& lock);
    bool SomethingWaitingLocked() const;
    bool TakeDueTimerLocked(WindowHandle& handle, Message& message);
    void WaitForWorkLocked(std::unique_lock<std::mutex>& lock);
    // Loop thread: lets the event source turn its events into queued input (lock not held).
    void PumpEvents();
    // Loop thread: the deadline sources run what is due (lock not held).
    void RunDeadlines();
    void WakeLoop();
    // Runs the call with the lock released and tells its caller.
    void RunSyncCallLocked(std::unique_lock<std::mutex>& lock, SyncCall& call);
    void Deliver(const std::shared_ptr<WindowProcedure>& procedure, Message& message);

    Clock& clock_;
    const size_t maxPosted_;
    const std::thread::id owner_;
    MessageLoop* previous_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;      // only the loop thread waits here: work, Quit, a join
    std::condition_variable syncDone_;  // callers of Synchronize
    std::deque<Entry> queue_;
    size_t postedCount_ = 0;
    size_t syncWaiters_ = 0;
    std::map<WindowHandle, Window> windows_;
    WindowHandle nextHandle_ = 1;
    bool quit_ = false;
    bool shutdown_ = false;
    int modalDepth_ = 0;
    std::atomic<EventSource*> source_{nullptr};
    std::vector<DeadlineSource*> deadlines_;

    // Deferrals waiting for the last modal loop to end: its end posts each its retry. Their timer
    // alone is not enough: with modal loops that follow each other closely it can keep coming due
    // inside them, never in the moments at depth 0 between them.
    friend class ModalDeferral;
    struct DepthZeroRetry {
        WindowHandle window;
        uintptr_t timerId;
        bool operator==(const DepthZeroRetry&) const = default;
    };
    void AskDepthZeroRetry(const DepthZeroRetry& retry);
    void ForgetDepthZeroRetry(const DepthZeroRetry& retry);
    std::vector<DepthZeroRetry> depthZeroRetries_;  // under mutex_
};

// Messages that free what a modal box's caller may still use (a screen ending, a hand-over, a
// chain step) are handled only at ModalDepth() 0. Inside a nested loop such a message waits, in
// arrival order: the last box's end posts its retry, and a kMinTimerIntervalMs timer retries too.
// The loop outlives its deferrals.
class ModalDeferral {
public:
    // The window and its timer id are the owner's; the timer is used only while messages wait.
    ModalDeferral(MessageLoop& loop, WindowHandle window, uintptr_t timerId)
        : loop_(loop), window_(window), timerId_(timerId) {}
    ~ModalDeferral();
    ModalDeferral(const ModalDeferral&) = delete;
    ModalDeferral& operator=(const ModalDeferral&) = delete;

    // True when the message is to be handled now: depth 0 and none waiting before it. Otherwise
    // it is kept and false returned.
    bool Admit(const Message& message);
    // For the window's WM_TIMER: false when it is not the retry timer. At depth 0 the timer stops
    // and handle gets every waiting message in arrival order.
    bool Retry(const Message& timer, const std::function<void(Message&)>& handle);
    size_t Waiting() const { return waiting_.size(); }

private:
    MessageLoop& loop_;
    const WindowHandle window_;
    const uintptr_t timerId_;
    std::deque<Message> waiting_;
    // A retry was asked of the loop since the last one ran: the loop need not be touched otherwise.
    bool asked_ = false;
    void AskRetry();
};

}  // namespace morvek::platform
