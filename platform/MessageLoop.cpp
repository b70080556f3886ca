/*
 * Runs a single-thread message loop in which other threads post messages, input and Synchronize
 * calls into one mutex-guarded FIFO, and the owning thread dispatches them to window procedures
 * with the lock released. Each round first pumps the event source and runs the deadline sources.
 * DispatchOneLocked then takes the queue front, else one pending paint, else the earliest due
 * timer. With nothing to do, WaitForWorkLocked sleeps on the event source or on wake_ until the
 * nearest timer or deadline. RunModal nests the same round and counts depth, which ModalDeferral
 * reads to hold messages until depth returns to 0, and Shutdown fails pending Synchronize callers,
 * which the destructor then waits out.
 */
#include "platform/MessageLoop.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "platform/DebugOutput.h"
#include "platform/Replaceable.h"
#include "platform/WindowMessages.h"

namespace morvek::platform {
namespace {

// Holds the loop that was constructed last; each destructor stores back the value its constructor
// replaced.
std::atomic<MessageLoop*> currentLoop{nullptr};

// Empty until SetApplicationExceptionHandler installs one; while Get yields nothing,
// HandleException falls back to DefaultExceptionHandler.
Replaceable<ApplicationExceptionHandler> currentHandler;

// Rethrows only to recover the message: a std::exception writes its what(), anything else writes a
// fixed line, and nothing escapes.
void DefaultExceptionHandler(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        DebugOutput(std::string("Unhandled exception: ") + e.what());
    } catch (...) {
        DebugOutput("Unhandled exception of an unknown type");
    }
}

}  // namespace

ApplicationExceptionHandler SetApplicationExceptionHandler(ApplicationExceptionHandler handler) {
    return currentHandler.Set(std::move(handler));
}

void HandleException(std::exception_ptr error) {
    if (const auto handler = currentHandler.Get())
        (*handler)(error);
    else
        DefaultExceptionHandler(error);
}

// Lives on the Synchronize caller's stack and the queue holds only its address; done ends the
// caller's wait, and ran tells a call that ran apart from one that Shutdown dropped.
struct MessageLoop::SyncCall {
    const std::function<void()>* fn = nullptr;
    std::exception_ptr error;
    bool done = false;
    bool ran = false;
};

// Records the constructing thread as the loop thread and makes this loop Current, keeping the one
// it replaced for the destructor.
MessageLoop::MessageLoop(Clock& clock, size_t maxPosted)
    : clock_(clock), maxPosted_(maxPosted), owner_(std::this_thread::get_id()), previous_(currentLoop.exchange(this)) {}

MessageLoop::~MessageLoop() {
    Shutdown();
    // Shutdown has marked every queued call done; the wait keeps the object alive until each
    // Synchronize caller has decremented syncWaiters_, because those callers still use mutex_ and
    // syncDone_.
    std::unique_lock lock(mutex_);
    // A worker woken by Shutdown still needs the mutex to leave Synchronize.
    syncDone_.wait(lock, [this] { return syncWaiters_ == 0; });
    currentLoop.store(previous_);
}

MessageLoop* MessageLoop::Current() { return currentLoop.load(); }

WindowHandle MessageLoop::CreateWindow(WindowProcedure procedure) {
    assert(IsLoopThread());
    std::lock_guard lock(mutex_);
    // Handles count up from 1 and are never reused; 0 stays free to mark Synchronize entries in
    // the queue.
    const WindowHandle handle = nextHandle_++;
    // Held by shared_ptr so that a dispatch which copied it keeps the procedure alive if the
    // window is destroyed while it runs.
    windows_[handle].procedure = std::make_shared<WindowProcedure>(std::move(procedure));
    return handle;
}

void MessageLoop::DestroyWindow(WindowHandle handle) {
    assert(IsLoopThread());
    std::lock_guard lock(mutex_);
    windows_.erase(handle);
    // Synchronize entries carry handle 0, which no window has, so they stay queued; every entry
    // removed here was counted in postedCount_.
    const auto removed = std::erase_if(queue_, [handle](const Entry& entry) { return entry.handle == handle; });
    postedCount_ -= removed;
}

