// A message log of any bytes loaded into the message test form and stepped to its end into a
// sink, as a developer would replay it.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "lobby/MsgTestServer.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace morvek;

namespace {

class Ticks final : public TAbstractTimer {};

// One form for the process, as a developer replays one log after another in it: loading a log
// starts it over at its first line, and each input ends with the form stopped.
struct Form {
    platform::FakeClock clock;
    platform::MessageLoop loop{clock};
    size_t sent = 0;
    TfrmMsgTestServer form{[this](const std::string& text) { sent += text.size(); }, std::make_unique<Ticks>(),
                           [](const std::string&, std::string&) { return false; }};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Form replay;
    TfrmMsgTestServer& form = replay.form;
    test::FuzzInput input(data, size);
    const uint8_t flags = input.Byte();
    const std::string path = test::WriteScratchFile("messages.Log", input.Rest());
    if (!form.LoadFile(path)) std::abort();  // the scratch file is small and readable
    form.CheckBoxIsRunAll = (flags & 1) != 0;
    form.Run();
    for (size_t steps = 0; steps <= form.MemoMsg.size() && form.Position() < form.MemoMsg.size(); ++steps) {
        form.RunAStep();
    }
    if (form.Position() < form.MemoMsg.size()) std::abort();  // every step moves on
    form.Stop();
    return 0;
}
