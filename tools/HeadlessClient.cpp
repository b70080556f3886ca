/*
 * Sets up a client program folder and drives the client's main form without a screen, for a
 * headless run. RunInProgramFolder loads the settings, sound settings and picture package, then
 * undoes them in reverse after `run`. HeadlessClient ties every clock hook of the form to one fake
 * clock. Step advances that clock 40 ms a frame, fires the manual timer, draws and pumps the
 * shared message loop until a condition holds. Between frames, HandleArrived lets the servers'
 * replies land. PlayRound chains Steps in a fixed order, and each stage is tried only if the one
 * before it was reached.
 */
#include "tools/HeadlessClient.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "foundation/GamePublic.h"
#include "foundation/LocalCfg.h"
#include "foundation/VirtualFileSystem.h"
#include "lobby/MVInHallDoc.h"
#include "lobby/MainServerDoc.h"
#include "lobby/ProgramMain.h"
#include "net/UnitCommInter.h"
#include "net/UnitCommThread.h"
#include "platform/CodePage.h"
#include "platform/HiddenWindow.h"
#include "platform/Paths.h"
#include "platform/ProfileIni.h"
#include "platform/TcpClient.h"
#include "platform/WindowMessages.h"
#include "sprites/q_Impl.h"
#include "table/BalanceProcess.h"
#include "table/InRoomDoc.h"
#include "table/MorvekHandCardSprite.h"
#include "table/PaiRoomForm.h"
#include "table/PaiRoomProcess.h"
#include "table/SoundManager.h"

namespace morvek::tools {

// Reads the whole file as bytes and throws if it cannot be opened.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces every occurrence. The search resumes at the replaced spot, which is safe because the
// digits cannot start the key again: "a{hall-port}b" with 5001 becomes "a5001b".
std::string WithHallPort(std::string text, int port) {
    const std::string key = "{hall-port}";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at))
        text.replace(at, key.size(), std::to_string(port));
    return text;
}

// Host and port are always overwritten, but an existing user name is kept; "demo" is written only
// when the name reads back empty.
void PointAtMainServer(const std::string& folder, int port) {
    const std::string cfg = folder + "LocalCfg.vol";
    platform::ProfileIni::WriteString(cfg, "general", "HostAddress", "127.0.0.1");
    platform::ProfileIni::WriteString(cfg, "general", "HostPort", std::to_string(port));
    if (platform::ProfileIni::ReadString(cfg, "general", "UserName", "").empty())
        platform::ProfileIni::WriteString(cfg, "general", "UserName", "demo");
}

int RunInProgramFolder(const std::string& folder, IMessageDisplay& boxes, const std::function<int()>& run) {
    // No desktop session, so no sound card to play on: the sound goes to SDL's dummy driver (unless
    // the caller chose one) instead of a screen of audio errors.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    platform::Paths::ScopedProgramFolder programFolder(folder);
    std::filesystem::current_path(folder);
    InitLocalCfg();
    InitGamePublic();
    LoadSoundConfig();
    // The previous display is kept so it can be put back before returning.
    IMessageDisplay* previous = SetMessageDisplay(&boxes);
    // As the program: a setting that cannot be saved goes to the error log and, once a run, to the
    // player. The headless displays run no loop of their own, so the box may open inside the write.
    bool told = false;
    TLocalCfgWriteFailed previousFailed = SetLocalCfgWriteFailed([&](const std::string& error) {
        WriteCommErrorLog(" LocalCfg Error " + error);
        // std::exchange hands back the old flag. The first failure sees false and shows the box,
        // and every later failure sees true and only logs.
        if (std::exchange(told, true)) return;
        boxes.ShowMessage(kSettingsNotSavedText, kMessageBoxCaption);
    });
    // This status stays in place when the package fails to mount and `run` is never called.
    int status = kStartupErrorStatus;
    const std::string package = folder + kPicturePackage;
    if (MountPackage(package)) {
        status = run();
    } else {
        // The program cannot run without its pictures: the player is told which file to reinstall.
        WriteCommErrorLog(" Package Error cannot mount:" + package);
        boxes.ShowMessage(DamagedInstallText(platform::Utf8ToGbk(package)), kMessageBoxCaption);
    }
    // Teardown runs in the reverse order of setup: the hooks are restored first, then the package
    // and the loaded settings are freed.
    SetLocalCfgWriteFailed(std::move(previousFailed));
    SetMessageDisplay(previous);
    UnmountPackages();
    FreeSoundConfig();
    FreeGamePublic();
    FreeLocalCfg();
    return status;
}

