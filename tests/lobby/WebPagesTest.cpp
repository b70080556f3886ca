/*
 * Tests the lobby's web sign-on and page opening: URL encoding and the sign value, signed page
 * addresses by opening mode, the random-value request made before a page opens, the single sign-on
 * conversation and its fallbacks, JSON reading and escaping, opening addresses outside through a
 * process, and the embedded browser sprite over a fake web view. WebTest swaps in a random source
 * that always returns 77, a window opener that records addresses, a leave-full-screen counter and
 * a fake process, and TearDown restores each of them along with the settings. TearDown also waits
 * on LoginWeb before freeing it. Tests that talk to a service script an HttpPeer's replies and
 * then read back the requests it received.
 */
#include <gtest/gtest.h>

#include "foundation/LocalCfg.h"
#include "lobby/LoginWeb.h"
#include "lobby/SsoCertificate.h"
#include "lobby/WebBrowserSprite.h"
#include "lobby/WebPages.h"
#include "platform/CodePage.h"
#include "platform/DebugOutput.h"
#include "platform/FakeClock.h"
#include "platform/FakeProcess.h"
#include "platform/FakeWebView.h"
#include "platform/MessageLoop.h"
#include "tools/HttpPeer.h"

namespace morvek {
namespace {

using tools::HttpPeer;
using Reply = HttpPeer::Reply;

constexpr char kBob[] = "Bob";
constexpr char kDigest[] = "5EBE2294ECD0E0F08EAB7690D2A6EE69";
constexpr char kSign[] = "DD09D1A0DD6AAB7DF644F5A2FB2742D5";  // Sign(kBob, kDigest, "123")

// A fixed random source, the recorded page openings, and a clean sign-on instance per test.
class WebTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every random draw returns 77, which is why each address here ends with randomId=77.
        previousRandom_ = WebRandomSource().Set([](int) { return 77; });
        previousWindow_ = BrowserWindowOpener().Set(
            [this](const std::string& address, const std::string&, const std::string&, int w, int h, bool modal) {
                windows.push_back(address);
                EXPECT_EQ(w, 800);
                EXPECT_EQ(h, 600);
                EXPECT_TRUE(modal);
            });
        previousLeave_ = LeaveFullScreen().Set([this] { ++leftFullScreen; });
        previousProcess_ = SetWebPagesProcess(&process);
        // The sign-on instance is shared, so it is freed both before and after each test so that
        // every test starts without a token.
        FreeSsoCertificate();
    }
    void TearDown() override {
        LoginWeb().Wait();
        FreeLoginWeb();
        FreeSsoCertificate();
        WebRandomSource().Set(previousRandom_);
        BrowserWindowOpener().Set(previousWindow_);
        LeaveFullScreen().Set(previousLeave_);
        SetWebPagesProcess(previousProcess_);
        // Settings go back to their defaults so that URLs set by one test do not reach the next.
        LocalCfg() = TLocalCfg{};
    }
    // Makes the sign-on instance talk to the peer. Where the peer answers, the time-outs only end
    // a hung test, however slow the machine; a silent peer is waited for a short time.
    static TSsoCertificate& QuickSso(const HttpPeer& peer, uint32_t timeoutMs = 60000) {
        LocalCfg().AutoLoginWebURL = peer.Url("/sso");
        TSsoCertificate& sso = SsoCertificate();
        sso.Request().ConnectTimeoutMs = timeoutMs;
        sso.Request().TotalTimeoutMs = timeoutMs;
        return sso;
    }

    std::vector<std::string> windows;
    int leftFullScreen = 0;
    platform::FakeProcess process;

private:
    WebRandomFunction previousRandom_;
    BrowserWindowHook previousWindow_;
    LeaveFullScreenHook previousLeave_;
    platform::Process* previousProcess_ = nullptr;
};

