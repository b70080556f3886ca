// morvek_demo <morvek> <demo folder> <scripts folder> [--headless] [arguments for the client...]
//
// The demo of `make run`: plays the scripted hall server (tools/scripts/demo/hall.script) and then
// the main server (main.script, "{hall-port}" replaced) on loopback and points the demo folder's
// LocalCfg.vol at the main one; both servers share the player's money. On a desktop it starts the
// program from the demo folder (the stand-in set's program folder), waits for it and, when the
// client dies, says how and where its error log is. With --headless it runs the client here on the
// null window and plays the chain through by itself (the login dialog filled in, the first server,
// a round with a play and a pass, the settlement, a second round from a click on a room, back to
// the list with Ctrl+Shift+Alt+O, out) and prints a line for each step it reaches, saving the six
// screens as PNGs under screens/. Either way it prints what the scripts flagged and returns the
// client's status (1 for a flag).
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/GamePublic.h"
#include "foundation/LoaderCfg.h"
#include "foundation/LocalCfg.h"
#include "foundation/VirtualFileSystem.h"
#include "lobby/HallProcess.h"
#include "lobby/LoginProcess.h"
#include "lobby/MVInHallDoc.h"
#include "lobby/PrintedBoxes.h"
#include "lobby/ServerProcess.h"
#include "lobby/frmLogin.h"
#include "lobby/frmMain.h"
#include "net/DebugWriteLog.h"
#include "net/ProcessCtrl.h"
#include "platform/DisplayModes.h"
#include "platform/FakeClock.h"
#include "platform/HiddenWindow.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/ProfileIni.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "sprites/MessageBox.h"
#include "sprites/q_Impl.h"
#include "table/BalanceProcess.h"
#include "table/InRoomDoc.h"
#include "table/MorvekHandCardSprite.h"
#include "table/PaiRoomForm.h"
#include "table/PaiRoomProcess.h"
#include "table/SoundManager.h"
#include "tools/GameServer.h"
#include "tools/HeadlessClient.h"
#include "tools/HttpPeer.h"
#include "tools/ImageEncoders.h"

namespace {

using namespace morvek;

void SavePng(const platform::NullWindow& window, const std::string& file) {
    PngSpec spec;
    spec.Width = window.ClientWidth();
    spec.Height = window.ClientHeight();
    spec.ColorType = 2;
    spec.Rows.reserve(static_cast<size_t>(spec.Width) * spec.Height * 3);
    for (const uint32_t pixel : window.FrontBuffer()) {
        spec.Rows.push_back(static_cast<uint8_t>(pixel >> 16));
        spec.Rows.push_back(static_cast<uint8_t>(pixel >> 8));
        spec.Rows.push_back(static_cast<uint8_t>(pixel));
    }
    std::ofstream(file, std::ios::binary) << EncodePng(spec);
}

// The demo's web pages: a title and a line of text for each page the client's settings name, and
// the random value of the web login.
tools::HttpPeer::Reply DemoPage(const tools::HttpPeer::Request& request) {
    struct Page {
        const char* path;
        const char8_t* title;
        const char8_t* line;
    };
    static const Page kPages[] = {
        {"/bank", u8"银行 Bank", u8"The demo's bank: your money is safe here."},
        {"/shop", u8"商城 Shop", u8"The demo's shop: nothing is for sale today."},
        {"/guild", u8"公会 Guild", u8"The demo's guilds: none to join yet."},
        {"/guide", u8"新手指南 Guide",
         u8"Lead with any card; beat a play with a higher one of the same kind, or bomb it."},
        {"/register", u8"注册新用户 Register",
         u8"The demo takes any name and any non-empty password: no account is needed."},
    };
    const std::string path = request.target.substr(0, request.target.find_first_of("?#&"));
    if (path == "/random") return tools::HttpPeer::Reply::Respond(200, "5678", "Content-Type: text/plain\r\n");
    for (const Page& page : kPages) {
        if (path != page.path) continue;
        const std::string title(reinterpret_cast<const char*>(page.title));
        const std::string line(reinterpret_cast<const char*>(page.line));
        return tools::HttpPeer::Reply::Respond(
            200,
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
                "</title></head><body style=\"font-family:sans-serif;background:#f4efe2;margin:40px\"><h1>" + title +
                "</h1><p>" + line + "</p></body></html>",
            "Content-Type: text/html; charset=utf-8\r\n");
    }
    return tools::HttpPeer::Reply::Respond(404, "not a page of the demo", "Content-Type: text/plain\r\n");
}

// The client of this process on the null window: frames of 40 ms on a fake clock, the servers'
// messages waited for in between. It plays the way a player does: fills in the login dialog, takes
// the first server, plays a single and passes at the table, waits out the settlement, sits down
// again for a second round, then leaves.
class HeadlessDemo {
public:
    explicit HeadlessDemo(const std::string& folder) : folder_(folder) {
        std::filesystem::create_directories(folder_ + "screens");
        // Each step reached is printed, and its screen saved when it names one.
        client_.Reached = [this](const std::string& line, const char* screen) {
            std::cout << line << std::endl;
            if (screen != nullptr && client_.HasWindow())
                SavePng(client_.Window(), folder_ + "screens/" + std::string(screen) + ".png");
        };
        SetLoginDialog([this](const std::string& preset, std::string& user, std::string& password) {
            stepper_.Post(platform::WM_USER, 0, 0);
            return ShowLoginDialog(preset, user, password);
        });
    }
    ~HeadlessDemo() { SetLoginDialog(nullptr); }