// The logon time-out plus a 15 s margin, so a step waiting on that time-out still sees it fire
// within the bound.
const std::chrono::milliseconds kStepBound{kLogonTimeoutMs + 15000};

HeadlessClient::HeadlessClient(std::chrono::milliseconds stepBound) : stepBound_(stepBound) {
    platform::SetNullDisplaySize(1024, 768);
    // Message boxes share this client's loop, clock and timer, so a box opened during a frame is
    // pumped by the same Step loop.
    SetMessageBoxHost(TMessageBoxHost{&loop_, &clock_, &timer_, nullptr});
}

HeadlessClient::~HeadlessClient() { Close(); }

TfrmMain& HeadlessClient::Open() {
    TMainFormHooks hooks;
    hooks.Clock = &clock_;
    // Sleep does nothing, so the form never blocks real time; only Step's Advance moves the clock.
    hooks.Sleep = [](uint32_t) {};
    hooks.DisplayModes = &modes_;
    hooks.Login.Clock = &clock_;
    hooks.Login.Doc.Clock = &clock_;
    hooks.Refresh.Clock = &clock_;
    hooks.Hall.Clock = &clock_;
    hooks.Screen = [this](platform::Window& window) {
        // The window pointer is captured when the form builds its screen; it stays null until then
        // and is cleared by Close.
        window_ = static_cast<platform::NullWindow*>(&window);
        return std::make_unique<VQScreen>(window, clock_, timer_);
    };
    form_ = std::make_unique<TfrmMain>(loop_, hooks);
    return *form_;
}

// Each iteration checks `done`, sometimes waits in real time, handles arrivals, advances the fake
// clock 40 ms, fires due timers, draws one frame and pumps messages. Ten frames therefore move the
// fake clock 400 ms.
bool HeadlessClient::Step(const std::string& line, const std::function<bool()>& done, const char* screen) {
    const auto deadline = std::chrono::steady_clock::now() + stepBound_;
    for (int frame = 0; std::chrono::steady_clock::now() < deadline; ++frame) {
        if (done()) {
            if (Reached) Reached(line, screen);
            return true;
        }
        // Now and then a real moment for the servers to answer what the client sent.
        if (frame % 4 == 0) {
            // Frames 0, 4, 8 and so on run the loop modally until a timer of at least
            // kMinTimerIntervalMs fires, which gives the servers real time to answer.
            bool expired = false;
            platform::HiddenWindow guard([&](platform::Message& m) { expired = m.Msg == platform::WM_TIMER; });
            guard.SetTimer(1, platform::kMinTimerIntervalMs);
            loop_.RunModal([&] { return expired; });
        }
        HandleArrived();
        // A closed form ends the step early unless the condition already holds.
        if (form_->Closed() && !done()) break;
        clock_.Advance(40);
        timer_.FireAll();
        form_->Screen()->RunFrame();
        loop_.ProcessMessages();
    }
    std::cout << "stopped before: " << line << std::endl;
    // `done` is checked once more, so a condition met on the last frame still counts, even after
    // the "stopped before" line.
    return done();
}

void HeadlessClient::HandleArrived() {
    // A connection hands the loop one frame at a time and reads the next only once that is handled,
    // so the loop waits for each, as the program's does between two frames, until nothing is in
    // flight: the loop has nothing waiting and every connection waits in a read with nothing come.
    const auto settled = [this] {
        // Activity is sampled before and after the other checks. If a connection moved data
        // meanwhile, the two counts differ and the wait goes on.
        const uint64_t seen = platform::TcpActivity();
        return !loop_.AnyMessageWaiting() && AllCommAttemptsSettled() && platform::AllTcpClientsSettled() &&
               platform::TcpActivity() == seen;
    };
    bool expired = false;
    platform::HiddenWindow guard([&](platform::Message& m) { expired = m.Msg == platform::WM_TIMER; });
    // The timer caps the wait at kMessagesPerFrameBound even if connections never settle.
    guard.SetTimer(1, static_cast<uint32_t>(kMessagesPerFrameBound.count()));
    loop_.RunModal([&] { return expired || settled(); });
}