bool MessageLoop::PostMessage(WindowHandle handle, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    {
        std::lock_guard lock(mutex_);
        // The cap counts posts and input only; Synchronize calls are never counted.
        if (shutdown_ || postedCount_ >= maxPosted_ || !windows_.contains(handle)) return false;
        queue_.push_back(Entry{handle, Message{msg, wParam, lParam, 0}, nullptr});
        ++postedCount_;
    }
    // Woken after the lock is dropped, so the loop thread can take the mutex at once.
    WakeLoop();
    return true;
}

bool MessageLoop::PostInput(WindowHandle handle, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    {
        std::lock_guard lock(mutex_);
        if (shutdown_ || !windows_.contains(handle)) return false;
        // Example: a move to (10,10) still last in the queue becomes (12,15) instead of a second
        // entry; postedCount_ is unchanged, so this replacement succeeds even when the queue is
        // full.
        if (msg == WM_MOUSEMOVE && !queue_.empty()) {
            Entry& last = queue_.back();
            // The !last.call test keeps a Synchronize entry, whose Message is empty, from being
            // taken for a move.
            if (!last.call && last.handle == handle && last.message.Msg == WM_MOUSEMOVE) {
                last.message.WParam = wParam;
                last.message.LParam = lParam;
                return true;
            }
        }
        if (postedCount_ >= maxPosted_) return false;
        queue_.push_back(Entry{handle, Message{msg, wParam, lParam, 0}, nullptr});
        ++postedCount_;
    }
    WakeLoop();
    return true;
}

void MessageLoop::SetPaintPending(WindowHandle handle, bool pending) {
    {
        std::lock_guard lock(mutex_);
        const auto found = windows_.find(handle);
        if (found == windows_.end()) return;
        found->second.paintPending = pending;
    }
    // Clearing needs no wake, since it only removes work.
    if (pending) WakeLoop();
}

void MessageLoop::SetEventSource(EventSource* source) { source_.store(source); }

void MessageLoop::AddDeadlineSource(DeadlineSource* source) {
    assert(IsLoopThread());
    std::lock_guard lock(mutex_);
    deadlines_.push_back(source);
}

void MessageLoop::RemoveDeadlineSource(DeadlineSource* source) {
    assert(IsLoopThread());
    std::lock_guard lock(mutex_);
    std::erase(deadlines_, source);
}

void MessageLoop::Wake() {
    // Through the lock: a loop that is about to sleep has either read the new deadline already or
    // sleeps when the wake comes.
    { std::lock_guard lock(mutex_); }
    WakeLoop();
}

void MessageLoop::RunDeadlines() {
    // Copied so that RunDue runs without mutex_ held and may itself add or remove sources, which
    // lock it and change the vector.
    std::vector<DeadlineSource*> sources;
    {
        std::lock_guard lock(mutex_);
        if (deadlines_.empty()) return;
        sources = deadlines_;
    }
    // A source removes itself on the loop thread only, so none of these can go while they run.
    for (DeadlineSource* source : sources) source->RunDue();
}

void MessageLoop::PumpEvents() {
    // Pumping happens only on the owner thread; from any other thread AnyMessageWaiting just reads
    // the queue.
    if (EventSource* source = source_.load(); source && IsLoopThread()) source->Pump();
}

void MessageLoop::WakeLoop() {
    // wake_ serves the loop when no event source is set; when one is set, the loop sleeps in
    // source->Wait instead, so the source must be woken as well.
    wake_.notify_one();
    // The loop thread never sleeps while it posts; only other threads need to end a Wait.
    if (IsLoopThread()) return;
    if (EventSource* source = source_.load()) source->Wake();
}

intptr_t MessageLoop::SendMessage(WindowHandle handle, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    assert(IsLoopThread());
    std::shared_ptr<WindowProcedure> procedure;
    {
        std::lock_guard lock(mutex_);
        const auto found = windows_.find(handle);
        if (found == windows_.end()) return 0;
        // Copied under the lock and called without it, so the procedure may post, send or destroy
        // windows, including its own.
        procedure = found->second.procedure;
    }
    // A sent message is the caller's call: what the procedure throws goes back to the caller.
    Message message{msg, wParam, lParam, 0};
    (*procedure)(message);
    return message.Result;
}

