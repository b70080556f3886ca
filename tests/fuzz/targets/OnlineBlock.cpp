// The online-count block other games leave on the system clipboard, read and rewritten as the
// "Ctrl+C" caption of the server screen does: any bytes, any age.

#include <cstdint>
#include <string>

#include "net/InServerType.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"
#include "platform/Window.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace morvek;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::FakeClock clock;
    static platform::MessageLoop loop(clock);
    static platform::NullWindow window(loop, 800, 600);
    test::FuzzInput input(data, size);
    clock.Advance(input.U32());
    const int64_t online = static_cast<int64_t>(uint64_t(input.U32()) << 32 | input.U32());
    window.SetSystemClipboard(std::string(input.Rest()));

    const std::string caption = BuildOnlineCaption(online, window, clock);
    // Whatever was there, the block is ours again: the header first, this game's line second.
    const std::string block = window.ClipboardText();
    if (caption.rfind(std::string(kOnlineGameName) + " <Qelmar(", 0) != 0) __builtin_trap();
    if (block.rfind(std::string(kOnlineBlockHeader) + "=", 0) != 0) __builtin_trap();
    if (block.find(std::string("\r\n") + kOnlineGameName + "=" + std::to_string(online)) == std::string::npos)
        __builtin_trap();
    // Read back at once, the block is fresh: every game's count is summed again.
    const std::string again = BuildOnlineCaption(online, window, clock);
    if (again.substr(0, again.find(")--")) != caption.substr(0, caption.find(")--"))) __builtin_trap();
    return 0;
}