TEST(WebLogin, UrlEncodingAndSignature) {
    // Plain encoding works on the bytes as given, with lowercase hex; converting to UTF-8 first
    // changes the bytes and so the result.
    EXPECT_EQ(UrlEncode("\xD5\xC5\xC8\xFD"), "%d5%c5%c8%fd");
    EXPECT_EQ(UrlEncode(platform::GbkToUtf8("\xD5\xC5\xC8\xFD")), "%e5%bc%a0%e4%b8%89");
    // A space becomes +, the unreserved set keeps letters, digits and *-._, and ~ is encoded.
    EXPECT_EQ(UrlEncode("a b"), "a+b");
    EXPECT_EQ(UrlEncode("Az09*-._~/&%"), "Az09*-._%7e%2f%26%25");
    EXPECT_EQ(WebLoginSign(kBob, kDigest, "123"), kSign);
    // The sign ignores the case of the user and the digest, giving kSign both ways.
    EXPECT_EQ(WebLoginSign("bob", "5ebe2294ecd0e0f08eab7690d2a6ee69", "123"), kSign);
}

TEST_F(WebTest, SignedAddressesByMode) {
    TBrowserParams p{2, kBob, kDigest, "http://h/page", "", 0};
    // Mode 2 starts the signed query with ?, using username and signId; mode 4 appends with &,
    // using userName and userCertificate.
    EXPECT_EQ(TLoginWeb::SignedAddress(p, "123"),
              std::string("http://h/page?username=Bob&signId=") + kSign + "&randomId=77");
    p.OpenMode = 4;
    EXPECT_EQ(TLoginWeb::SignedAddress(p, "123"),
              std::string("http://h/page&userName=Bob&userCertificate=") + kSign + "&randomId=77");
    p.UserName = "\xD5\xC5";
    p.OpenMode = 2;
    // Mode 2 encodes the user name bytes as given, while mode 3 converts the name to UTF-8 first.
    EXPECT_NE(TLoginWeb::SignedAddress(p, "1").find("username=%d5%c5&"), std::string::npos);
    p.OpenMode = 3;
    EXPECT_NE(TLoginWeb::SignedAddress(p, "1").find("username=%e5%bc%a0&"), std::string::npos);
    p.Address = "http://h/%d%s";  // a page address is never a pattern
    // Without a sign, the failure address keeps only the random id.
    EXPECT_EQ(TLoginWeb::FailedAddress(p), "http://h/%d%s?randomId=77");
}

TEST_F(WebTest, WebLoginFetchesTheRandomValueThenOpensTheSignedPageOnTheLoopThread) {
    platform::FakeClock clock;
    platform::MessageLoop loop(clock);
    // The first reply gives the random value 123, and the second page then gets a 500.
    HttpPeer peer({Reply::Respond(200, "123"), Reply::Respond(500, "no")});
    LocalCfg().LoginWebURL = peer.Url("/rand?u=%s&r=%d");
    OpenWebPage(2, 0, "http://h/page", kBob, kDigest);
    // The page opens only after the request returns, so the loop runs until the window is
    // recorded.
    ASSERT_TRUE(loop.RunModal([&] { return windows.size() == 1; }));
    EXPECT_EQ(windows[0], std::string("http://h/page?username=Bob&signId=") + kSign + "&randomId=77");
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/rand?u=Bob&r=77");
    EXPECT_EQ(requests[0].Header("User-Agent"), "Mozilla/3.0 (compatible; IndyLibrary)");
    // Opening the page left full screen exactly once.
    EXPECT_EQ(leftFullScreen, 1);

    // A failed request still opens the page, with only a random identifier; mode 4 outside.
    OpenWebPage(4, 1, "https://h/p2", kBob, kDigest);
    ASSERT_TRUE(loop.RunModal([&] { return process.Calls().size() == 1; }));
    // The 500 yields no sign, so only the random id is appended.
    EXPECT_EQ(process.Calls()[0].args, std::vector<std::string>{"https://h/p2?randomId=77"});
    loop.Shutdown();
}