bool MessageLoop::SetTimer(WindowHandle handle, uintptr_t id, uint32_t intervalMs) {
    std::lock_guard lock(mutex_);
    const auto found = windows_.find(handle);
    if (shutdown_ || found == windows_.end()) return false;
    // Example: 3 ms becomes 10 ms, and the first WM_TIMER is due one interval from now.
    const uint32_t interval = std::max(intervalMs, kMinTimerIntervalMs);
    // Setting an existing id replaces its interval and restarts its countdown.
    found->second.timers[id] = Timer{interval, clock_.NowMs() + interval};
    // The same wake as WakeLoop, done under the lock, so a sleeping loop recomputes its timeout
    // from the new deadline.
    wake_.notify_one();
    if (!IsLoopThread())
        if (EventSource* source = source_.load()) source->Wake();
    return true;
}

bool MessageLoop::KillTimer(WindowHandle handle, uintptr_t id) {
    std::lock_guard lock(mutex_);
    const auto found = windows_.find(handle);
    // False for an unknown window as well as for an unknown id.
    return found != windows_.end() && found->second.timers.erase(id) > 0;
}

bool MessageLoop::SomethingWaitingLocked() const {
    if (!queue_.empty()) return true;
    for (const auto& [handle, window] : windows_)
        if (window.paintPending) return true;
    // Only timers already due count; a timer due later is not waiting work.
    const uint64_t now = clock_.NowMs();
    for (const auto& [handle, window] : windows_)
        for (const auto& [id, timer] : window.timers)
            if (timer.dueMs <= now) return true;
    return false;
}

bool MessageLoop::TakeDueTimerLocked(WindowHandle& handle, Message& message) {
    const uint64_t now = clock_.NowMs();
    Timer* earliest = nullptr;
    for (auto& [windowHandle, window] : windows_) {
        for (auto& [id, timer] : window.timers) {
            // Keeps the strictly earliest due timer; on a tie the first one found in map order
            // wins, which is the lowest window handle and then the lowest id.
            if (timer.dueMs > now || (earliest && earliest->dueMs <= timer.dueMs)) continue;
            earliest = &timer;
            handle = windowHandle;
            message = Message{WM_TIMER, id, 0, 0};
        }
    }
    if (!earliest) return false;
    // Rescheduled from now rather than from the old due time, so a late timer fires once instead
    // of catching up: with due 100, interval 50 and the timer taken at 180, the next is due at
    // 230.
    earliest->dueMs = now + earliest->intervalMs;
    return true;
}

bool MessageLoop::AnyMessageWaiting() {
    PumpEvents();
    std::lock_guard lock(mutex_);
    return SomethingWaitingLocked();
}

bool MessageLoop::AnyQueuedWork() const {
    std::lock_guard lock(mutex_);
    return SomethingWaitingLocked();
}

void MessageLoop::Deliver(const std::shared_ptr<WindowProcedure>& procedure, Message& message) {
    // A posted message, paint or timer has no caller to receive an exception, so the exception
    // goes to the application handler and the loop goes on.
    try {
        (*procedure)(message);
    } catch (...) {
        HandleException(std::current_exception());
    }
}

void MessageLoop::RunSyncCallLocked(std::unique_lock<std::mutex>& lock, SyncCall& call) {
    // Released while fn runs, so fn can post and lock; what fn throws is carried back to the
    // waiting thread instead of escaping here.
    lock.unlock();
    try {
        (*call.fn)();
    } catch (...) {
        call.error = std::current_exception();
    }
    lock.lock();
    // ran is set only here, so the caller can tell a call that ran from one that Shutdown marked
    // done.
    call.done = true;
    call.ran = true;
    // Notified without the lock, so the woken caller does not block on it at once.
    lock.unlock();
    syncDone_.notify_all();
    lock.lock();
}

