/*
 * Tests three web-facing helpers. Json::GetPath follows a slash-separated list of member names. It
 * writes a string value without its quotes and any other value as JSON text, and leaves the output
 * untouched when it fails. ShellOpener sends only http and https addresses to xdg-open, through a
 * Process, as a single argument. Its debug lines show no more of an address than its scheme, host
 * and port. WebRuntime reports no engine until a ScopedWebRuntime installs one, and only for the
 * life of that scope.
 */
#include <gtest/gtest.h>

#include "platform/DebugOutput.h"
#include "platform/FakeProcess.h"
#include "platform/FakeWebView.h"
#include "platform/Json.h"
#include "platform/ShellOpener.h"

namespace morvek::platform {
namespace {

TEST(Json, GetPathWalksMembersAndRefusesWhatIsNotThere) {
    struct Case {
        const char* text;
        const char* path;
        bool found;
        const char* value;
    };
    const Case cases[] = {
        {R"({"result":{"username":"a"}})", "result/username", true, "a"},
        {R"({"result":{"code":12}})", "result/code", true, "12"},
        {R"({"result":"ch"})", "result", true, "ch"},
        {R"({"result":{"a":[1,"x"]}})", "result/a", true, R"([1,"x"])"},
        {R"({"result":{"username":"\u5f20"}})", "result/username", true, "\xE5\xBC\xA0"},
        {R"({"result":{}})", "result/username", false, ""},
        {R"({"result":"a"})", "result/username", false, ""},
        {R"({"result":1})", "", false, ""},
        {"not json", "result", false, ""},
        {R"({"result":"a")", "result", false, ""},
        {"{\"result\":\"\xFF\"}", "result", false, ""},  // invalid UTF-8 inside a string
    };
    for (const Case& c : cases) {
        // The "unchanged" value shows that a failed lookup never writes the output string.
        std::string value = "unchanged";
        EXPECT_EQ(Json::GetPath(c.text, c.path, value), c.found) << c.text << " " << c.path;
        EXPECT_EQ(value, c.found ? c.value : "unchanged") << c.text << " " << c.path;
    }
}

TEST(Json, DeepNestingAndOversizeTextsFailWithoutCrashing) {
    std::string value;
    // 100000 nested arrays must be refused without running out of stack.
    EXPECT_FALSE(Json::GetPath(std::string(100000, '[') + std::string(100000, ']'), "a", value));
    // The value alone is kMaxTextBytes long, so the whole text is over the limit and is refused.
    EXPECT_FALSE(Json::GetPath("{\"a\":\"" + std::string(Json::kMaxTextBytes, 'x') + "\"}", "a", value));
}

// Returning a made-up pid of 42 lets the FakeProcess in front of it see a successful spawn without
// starting anything.
class StartingProcess final : public Process {
public:
    pid_t Spawn(const std::string&, const std::vector<std::string>&, const std::string&) override { return 42; }
};

TEST(ShellOpener, OnlyHttpAddressesReachTheOpenerAsOneArgument) {
    struct Case {
        std::string address;
        bool opened;
    };
    const Case cases[] = {
        {"https://x/", true},   {"HTTP://x/a?b=1&c=2", true},   {"http://x/\xD5\xC5", true}, {"file:///x", false},
        {"-e http://x", false}, {"javascript:alert(1)", false}, {"http://x/\na", false},     {"", false},
    };
    for (const Case& c : cases) {
        StartingProcess starter;
        FakeProcess process(&starter);
        EXPECT_EQ(ShellOpener::OpenHttpAddress(c.address, process), c.opened) << c.address;
        const auto calls = process.Calls();
        ASSERT_EQ(calls.size(), c.opened ? 1u : 0u) << c.address;
        if (c.opened) {
            EXPECT_EQ(calls[0].file, "/usr/bin/xdg-open");
            // The address is the only argument, so the opener receives it as one word.
            EXPECT_EQ(calls[0].args, std::vector<std::string>{c.address});
        }
    }
}

TEST(ShellOpener, DebugLinesShowNoMoreOfAnAddressThanItsSchemeAndHost) {
    struct Case {
        std::string address, logged;
    };
    const Case cases[] = {
        {"http://bank/?r=12&k=SECRETKEY", "http://bank..."},
        {"https://u:pw@shop.example:8080/p/KEY#token/KEY", "https://shop.example:8080..."},
        {"http://host", "http://host"},
        {"file:///home/KEY", "file://..."},
        {"javascript:alert(KEY)", "javascript:..."},
        {"no scheme KEY", "(no scheme)"},
        {"ftp://h\x01st/KEY", "ftp://h?st..."},
    };
    for (const Case& c : cases) EXPECT_EQ(ShellOpener::LoggedAddress(c.address), c.logged) << c.address;

    // A refused address with a key in it leaves only its scheme in the debug line.
    ScopedDebugOutputCapture capture;
    FakeProcess process;
    EXPECT_FALSE(ShellOpener::OpenHttpAddress("file:///x?k=SECRETKEY", process));
    // A refusal writes exactly one debug line.
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].find("SECRETKEY"), std::string::npos) << capture.Lines()[0];
}

TEST(WebRuntime, WithoutAnEngineNothingIsAvailable) {
    // WebRuntime() gives the runtime in use, and without an installed engine it makes no views.
    EXPECT_FALSE(WebRuntime().Available());
    EXPECT_EQ(WebRuntime().CreateView(10, 10), nullptr);
    FakeWebRuntime fake;
    {
        ScopedWebRuntime scope(fake);
        EXPECT_TRUE(WebRuntime().Available());
        EXPECT_NE(WebRuntime().CreateView(10, 10), nullptr);
    }
    // When the scope ends, the runtime goes back to having no engine.
    EXPECT_FALSE(WebRuntime().Available());
}

}  // namespace
}  // namespace morvek::platform