TEST_F(WebTest, BrokenRandomPatternOpensThePageAtOnce) {
    // Here %d comes before %s, unlike the working /rand?u=%s&r=%d, so the page opens at once with
    // only the random id and no request.
    LocalCfg().LoginWebURL = "http://h/%d?%s";
    OpenWebPage(2, 0, "http://h/page", kBob, kDigest);
    ASSERT_EQ(windows, std::vector<std::string>{"http://h/page?randomId=77"});
}

TEST_F(WebTest, SingleSignOnConversation) {
    // The first page runs start, login and generate-key. The second reuses the token, checking it
    // with valid-user before asking for a new key.
    HttpPeer peer({Reply::Respond(200, R"({"result":"ch1"})", "Set-Cookie: qmr-token=T1; path=/\r\n"),
                   Reply::Respond(200, R"({"result":true})"), Reply::Respond(200, R"({"result":{"code":"K9"}})"),
                   // the second page: the token is checked first
                   Reply::Respond(200, R"({"result":{"username":"bob"}})"),
                   Reply::Respond(200, R"({"result":{"code":"K10"}})")});
    QuickSso(peer);
    // Mode 0 fills the pattern's %d with the random id and its %s with the key.
    EXPECT_EQ(BuildSsoUrl(0, "http://h/p?r=%d&k=%s", kBob, kDigest), "http://h/p?r=77&k=K9");
    // Mode 1 appends the extra query, the random id and a from marker, then puts the key after
    // #token/.
    EXPECT_EQ(BuildSsoUrl(1, "http://h/q", kBob, kDigest, "x=1"), "http://h/q?x=1&randomId=77&from=qmr#token/K10");
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].target, "/sso?randomId=77");
    EXPECT_EQ(requests[0].body, R"({"id":"login-start","method":"login-start","params":[]})");
    EXPECT_EQ(requests[0].Header("Content-Type"), "text/json; charset=UTF-8");
    EXPECT_EQ(requests[0].Header("Accept-Encoding"), "UTF-8");
    const std::string loginSign = LowerMd5Hex(std::string(kBob) + kDigest + "ch1", true);
    EXPECT_EQ(requests[1].target, "/sso?token=T1&randomId=77");
    // The login sends the user in lowercase, together with the digest of user, digest and
    // challenge.
    EXPECT_EQ(requests[1].body, R"({"id": "login","method": "login","params": ["bob",")" + loginSign + R"("]})");
    EXPECT_EQ(requests[2].body, R"({"id": "login","method": "generate-key","params": []})");
    EXPECT_EQ(requests[3].body, R"({"id": "login","method": "valid-user","params": []})");
    EXPECT_EQ(requests[3].target, "/sso?token=T1&randomId=77");
    EXPECT_EQ(requests[4].body, R"({"id": "login","method": "generate-key","params": []})");
}

