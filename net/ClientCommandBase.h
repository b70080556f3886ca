#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "foundation/Method.h"
#include "platform/SystemInfo.h"

namespace morvek {

// One value of a command: text as it is, integers as decimal text.
class TCommandValue {
public:
    TCommandValue(std::string text) : text_(std::move(text)) {}
    TCommandValue(const char* text) : text_(text) {}
    template <std::integral T>
    TCommandValue(T value) : text_(std::to_string(value)) {}

    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// Takes the finished message text; the document points it at its connection's Send.
using TSendEvent = Method<void(const std::string&)>;

// The base of every command builder. Without OnSend a command is dropped silently.
class TClientCommandBase {
public:
    TSendEvent OnSend;

    // flag + name + the further values joined by CR. A CR inside a value after the name would split
    // the message and let typed text rewrite it: such a command is not sent, one line goes to
    // cError.log. The single enciphered value of a "1111" command is not examined.
    void SendCommand(const std::string& flag, std::initializer_list<TCommandValue> values);
    void DoSend(const std::string& text);

    // "[ch_Logon]": user name, password-position text, version, game code, the volume serial as 8
    // upper-case hexadecimal digits, the integer. Names the debug log after the user first.
    void SendLogon(const std::string& userName, const std::string& passwordPosition, const std::string& clientVersion,
                   const std::string& gameCode, int32_t value,
                   const platform::SystemInfo& info = platform::HostSystemInfo());

    void FriendsAdd(const std::string& name);
    void FriendsDelete(const std::string& name);
    void BadMansAdd(const std::string& name);
    void BadMansDelete(const std::string& name);

    // The chat cleaning every chat builder applies to its text (GBK in and out).
    static std::string PrepareChatText(const std::string& text);
};

}  // namespace morvek