    int Run() {
        form_ = &client_.Open();
        bool ok = loginShown_;
        if (!ok) std::cout << "stopped before: the login dialog" << std::endl;
        ok =
            ok && Step("logged on", [&] { return form_->LoginProcess() == nullptr && form_->ServerList() != nullptr; });
        ok =
            ok && Step(
                      "servers listed", [&] { return form_->ServerList()->GetServerList() != nullptr; }, "server-list");
        if (ok) form_->ServerList()->ChooseServer(form_->StoredData().Servers.front().Name);
        ok =
            ok && Step(
                      "hall entered", [&] { return form_->Hall() != nullptr && form_->Hall()->Initialised(); }, "hall");
        ok = ok && client_.PlayRound("first round", true);
        // Sitting down again: a click on the first room of the hall.
        if (ok) {
            auto* hall = dynamic_cast<THallProcess*>(form_->Hall()->View());
            VRoomListCellSprite* cell = hall != nullptr ? hall->GetForm()->RoomList->GetCell(0) : nullptr;
            ok = cell != nullptr && cell->GetRoom() != nullptr;
            if (ok) {
                std::cout << "sat down again at room " << cell->GetRoom()->RoomName << std::endl;
                Click(*cell->GetButton());
            } else {
                std::cout << "stopped before: sitting down again (no room in the hall)" << std::endl;
            }
        }
        ok = ok && client_.PlayRound("second round", false);
        if (ok) client_.PressBackToServerList();
        ok = ok && Step("servers listed again", [&] {
                 return form_->Hall() == nullptr && form_->RefreshDoc() == nullptr && form_->ServerList();
             });
        if (ok) std::cout << "  money on the list: " << form_->StoredData().User.Money << std::endl;
        if (ok) form_->ServerList()->ExitClick();
        ok = ok && Step("left the game", [&] { return form_->Closed(); });
        client_.Close();
        form_ = nullptr;
        return ok ? 0 : 1;
    }

private:
    // The login dialog, open in its own loop: drawn for a few frames, saved, filled in, OK.
    void LoginStep() {
        TfrmLogin* dialog = ActiveLoginDialog();
        if (dialog == nullptr) return;
        for (int frame = 0; frame < 10; ++frame) {
            client_.Clock().Advance(40);
            client_.Timer().FireAll();
            client_.Loop().ProcessMessages();
        }
        SavePng(static_cast<platform::NullWindow&>(dialog->GetWindow()), folder_ + "screens/login.png");
        std::cout << "login dialog (any name and any non-empty password log in)" << std::endl;
        loginShown_ = true;
        if (dialog->edtName->Text.empty()) dialog->edtName->Text = "demo";
        dialog->edtPassword->Text = "demo";
        dialog->OkClick(dialog->btnOK);
    }

