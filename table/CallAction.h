/*
 * Wraps a callable as an action: Execute runs the call unless the action is already done, then
 * finishes it. An empty call only finishes.
 */
#pragma once

#include <functional>
#include <utility>

#include "sprites/Actions.h"

namespace morvek {

// Runs a call, then finishes.
class TCallAction : public TAbstractAction {
public:
    explicit TCallAction(std::function<void()> Call) : call_(std::move(Call)) {}
    void Execute() override {
        const TKeepAlive keep(this);
        if (GetDone()) return;
        if (call_) call_();
        Finish();
    }

private:
    std::function<void()> call_;
};

inline TActionPtr CallAction(std::function<void()> Body) { return MakeAction<TCallAction>(std::move(Body)); }

}  // namespace morvek