TEST_F(WebTest, SingleSignOnFailuresOpenThePlainAddress) {
    struct Case {
        const char* name;
        std::vector<Reply> script;
    };
    const std::string cookie = "Set-Cookie: qmr-token=T1; path=/\r\n";
    std::vector<Case> cases;
    // Each script breaks the conversation at a single step, and every failure returns the page
    // address unchanged.
    cases.push_back({"500", {Reply::Respond(500, R"({"result":"c"})", cookie)}});
    cases.push_back({"silence", {Reply::Silence()}});
    cases.push_back({"not json", {Reply::Respond(200, "<html>", cookie)}});
    cases.push_back({"no cookie", {Reply::Respond(200, R"({"result":"c"})")}});
    cases.push_back({"login refused", {Reply::Respond(200, R"({"result":"c"})", cookie), Reply::Respond(403, "")}});
    cases.push_back({"no key",
                     {Reply::Respond(200, R"({"result":"c"})", cookie), Reply::Respond(200, "{}"),
                      Reply::Respond(200, R"({"result":{}})")}});
    cases.push_back({"pattern unfit",
                     {Reply::Respond(200, R"({"result":"c"})", cookie), Reply::Respond(200, "{}"),
                      Reply::Respond(200, R"({"result":{"code":"K"}})")}});
    for (Case& c : cases) {
        FreeSsoCertificate();
        HttpPeer peer(std::move(c.script), std::chrono::seconds(5));
        // The silent peer gets 300 ms so that case ends quickly; the others get 4 s.
        QuickSso(peer, std::string(c.name) == "silence" ? 300 : 4000);
        // A page with only %s cannot take the random id, so even the valid key K is not used.
        const std::string page = std::string(c.name) == "pattern unfit" ? "http://h/%s" : "http://h/p%d%s";
        EXPECT_EQ(BuildSsoUrl(0, page, kBob, kDigest), page) << c.name;
    }
    // An empty digest never asks the service.
    HttpPeer unused({}, std::chrono::seconds(1));
    QuickSso(unused);
    OpenSsoPage("http://h/p", kBob, "");
    EXPECT_EQ(windows, std::vector<std::string>{"http://h/p"});
    EXPECT_TRUE(unused.Requests().empty());
}

TEST(SsoJson, JsonGetPathAndJsonEscape) {
    std::string value;
    // Path segments are separated by /.
    EXPECT_TRUE(JsonGetPath(R"({"result":{"username":"a"}})", "result/username", value));
    EXPECT_EQ(value, "a");
    EXPECT_TRUE(JsonGetPath(R"({"r":"\u5f20"})", "r", value));
    EXPECT_EQ(value, "\xD5\xC5");
    EXPECT_FALSE(JsonGetPath(R"({"result":{}})", "result/username", value));
    // An empty path finds nothing, even in valid JSON.
    EXPECT_FALSE(JsonGetPath(R"({"result":{}})", "", value));
    EXPECT_FALSE(JsonGetPath("bad", "result", value));

    EXPECT_EQ(JsonEscape("a\"b"), "a\\\"b");
    EXPECT_EQ(JsonEscape("\x81\x5C\x6E"), "\x81\x5C\x6E");  // the trail byte 0x5C is no backslash
    EXPECT_EQ(JsonEscape("a\\b\n\x01"), "a\\\\b\\n\\u0001");
    EXPECT_EQ(JsonEscape("bob_01"), "bob_01");
    // What it gives is valid JSON that reads back as the original.
    const std::string odd = "q\"\\\t\x1F\xD5\xC5";
    // Escaping, converting to UTF-8 and then parsing gives back tabs, control bytes and
    // double-byte text unchanged.
    ASSERT_TRUE(JsonGetPath("{\"n\":\"" + platform::GbkToUtf8(JsonEscape(odd)) + "\"}", "n", value));
    EXPECT_EQ(value, odd);
}

TEST_F(WebTest, OutsideAddressesGoThroughTheShellOpenerOnly) {
    // Only the https address reaches xdg-open; the file address is dropped.
    OpenUrlOutside(1, "https://x/");
    OpenUrlOutside(2, "file:///x");
    ASSERT_EQ(process.Calls().size(), 1u);
    EXPECT_EQ(process.Calls()[0].file, "/usr/bin/xdg-open");
    EXPECT_EQ(process.Calls()[0].args, std::vector<std::string>{"https://x/"});
    OpenWebPage(5, 7, "https://x/", "", "");  // an unknown way of opening opens nothing
    // Mode 9 is just as unknown.
    OpenWebPage(9, 0, "https://x/", "", "");
    EXPECT_EQ(process.Calls().size(), 1u);
    // Neither call opened an embedded window.
    EXPECT_TRUE(windows.empty());
}

