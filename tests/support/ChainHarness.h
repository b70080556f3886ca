#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/GamePublic.h"
#include "foundation/LocalCfg.h"
#include "lobby/ProgramMain.h"
#include "lobby/frmMain.h"
#include "net/DebugWriteLog.h"
#include "platform/DebugOutput.h"
#include "platform/DisplayModes.h"
#include "platform/FakeClock.h"
#include "platform/FakeProcess.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/SystemInfo.h"
#include "platform/Window.h"
#include "sprites/MessageBox.h"
#include "sprites/q_Impl.h"
#include "table/SoundManager.h"
#include "tests/support/ModalWatchdog.h"
#include "tests/support/RecordingBrinkel.h"
#include "tests/support/RecordingMessageDisplay.h"
#include "tests/support/SettingsGuard.h"
#include "tests/support/SettleNetwork.h"
#include "tests/support/StandInSet.h"
#include "tools/GameServer.h"

namespace morvek::test {

// A script of the demo (tools/scripts/demo).
inline std::string DemoScript(const std::string& name) {
    std::ifstream in(std::string(MORVEK_DEMO_SCRIPTS) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The whole client in the test's process: scripted main and hall servers over loopback (their
// named pauses released by the test, the player's money shared between them), the stand-in set as
// the working folder, a screen on a fake clock and manual frame timers, the login dialog answered
// by `Dialog`, boxes, sounds, spawned programs and display switches recorded; a modal loop that
// nothing closes fails the test. Frames move the fake clock only once the network has
// settled (SettleNetwork): the client's time-outs never run ahead of the servers' answers.
class ChainHarness {
public:
    struct Options {
        platform::WindowBackend Backend = platform::WindowBackend::Null;
        // The configured client size every chain step sets.
        int32_t ScreenWidth = 800;
        int32_t ScreenHeight = 600;
    };

    explicit ChainHarness(Options options) : oldFolder_(std::filesystem::current_path()), options_(options) {
        platform::SetWindowBackend(options.Backend);
        // Descriptions name their pictures relative to the working folder, as the program's is.
        std::filesystem::current_path(MountedStandInSet::Folder());
        LocalCfg() = TLocalCfg{};
        GamePublic().ScreenWidth = options.ScreenWidth;
        GamePublic().ScreenHeight = options.ScreenHeight;
        FirstLogin() = true;
        LoadSoundConfig();
        previousHost_ = SetMessageBoxHost(TMessageBoxHost{&loop, &clock, &timer, nullptr});
        previousDialog_ = SetLoginDialog([this](const std::string& preset, std::string& user, std::string& password) {
            dialogs.push_back(preset);
            return Dialog(preset, user, password);
        });
        previousHandler_ = platform::SetApplicationExceptionHandler([this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                exceptions.push_back(e.what());
            } catch (...) {
                exceptions.push_back("?");
            }
        });
        info.SetMachineId("0123456789abcdef0123456789abcdef");
    }
    virtual ~ChainHarness() {
        form.reset();
        main.reset();
        hall.reset();
        FreeMusicManager();
        FreeSoundManager();
        FreeSoundConfig();
        platform::SetApplicationExceptionHandler(previousHandler_);
        SetLoginDialog(previousDialog_);
        SetMessageBoxHost(previousHost_);
        LocalCfg() = TLocalCfg{};
        GamePublic().ScreenWidth = TGamePublic{}.ScreenWidth;
        GamePublic().ScreenHeight = TGamePublic{}.ScreenHeight;
        std::filesystem::current_path(oldFolder_);
        platform::SetWindowBackend(platform::WindowBackend::Null);
    }
    ChainHarness(const ChainHarness&) = delete;
    ChainHarness& operator=(const ChainHarness&) = delete;

    // The servers' own lifetime outlasts any test (its bound is kHungTestSeconds): a server that
    // closes first sends the client back to the login, and two played rounds took 230 s under a
    // stress run. A hung test ends at its own bound.
    static constexpr std::chrono::minutes kServerBound{10};

    // The hall server first: the main server's list points at it ("{hall-port}"). One story: the
    // player's money is the main server's and the hall's rounds change it.
    void Open(const std::string& mainScript, const std::string& hallScript) {
        auto values = std::make_shared<tools::ScriptValues>();
        hall =
            std::make_unique<tools::GameServer>(hallScript, kServerBound, values, tools::GameServer::Pauses::Released);
        std::string text = mainScript;
        const std::string key = "{hall-port}";
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at))
            text.replace(at, key.size(), std::to_string(hall->Port()));
        main = std::make_unique<tools::GameServer>(text, kServerBound, values, tools::GameServer::Pauses::Released);
        LocalCfg().HostAddress = "127.0.0.1";
        LocalCfg().HostPort = main->Port();
    }
    // The demo's own two scripts.
    void OpenDemo() { Open(DemoScript("main.script"), DemoScript("hall.script")); }

