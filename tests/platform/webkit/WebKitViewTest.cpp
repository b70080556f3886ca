#include <dirent.h>
#include <poll.h>
#include <signal.h>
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
#include "platform/DebugOutput.h"
#include "platform/GtkWebView.h"
#include "platform/MessageLoop.h"
#include "platform/Paths.h"
#include "tests/support/RunLoopUntil.h"
#include "tests/support/TempFolder.h"
#include "tools/HttpPeer.h"

namespace morvek::platform {
namespace {

// A red box at the top-left and a link to a client command below it.
constexpr char kPage[] =
    "<html><head><title>WebTest</title><style>"
    "body{margin:0;background:#ffffff}"
    "#box{position:absolute;left:0;top:0;width:100px;height:50px;background:#c03030}"
    "#go{position:absolute;left:0;top:100px;width:200px;height:50px;display:block;background:#3030c0}"
    "</style></head><body><div id=\"box\"></div><a id=\"go\" href=\"command:foo\">go</a></body></html>";

constexpr int kWidth = 400;
constexpr int kHeight = 300;

// Real time only bounds an engine that never answers: the wait fails the test, the next one runs.
// Its start gets the same bound, for the binary's whole run.
constexpr int kEngineBoundSeconds = 60;
[[maybe_unused]] const bool kSlowStartForgiven = (SetGtkWebStartSeconds(kEngineBoundSeconds), true);

bool RunUntil(MessageLoop& loop, const std::function<bool()>& done) {
    return test::RunLoopUntil(loop, done, std::chrono::seconds(kEngineBoundSeconds));
}

// The program folder of the whole run: the page process's sandbox opens it at the engine's start.
test::TempFolder& Folder() {
    static test::TempFolder folder;
    static const bool written = (folder.Write("page.html", kPage), true);
    (void)written;
    return folder;
}

struct Process {
    pid_t pid = 0;
    pid_t parent = 0;
    std::string name;
};

std::vector<Process> AllProcesses() {
    std::vector<Process> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return found;
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        std::string text;
        try {
            std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
            text.assign(std::istreambuf_iterator<char>(in), {});
        } catch (const std::exception&) {
            continue;  // ended meanwhile
        }
        const size_t open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 >= text.size()) continue;
        if (text[close + 2] == 'Z') continue;
        // After ") S ": the parent's id.
        found.push_back(
            {pid, static_cast<pid_t>(std::atoi(text.c_str() + close + 4)), text.substr(open + 1, close - open - 1)});
    }
    closedir(proc);
    return found;
}

// The engine's processes below this one (through the sandbox's own processes), whose names begin
// with `prefix`; with their parents' names.
std::vector<Process> EngineProcesses(const std::string& prefix = "WebKit") {
    const std::vector<Process> all = AllProcesses();
    std::vector<Process> found;
    for (const Process& process : all) {
        if (process.name.rfind(prefix, 0) != 0) continue;
        for (pid_t up = process.parent; up > 1;) {
            if (up == getpid()) {
                found.push_back(process);
                break;
            }
            const auto parent = std::find_if(all.begin(), all.end(), [&](const Process& p) { return p.pid == up; });
            up = parent == all.end() ? 0 : parent->parent;
        }
    }
    return found;
}

std::string NameOf(pid_t pid) {
    for (const Process& process : AllProcesses())
        if (process.pid == pid) return process.name;
    return "";
}

// The line of /proc/<pid>/status that begins with `key`, after it.
std::string Status(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) {
            const size_t value = line.find_first_not_of(" \t", key.size());
            return value == std::string::npos ? "" : line.substr(value);
        }
    return "";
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

// One view with what it reported.
struct Page {
    std::unique_ptr<IWebView> view;
    std::vector<std::string> commands;
    std::vector<std::pair<int, std::string>> failures;
    std::vector<std::string> popups;
    int finished = 0;
    int frames = 0;
    std::vector<uint32_t> rows = std::vector<uint32_t>(size_t(kWidth) * kHeight, 0);

    explicit Page(IWebRuntime& runtime) : view(runtime.CreateView(kWidth, kHeight)) {
        if (!view) return;
        WebViewEvents events;
        events.commandAddress = [this](const std::string& address) { commands.push_back(address); };
        events.loadFinished = [this] { ++finished; };
        events.loadFailed = [this](int code, const std::string& text) { failures.emplace_back(code, text); };
        events.frameReady = [this] { ++frames; };
        events.popupWanted = [this](const std::string& address, int, int) { popups.push_back(address); };
        view->SetEvents(std::move(events));
        view->Show();
    }
    uint32_t Pixel(int x, int y) const { return rows[size_t(y) * kWidth + x]; }
    // Each copy lets the engine draw its next frame.
    bool Shows(uint32_t colour) {
        return frames > 0 && view->CopyFrame(rows.data(), kWidth, kWidth, kHeight) && Pixel(10, 10) == colour;
    }
};