    void Click(AbstractSprite& sprite) {
        const TRect r = sprite.CalcAbsoluteRect();
        const int32_t x = r.Left + r.Width() / 2, y = r.Top + r.Height() / 2;
        client_.Window().Input().MouseMove(x, y, 0);
        client_.Window().Input().MouseButton(platform::MouseButtonKind::Left, true, x, y, 0);
        client_.Window().Input().MouseButton(platform::MouseButtonKind::Left, false, x, y, 0);
    }

    bool Step(const char* line, const std::function<bool()>& done, const char* screen = nullptr) {
        return client_.Step(line, done, screen);
    }

    std::string folder_;
    tools::HeadlessClient client_;
    platform::HiddenWindow stepper_{[this](platform::Message& m) {
                                        if (m.Msg == platform::WM_USER) LoginStep();
                                    },
                                    &client_.Loop()};
    TfrmMain* form_ = nullptr;
    bool loginShown_ = false;
};

// A Ctrl+C or a termination of the demo ends the client too: the spawn gives it a session of its own,
// out of the terminal's reach.
class SignalForwarder {
public:
    SignalForwarder() {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    }
    ~SignalForwarder() {
        if (thread_.joinable()) {
            pthread_kill(thread_.native_handle(), SIGTERM);
            thread_.join();
        }
    }
    void Forward(pid_t child) {
        thread_ = std::thread([this, child] {
            int signal = 0;
            sigwait(&signals_, &signal);
            std::lock_guard lock(mutex_);
            if (childEnded_) return;
            kill(child, SIGTERM);
            passedOn_ = signal;
        });
    }
    void ChildEnded() {
        std::lock_guard lock(mutex_);
        childEnded_ = true;
    }
    // The signal that ended the demo and was passed on to the client as a SIGTERM; 0 for none. The
    // client ends cleanly on it, with status 0, wherever it was.
    int PassedOn() {
        std::lock_guard lock(mutex_);
        return passedOn_;
    }

private:
    sigset_t signals_;
    std::mutex mutex_;
    bool childEnded_ = false;
    int passedOn_ = 0;
    std::thread thread_;
};

// The client's status as a player reads it: nothing for a normal end, else how it ended and where
// its error log is.
void ReportClientEnd(int status, const std::string& folder) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    std::cerr << "morvek_demo: the client ";
    if (WIFSIGNALED(status))
        std::cerr << "was killed by signal " << WTERMSIG(status) << " (" << strsignal(WTERMSIG(status)) << ")"
                  << (WCOREDUMP(status) ? ", core dumped" : "");
    else
        std::cerr << "exited with status " << WEXITSTATUS(status);
    std::cerr << "; its error log is " << folder << kErrorLogFile
              << (std::filesystem::exists(folder + kErrorLogFile) ? "" : " (not written)") << "\n";
}

int RunDesktop(const std::string& morvek, const std::string& folder, const std::vector<std::string>& args,
               SignalForwarder& forwarder, int& rawStatus) {
    // The program's folder is where it finds the picture package: it runs from the demo folder.
    const std::string program = folder + "morvek";
    std::error_code error;
    std::filesystem::remove(program, error);
    std::filesystem::create_hard_link(morvek, program, error);
    if (error) std::filesystem::copy_file(morvek, program, std::filesystem::copy_options::overwrite_existing);
    // The spawn puts the program itself in front of the arguments.
    platform::HostProcess processes;
    const pid_t pid = processes.Spawn(program, args, folder);
    if (pid < 0) {
        std::cerr << "morvek_demo: cannot start " << program << "\n";
        return 2;
    }
    forwarder.Forward(pid);
    rawStatus = processes.Wait(pid);
    forwarder.ChildEnded();
    ReportClientEnd(rawStatus, folder);
    if (WIFEXITED(rawStatus)) return WEXITSTATUS(rawStatus);
    return WIFSIGNALED(rawStatus) ? 128 + WTERMSIG(rawStatus) : 1;
}

