// Received texts through the card game's handler table (over the common table one), as the table
// document's dispatcher hands them on, into a recording document. The first byte says whether the
// generic lock is taken; the rest is message texts separated by LF. A bad field may raise into the
// loop (the document sees no call then); nothing else may fail, and once drained nothing is left
// queued or locked.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/DebugWriteLog.h"
#include "net/Dispatcher.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"
#include "table/Disposer.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/RecordingPaiDoc.h"

using namespace morvek;

namespace {

// The dispatcher writes its error log here, a line for every bad message (into /dev/null).
const bool inScratchFolder = test::EnterScratchFolder() && test::DiscardScratchFile(kErrorLogFile);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!inScratchFolder) std::abort();
    platform::FakeClock clock;
    platform::MessageLoop loop(clock);
    TDispatcher dispatcher(clock);
    test::RecordingPaiDoc doc;
    doc.RoomId = "r";  // the seeds' room: a message of another room stops at the room check
    TUserList hallUsers;
    test::FuzzInput input(data, size);
    const bool generic = (input.Byte() & 1) != 0;
    auto table = MakeDisposer<TGameDisposer>(&dispatcher, &hallUsers, &doc);
    if (generic) dispatcher.GenericLock();

    std::string_view rest = input.Rest();
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        dispatcher.PushMessage(std::string(rest.substr(0, end)));
        loop.ProcessMessages();
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    if (generic) dispatcher.GenericUnlock();
    loop.ProcessMessages();
    if (dispatcher.GetQueueLength() != 0 || dispatcher.GetLockCount() != 0 || dispatcher.GetPendingBarriers() != 0)
        std::abort();
    return 0;
}