bool MessageLoop::DispatchOneLocked(std::unique_lock<std::mutex>& lock) {
    WindowHandle handle = 0;
    Message message;
    // Priority: queued posts, input and Synchronize calls first, then one pending paint, then the
    // earliest due timer, so paints and timers never overtake anything queued.
    if (!queue_.empty()) {
        // Copied before pop_front, since the deque element is gone afterwards.
        const Entry entry = queue_.front();
        queue_.pop_front();
        if (entry.call) {
            RunSyncCallLocked(lock, *entry.call);
            return true;
        }
        // Synchronize entries were never counted, so only messages decrement postedCount_.
        --postedCount_;
        handle = entry.handle;
        message = entry.message;
    } else if (const auto painted = std::find_if(windows_.begin(), windows_.end(),
                                                 [](const auto& window) { return window.second.paintPending; });
               painted != windows_.end()) {
        // The window takes its invalid region when WM_PAINT reaches it; what is invalidated while the
        // handler runs asks for another paint.
        painted->second.paintPending = false;
        handle = painted->first;
        message = Message{WM_PAINT, 0, 0, 0};
    } else if (!TakeDueTimerLocked(handle, message)) {
        return false;
    }
    // at() finds the window because the handle came from a queued entry, a paint-pending window or
    // a timer, and DestroyWindow purges all of these under the same lock.
    const std::shared_ptr<WindowProcedure> procedure = windows_.at(handle).procedure;
    lock.unlock();
    Deliver(procedure, message);
    lock.lock();
    return true;
}

void MessageLoop::WaitForWorkLocked(std::unique_lock<std::mutex>& lock) {
    // Only timers set the base sleep; one already due gives timeout 0, while queued work and
    // paints were already ruled out by the failed dispatch.
    uint64_t earliest = std::numeric_limits<uint64_t>::max();
    for (const auto& [handle, window] : windows_)
        for (const auto& [id, timer] : window.timers) earliest = std::min(earliest, timer.dueMs);
    // The milliseconds to sleep at most; -1: until something arrives.
    int64_t timeout = -1;
    if (earliest != std::numeric_limits<uint64_t>::max()) {
        const uint64_t now = clock_.NowMs();
        // Example: earliest 1500 and now 1200 give a sleep of 300 ms; a deadline already past
        // gives 0; the gap is capped at INT32_MAX to fit the int32 wait.
        timeout = earliest > now ? static_cast<int64_t>(std::min<uint64_t>(earliest - now, INT32_MAX)) : 0;
    }
    for (DeadlineSource* deadline : deadlines_)
        if (const int64_t due = deadline->MsUntilDue(); due >= 0 && (timeout < 0 || due < timeout)) timeout = due;
    if (EventSource* source = source_.load()) {
        // The window system's queue is the one wait: posts from other threads wake it through Wake.
        lock.unlock();
        // A timeout of -1 passes through as the wait with no limit.
        source->Wait(static_cast<int32_t>(std::min<int64_t>(timeout, INT32_MAX)));
        lock.lock();
        return;
    }
    if (timeout < 0) {
        wake_.wait(lock);
        return;
    }
    // A timeout of 0 returns at once, so the caller loops and dispatches the timer that is now
    // due; each round rechecks everything, so the wait's result is not needed.
    if (timeout > 0) wake_.wait_for(lock, std::chrono::milliseconds(timeout));
}

void MessageLoop::ProcessMessages() {
    std::unique_lock lock(mutex_);
    // Pumping and deadlines run before every dispatch attempt, so input that arrives or deadlines
    // that come due meanwhile are handled in the same call; it ends on the first round with
    // nothing to dispatch.
    do {
        lock.unlock();
        PumpEvents();
        RunDeadlines();
        lock.lock();
    } while (DispatchOneLocked(lock));
}

void MessageLoop::Run() {
    std::unique_lock lock(mutex_);
    // quit_ is set by Quit or Shutdown and never cleared, so once it is set, Run and every
    // RunModal return.
    while (!quit_) {
        lock.unlock();
        PumpEvents();
        RunDeadlines();
        lock.lock();
        // quit_ is checked again, so a Quit sent by the message just dispatched does not lead to a
        // sleep.
        if (!DispatchOneLocked(lock) && !quit_) WaitForWorkLocked(lock);
    }
}

