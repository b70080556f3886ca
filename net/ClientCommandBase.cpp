/*
 * Builds the text of each outgoing command and hands it to the OnSend handler. SendCommand joins a
 * flag, the command name and its values, and the logon, friend and blocked-name helpers all go
 * through it. PrepareChatText is the cleaning the chat helpers apply before they call it.
 */
#include "net/ClientCommandBase.h"

#include <cstdio>

#include "foundation/CommonTool.h"
#include "foundation/Convert.h"
#include "net/DebugWriteLog.h"
#include "net/GameMsgConst.h"
#include "net/UnitDisposeSpaceChar.h"
#include "platform/CodePage.h"
#include "platform/DebugOutput.h"

namespace morvek {

// Example: flag F with {"[ch_Friends_Add]", "ann"} gives F + "[ch_Friends_Add]ann". The name is
// followed directly by the first value, and separators go only between the values after it. An
// empty list sends nothing.
void TClientCommandBase::SendCommand(const std::string& flag, std::initializer_list<TCommandValue> values) {
    if (values.size() == 0) return;
    const auto* name = values.begin();
    const bool checked = flag != kCipheredFlag;
    std::string text = flag + name->Text();
    size_t index = 0;
    for (const auto* value = name + 1; value != values.end(); ++value, ++index) {
        // index counts the values after the name from 0, so the log calls the first of them field
        // 0.
        if (checked && value->Text().find(kFieldSeparator) != std::string::npos) {
            try {
                // A failure to write the error log only reaches debug output; either way the whole
                // command is dropped.
                WriteErrorLog(NowText() + " SendCommand Error CR in field " + std::to_string(index) + ":" +
                              name->Text());
            } catch (const std::exception& e) {
                platform::DebugOutput(e.what());
            }
            return;
        }
        text += value->Text();
        if (value + 1 != values.end()) text += kFieldSeparator;
    }
    DoSend(text);
}

void TClientCommandBase::DoSend(const std::string& text) {
    if (OnSend) OnSend(text);
}

void TClientCommandBase::SendLogon(const std::string& userName, const std::string& passwordPosition,
                                   const std::string& clientVersion, const std::string& gameCode, int32_t value,
                                   const platform::SystemInfo& info) {
    SetDebugLogPrefix(userName);
    char serial[9];
    // Nine bytes hold eight digits and the terminator; a serial of 0x1A2B becomes "00001A2B".
    std::snprintf(serial, sizeof serial, "%08X", GetSystemVolumeSerial(info));
    SendCommand(kPlainFlag, {"[ch_Logon]", userName, passwordPosition, clientVersion, gameCode, serial, value});
}

void TClientCommandBase::FriendsAdd(const std::string& name) { SendCommand(kPlainFlag, {"[ch_Friends_Add]", name}); }

void TClientCommandBase::FriendsDelete(const std::string& name) {
    SendCommand(kPlainFlag, {"[ch_Friends_Delete]", name});
}

void TClientCommandBase::BadMansAdd(const std::string& name) { SendCommand(kPlainFlag, {"[ch_BadMans_Add]", name}); }

void TClientCommandBase::BadMansDelete(const std::string& name) {
    SendCommand(kPlainFlag, {"[ch_BadMans_Delete]", name});
}

std::string TClientCommandBase::PrepareChatText(const std::string& text) {
    // Blank collapsing works on UTF-16, between a conversion from GBK and one back to it.
    return platform::Utf16ToGbk(CollapseBlankChars(platform::GbkToUtf16(text)));
}

}  // namespace morvek
