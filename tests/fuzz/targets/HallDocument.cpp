// Received texts through the hall document's own dispatcher into the document and its model, as
// the hall connection hands them on, with no screen and no connection (the commands the document
// answers with go nowhere). The input is message texts separated by LF. A bad field may raise
// into the loop (the model is not changed then); nothing else may fail, and the player's own
// entry stays in the user list whatever the server says.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lobby/MVInHallDoc.h"
#include "net/DebugWriteLog.h"
#include "net/Dispatcher.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace morvek;

namespace {

// The logon looks for the old blacklist file beside this folder; the logs go here (the error log
// into /dev/null).
const bool inScratchFolder = test::EnterScratchFolder() && test::DiscardScratchFile(kErrorLogFile);

TtagMainServerData Logon() {
    TtagMainServerData logon;
    logon.UserName = "bob";
    logon.Password = "Secret";
    logon.PasswordIsPlain = 1;
    TServerInfo server;
    server.Name = "S1";
    server.Host = "127.0.0.1";
    server.RoomCount = 3;
    logon.Servers = {server};
    logon.User.Name = "bob";
    logon.Friends = {"f1"};
    logon.Managers = {"m1"};
    logon.BadMen = {"b1"};
    return logon;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!inScratchFolder) std::abort();
    platform::FakeClock clock;
    platform::MessageLoop loop(clock);
    TMVInHallDoc doc(nullptr, nullptr, Logon(), "", {}, THallDocHooks{&clock, nullptr});
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        doc.Dispatcher()->PushMessage(std::string(rest.substr(0, end)));
        loop.ProcessMessages();
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    loop.ProcessMessages();
    if (doc.Data().Users.Find("bob") == nullptr) std::abort();
    return 0;
}
