/*
 * Builds one report line from a dispatcher with three handlers, all pointing at one Handled
 * recorder. Three messages are pushed while a generic lock is held. The message loop is pumped
 * once under the lock and once after unlocking. The line reports the names handled at each point
 * and the queue length left.
 */
#include <string>
#include <vector>

#include "lobby/SmokeLine.h"
#include "net/Dispatcher.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"

namespace morvek {
namespace {

struct Handled {
    std::vector<std::string> names;
    // Records field 0 of each delivered message, or an empty string when it has no fields; the
    // second argument is ignored.
    void Plain(const std::vector<std::string>& fields, uint32_t) { names.push_back(fields.empty() ? "" : fields[0]); }
};

// Joins with ", " and returns "none" for an empty list; an empty first name also vanishes, so {"",
// "b"} gives "b".
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? "none" : text;
}

std::string DispatcherLine() {
    platform::FakeClock clock;
    platform::MessageLoop loop(clock);
    TDispatcher dispatcher(clock);
    Handled handled;
    const auto handler = TDisposeProc::Of<&Handled::Plain>(&handled);
    dispatcher.RegisterHandler("[sh_A]", handler);
    dispatcher.RegisterHandlerEx("[s_Delay]", 1, handler);
    dispatcher.RegisterHandler("[sh_B]", handler);
    dispatcher.GenericLock();
    dispatcher.PushMessage("0000[sh_A]a");
    dispatcher.PushMessage("0000[s_Delay]delay");
    dispatcher.PushMessage("0000[sh_B]b");
    loop.ProcessMessages();
    // Taken before GenericUnlock, so this snapshot shows only what ran while the lock was held.
    const std::string locked = Joined(handled.names);
    dispatcher.GenericUnlock();
    loop.ProcessMessages();
    return "dispatcher: three messages under a generic lock: handled " + locked + "; after the unlock " +
           Joined(handled.names) + ", " + std::to_string(dispatcher.GetQueueLength()) + " left";
}

}  // namespace

MORVEK_SMOKE_LINE(65, DispatcherLine);

}  // namespace morvek
