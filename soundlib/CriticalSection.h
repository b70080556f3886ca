#pragma once
// The player's list lock: recursive, with a try and (in the Ex form) a count of its holders.

#include <atomic>
#include <mutex>

namespace brinkel {

class CCriticalSection {
public:
    CCriticalSection() = default;
    virtual ~CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;
    virtual void Enter() { mutex_.lock(); }
    virtual void Leave() { mutex_.unlock(); }
    virtual bool TryEnter() { return mutex_.try_lock(); }

private:
    std::recursive_mutex mutex_;
};

// Counts entries: Enter enters and then adds 1, Leave subtracts 1 and then leaves.
class CCriticalSectionEx : public CCriticalSection {
public:
    void Enter() override {
        CCriticalSection::Enter();
        ++count_;
    }
    void Leave() override {
        --count_;
        CCriticalSection::Leave();
    }
    bool TryEnter() override {
        if (!CCriticalSection::TryEnter()) return false;
        ++count_;
        return true;
    }
    int Count() const { return count_.load(); }

private:
    std::atomic<int> count_{0};
};

// Holds a lock for a scope.
class CriticalSectionGuard {
public:
    explicit CriticalSectionGuard(CCriticalSection& lock) : lock_(lock) { lock_.Enter(); }
    ~CriticalSectionGuard() { lock_.Leave(); }
    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

private:
    CCriticalSection& lock_;
};

}  // namespace brinkel
