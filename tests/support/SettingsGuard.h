#pragma once

// The settings values a test may change for itself: the local settings (LocalCfg()) and the
// graphics values (GamePublic()). A fixture that changes any of them holds one guard, which puts
// them back as they were when the fixture was made; tests/support/LayerState.h checks after every
// test that they are.
#include <utility>

#include "foundation/GamePublic.h"
#include "foundation/LocalCfg.h"

namespace morvek::test {

// Puts one process-wide value back, at the end of the guard's scope, as it was at its start.
template <typename T>
class ScopedRestore {
public:
    explicit ScopedRestore(T& value) : value_(value), saved_(value) {}
    ~ScopedRestore() { value_ = std::move(saved_); }
    ScopedRestore(const ScopedRestore&) = delete;
    ScopedRestore& operator=(const ScopedRestore&) = delete;

private:
    T& value_;
    T saved_;
};

// The local settings' values and the graphics values. Declared before what the fixture makes, so
// that it restores them after everything the fixture made is gone.
class SettingsGuard {
private:
    ScopedRestore<TLocalCfg> localCfg_{LocalCfg()};
    ScopedRestore<TGamePublic> gamePublic_{GamePublic()};
};

}  // namespace morvek::test
