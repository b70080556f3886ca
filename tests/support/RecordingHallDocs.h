/*
 * Turns each handler call into one text line, so tests can compare call sequences as lists of
 * strings. CallRecorder owns the Calls list and the Text overloads that format each argument type.
 * Its Record template builds "Name(arg|arg)" and appends it. RecordingServerDoc and
 * RecordingHallDoc inherit both a handler interface and CallRecorder, and every override passes
 * its own name and arguments straight to Record. The list therefore keeps the order in which the
 * disposer called them, and repeated calls give repeated lines.
 */
#pragma once

#include <string>
#include <vector>

#include "net/Disposer_Hall.h"

namespace morvek::test {

// Every call of the main-server and hall handler tables as one line: the operation's name and its
// arguments joined by "|" in parentheses. Records print as their fields joined by ",", name lists
// as "[a,b]".
class CallRecorder {
public:
    // Grows by one line per recorded call, oldest first. Tests read it directly, and
    // RecordingHallView reads back() right after a single Record.
    std::vector<std::string> Calls;

    // Overload resolution picks the format from the argument type. There is no unsigned overload,
    // so a uint32_t argument would be ambiguous among the int32_t, int64_t and bool overloads and
    // must be widened first. A string literal would convert to bool before std::string and print
    // "true", so pass std::string.
    static std::string Text(const std::string& text) { return text; }
    // Flags print as words, "true" or "false", never as 1 or 0.
    static std::string Text(bool flag) { return flag ? "true" : "false"; }
    static std::string Text(int32_t value) { return std::to_string(value); }
    static std::string Text(int64_t value) { return std::to_string(value); }
    // An empty list gives "[]" and {"a","b"} gives "[a,b]". Names are not escaped, so a comma
    // inside a name reads like a separator.
    static std::string Text(const TStringArray& names) {
        std::string text = "[";
        for (size_t i = 0; i < names.size(); ++i) text += (i ? "," : "") + names[i];
        return text + "]";
    }
    // Writes the fields in a fixed order: name, money, sex, every avatar layer, then grade, level
    // and experience. The diamonds follow between angle brackets joined by ";" ({3,4} gives
    // "<3;4>", none gives "<>"), then the sound folder and the text. The number of layers
    // therefore shifts where the grade fields start.
    static std::string Text(const TtagUser& user) {
        std::string text = user.Name + "," + std::to_string(user.Money) + "," + std::to_string(user.Sex);
        for (const int32_t layer : user.Avatar.Layers) text += "," + std::to_string(layer);
        text += "," + std::to_string(user.Grade.Grade) + "," + std::to_string(user.Grade.Level) + "," +
                std::to_string(user.Grade.Experience) + ",<";
        for (size_t i = 0; i < user.Grade.Diamonds.size(); ++i)
            text += (i ? ";" : "") + std::to_string(user.Grade.Diamonds[i]);
        return text + ">," + user.SoundFolder + "," + user.Text;
    }
    // Only Enabled is taken from Socks, so the line shows "socks" or "direct" and no other socks
    // setting.
    static std::string Text(const TServerInfo& server) {
        return server.Name + "," + server.Host + "," + std::to_string(server.Port) + "," +
               std::to_string(server.OnlineCount) + "," + std::to_string(server.Capacity) + "," +
               std::to_string(server.RoomCount) + "," + std::to_string(server.Multiple) + "," +
               std::to_string(server.Extra) + "," + (server.Socks.Enabled ? "socks" : "direct");
    }
    // The two flags go through the Text overloads and print as words, while the three values go
    // through std::to_string.
    static std::string Text(const TtagRoom& room) {
        return room.Name + "," + Text(room.Flag1) + "," + Text(room.Flag2) + "," + std::to_string(room.Value1) + "," +
               std::to_string(room.Value2) + "," + std::to_string(room.Value3);
    }

