// Received texts through the new-player mission table into a recording document, as a document's
// dispatcher hands them on. The first byte picks where the generic and group-A locks are taken;
// the rest is message texts separated by LF. A bad field may raise into the loop (the document
// sees no call then); nothing else may fail, and once drained nothing is left queued or locked.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "net/DebugWriteLog.h"
#include "net/Dispatcher.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"
#include "table/Dispose_NewPlayerMission.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/RecordingMissionDoc.h"

using namespace morvek;

namespace {

// The dispatcher writes its error log here, a line for every bad message (into /dev/null).
const bool inScratchFolder = test::EnterScratchFolder() && test::DiscardScratchFile(kErrorLogFile);

// Every message that fails writes a line to the error log; more of them find nothing new.
constexpr int kMaxMessages = 24;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!inScratchFolder) std::abort();
    platform::FakeClock clock;
    platform::MessageLoop loop(clock);
    TDispatcher dispatcher(clock);
    test::RecordingMissionDoc doc;
    test::FuzzInput input(data, size);
    const uint8_t mode = input.Byte();
    auto table = MakeDisposer<TNewPlayerMissionDisposer>(&dispatcher, &doc);
    if (mode & 2) dispatcher.GenericLock();
    if (mode & 4) dispatcher.LockGroupA();

    std::string_view rest = input.Rest();
    for (int count = 0; count < kMaxMessages && !rest.empty(); ++count) {
        const size_t end = rest.find('\n');
        dispatcher.PushMessage(std::string(rest.substr(0, end)));
        loop.ProcessMessages();
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    if (mode & 2) dispatcher.GenericUnlock();
    if (mode & 4) dispatcher.UnlockGroupA();
    loop.ProcessMessages();
    if (dispatcher.GetQueueLength() != 0 || dispatcher.GetLockCount() != 0 || dispatcher.GetPendingBarriers() != 0)
        std::abort();
    return 0;
}
