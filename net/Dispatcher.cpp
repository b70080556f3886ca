/*
 * Queues each received text as a parsed message, fires the queued event to its subscribers, and
 * posts a drain message to its own window (or, when the post is refused, sets a retry timer). The
 * drain then walks the queue and hands each message that the lock counts, group names, pass flags
 * and barriers let through to its registered handler. Handlers, subscribers and unlock calls may
 * push messages, take locks or even free the dispatcher, so each call out shares the `alive_` flag
 * and checks it before touching a member again. Handler tables attach as clients and are told once
 * the dispatcher is gone.
 */
#include "net/Dispatcher.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "foundation/Convert.h"
#include "foundation/Exception.h"
#include "net/DebugWriteLog.h"
#include "net/ExceptionReport.h"
#include "platform/DebugOutput.h"
#include "platform/MessageLoop.h"
#include "platform/WindowMessages.h"

namespace morvek {
namespace {

// Drains when the drain's post was refused.
constexpr uintptr_t kDrainRetryTimer = kDrainQueueMessage;

constexpr char kProxySuffix[] = ":proxy";
// Excludes the terminating NUL, so the suffix length is 6.
constexpr size_t kProxySuffixLength = sizeof kProxySuffix - 1;
// Joins a message's fields in the debug log, the same text the log writes for a CR.
constexpr char kLogFieldSeparator[] = "{/#13/}";
// Its fields carry the connection key's challenge: they never reach a log.
constexpr char kLogonChallengeName[] = "[sh_Logon_Validate]";

// Needs a name before the suffix: ":proxy" alone is 6 characters, not more than 6, so it is no
// proxy name.
bool IsProxyName(const std::string& name) {
    return name.size() > kProxySuffixLength &&
           name.compare(name.size() - kProxySuffixLength, kProxySuffixLength, kProxySuffix) == 0;
}

// Every field of the logon challenge is logged as "*", whatever its content.
std::string LoggedField(const std::string& name, const std::string& field) {
    return name == kLogonChallengeName ? std::string("*") : field;
}

// A log that cannot be written loses the line, never the message's error.
void WriteErrorAndDebugLog(const std::string& line) {
    // WriteErrorLog raises EInOutError when it cannot write, so the catch keeps a log failure from
    // replacing the error being reported.
    try {
        WriteErrorLog(line);
    } catch (const std::exception& e) {
        platform::DebugOutput(std::string("Error log line lost: ") + e.what());
    }
    WriteDebugLog(line);
}

// The text is built only while debug logging is on.
void LogCounter(const char* text, int32_t count) {
    if (IsDebugLogOn()) WriteDebugLog(text + std::to_string(count));
}

}  // namespace

// The dispatcher's own hold on the lock while one handler runs; released on every path, unless the
// handler freed the dispatcher.
struct TDispatcher::HandlerHold {
    TDispatcher& dispatcher;
    // A reference to the caller's own copy of the flag, which outlives the hold and stays readable
    // after the dispatcher is freed.
    const std::shared_ptr<bool>& alive;
    HandlerHold(TDispatcher& d, const std::shared_ptr<bool>& a) : dispatcher(d), alive(a) {
        ++dispatcher.handlerHolds_;
    }
    ~HandlerHold() {
        // Once the handler has freed the dispatcher, `dispatcher` refers to freed memory, so the
        // count is left alone.
        if (*alive) --dispatcher.handlerHolds_;
    }
};

TDispatcher::TDispatcher(platform::Clock& clock) : clock_(clock), alive_(std::make_shared<bool>(true)) {
    // A message whose parsed name is empty reaches this handler and raises, and DisposeMessage
    // logs it.
    RegisterHandler("", TDisposeProc::Of<&TDispatcher::DisposeNullMessage>(this));
}

TDispatcher::~TDispatcher() {
    *alive_ = false;
    // A table freed later must not reach back into this object.
    const std::vector<IMsgRegisterClient*> clients = std::move(clients_);
    // The list is moved out first, so a client that calls DetachClient from MsgRegisterGone
    // changes the member rather than the list being walked.
    for (IMsgRegisterClient* client : clients) client->MsgRegisterGone();
}

void TDispatcher::WndProc(platform::Message& message) {
    if (message.Msg == kDrainQueueMessage) {
        DrainQueue();
        message.Result = 0;
        return;
    }
    if (message.Msg == platform::WM_TIMER && message.WParam == kDrainRetryTimer) {
        // Killed before the drain, so that one refused post leads to one timer drain, not a
        // repeating one.
        KillTimer(kDrainRetryTimer);
        DrainQueue();
        message.Result = 0;
        return;
    }
    TProcessCtrl::WndProc(message);
}

void TDispatcher::PushMessage(const std::string& text) {
    // Appended first and parsed in place, so the message sits in the queue before any subscriber
    // sees it.
    TGameMsg& message = queue_.emplace_back();
    ParseGameMessage(text, message);
    message.Tick = clock_.TickCount();
    // Counted before the subscribers hear of it, so that one replacing it through SetQueueItem
    // keeps the count right.
    CountBarrierIn(message.Name);
    if (queuedEvent_) {
        // A copy of the flag that survives the dispatcher, so a subscriber that frees it is
        // noticed and no drain is scheduled on freed memory.
        const std::shared_ptr<bool> alive = alive_;
        FireQueued(message);
        if (!*alive) return;
    }
    ScheduleDrain();
}

void TDispatcher::FireQueued(const TGameMsg& message) {
    const std::shared_ptr<bool> alive = alive_;
    // While the lock is held, a subscriber's push or unlock cannot post a drain; the Unlock at the
    // end schedules the single drain.
    Lock();
    // A copy, since a subscriber may replace the queued item; one that pushes a message itself
    // gets the outer message back for the subscribers after it.
    TGameMsg outer = std::exchange(current_, message);
    try {
        queuedEvent_->Fire();
    } catch (const std::exception& e) {
        WriteErrorAndDebugLog(NowText() + " Dispatcher queued event error: " + e.what());
    } catch (...) {
        WriteErrorAndDebugLog(NowText() + " Dispatcher queued event error");
    }
    // If a subscriber freed the dispatcher, neither `current_` nor the lock count may be touched.
    if (!*alive) return;
    current_ = std::move(outer);
    Unlock();
}

void TDispatcher::InvokeQueued(void* dispatcher, const TMethod& handler) {
    // The trampoline the multi-event calls once for each subscriber: it restores the typed handler
    // and passes the message in `current_`.
    TQueuedEventHandler::FromErased(handler)(static_cast<TDispatcher*>(dispatcher)->current_);
}

std::shared_ptr<IMultiEvent> TDispatcher::GetQueuedEvent() {
    // Created on first request, so until something asks for the event, PushMessage fires nothing.
    if (!queuedEvent_) queuedEvent_ = TMultiEvent::Create(&TDispatcher::InvokeQueued, this);
    return queuedEvent_;
}

void TDispatcher::ScheduleDrain() {
    // A walk decides at its end: the handlers ran under the lock, so nothing could be posted.
    if (walking_) {
        drainRequested_ = true;
        return;
    }
    // A held lock posts nothing, because the Unlock that brings the count to 0 calls here.
    // `drainPending_` keeps at most one post or timer outstanding.
    if (GetLockCount() != 0 || drainPending_) return;
    if (PostMessage(kDrainQueueMessage, 0, 0)) {
        drainPending_ = true;
        return;
    }
    // The loop refused the post (its queue is full): the queued messages must not wait for the next
    // received one. The timer comes once the loop's queue has been worked off.
    if (SetTimer(kDrainRetryTimer, platform::kMinTimerIntervalMs)) drainPending_ = true;
}

void TDispatcher::DrainQueue() {
    // Cleared first, so that a request made after this point can post again.
    drainPending_ = false;
    if (GetLockCount() > 0 || walking_) return;
    const std::shared_ptr<bool> alive = alive_;
    walking_ = true;
    drainRequested_ = false;
    try {
        size_t i = 0;
        while (i < queue_.size()) {
            const std::string& name = queue_[i].Name;
            // A barrier may be dispatched only at index 0. For example, in [X, Bar], X is taken,
            // Bar moves to index 0 and is taken as well; in [Held, Bar], the walk stops at Bar.
            if (i > 0 && IsBarrier(name)) break;
            if (!CanDispatch(name)) {
                // A held message stays where it is, and messages behind it may overtake it, unless
                // a barrier intervenes.
                ++i;
                continue;
            }
            TGameMsg message = std::move(queue_[i]);
            // Taken out before the handler runs, so pushes, GetQueueItem and SetQueueItem inside
            // the handler see the queue without it. `i` stays put, because the next message shifts
            // into that position.
            queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
            DisposeMessage(message, alive);
            if (!*alive) return;
        }
    } catch (...) {
        // On a handler's error, the rest of the queue is rescheduled before the error passes on,
        // so it does not wait for the next received message.
        if (*alive) EndWalk(true);
        throw;
    }
    EndWalk(false);
}

void TDispatcher::EndWalk(bool failed) {
    walking_ = false;
    // A request made during the walk, such as a GenericUnlock, can free messages already skipped
    // behind `i`, so it needs a new walk.
    const bool again = failed || drainRequested_;
    drainRequested_ = false;
    if (again && !queue_.empty()) ScheduleDrain();
}

bool TDispatcher::CanDispatch(const std::string& name) const {
    if (GetLockCount() >= 1) return false;
    // Group B is checked first, so a name in both groups waits for lock B. The empty checks avoid
    // hashing when no group names are set.
    if (!groupBNames_.empty() && groupBNames_.count(name) != 0) return groupBLockCount_ == 0;
    if (!groupANames_.empty() && groupANames_.count(name) != 0) return groupALockCount_ == 0;
    if (genericLockCount_ == 0) return true;
    const auto flag = passFlags_.find(name);
    // Under the generic lock, a message passes only with a nonzero pass flag and only while no
    // barrier message is queued.
    return flag != passFlags_.end() && flag->second != 0 && pendingBarriers_ == 0;
}

void TDispatcher::DisposeMessage(TGameMsg& message, const std::shared_ptr<bool>& alive) {
    if (GetLockCount() > 0) return;
    // Raises GetLockCount to at least 1 while the handler runs, so any drain it triggers returns
    // at once or is deferred to the walk's end.
    HandlerHold hold(*this, alive);
    // Counted out as the message leaves the queue, even when no handler is found for it.
    CountBarrierOut(message.Name);
    if (IsDebugLogOn()) {
        std::string line = "toDisposeMsg:" + message.Name;
        for (size_t i = 0; i < message.Params.size(); ++i)
            line += (i == 0 ? "" : kLogFieldSeparator) + LoggedField(message.Name, message.Params[i]);
        WriteDebugLog(line);
    }
    const auto found = handlers_.find(message.Name);
    // Looked up by the message's own name even when a proxy exists, so a proxied name without its
    // own registration is logged and dropped.
    if (found == handlers_.end() || !found->second) {
        WriteErrorAndDebugLog(NowText() + " DisposeMessage Error no DisposeProc:" + message.Name);
        return;
    }
    try {
        const auto proxy = proxies_.empty() ? proxies_.end() : proxies_.find(message.Name);
        if (proxy != proxies_.end() && proxy->second) {
            // Copies: the call may register over either entry.
            const TDisposeProc handler = proxy->second;
            // The proxy receives the name as field 0. If it raises, the erase is skipped and the
            // logged fields start with the name.
            message.Params.insert(message.Params.begin(), message.Name);
            handler(message.Params, message.Tick);
            message.Params.erase(message.Params.begin());
        } else {
            const TDisposeProc handler = found->second;
            handler(message.Params, message.Tick);
        }
    } catch (...) {
        // Each field is followed by CR LF in the error line; the error then passes on to
        // DrainQueue.
        SetCrashMessageName(message.Name);
        std::string line = NowText() + " DisposeMessage Error :" + message.Name;
        for (const std::string& field : message.Params) line += LoggedField(message.Name, field) + "\r\n";
        WriteErrorAndDebugLog(line);
        throw;
    }
}

void TDispatcher::DisposeNullMessage(const std::vector<std::string>&, uint32_t) {
    throw Exception("TDispatcher.DisposeNULLMsg: NULL Message !");
}

void TDispatcher::RegisterHandler(const std::string& name, TDisposeProc handler) {
    RegisterHandlerEx(name, 0, handler);
}

void TDispatcher::RegisterHandlerEx(const std::string& name, uint8_t passFlag, TDisposeProc handler) {
    handlers_[name] = handler;
    // Overwrites the flag 1 that AddGroupAName or AddGroupBName set, if the name is registered
    // after being added.
    passFlags_[name] = passFlag;
    // For example, "[a]:proxy" is stored under "[a]" as well as under its own name.
    if (IsProxyName(name)) proxies_[name.substr(0, name.size() - kProxySuffixLength)] = handler;
}

void TDispatcher::UnregisterHandler(const std::string& name, TDisposeProc handler) {
    const auto found = handlers_.find(name);
    // Compared by method value, so removing a name registered over by another table leaves that
    // table's handler in place.
    if (found == handlers_.end() || !(found->second == handler)) return;
    handlers_.erase(found);
    passFlags_.erase(name);
    if (IsProxyName(name)) proxies_.erase(name.substr(0, name.size() - kProxySuffixLength));
}

uint8_t TDispatcher::GetPassFlag(const std::string& name) const {
    const auto flag = passFlags_.find(name);
    return flag == passFlags_.end() ? 0 : flag->second;
}

void TDispatcher::AttachClient(IMsgRegisterClient* client) {
    // Attaching twice keeps one entry.
    if (std::find(clients_.begin(), clients_.end(), client) == clients_.end()) clients_.push_back(client);
}

void TDispatcher::DetachClient(IMsgRegisterClient* client) {
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

bool TDispatcher::Release(int32_t& counter, const char* counterName) {
    // Logged to the error log only; a log that cannot be written goes to the debug output instead,
    // and the counter stays at 0.
    if (counter <= 0) {
        // Unpaired: at -1 no drain would ever be posted again and the client would stop handling.
        try {
            WriteErrorLog(NowText() + " Dispatcher unlock without lock: " + counterName);
        } catch (const std::exception& e) {
            platform::DebugOutput(std::string("Error log line lost: ") + e.what());
        }
        return false;
    }
    --counter;
    return true;
}

void TDispatcher::Lock() {
    ++lockCount_;
    LogCounter("Locked  :", GetLockCount());
}

void TDispatcher::Unlock() {
    if (!Release(lockCount_, "LockCount")) return;
    LogCounter("UnLocked:", GetLockCount());
    // While a handler runs, its hold keeps the count above 0, so this posts nothing and the walk
    // goes on.
    if (GetLockCount() == 0) ScheduleDrain();
}

void TDispatcher::GenericLock() {
    ++genericLockCount_;
    LogCounter("Generic Locked :", genericLockCount_);
}

void TDispatcher::GenericUnlock() {
    if (!Release(genericLockCount_, "GenericLockCount")) return;
    LogCounter("Generic UnLocked:", genericLockCount_);
    // Calls ScheduleDrain even while the main lock is held; ScheduleDrain then posts nothing.
    if (genericLockCount_ == 0) ScheduleDrain();
}

void TDispatcher::LockGroupA() {
    ++groupALockCount_;
    LogCounter("Second Locked  :", groupALockCount_);
}

void TDispatcher::UnlockGroupA() {
    if (!Release(groupALockCount_, "GroupALockCount")) return;
    LogCounter("Second UnLocked:", groupALockCount_);
    if (groupALockCount_ == 0) ScheduleDrain();
}

void TDispatcher::LockGroupB() {
    ++groupBLockCount_;
    // Both groups log the same words, so the debug log does not say which group changed.
    LogCounter("Second Locked  :", groupBLockCount_);
}

void TDispatcher::UnlockGroupB() {
    if (!Release(groupBLockCount_, "GroupBLockCount")) return;
    LogCounter("Second UnLocked:", groupBLockCount_);
    if (groupBLockCount_ == 0) ScheduleDrain();
}

void TDispatcher::AddGroupAName(const std::string& name) {
    groupANames_.insert(name);
    // For a group name, CanDispatch decides on the group lock, so this flag shows only through
    // GetPassFlag.
    passFlags_[name] = 1;
}

void TDispatcher::AddGroupBName(const std::string& name) {
    groupBNames_.insert(name);
    passFlags_[name] = 1;
}

void TDispatcher::AddBarrierName(const std::string& name) {
    // A name already added changes nothing.
    if (!barrierNames_.insert(name).second) return;
    // Counts the copies already queued, so that each one's later CountBarrierOut balances. For
    // example, two queued "[b]" add 2.
    pendingBarriers_ += static_cast<int32_t>(
        std::count_if(queue_.begin(), queue_.end(), [&](const TGameMsg& queued) { return queued.Name == name; }));
}

void TDispatcher::CountBarrierIn(const std::string& name) {
    if (IsBarrier(name)) ++pendingBarriers_;
}

void TDispatcher::CountBarrierOut(const std::string& name) {
    if (IsBarrier(name)) --pendingBarriers_;
}

TGameMsg TDispatcher::GetQueueItem(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= queue_.size())
        throw Exception("Queue index out of bounds (" + std::to_string(index) + ")");
    return queue_[static_cast<size_t>(index)];
}

void TDispatcher::SetQueueItem(int32_t index, const TGameMsg& message) {
    if (index < 0 || static_cast<size_t>(index) >= queue_.size())
        throw Exception("Queue index out of bounds (" + std::to_string(index) + ")");
    TGameMsg& item = queue_[static_cast<size_t>(index)];
    CountBarrierOut(item.Name);
    // The old name is counted out and the new one in. Replacing a barrier with a non-barrier
    // lowers `pendingBarriers_` by 1.
    item = message;
    CountBarrierIn(item.Name);
}

}  // namespace morvek
