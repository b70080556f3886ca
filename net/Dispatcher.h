#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/Method.h"
#include "foundation/MultiEvent.h"
#include "net/GameMsg.h"
#include "net/ProcessCtrl.h"
#include "platform/Clock.h"

namespace morvek {

// A handler: the message's fields (index 0 first; not to be kept after the call) and the tick at
// which the message was queued.
using TDisposeProc = Method<void(const std::vector<std::string>& fields, uint32_t tick)>;
// A subscriber of the queued event: the message as it was queued.
using TQueuedEventHandler = Method<void(const TGameMsg& message)>;

// The dispatcher as the handler tables see it.
class IMsgRegister {
public:
    virtual ~IMsgRegister() = default;
    // Registering a name again replaces its handler and its pass flag.
    virtual void RegisterHandler(const std::string& name, TDisposeProc handler) = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Pass flag 1: the name gets through the generic lock while no barrier message is queued.
    virtual void RegisterHandlerEx(const std::string& name, uint8_t passFlag, TDisposeProc handler) = 0;
    virtual void GenericLock() = 0;
    virtual void GenericUnlock() = 0;
    // Fired once for every queued message; subscribers are TQueuedEventHandler in erased form.
    virtual std::shared_ptr<IMultiEvent> GetQueuedEvent() = 0;
    // A barrier message that is not at the head of the queue holds back itself and all behind it.
    virtual void AddBarrierName(const std::string& name) = 0;
    virtual int32_t GetQueueCount() const = 0;
    // Both raise for an index outside the queue, changing nothing.
    virtual void SetQueueItem(int32_t index, const TGameMsg& message) = 0;
    virtual TGameMsg GetQueueItem(int32_t index) const = 0;
    // Group names ignore the generic lock and wait only for their own group's lock.
    virtual void AddGroupAName(const std::string& name) = 0;
    virtual void LockGroupA() = 0;
    virtual void UnlockGroupA() = 0;
    virtual void AddGroupBName(const std::string& name) = 0;
    virtual void LockGroupB() = 0;
    virtual void UnlockGroupB() = 0;
};

// Told when the register it registered on is freed; it must not use it afterwards.
class IMsgRegisterClient {
public:
    virtual ~IMsgRegisterClient() = default;
    virtual void MsgRegisterGone() = 0;
};

// The registrations of a handler table end with it, so that no late message reaches freed code.
class IMsgRegisterLifetime {
public:
    virtual ~IMsgRegisterLifetime() = default;
    virtual void AttachClient(IMsgRegisterClient* client) = 0;
    virtual void DetachClient(IMsgRegisterClient* client) = 0;
    // Removes the name's handler (and pass flag) when it is still this one: a name some other
    // table has registered over stays.
    virtual void UnregisterHandler(const std::string& name, TDisposeProc handler) = 0;
};

// The dispatcher's own message: drain the queue.
constexpr uint32_t kDrainQueueMessage = 0xA001;

// Received texts to handlers on the main thread, under the lock rules: a lock (also held around
// every handler), a generic lock that only passing names get through, two group locks and barrier
// names that keep order across a hold.
class TDispatcher final : public TProcessCtrl, public IMsgRegister, public IMsgRegisterLifetime {
public:
    // Ticks come from the clock; posts go to a hidden window on the current message loop.
    explicit TDispatcher(platform::Clock& clock = platform::SystemClock());
    ~TDispatcher() override;

    void Start() override {}

    // Parses, stamps and queues the text, and posts a drain unless a lock is held. A drain whose
    // post the loop refuses comes from a window timer instead.
    void PushMessage(const std::string& text);

    void RegisterHandler(const std::string& name, TDisposeProc handler) override;
    void RegisterHandlerEx(const std::string& name, uint8_t passFlag, TDisposeProc handler) override;
    // Each unlock of a counter that is at 0 changes nothing and writes one error-log line.
    void Lock() override;
    void Unlock() override;
    void GenericLock() override;
    void GenericUnlock() override;
    std::shared_ptr<IMultiEvent> GetQueuedEvent() override;
    void AddBarrierName(const std::string& name) override;
    int32_t GetQueueCount() const override { return static_cast<int32_t>(queue_.size()); }
    void SetQueueItem(int32_t index, const TGameMsg& message) override;
    TGameMsg GetQueueItem(int32_t index) const override;
    void AddGroupAName(const std::string& name) override;
    void LockGroupA() override;
    void UnlockGroupA() override;
    void AddGroupBName(const std::string& name) override;
    void LockGroupB() override;
    void UnlockGroupB() override;

    void AttachClient(IMsgRegisterClient* client) override;
    void DetachClient(IMsgRegisterClient* client) override;
    void UnregisterHandler(const std::string& name, TDisposeProc handler) override;

    // The lock count includes the hold around the handler that is running.
    int32_t GetLockCount() const { return lockCount_ + handlerHolds_; }
    int32_t GetGenericLockCount() const { return genericLockCount_; }
    int32_t GetGroupALockCount() const { return groupALockCount_; }
    int32_t GetGroupBLockCount() const { return groupBLockCount_; }
    int32_t GetPendingBarriers() const { return pendingBarriers_; }
    size_t GetQueueLength() const { return queue_.size(); }
    uint8_t GetPassFlag(const std::string& name) const;
    bool HasHandler(const std::string& name) const { return handlers_.count(name) != 0; }

protected:
    void WndProc(platform::Message& message) override;

private:
    struct HandlerHold;

    void DrainQueue();
    void EndWalk(bool failed);
    bool CanDispatch(const std::string& name) const;
    void DisposeMessage(TGameMsg& message, const std::shared_ptr<bool>& alive);
    void ScheduleDrain();
    void FireQueued(const TGameMsg& message);
    bool IsBarrier(const std::string& name) const { return !barrierNames_.empty() && barrierNames_.count(name) != 0; }
    void CountBarrierIn(const std::string& name);
    void CountBarrierOut(const std::string& name);
    // Takes one off the counter, or, at 0, changes nothing, logs the unpaired call and is false.
    static bool Release(int32_t& counter, const char* counterName);
    void DisposeNullMessage(const std::vector<std::string>& fields, uint32_t tick);
    static void InvokeQueued(void* dispatcher, const TMethod& handler);

    platform::Clock& clock_;
    int32_t lockCount_ = 0;     // Lock and Unlock of the callers
    int32_t handlerHolds_ = 0;  // the dispatcher's own hold while a handler runs
    std::unordered_map<std::string, TDisposeProc> handlers_;
    // "<name>:proxy" registrations by the name they stand in for, so no lookup builds a text.
    std::unordered_map<std::string, TDisposeProc> proxies_;
    std::unordered_set<std::string> barrierNames_;
    std::unordered_map<std::string, uint8_t> passFlags_;
    int32_t pendingBarriers_ = 0;
    int32_t genericLockCount_ = 0;
    std::deque<TGameMsg> queue_;
    std::shared_ptr<IMultiEvent> queuedEvent_;
    TGameMsg current_;
    std::unordered_set<std::string> groupANames_;
    int32_t groupALockCount_ = 0;
    std::unordered_set<std::string> groupBNames_;
    int32_t groupBLockCount_ = 0;

    bool drainPending_ = false;    // one posted drain waits
    bool walking_ = false;         // DrainQueue is walking the queue
    bool drainRequested_ = false;  // a drain was asked for during the walk
    std::vector<IMsgRegisterClient*> clients_;
    std::shared_ptr<bool> alive_;  // false once freed: a handler may free the dispatcher
};

}  // namespace morvek
