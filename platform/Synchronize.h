#pragma once

#include <functional>
#include <thread>

namespace morvek::platform {

// The class library's thread hand-off through the current message loop: runs fn on the loop thread
// and waits for it, rethrowing what it threw. False, unrun, without a loop or after its Shutdown.
bool Synchronize(const std::function<void()>& fn);

// Joins a worker thread while serving its Synchronize calls; a plain join without a loop.
void WaitFor(std::thread& thread);

}  // namespace morvek::platform
