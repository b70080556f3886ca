#pragma once

#include <memory>
#include <mutex>

namespace morvek::platform {

// A process-wide function that tests and later layers replace, read from any thread. The function
// is called outside the lock, so it may replace itself or call code that reads it again.
template <typename Function>
class Replaceable {
public:
    // Installs the function (an empty one: none) and returns the previous one.
    Function Set(Function function) {
        auto next = function ? std::make_shared<const Function>(std::move(function)) : nullptr;
        std::lock_guard lock(mutex_);
        Function previous = current_ ? *current_ : Function();
        current_ = std::move(next);
        return previous;
    }
    // The installed function, or null.
    std::shared_ptr<const Function> Get() const {
        std::lock_guard lock(mutex_);
        return current_;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const Function> current_;
};

}  // namespace morvek::platform