TEST(BrowserWindow, ShortLoadErrorsShowTheFixedNotice) {
    const std::string notice = "加载网页失败，请稍后重试！";
    // A text under two characters is replaced by the fixed notice, and from two characters on the
    // text is shown as given.
    EXPECT_EQ(BrowserLoadErrorText(""), notice);
    EXPECT_EQ(BrowserLoadErrorText("x"), notice);
    EXPECT_EQ(BrowserLoadErrorText("\xD5\xC5"), notice);  // one character of two bytes
    EXPECT_EQ(BrowserLoadErrorText("ab"), "ab");
    EXPECT_EQ(BrowserLoadErrorText("Could not connect"), "Could not connect");
}

TEST(BrowserWindow, WithoutAWindowTheDebugLineLeavesTheSignedPartOut) {
    platform::ScopedDebugOutputCapture capture;
    // With the opener cleared, only the debug line remains, and it names the host but not the
    // query that holds the key.
    const auto previous = BrowserWindowOpener().Set({});
    OpenInBrowserWindow("http://bank/?r=1&k=SECRETKEY", "bob", "D", 800, 600, true);
    BrowserWindowOpener().Set(previous);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_NE(capture.Lines()[0].find("http://bank"), std::string::npos) << capture.Lines()[0];
    EXPECT_EQ(capture.Lines()[0].find("SECRETKEY"), std::string::npos) << capture.Lines()[0];
}

TEST(WebAddress, CommandAddressesDecode) {
    // Leading spaces are trimmed, each %XX is decoded and the UTF-8 result converted back, +
    // stays, and the incomplete %4 is kept.
    EXPECT_EQ(DecodeWebAddress("  command:a,%E5%BC%A0%20c+d%4"), "command:a,\xD5\xC5 c+d%4");
    // The invalid %zz stays as it is, while the %41 after it still decodes.
    EXPECT_EQ(DecodeWebAddress("command:x%zz%41"), "command:x%zzA");
    // A byte that is not valid UTF-8 becomes ?.
    EXPECT_EQ(DecodeWebAddress("command:%FF"), "command:?");
}

class BrowserSpriteTest : public WebTest {
protected:
    platform::FakeWebRuntime runtime;
    // Installs the fake runtime for the fixture's lifetime, so each sprite made here gets a fake
    // view in runtime.views. runtime must be declared before scope.
    platform::ScopedWebRuntime scope{runtime};
};

TEST_F(BrowserSpriteTest, CommandsPagesScriptsAndErrors) {
    VWebBrowserSprite sprite(527, 121);
    ASSERT_EQ(runtime.views.size(), 1u);
    platform::FakeWebView& view = *runtime.views[0];
    std::vector<std::string> commands;
    std::vector<std::string> errors;
    sprite.OnCommand = [&](VWebBrowserSprite&, const std::string& command, const std::string& params) {
        commands.push_back(command + "|" + params);
        view.FireLoadFailed(1, "cancelled");  // delivered by a modal loop while the command runs
    };
    sprite.OnLoadError = [&](int code, const std::string& text) { errors.push_back(std::to_string(code) + text); };

    // The address is converted to UTF-8 before it is loaded.
    sprite.Load("http://h/\xD5\xC5");
    EXPECT_EQ(view.loads, std::vector<std::string>{"http://h/\xE5\xBC\xA0"});
    // A finished load injects the SendClientCommand helper, which navigates to a command: address.
    view.FireLoadFinished();
    ASSERT_EQ(view.scripts.size(), 1u);
    EXPECT_EQ(view.scripts[0],
              "function SendClientCommand(command, params){\r\nwindow.location.href='command:' + command + ',' + "
              "params;\r\n}\r\n");

    // The command: prefix matches in any case, and the text after the first comma becomes the
    // parameters.
    view.FireCommand("command:Foo,a,b");
    view.FireCommand("COMMAND:Bar");
    EXPECT_EQ(commands, (std::vector<std::string>{"Foo|a,b", "Bar|"}));
    // The failure fired inside the command handler is not reported as a load error.
    EXPECT_TRUE(errors.empty());
    view.FireLoadFailed(39, "refused");
    EXPECT_EQ(errors, std::vector<std::string>{"39refused"});
}

