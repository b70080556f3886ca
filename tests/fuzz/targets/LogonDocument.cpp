// The main-server document's reaction to what the server says during the logon, the challenge of
// its logon validation above all: the first byte picks whether the password text is plain (bit 0)
// and whether the owner listens for errors (bit 1); the password text runs to the first LF, then
// the server's message texts follow, one a line, as the connection hands them to the document. A
// challenge that does not parse ends the attempt; one that does gives the connection its key and
// sends the enciphered logon (into no connection: the document never connects here).

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lobby/MainServerDoc.h"
#include "net/DebugWriteLog.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"
#include "platform/SystemInfo.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace morvek;

namespace {

// The document writes its error log (a challenge that does not parse) in the working folder: here,
// into /dev/null, not wherever the run was started.
const bool inScratchFolder = test::EnterScratchFolder() && test::DiscardScratchFile(kErrorLogFile);

// The connection that hands the texts over; the document does not look at it.
class HandingComm final : public IComm {
public:
    uint8_t GetState() const override { return 0; }
    void ConnectTo(const std::string&, int32_t) override {}
    void Disconnect() override {}
    void Send(const std::string&) override {}
    void Idle() override {}
    void SetListener(ICommListener*) override {}
    void DataArrived(const std::string&) override {}
};

struct Errors {
    void Failed(TMainServerDoc*, const std::string&) { ++count; }
    int count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!inScratchFolder) std::abort();
    test::FuzzInput input(data, size);
    const uint8_t flags = input.Byte();
    std::string_view rest = input.Rest();
    const size_t passwordEnd = rest.find('\n');
    const std::string password(rest.substr(0, passwordEnd));
    rest.remove_prefix(passwordEnd == std::string_view::npos ? rest.size() : passwordEnd + 1);

    platform::FakeClock clock;
    platform::MessageLoop loop(clock);
    platform::FakeSystemInfo machine;
    machine.SetMachineId("0123456789abcdef0123456789abcdef");
    TServerInfo server;
    server.Host = "127.0.0.1";
    server.Port = 1;
    Errors errors;
    HandingComm comm;
    {
        TMainServerDoc doc("bob", password, "1.12", "MORVEK", server, TAutoTransferServerInfo{}, (flags & 1) != 0,
                           {&clock, &machine});
        if ((flags & 2) != 0) doc.SetOnError(TMainServerErrorEvent::Of<&Errors::Failed>(&errors));
        while (!rest.empty()) {
            const size_t end = rest.find('\n');
            doc.DataReceived(comm, std::string(rest.substr(0, end)));
            loop.ProcessMessages();
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
        loop.ProcessMessages();
    }
    loop.ProcessMessages();
    return 0;
}