TPaiRoomProcess* HeadlessClient::Table() const {
    // Null when no room is open or when the room's process is not a TPaiRoomProcess.
    return form_->Room() != nullptr ? dynamic_cast<TPaiRoomProcess*>(form_->Room()->GetTableProcess()) : nullptr;
}

VMorvekHandCardSprite* HeadlessClient::OnTurn() const {
    TPaiRoomProcess* table = Table();
    VMorvekHandCardSprite* hand = table != nullptr ? table->GetForm()->OwnHand() : nullptr;
    // The hand counts as on turn only while its turn mode is 1; otherwise the answer is null.
    return hand != nullptr && hand->GetTurnMode() == 1 ? hand : nullptr;
}

bool HeadlessClient::PlayRound(const std::string& name, bool screens) {
    const std::string prefix = name + ": ";
    // Every later stage is joined with `ok`, so the first unreached stage skips all the rest.
    bool ok = Step(
        prefix + "table dealt, the player's turn", [&] { return OnTurn() != nullptr; }, screens ? "table" : nullptr);
    if (ok) {
        VMorvekHandCardSprite* hand = OnTurn();
        const TCardNoArray& cards = form_->Room()->Table().MyPlayer().PaiInfo().Cards;
        Say("  " + std::to_string(cards.size()) + " cards in the hand; plays card " +
            std::to_string(int(cards.back())));
        // The last card of the hand is selected as a single. If the play button is not clickable,
        // the round fails here.
        hand->SelectCardsOfNumber(cards.back(), 1);
        VButtonSprite* play = Table()->GetForm()->PlayButton();
        ok = play->GetClickable();
        if (ok) play->OnClick(play);
    }
    ok = ok && Step(prefix + "played; the right seat bombs, the player's turn again",
                    [&] { return OnTurn() != nullptr && Table()->GetForm()->PassButton()->GetVisible(); });
    if (ok) {
        VButtonSprite* pass = Table()->GetForm()->PassButton();
        pass->OnClick(pass);
    }
    ok = ok && Step(
                   prefix + "passed; the settlement",
                   [&] {
                       TPaiRoomProcess* table = Table();
                       return table != nullptr && table->GetBalanceProcess() != nullptr &&
                              table->GetBalanceProcess()->GetContinue() != nullptr;
                   },
                   screens ? "settlement" : nullptr);
    // The settlement line prints each seat's round money with a sign, for example "+20" or "-10".
    // It is built only when someone listens.
    if (ok && Reached) {
        const TPaiShiData& data = form_->Room()->Table();
        std::ostringstream line;
        line << "  settlement:";
        for (int32_t seat = 0; seat < data.PlayerCount(); ++seat)
            line << " " << data.Players(seat).GetName() << " " << std::showpos << data.Players(seat).RoundMoney
                 << std::noshowpos;
        Say(line.str());
    }
    ok = ok && Step(
                   prefix + "over, back in the hall",
                   [&] { return form_->Room() == nullptr && form_->Hall() != nullptr && Frames(25); },
                   screens ? "hall-again" : nullptr);
    if (ok && Reached) {
        const TUser* own = form_->Hall()->Data().Users.Find(form_->Hall()->Data().UserName);
        // If the player's own user is not in the hall list, 0 is shown.
        Say("  money in the hall: " + std::to_string(own != nullptr ? own->User.Money : 0));
    }
    return ok;
}

// The counter is shared by every caller and resets when it reports true. With count 3, the calls
// answer false, false, true, and then the count starts again.
bool HeadlessClient::Frames(int count) { return ++waited_ >= count ? (waited_ = 0, true) : false; }

void HeadlessClient::PressBackToServerList() {
    const uint8_t keys = platform::kShiftBitCtrl | platform::kShiftBitShift | platform::kShiftBitAlt;
    // Down then up, with all three shift bits held in both.
    window_->Input().KeyDown('O', keys);
    window_->Input().KeyUp('O', keys);
}

void HeadlessClient::Close() {
    // Returns early when there is no form, so the destructor's call after an explicit Close does
    // nothing.
    if (form_ == nullptr) return;
    form_.reset();
    window_ = nullptr;
    FreeMusicManager();
    FreeSoundManager();
}

}  // namespace morvek::tools
