/*
 * Checks ParseGameMessage, which splits text into a bracketed name and CR-separated fields, and
 * SplitFirstField. Each case starts from a message filled with old values, so the parser must
 * overwrite both the name and the fields.
 */
#include "net/GameMsg.h"

#include <gtest/gtest.h>

namespace morvek {
namespace {

using Fields = std::vector<std::string>;

TEST(GameMsg, ParsesAnyText) {
    struct Case {
        std::string text;
        std::string name;
        Fields fields;
    };
    // A trailing CR adds an empty last field, while nothing after the name gives no fields. Only
    // the first ']' closes the name, so later brackets stay inside the fields.
    const Case cases[] = {
        {"[x]a\r\rb", "[x]", {"a", "", "b"}},
        {"[x]a\r", "[x]", {"a", ""}},
        {"[x]", "[x]", {}},
        {"[x]\r", "[x]", {"", ""}},
        {"000D0000[s_Delay]", "[s_Delay]", {}},
        {"[x]a[b]c\rd]", "[x]", {"a[b]c", "d]"}},
        {"abc", "", {"abc"}},
        {"a]b[c]", "", {"b[c]"}},
        {"", "", {}},
        {"[no close", "", {"[no close"}},
    };
    for (const Case& c : cases) {
        TGameMsg message;
        message.Name = "old";
        message.Params = {"old"};
        ParseGameMessage(c.text, message);
        EXPECT_EQ(message.Name, c.name) << c.text;
        EXPECT_EQ(message.Params, c.fields) << c.text;
    }
}

TEST(GameMsg, SplitFirstField) {
    std::string text = "a\rb\rc";
    std::string field;
    // The first field ends at the first CR. With no CR, as for "last", the whole text is taken and
    // the source is left empty.
    SplitFirstField(text, field);
    EXPECT_EQ(field, "a");
    EXPECT_EQ(text, "b\rc");
    text = "last";
    SplitFirstField(text, field);
    EXPECT_EQ(field, "last");
    EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace morvek