    TMainFormHooks Hooks() {
        TMainFormHooks hooks;
        hooks.Clock = &clock;
        hooks.Sleep = [this](uint32_t ms) {
            sleeps.push_back(ms);
            if (onSleep) onSleep(ms);
        };
        hooks.Processes = &processes;
        hooks.DisplayModes = &modes;
        hooks.Login = TLoginProcessHooks{&clock, {&clock, &info}};
        hooks.Refresh = {&clock, &info};
        hooks.Hall = {&clock, &info};
        hooks.Screen = [this](platform::Window& window) {
            window_ = &window;
            return std::make_unique<VQScreen>(window, clock, timer);
        };
        return hooks;
    }
    void MakeForm() { form = std::make_unique<TfrmMain>(loop, Hooks()); }

    // Waits until nothing is in flight (the test fails when that takes over kSettleBound).
    bool Settle() { return SettleNetwork(loop, {main.get(), hall.get()}); }

    // One frame of 40 ms on the fake clock: the frame timers, the screen, the messages.
    void Frame() {
        clock.Advance(40);
        timer.FireAll();
        if (form && form->Screen()) form->Screen()->RunFrame();
        loop.ProcessMessages();
        if (onFrame) onFrame();
    }
    // Frames until done(), each once the network has settled, at most `frames` of them.
    bool Drive(const std::function<bool()>& done, int frames = 1500) {
        for (int i = 0; i < frames; ++i) {
            if (!Settle()) return false;
            if (done()) return true;
            if (form->Closed()) {
                ADD_FAILURE() << "the form closed after " << i << " frames";
                return false;
            }
            Frame();
        }
        if (Settle() && done()) return true;
        ADD_FAILURE() << "not done after " << frames << " frames";
        return false;
    }
    // `count` settled frames.
    void Frames(int count) {
        Drive([&] { return count-- <= 0; });
    }

    // The login dialog's answer; the default answers "demo" / "demo".
    std::function<bool(const std::string& preset, std::string& user, std::string& password)> Dialog =
        [](const std::string&, std::string& user, std::string& password) {
            user = "demo";
            password = "demo";
            return true;
        };

    // The logon names the debug log's files after its user: the name goes with the test.
    ScopedDebugLogPrefix logPrefix_;
    // The login sets it; the next test finds it as this one did.
    ScopedRestore<bool> firstLogin_{FirstLogin()};
    std::filesystem::path oldFolder_;
    const Options options_;
    platform::ScopedDebugOutputCapture capture;
    MountedStandInSet set;
    RecordingBrinkel brinkel;
    RecordingMessageDisplay boxes;
    platform::FakeClock clock;
    platform::ManualMultimediaTimer timer;
    platform::MessageLoop loop{clock};
    ModalWatchdog modalWatchdog{loop};
    platform::FakeSystemInfo info;
    platform::FakeProcess processes;
    platform::RecordingDisplayModes modes;
    std::unique_ptr<tools::GameServer> hall;
    std::unique_ptr<tools::GameServer> main;
    std::unique_ptr<TfrmMain> form;
    // The form's window, once its screen is made.
    platform::Window* window_ = nullptr;
    // Runs inside the form's waits, which take no time here; and after each frame.
    std::function<void(uint32_t)> onSleep;
    std::function<void()> onFrame;
    std::vector<std::string> dialogs;
    std::vector<std::string> exceptions;
    std::vector<uint32_t> sleeps;

private:
    TMessageBoxHost previousHost_;
    TLoginDialogFunction previousDialog_;
    platform::ApplicationExceptionHandler previousHandler_;
};

}  // namespace morvek::test
