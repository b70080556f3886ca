/*
 * Captures the text that FriendsAdd sends through OnSend and shows its carriage returns as \r. It
 * then parses a message with two adjacent carriage returns and lists its name and quoted fields.
 */
#include <string>

#include "lobby/SmokeLine.h"
#include "net/ClientCommandBase.h"
#include "net/GameMsg.h"

namespace morvek {
namespace {

class Capture {
public:
    std::string text;
    void Send(const std::string& sent) { text = sent; }
};

std::string Visible(const std::string& text) {
    std::string shown;
    // Each '\r' becomes the two characters backslash and r so the report stays on one line; all
    // other characters are copied as they are.
    for (char c : text) shown += c == '\r' ? std::string("\\r") : std::string(1, c);
    return shown;
}

std::string MessagesLine() {
    Capture capture;
    TClientCommandBase commands;
    commands.OnSend = TSendEvent::Of<&Capture::Send>(&capture);
    commands.FriendsAdd("bob");
    TGameMsg message;
    ParseGameMessage("[x]a\r\rb", message);
    std::string fields;
    // Each field is quoted and joined with ", ", so an empty field shows as "" instead of
    // disappearing.
    for (const std::string& field : message.Params) fields += (fields.empty() ? "\"" : ", \"") + field + "\"";
    return "message text: FriendsAdd(\"bob\") sends " + Visible(capture.text) + "; \"[x]a\\r\\rb\" parses to " +
           message.Name + " with the fields " + fields;
}

}  // namespace

MORVEK_SMOKE_LINE(60, MessagesLine);

}  // namespace morvek