class WebKitViewTest : public ::testing::Test {
protected:
    Paths::ScopedProgramFolder programFolder_{Folder().Path()};
    MessageLoop loop_;
    IWebRuntime& runtime_ = GtkWebRuntime();

    void LoadTestPage(Page& page) {
        page.view->Load("file://" + Folder().Path() + "page.html");
        ASSERT_TRUE(RunUntil(loop_, [&] { return page.Shows(0xFFC03030u) && page.Pixel(150, 140) == 0xFF3030C0u; }))
            << "the page was not drawn";
    }
};

// The engine itself: a page from the program folder drawn into our rows, a click on a command
// link and a script's navigation caught, a pop-up asked for, and a missing file's error. The loop
// waits on the engine's messages, as the client's loop does.
TEST_F(WebKitViewTest, APageDrawsTakesClicksRunsScriptsOpensPopupsAndReportsAMissingFile) {
    ASSERT_TRUE(runtime_.Available());
    ASSERT_TRUE(runtime_.Start(Folder().Path() + "Cache/"));
    Page page(runtime_);
    ASSERT_NE(page.view, nullptr);
    LoadTestPage(page);
    EXPECT_EQ(page.Pixel(300, 250), 0xFFFFFFFFu);
    ASSERT_TRUE(RunUntil(loop_, [&] { return page.finished > 0; })) << "the page did not finish loading";

    page.view->PointerMove(50, 120);
    page.view->PointerButton(50, 120, 1, true);
    page.view->PointerButton(50, 120, 1, false);
    ASSERT_TRUE(RunUntil(loop_, [&] { return !page.commands.empty(); })) << "the click reached no link";
    EXPECT_EQ(page.commands, std::vector<std::string>{"command:foo"});

    page.view->RunScript("window.location.href='COMMAND:title,' + document.title;");
    ASSERT_TRUE(RunUntil(loop_, [&] { return page.commands.size() >= 2; })) << "the script did not navigate";
    EXPECT_EQ(page.commands[1], "command:title,WebTest");

    // A script's change is drawn: the page's next picture comes without another load.
    page.view->RunScript("document.getElementById('box').style.background='#30c030';");
    ASSERT_TRUE(RunUntil(loop_, [&] { return page.Shows(0xFF30C030u); })) << "the change was not drawn";

    page.view->RunScript("window.open('http://127.0.0.1:1/popup.html', '_blank', 'width=200,height=100');");
    ASSERT_TRUE(RunUntil(loop_, [&] { return !page.popups.empty(); })) << "no pop-up was asked for";
    EXPECT_EQ(page.popups[0], "http://127.0.0.1:1/popup.html");
    EXPECT_TRUE(page.failures.empty());  // cancelled commands are no errors

    page.view->Load("file://" + Folder().Path() + "missing.html");
    ASSERT_TRUE(RunUntil(loop_, [&] { return !page.failures.empty(); })) << "the missing file was not reported";
    EXPECT_NE(page.failures[0].second.find("missing.html"), std::string::npos) << page.failures[0].second;
    page.view.reset();
    loop_.ProcessMessages();
}

// A page over loopback HTTP asks in the client's language, and typed text, Chinese included, reaches
// its input.
TEST_F(WebKitViewTest, RequestsAskForChineseAndTypedTextReachesTheInput) {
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
    Page page(runtime_);
    ASSERT_NE(page.view, nullptr);
    page.view->Load(peer.Url("/page"));
    ASSERT_TRUE(RunUntil(loop_, [&] { return page.finished > 0 || !page.failures.empty(); }))
        << "the page did not finish loading; requests: " << peer.Requests().size();
    ASSERT_TRUE(page.failures.empty()) << page.failures[0].first << " " << page.failures[0].second;
    ASSERT_FALSE(peer.Requests().empty());
    EXPECT_EQ(peer.Requests()[0].Header("Accept-Language"), "zh-CN");

    page.view->PointerMove(20, 20);
    page.view->PointerButton(20, 20, 1, true);
    page.view->PointerButton(20, 20, 1, false);
    // The engine hands input to the page one event after the other as the page takes them, however
    // long that takes: the page itself reports its focus and each change of its input's value.
    const auto arrived = [&](const std::string& expected) {
        return std::find(page.commands.begin(), page.commands.end(), expected) != page.commands.end();
    };
    ASSERT_TRUE(RunUntil(loop_, [&] { return arrived("command:focus,t"); })) << "the click did not focus the input";
    page.view->Text("ab" + GbkToUtf8("中"));
    ASSERT_TRUE(RunUntil(loop_, [&] { return arrived("command:value,ab%E4%B8%AD"); }))
        << "the typed text did not reach the input";
    // A key that types nothing edits: Backspace takes the last character.
    page.view->Key(0x08, true);
    page.view->Key(0x08, false);
    ASSERT_TRUE(RunUntil(loop_, [&] { return arrived("command:value,ab"); })) << "Backspace did not reach the input";
    page.view.reset();
    loop_.ProcessMessages();
}