    // The comma fold runs left to right, so arguments appear in call order, and first suppresses
    // the separator before the first one. MsgError with text "lost" and code 5 gives
    // "MsgError(lost|5)". With no arguments the pack expands to nothing, and the line is
    // "MsgServerFinish()" with empty parentheses.
    template <typename... Args>
    void Record(const char* operation, const Args&... args) {
        std::string line = std::string(operation) + "(";
        bool first = true;
        ((line += (first ? "" : "|") + Text(args), first = false), ...);
        Calls.push_back(line + ")");
    }
};

// Main-server handler table. Each override records under its own method name, with its arguments
// in declaration order.
class RecordingServerDoc final : public IServerDisposerDoc, public CallRecorder {
public:
    void MsgError(const std::string& text, int32_t code) override { Record("MsgError", text, code); }
    void MsgServerFinish() override { Record("MsgServerFinish"); }
    void MsgLogon(const std::string& a, int32_t b, int32_t c, const std::string& d) override {
        Record("MsgLogon", a, b, c, d);
    }
    void MsgPlayerInfo(const TtagUser& user) override { Record("MsgPlayerInfo", user); }
    void MsgFriendList(const TStringArray& names) override { Record("MsgFriendList", names); }
    void MsgBadManList(const TStringArray& names) override { Record("MsgBadManList", names); }
    void MsgManagerList(const TStringArray& names) override { Record("MsgManagerList", names); }
    void MsgSI(const TServerInfo& server) override { Record("MsgSI", server); }
    void MsgStart(const std::string& a, const std::string& b, const std::string& c) override {
        Record("MsgStart", a, b, c);
    }
    void MsgLogonValidate(const std::string& a, const std::string& b) override { Record("MsgLogonValidate", a, b); }
    void MsgPlayerRegion(const std::string& a, const std::string& b) override { Record("MsgPlayerRegion", a, b); }
    void MsgServerTransferIP(const std::string& a, const std::string& b, int32_t c, int32_t d) override {
        Record("MsgServerTransferIP", a, b, c, d);
    }
    void MsgAssociatorInfo(const std::string& a, bool b) override { Record("MsgAssociatorInfo", a, b); }
    void MsgConsortiaInfo(const std::string& a, int32_t b, int64_t c, const std::string& d) override {
        Record("MsgConsortiaInfo", a, b, c, d);
    }
    void MsgBankMoney(const std::string& a) override { Record("MsgBankMoney", a); }
    void MsgDisableVx(const std::string& a, bool b) override { Record("MsgDisableVx", a, b); }
    void MsgRealNameError(const std::string& a, const std::string& b) override { Record("MsgRealNameError", a, b); }
    void MsgBindEmail(const std::string& a, const std::string& b) override { Record("MsgBindEmail", a, b); }
};

// Hall handler table, recorded the same way. Several names are also used on the server doc, and
// lines carry no prefix naming their document, so read each doc's Calls separately.
class RecordingHallDoc final : public IHallDisposerDoc, public CallRecorder {
public:
    void MsgError(const std::string& text, int32_t code) override { Record("MsgError", text, code); }
    void MsgLogon(const std::string& a, int32_t b, int32_t c, const std::string& d) override {
        Record("MsgLogon", a, b, c, d);
    }
    void MsgUI(const TtagUser& user) override { Record("MsgUI", user); }
    void MsgDI(const TtagRoom& room) override { Record("MsgDI", room); }
    // Calls without arguments still print parentheses, as in "MsgInitFinish()".
    void MsgInitFinish() override { Record("MsgInitFinish"); }
    void MsgUserLeave(const std::string& a) override { Record("MsgUserLeave", a); }
    void MsgQijuDestroy(const std::string& a) override { Record("MsgQijuDestroy", a); }
    void MsgChat(const std::string& a, const std::string& b, const std::string& c, int32_t d) override {
        Record("MsgChat", a, b, c, d);
    }
    void MsgQijuJoinSelf(const std::string& a, const std::string& b, int32_t c, bool d) override {
        Record("MsgQijuJoinSelf", a, b, c, d);
    }
    void MsgNotEnoughMoney(const std::string& a) override { Record("MsgNotEnoughMoney", a); }
    void MsgPresentationQualification(const std::string& a, const std::string& b, bool c) override {
        Record("MsgPresentationQualification", a, b, c);
    }
    void MsgServerInfoRefresh(const std::string& a, int32_t b) override { Record("MsgServerInfoRefresh", a, b); }
    void MsgFriendsAdd(const TStringArray& a) override { Record("MsgFriendsAdd", a); }
    void MsgFriendsDelete(const TStringArray& a) override { Record("MsgFriendsDelete", a); }
    void MsgBadMansAdd(const TStringArray& a) override { Record("MsgBadMansAdd", a); }
    void MsgBadMansDelete(const TStringArray& a) override { Record("MsgBadMansDelete", a); }
    void MsgUIClear() override { Record("MsgUIClear"); }
    void MsgDIClear() override { Record("MsgDIClear"); }
    void MsgUINames(const TStringArray& a) override { Record("MsgUINames", a); }
    // Writes the flag, then the number, then the bracketed list, for example
    // "MsgDINames(true|2|[a,b])".
    void MsgDINames(bool a, int32_t b, const TStringArray& c) override { Record("MsgDINames", a, b, c); }
    void MsgQueue(int64_t a) override { Record("MsgQueue", a); }
    void MsgQueueSelf(bool a) override { Record("MsgQueueSelf", a); }
    void MsgQueueOk() override { Record("MsgQueueOk"); }
    void MsgJackpotMoney(int64_t a) override { Record("MsgJackpotMoney", a); }
    void MsgJackpotText(int32_t a, const std::string& b) override { Record("MsgJackpotText", a, b); }
    void MsgJackpotGodWinnerText(const std::string& a) override { Record("MsgJackpotGodWinnerText", a); }
    void MsgDIGroupNames(bool a, const TStringArray& b) override { Record("MsgDIGroupNames", a, b); }
    void MsgUIGroupNames(bool a, const TStringArray& b) override { Record("MsgUIGroupNames", a, b); }
    void MsgGroupUserList(const TStringArray& a) override { Record("MsgGroupUserList", a); }
    void MsgGroupInvite(const std::string& a, int32_t b) override { Record("MsgGroupInvite", a, b); }
    void MsgGroupMember(const TStringArray& a) override { Record("MsgGroupMember", a); }
    void MsgGroupBreak(const TStringArray& a) override { Record("MsgGroupBreak", a); }
    void MsgGroupQueue(int64_t a) override { Record("MsgGroupQueue", a); }
    void MsgGroupQueueSelf(bool a) override { Record("MsgGroupQueueSelf", a); }
    void MsgGroupQueueOk() override { Record("MsgGroupQueueOk"); }
    void MsgRoomPage(int32_t a, bool b, bool c) override { Record("MsgRoomPage", a, b, c); }
    void MsgPaiJuSvMoney(int64_t a) override { Record("MsgPaiJuSvMoney", a); }
    void MsgDelay() override { Record("MsgDelay"); }
    void MsgAssociatorInfo(const std::string& a, bool b) override { Record("MsgAssociatorInfo", a, b); }
    void MsgDisableVx(const std::string& a, bool b) override { Record("MsgDisableVx", a, b); }
    void MsgConsortiaAffiche(const std::string& a) override { Record("MsgConsortiaAffiche", a); }
    void MsgConsortiaInvite(const std::string& a, const std::string& b, const std::string& c,
                            const std::string& d) override {
        Record("MsgConsortiaInvite", a, b, c, d);
    }
    void MsgConsortiaLeaguer(const std::string& a, const std::string& b) override {
        Record("MsgConsortiaLeaguer", a, b);
    }
    void MsgConsortiaAutoReplyInvite(const std::string& a, const std::string& b, const std::string& c,
                                     int32_t d) override {
        Record("MsgConsortiaAutoReplyInvite", a, b, c, d);
    }
    void MsgConsortiaSucceedSendInvite(const std::string& a, const std::string& b, int32_t c) override {
        Record("MsgConsortiaSucceedSendInvite", a, b, c);
    }
    void MsgConsortiaInfo(const std::string& a, int32_t b, int64_t c, const std::string& d) override {
        Record("MsgConsortiaInfo", a, b, c, d);
    }
    void MsgConsortiaCanInvite(const std::string& a, bool b, int32_t c) override {
        Record("MsgConsortiaCanInvite", a, b, c);
    }
    void MsgTimeBankTotal(int32_t a) override { Record("MsgTimeBankTotal", a); }
    void MsgTimeBankCur(int32_t a) override { Record("MsgTimeBankCur", a); }
    void MsgLogonValidate(const std::string& a, const std::string& b) override { Record("MsgLogonValidate", a, b); }
};

}  // namespace morvek::test
