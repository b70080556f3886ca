/*
 * Hands both calls to the current message loop; without one, Synchronize returns false unrun and
 * WaitFor joins only a joinable thread.
 */
#include "platform/Synchronize.h"

#include "platform/MessageLoop.h"

namespace morvek::platform {

bool Synchronize(const std::function<void()>& fn) {
    MessageLoop* loop = MessageLoop::Current();
    return loop && loop->Synchronize(fn);
}

void WaitFor(std::thread& thread) {
    if (MessageLoop* loop = MessageLoop::Current())
        loop->WaitFor(thread);
    else if (thread.joinable())
        thread.join();
}

}  // namespace morvek::platform