// The page process runs inside the sandbox, without the privileges of this process (root on CI),
// and its crash is reported; the next load brings a new one that draws.
TEST_F(WebKitViewTest, ThePageProcessRunsSandboxedAndItsCrashIsReportedAndRecovered) {
    Page page(runtime_);
    ASSERT_NE(page.view, nullptr);
    LoadTestPage(page);
    const std::vector<Process> web = EngineProcesses("WebKitWebProces");
    ASSERT_FALSE(web.empty());
    for (const Process& process : web) {
        SCOPED_TRACE(process.pid);
        EXPECT_EQ(NameOf(process.parent), "bwrap");
        // Run as root (as on CI) only the three the sandbox needs to set itself up are left.
        const uint64_t kept = geteuid() == 0 ? (1u << 8 | 1u << 12 | 1u << 21) : 0;
        EXPECT_EQ(std::stoull(Status(process.pid, "CapEff:"), nullptr, 16) & ~kept, 0u)
            << Status(process.pid, "CapEff:");
        EXPECT_EQ(Status(process.pid, "NoNewPrivs:"), "1");
        EXPECT_EQ(Status(process.pid, "Seccomp:"), "2");
    }

    for (const Process& process : web) kill(process.pid, SIGKILL);
    ASSERT_TRUE(RunUntil(loop_, [&] { return !page.failures.empty(); })) << "the crash was not reported";
    EXPECT_EQ(page.failures[0].first, -1);
    // Another colour first: the picture after the crash is the new process's.
    page.view->RunScript("document.getElementById('box').style.background='#30c030';");
    LoadTestPage(page);
    page.view.reset();
    loop_.ProcessMessages();
}

// The engine's processes end once the last page has gone and the linger time has passed, and the
// next page brings them back and draws as before; a page that comes within the linger time finds
// them still running.
TEST_F(WebKitViewTest, AStopEndsTheEnginesProcessesAfterTheLingerAndTheNextPageStartsThemAgain) {
    SetGtkWebLingerSeconds(3600);
    std::vector<Process> first;
    {
        Page page(runtime_);
        ASSERT_NE(page.view, nullptr);
        LoadTestPage(page);
        first = EngineProcesses();
        EXPECT_GE(first.size(), 2u);  // the page's and the network's
    }
    loop_.ProcessMessages();
    runtime_.Stop();
    {
        Page page(runtime_);
        ASSERT_NE(page.view, nullptr);
        LoadTestPage(page);
        const std::vector<Process> now = EngineProcesses("WebKitNetworkP");
        ASSERT_EQ(now.size(), 1u);
        EXPECT_TRUE(std::any_of(first.begin(), first.end(), [&](const Process& p) { return p.pid == now[0].pid; }))
            << "the network process was started again";
    }
    SetGtkWebLingerSeconds(0);
    // A panel that shows no page, as the server list's without an address, keeps no engine: the
    // last page's end stops it without a word from the client.
    Page panel(runtime_);
    ASSERT_NE(panel.view, nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<Process> processes;
        {
            Page page(runtime_);
            ASSERT_NE(page.view, nullptr);
            LoadTestPage(page);
            processes = EngineProcesses();
            EXPECT_GE(processes.size(), 2u);
        }
        loop_.ProcessMessages();
        if (round == 1) runtime_.Stop();
        // Real time only bounds a hung engine.
        for (const Process& process : processes) EXPECT_TRUE(Ends(process.pid, 30000)) << process.pid;
        EXPECT_TRUE(EngineProcesses().empty());
        EXPECT_TRUE(runtime_.Available());
    }
    LoadTestPage(panel);
}

// A machine where the sandbox cannot start says so and still shows pages.
TEST_F(WebKitViewTest, NoSandboxOnTheMachineIsLoggedAndPagesStillShow) {
    SetGtkWebSandboxProgram("/bin/false");
    ScopedDebugOutputCapture capture;
    Page page(runtime_);
    ASSERT_NE(page.view, nullptr);
    LoadTestPage(page);
    const std::vector<std::string> lines = capture.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("runs without its sandbox") != std::string::npos;
    }));
    const std::vector<Process> web = EngineProcesses("WebKitWebProces");
    ASSERT_FALSE(web.empty());
    EXPECT_EQ(web[0].parent, getpid());
    page.view.reset();
    loop_.ProcessMessages();
}

}  // namespace
}  // namespace morvek::platform