bool MessageLoop::RunModal(const std::function<bool()>& done) {
    assert(IsLoopThread());
    // The depth rises before the guard exists, and the guard's destructor lowers it on every exit,
    // including an exception from done, pumping or deadlines.
    ++modalDepth_;
    struct DepthGuard {
        MessageLoop& loop;
        ~DepthGuard() {
            // Only the end of the outermost modal loop posts retries; the ends of inner loops
            // leave them listed for it.
            if (--loop.modalDepth_ > 0) return;
            // The first round at depth 0 retries what waited for this moment, behind what is queued.
            try {
                std::vector<DepthZeroRetry> retries;
                {
                    const std::lock_guard lock(loop.mutex_);
                    // Swapped out under the lock and posted without it; retries asked for again
                    // during the posts start a fresh list.
                    retries.swap(loop.depthZeroRetries_);
                }
                // Each retry arrives as an ordinary WM_TIMER carrying the deferral's timer id, so
                // ModalDeferral::Retry takes it exactly like a tick of its timer.
                for (const DepthZeroRetry& retry : retries) loop.PostMessage(retry.window, WM_TIMER, retry.timerId, 0);
            } catch (...) {
                // The retry timers still come.
            }
        }
    } guard{*this};
    std::unique_lock lock(mutex_);
    while (true) {
        // Quit takes precedence over done: once quit_ is set, the modal loop returns false without
        // asking done again.
        if (quit_) return false;
        lock.unlock();
        // done is called with the lock released, so it may query the loop; true returns at once
        // even while work waits.
        const bool finished = done();
        if (finished) {
            lock.lock();
            return true;
        }
        PumpEvents();
        RunDeadlines();
        lock.lock();
        if (!DispatchOneLocked(lock) && !quit_) WaitForWorkLocked(lock);
    }
}

void MessageLoop::Quit() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    WakeLoop();
}

bool MessageLoop::Synchronize(const std::function<void()>& fn) {
    if (IsLoopThread()) {
        // On the loop thread fn runs inline, ahead of anything queued, and its exceptions pass
        // straight through; only Shutdown stops it.
        if (std::lock_guard lock(mutex_); shutdown_) return false;
        fn();
        return true;
    }
    // The SyncCall lives on this stack; the loop thread stops touching it once it sets done under
    // the lock, after which this frame may return.
    SyncCall call;
    call.fn = &fn;
    std::unique_lock lock(mutex_);
    if (shutdown_) return false;
    // Handle 0 marks the entry as a call, which waits behind every earlier post in the shared
    // FIFO.
    queue_.push_back(Entry{0, Message{}, &call});
    // Counted so that the destructor waits until this thread is finished with the loop's mutex.
    ++syncWaiters_;
    lock.unlock();
    WakeLoop();
    lock.lock();
    // Ends when the loop or WaitFor has run the call, or when Shutdown has marked it done without
    // running it.
    syncDone_.wait(lock, [&call] { return call.done; });
    // The loop's destructor waits, after Shutdown, for the last caller to leave.
    if (--syncWaiters_ == 0 && shutdown_) syncDone_.notify_all();
    lock.unlock();
    // ran is false only when Shutdown dropped the call, in which case fn never ran.
    if (!call.ran) return false;
    if (call.error) std::rethrow_exception(call.error);
    return true;
}

void MessageLoop::WaitFor(std::thread& thread) {
    // A thread that is not joinable returns at once.
    if (!thread.joinable()) return;
    bool joined = false;
    // The join runs on a helper so that this thread can serve the joined one's Synchronize calls.
    std::thread joiner([&] {
        thread.join();
        std::lock_guard lock(mutex_);
        joined = true;
        // Notified under the lock, so the waiting loop thread cannot miss it between its check of
        // joined and its sleep.
        wake_.notify_one();
    });
    std::unique_lock lock(mutex_);
    while (!joined) {
        // Only Synchronize entries are taken, from anywhere in the queue; posts, paints and timers
        // stay for the next dispatch.
        const auto found = std::find_if(queue_.begin(), queue_.end(), [](const Entry& entry) { return entry.call; });
        if (found == queue_.end()) {
            wake_.wait(lock);
            continue;
        }
        SyncCall* call = found->call;
        // Erased before it runs so it is not found again; RunSyncCallLocked drops the lock while
        // fn runs.
        queue_.erase(found);
        RunSyncCallLocked(lock, *call);
    }
    lock.unlock();
    // The helper set joined just before it finished, so this join is short, and it must finish
    // before the locals the helper captured go out of scope.
    joiner.join();
}

