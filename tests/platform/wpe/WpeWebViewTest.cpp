#include <dirent.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/CodePage.h"
#include "platform/MessageLoop.h"
#include "platform/Paths.h"
#include "platform/WpeWebView.h"
#include "tests/support/RunLoopUntil.h"
#include "tests/support/TempFolder.h"
#include "tools/HttpPeer.h"

namespace morvek::platform {
namespace {

// A red box at the top-left and a link to a client command below it.
constexpr char kPage[] =
    "<html><head><title>WpeTest</title><style>"
    "body{margin:0;background:#ffffff}"
    "#box{position:absolute;left:0;top:0;width:100px;height:50px;background:#c03030}"
    "#go{position:absolute;left:0;top:100px;width:200px;height:50px;display:block;background:#3030c0}"
    "</style></head><body><div id=\"box\"></div><a id=\"go\" href=\"command:foo\">go</a></body></html>";

constexpr int kWidth = 400;
constexpr int kHeight = 300;

// Real time only bounds an engine that never answers: the wait fails the test, the next one runs.
// Its start gets the same bound, for the binary's whole run.
constexpr int kEngineBoundSeconds = 60;
[[maybe_unused]] const bool kSlowStartForgiven = (SetWpeStartSeconds(kEngineBoundSeconds), true);

bool RunUntil(MessageLoop& loop, const std::function<bool()>& done) {
    return test::RunLoopUntil(loop, done, std::chrono::seconds(kEngineBoundSeconds));
}

// The engine itself: a page from the program folder drawn into our rows, a click on a command
// link and a script's navigation caught, and a missing file's error. The loop waits on the engine's
// messages, as the client's loop does.
TEST(WpeWebViewTest, APageDrawsTakesClicksRunsScriptsAndReportsAMissingFile) {
    test::TempFolder folder;
    Paths::ScopedProgramFolder programFolder{folder.Path()};
    folder.Write("page.html", kPage);
    MessageLoop loop;
    IWebRuntime& runtime = WpeWebRuntime();
    ASSERT_TRUE(runtime.Available());
    ASSERT_TRUE(runtime.Start(folder.Path() + "Cache/"));
    std::unique_ptr<IWebView> view = runtime.CreateView(kWidth, kHeight);
    ASSERT_NE(view, nullptr);

    std::vector<std::string> commands;
    std::vector<std::pair<int, std::string>> failures;
    int finished = 0;
    int frames = 0;
    WebViewEvents events;
    events.commandAddress = [&](const std::string& address) { commands.push_back(address); };
    events.loadFinished = [&] { ++finished; };
    events.loadFailed = [&](int code, const std::string& text) { failures.emplace_back(code, text); };
    events.frameReady = [&] { ++frames; };
    view->SetEvents(std::move(events));
    view->Show();
    view->Load("file://" + folder.Path() + "page.html");

    std::vector<uint32_t> rows(size_t(kWidth) * kHeight, 0);
    const auto pixel = [&](int x, int y) { return rows[size_t(y) * kWidth + x]; };
    // Each copy lets the engine draw its next frame.
    ASSERT_TRUE(RunUntil(loop, [&] {
        return frames > 0 && view->CopyFrame(rows.data(), kWidth, kWidth, kHeight) && pixel(10, 10) == 0xFFC03030u &&
               pixel(150, 140) == 0xFF3030C0u;
    })) << "the page was not drawn";
    EXPECT_EQ(pixel(300, 250), 0xFFFFFFFFu);
    ASSERT_TRUE(RunUntil(loop, [&] { return finished > 0; })) << "the page did not finish loading";

    view->PointerMove(50, 120);
    view->PointerButton(50, 120, 1, true);
    view->PointerButton(50, 120, 1, false);
    ASSERT_TRUE(RunUntil(loop, [&] { return !commands.empty(); })) << "the click reached no link";
    EXPECT_EQ(commands, std::vector<std::string>{"command:foo"});

    view->RunScript("window.location.href='COMMAND:title,' + document.title;");
    ASSERT_TRUE(RunUntil(loop, [&] { return commands.size() >= 2; })) << "the script did not navigate";
    EXPECT_EQ(commands[1], "command:title,WpeTest");
    EXPECT_TRUE(failures.empty());  // cancelled commands are no errors

    view->Load("file://" + folder.Path() + "missing.html");
    ASSERT_TRUE(RunUntil(loop, [&] { return !failures.empty(); })) << "the missing file was not reported";
    EXPECT_NE(failures[0].second.find("missing.html"), std::string::npos) << failures[0].second;
    view.reset();
    loop.ProcessMessages();
}

// A page over loopback HTTP asks in the client's language, and typed text, Chinese included, reaches
// its input.
TEST(WpeWebViewTest, RequestsAskForChineseAndTypedTextReachesTheInput) {
    test::TempFolder folder;
    Paths::ScopedProgramFolder programFolder{folder.Path()};
    // Every connection is answered: the engine may open one ahead of the page's request and send
    // the request on another, and a peer that waited on the first would never see it.
    tools::HttpPeer peer(std::chrono::minutes(2), [](const tools::HttpPeer::Request&) {
        return tools::HttpPeer::Reply::Respond(
            200,
            "<html><body style=\"margin:0\"><input id=\"t\" style=\"position:absolute;left:0;top:0;width:200px;"
            "height:40px\" onfocus=\"location.href='command:focus,'+document.activeElement.id\" "
            "oninput=\"location.href='command:value,'+this.value\"></body></html>",
            "Content-Type: text/html\r\n");
    });
    MessageLoop loop;
    IWebRuntime& runtime = WpeWebRuntime();
    ASSERT_TRUE(runtime.Start(folder.Path() + "Cache/"));
    std::unique_ptr<IWebView> view = runtime.CreateView(kWidth, kHeight);
    ASSERT_NE(view, nullptr);
    std::vector<std::string> commands;
    std::vector<std::pair<int, std::string>> failures;
    int finished = 0;
    WebViewEvents events;
    events.commandAddress = [&](const std::string& address) { commands.push_back(address); };
    events.loadFinished = [&] { ++finished; };
    events.loadFailed = [&](int code, const std::string& text) { failures.emplace_back(code, text); };
    std::vector<uint32_t> rows(size_t(kWidth) * kHeight, 0);
    events.frameReady = [&] { view->CopyFrame(rows.data(), kWidth, kWidth, kHeight); };
    view->SetEvents(std::move(events));
    view->Show();
    view->Load(peer.Url("/page"));
    ASSERT_TRUE(RunUntil(loop, [&] { return finished > 0 || !failures.empty(); }))
        << "the page did not finish loading; requests: " << peer.Requests().size();
    ASSERT_TRUE(failures.empty()) << failures[0].first << " " << failures[0].second;
    ASSERT_FALSE(peer.Requests().empty());
    EXPECT_EQ(peer.Requests()[0].Header("Accept-Language"), "zh-CN");

    view->PointerMove(20, 20);
    view->PointerButton(20, 20, 1, true);
    view->PointerButton(20, 20, 1, false);
    // The engine hands input to the page one event after the other as the page takes them, however
    // long that takes: the page itself reports its focus and each change of its input's value.
    const auto arrived = [&](const std::string& expected) {
        return std::find(commands.begin(), commands.end(), expected) != commands.end();
    };
    ASSERT_TRUE(RunUntil(loop, [&] { return arrived("command:focus,t"); })) << "the click did not focus the input";
    view->Text("ab" + GbkToUtf8("中"));
    const std::string typed = "command:value,ab%E4%B8%AD";
    // A change that comes while the last one's navigation is still pending replaces it: the value
    // the page shows last is always reported.
    ASSERT_TRUE(RunUntil(loop, [&] { return arrived(typed); })) << "the typed text did not reach the input";
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), typed);
    view.reset();
    loop.ProcessMessages();
}