// How far a server's script got, once the client has ended early: a block being played gets a
// moment to see the end of its connection; a server waiting for a connection has none to come.
void ReportUnplayed(const char* name, tools::GameServer& server) {
    const bool ended = server.WaitFor(server.Playing() ? std::chrono::seconds(2) : std::chrono::seconds(0));
    if (!ended || server.BlocksStarted() < server.BlockCount())
        std::cout << "morvek_demo: " << name << " stopped before block " << server.BlocksStarted() + 1 << " of "
                  << server.BlockCount() << " (the client did not come to it)" << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: morvek_demo <morvek> <demo folder> <scripts folder> [--headless] [arguments...]\n";
        return 2;
    }
    // Absolute: the headless run changes into the demo folder before it reads the settings there.
    const auto absolute = [](const char* path) { return std::filesystem::absolute(path).lexically_normal().string(); };
    const std::string morvek = absolute(argv[1]);
    std::string folder = absolute(argv[2]);
    if (folder.back() != '/') folder += '/';
    const std::string scripts = absolute(argv[3]) + "/";
    bool headless = false;
    std::vector<std::string> args;
    for (int i = 4; i < argc; ++i) {
        if (std::string(argv[i]) == "--headless")
            headless = true;
        else
            args.push_back(argv[i]);
    }
    try {
        // On a desktop, before the servers' threads exist: they inherit the blocked signals, only the
        // forwarder takes them. Headless, the client is this process and a Ctrl+C ends it as usual.
        std::optional<SignalForwarder> forwarder;
        if (!headless) forwarder.emplace();
        // One story for both servers: the player's money, which the main server's logon gives and
        // the hall's rounds change. The servers serve a long session, however long it is played.
        auto values = std::make_shared<tools::ScriptValues>();
        tools::GameServer hall(tools::ReadFile(scripts + "hall.script"), std::chrono::hours(12), values);
        tools::GameServer main(tools::WithHallPort(tools::ReadFile(scripts + "main.script"), hall.Port()),
                               std::chrono::hours(12), values);
        tools::HttpPeer pages(std::chrono::hours(12), DemoPage);
        const std::string cfg = folder + "LocalCfg.vol";
        const std::pair<const char*, const char*> addresses[] = {
            {"BankURL", "/bank"},   {"ShopURL", "/shop"},        {"ConsortiaURL", "/guild"},
            {"GuideURL", "/guide"}, {"RegularURL", "/register"}, {"LoginWebURL", "/random?user=%s&n=%d"}};
        for (const auto& [key, path] : addresses)
            platform::ProfileIni::WriteString(cfg, "general", key, pages.Url(path));
        tools::PointAtMainServer(folder, main.Port());
        int status = 0;
        if (headless) {
            // The client's settings and package, as the program's start-up reads them.
            // Nobody is there to answer a box: each is printed and answered OK.
            TPrintedBoxes boxes(TPrintedBoxes::TAnswer::Ok, std::cout);
            status = tools::RunInProgramFolder(folder, boxes, [&] { return HeadlessDemo(folder).Run(); });
        } else {
            int rawStatus = 0;
            status = RunDesktop(morvek, folder, args, *forwarder, rawStatus);
            // After a normal end the player left, wherever that was; only an early end tells where
            // the scripts stopped.
            if (!WIFEXITED(rawStatus) || WEXITSTATUS(rawStatus) != 0) {
                ReportUnplayed("main.script", main);
                ReportUnplayed("hall.script", hall);
            } else if (const int signal = forwarder->PassedOn(); signal != 0) {
                // Ended at the demo's signal, however far it had come: not the player's leaving.
                std::cout << "morvek_demo: the client was ended by signal " << SIGTERM << " (" << strsignal(SIGTERM)
                          << "), passed on from the demo's own signal " << signal << " (" << strsignal(signal) << ")"
                          << std::endl;
            } else if (main.BlocksStarted() == 0) {
                // A SIGTERM sent to the client itself ends it as cleanly, with the same status.
                std::cout << "morvek_demo: the client ended without a logon: another Morvek client of this user "
                             "may be running (one client runs per user), the login was cancelled, or a signal "
                             "(SIGTERM, SIGINT) sent to the client ended it"
                          << std::endl;
            }
        }
        for (tools::GameServer* server : {&main, &hall}) {
            for (const std::string& flag : server->Flags()) {
                std::cerr << "script flag: " << flag << "\n";
                status = status == 0 ? 1 : status;
            }
        }
        return status;
    } catch (const std::exception& e) {
        std::cerr << "morvek_demo: " << e.what() << "\n";
        return 2;
    }
}
