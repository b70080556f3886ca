// Received texts through the main-server or the hall handler table, as a document's dispatcher
// hands them on, into a recording document. The first byte picks the table and where the generic
// and group-A locks are taken; the rest is message texts separated by LF. A bad field may raise
// into the loop (the document sees no call then); nothing else may fail, and once drained nothing
// is left queued or locked.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "net/DebugWriteLog.h"
#include "net/Dispatcher.h"
#include "net/Disposer_Hall.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/RecordingHallDocs.h"

using namespace morvek;

namespace {

// The dispatcher writes its error log (into /dev/null), and the user records look for sound
// folders, here.
const bool inScratchFolder = test::EnterScratchFolder() && test::DiscardScratchFile(kErrorLogFile);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!inScratchFolder) std::abort();
    platform::FakeClock clock;
    platform::MessageLoop loop(clock);
    TDispatcher dispatcher(clock);
    test::RecordingServerDoc serverDoc;
    test::RecordingHallDoc hallDoc;
    test::FuzzInput input(data, size);
    const uint8_t mode = input.Byte();
    std::unique_ptr<TDisposerBase> table;
    if (mode & 1)
        table = MakeDisposer<THallDisposer>(&dispatcher, &hallDoc);
    else
        table = MakeDisposer<TMainServerDisposer>(&dispatcher, &serverDoc);
    if (mode & 2) dispatcher.GenericLock();
    if (mode & 4) dispatcher.LockGroupA();

    std::string_view rest = input.Rest();
    while (!rest.empty()) {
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