// The engine's processes: the children of this process whose names begin with "WPE".
std::vector<pid_t> EngineProcesses() {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return found;
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        const size_t open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 >= text.size()) continue;
        const std::string name = text.substr(open + 1, close - open - 1);
        // After ") S ": the parent's id.
        const pid_t parent = static_cast<pid_t>(std::atoi(text.c_str() + close + 4));
        if (parent == getpid() && name.rfind("WPE", 0) == 0 && text[close + 2] != 'Z') found.push_back(pid);
    }
    closedir(proc);
    return found;
}

// Waits until the process has ended; false when it is still there after the bound.
bool Ends(pid_t pid, int boundMs) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return true;  // already gone
    pollfd wait{fd, POLLIN, 0};
    const bool ended = poll(&wait, 1, boundMs) == 1;
    close(fd);
    return ended;
}

// A stop ends the engine's processes, and the next page brings them back and draws as before.
TEST(WpeWebViewTest, AStopEndsTheEnginesProcessesAndTheNextPageStartsThemAgain) {
    test::TempFolder folder;
    Paths::ScopedProgramFolder programFolder{folder.Path()};
    folder.Write("page.html", kPage);
    MessageLoop loop;
    IWebRuntime& runtime = WpeWebRuntime();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<IWebView> view = runtime.CreateView(kWidth, kHeight);
        ASSERT_NE(view, nullptr);
        int frames = 0;
        WebViewEvents events;
        events.frameReady = [&] { ++frames; };
        view->SetEvents(std::move(events));
        view->Show();
        view->Load("file://" + folder.Path() + "page.html");
        std::vector<uint32_t> rows(size_t(kWidth) * kHeight, 0);
        ASSERT_TRUE(RunUntil(loop, [&] {
            return frames > 0 && view->CopyFrame(rows.data(), kWidth, kWidth, kHeight) &&
                   rows[size_t(10) * kWidth + 10] == 0xFFC03030u;
        })) << "the page was not drawn";
        const std::vector<pid_t> processes = EngineProcesses();
        EXPECT_GE(processes.size(), 2u);  // the page's and the network's
        view.reset();
        loop.ProcessMessages();
        runtime.Stop();
        // Real time only bounds a hung engine.
        for (const pid_t pid : processes) EXPECT_TRUE(Ends(pid, 30000)) << pid;
        EXPECT_TRUE(EngineProcesses().empty());
        EXPECT_TRUE(runtime.Available());
    }
}

}  // namespace
}  // namespace morvek::platform