TEST_F(BrowserSpriteTest, ActivitiesPageSignsOnlyConfiguredHosts) {
    HttpPeer peer({Reply::Respond(200, R"({"result":"c"})", "Set-Cookie: qmr-token=T1; path=/\r\n"),
                   Reply::Respond(200, "{}"), Reply::Respond(200, R"({"result":{"code":"K"}})")});
    QuickSso(peer);
    LocalCfg().ShopURL = "http://Shop.example:81/index";
    VWebBrowserSprite sprite(100, 100);
    sprite.SetCredentials(kBob, kDigest);
    platform::FakeWebView& view = *runtime.views[0];
    int callbacks = 0;
    sprite.OnCommand = [&](VWebBrowserSprite&, const std::string&, const std::string&) { ++callbacks; };

    // The host matches the configured shop host regardless of case, so the page is signed: %25d
    // and %25s decode to %d and %s and receive 77 and K.
    view.FireCommand("command:activitiespage,Embed{/#13/}http://shop.example:81/a?r=%25d&k=%25s");
    EXPECT_EQ(view.loads, std::vector<std::string>{"http://shop.example:81/a?r=77&k=K"});
    view.FireCommand("command:ActivitiesPage,Embed{/#13/}http://evil.example/a?r=%25d&k=%25s");
    // Any other host loads unsigned, with the pattern left as it is.
    EXPECT_EQ(view.loads.back(), "http://evil.example/a?r=%d&k=%s");
    view.FireCommand("command:ActivitiesPage,IE{/#13/}https://elsewhere/");
    view.FireCommand("command:ActivitiesPage,Embed{/#13/}file:///etc/passwd");
    // IE mode opens its address outside through the process, and the file address loads nothing.
    EXPECT_EQ(view.loads.size(), 2u);
    // Activities pages never reach OnCommand.
    EXPECT_EQ(callbacks, 0);
    ASSERT_EQ(process.Calls().size(), 1u);
    EXPECT_EQ(process.Calls()[0].args, std::vector<std::string>{"https://elsewhere/"});
    // Only the first, signed page asked the service.
    EXPECT_EQ(peer.Requests().size(), 3u);
}

TEST_F(BrowserSpriteTest, PopupSizesAndNoRuntime) {
    int w = 0;
    int h = 0;
    VWebBrowserSprite::PopupSize(1024, 768, 527, 121, w, h);
    // A requested size is cut to the limit, so 1024x768 becomes 527x121; a zero request gets
    // 800x600, and 300x200, under the limit, is kept.
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(527, 121));
    VWebBrowserSprite::PopupSize(0, 0, 2000, 2000, w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(800, 600));
    VWebBrowserSprite::PopupSize(300, 200, 2000, 2000, w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(300, 200));

    VWebBrowserSprite sprite(527, 121);
    std::vector<std::string> popups;
    sprite.OnPopup = [&](const std::string& a, int pw, int ph) {
        popups.push_back(a + " " + std::to_string(pw) + "x" + std::to_string(ph));
    };
    runtime.views[0]->FirePopup("http://h/pop", 1024, 768);
    EXPECT_EQ(popups, std::vector<std::string>{"http://h/pop 527x121"});
    // Opening the popup left full screen once.
    EXPECT_EQ(leftFullScreen, 1);

    // Without a runtime the sprite makes no view, and loading, showing and resizing it create
    // none.
    runtime.available = false;
    VWebBrowserSprite empty(10, 10);
    EXPECT_FALSE(empty.HasView());
    empty.Load("http://h/");
    empty.Show();
    empty.SetWidth(20);
    EXPECT_EQ(runtime.views.size(), 1u);
}

}  // namespace
}  // namespace morvek