void MessageLoop::Shutdown() {
    {
        std::lock_guard lock(mutex_);
        shutdown_ = true;
        quit_ = true;
        for (Entry& entry : queue_) {
            if (entry.call) entry.call->done = true;  // ran stays false
        }
        // Queued posts are dropped undelivered; the windows stay registered, so SendMessage still
        // reaches them, while SetTimer refuses from now on.
        queue_.clear();
        postedCount_ = 0;
        for (auto& [handle, window] : windows_) window.timers.clear();
        // Wakes the Synchronize callers whose entries were just marked done.
        syncDone_.notify_all();
    }
    WakeLoop();
}

void MessageLoop::AskDepthZeroRetry(const DepthZeroRetry& retry) {
    const std::lock_guard lock(mutex_);
    // Each window and timer pair is listed at most once however often it is asked for, so the end
    // of a box posts one retry per deferral.
    if (std::find(depthZeroRetries_.begin(), depthZeroRetries_.end(), retry) == depthZeroRetries_.end())
        depthZeroRetries_.push_back(retry);
}

void MessageLoop::ForgetDepthZeroRetry(const DepthZeroRetry& retry) {
    const std::lock_guard lock(mutex_);
    std::erase(depthZeroRetries_, retry);
}

ModalDeferral::~ModalDeferral() {
    // Withdraws any listed depth-zero retry and stops the retry timer, so nothing arrives for a
    // deferral that is gone; messages still waiting are discarded with it.
    if (asked_) loop_.ForgetDepthZeroRetry({window_, timerId_});
    if (!waiting_.empty()) loop_.KillTimer(window_, timerId_);
}

bool ModalDeferral::Admit(const Message& message) {
    // At depth 0 with nothing waiting, the message passes straight through; once anything waits,
    // later messages queue behind it even at depth 0, which keeps arrival order.
    if (loop_.ModalDepth() == 0 && waiting_.empty()) return true;
    waiting_.push_back(message);
    // The timer is set again on each deferral, restarting its kMinTimerIntervalMs countdown; at
    // depth 0 it alone brings the retry.
    loop_.SetTimer(window_, timerId_, kMinTimerIntervalMs);
    // Inside a modal loop the post at the end of the outermost box is asked for as well.
    if (loop_.ModalDepth() > 0) AskRetry();
    return false;
}

void ModalDeferral::AskRetry() {
    loop_.AskDepthZeroRetry({window_, timerId_});
    asked_ = true;
}

bool ModalDeferral::Retry(const Message& timer, const std::function<void(Message&)>& handle) {
    if (timer.Msg != WM_TIMER || timer.WParam != timerId_) return false;
    // The deferral's own timer with nothing waiting is still claimed (true), so the owner does not
    // treat it as a timer of its own.
    if (waiting_.empty()) return true;
    if (loop_.ModalDepth() > 0) {
        // Come again inside a box: the retry waits for that box's end.
        AskRetry();
        return true;
    }
    // The retry is withdrawn and the timer stopped before any handler runs, so a handler that
    // defers again starts from a clean state.
    if (asked_) loop_.ForgetDepthZeroRetry({window_, timerId_});
    asked_ = false;
    loop_.KillTimer(window_, timerId_);
    // Taken one at a time: a handler may open a box of its own, in which later arrivals queue behind.
    while (!waiting_.empty()) {
        Message message = waiting_.front();
        waiting_.pop_front();
        handle(message);
    }
    return true;
}

}  // namespace morvek::platform
