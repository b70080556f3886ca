#pragma once
// The client of this process on the null window, as the demo's headless run and the soak drive it:
// frames of 40 ms on a fake clock, the servers' messages waited for in between, every box answered
// by the message display the caller installs.

#include <condition_variable>  // also std::chrono: <chrono> itself cannot be compiled to GBK
#include <functional>
#include <memory>
#include <string>

#include "lobby/frmMain.h"
#include "platform/DisplayModes.h"
#include "platform/FakeClock.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/Window.h"
#include "sprites/MessageBox.h"

namespace morvek {
class TPaiRoomProcess;
class VMorvekHandCardSprite;
}  // namespace morvek

namespace morvek::tools {

std::string ReadFile(const std::string& path);
// The main server's script with the hall server's port for "{hall-port}".
std::string WithHallPort(std::string text, int port);

// Points the client's settings in `folder` (ending in "/") at the main server on loopback `port`
// and gives them a user name when they have none.
void PointAtMainServer(const std::string& folder, int port);

// Runs `run` as the program's start-up has the client: `folder` (ending in "/") as its program and
// working folder, its settings, sound settings and picture package loaded, `boxes` answering every
// message box; all of it undone after. Answers what `run` answers. As the program, a picture package
// that cannot be mounted is told through `boxes` (the damaged-install box) and nothing runs
// (kStartupErrorStatus), and a setting that cannot be saved is told there once a run, from inside
// the write: `boxes` must not run a loop.
int RunInProgramFolder(const std::string& folder, IMessageDisplay& boxes, const std::function<int()>& run);

// The longest a step waits, in real time: longer than the longest time-out the client keeps on its
// own (the logon's, from its last connect), so that a step the client ends by a time-out sees it end.
extern const std::chrono::milliseconds kStepBound;
// The most real time the client spends on the servers' messages before it draws the next frame, as
// the program's loop, which handles them between two frames.
constexpr std::chrono::milliseconds kMessagesPerFrameBound{40};

class HeadlessClient {
public:
    // A step not reached within `stepBound` of real time counts as failed.
    explicit HeadlessClient(std::chrono::milliseconds stepBound = kStepBound);
    ~HeadlessClient();
    HeadlessClient(const HeadlessClient&) = delete;
    HeadlessClient& operator=(const HeadlessClient&) = delete;

    // The main form on the null window; its login starts at once (set the login dialog first).
    TfrmMain& Open();
    TfrmMain& Form() { return *form_; }
    platform::NullWindow& Window() { return *window_; }
    bool HasWindow() const { return window_ != nullptr; }
    platform::FakeClock& Clock() { return clock_; }
    platform::ManualMultimediaTimer& Timer() { return timer_; }
    platform::MessageLoop& Loop() { return loop_; }

    // Told each step reached (with the name of its screen, or null) and each remark on the way.
    std::function<void(const std::string& line, const char* screen)> Reached;

    // Plays frames until `done` holds; when it does not within the step bound or the form closed
    // first, prints "stopped before: " and `line`. Before each frame every message the servers
    // have sent by then is handled (for at most kMessagesPerFrameBound), as the program handles
    // them between two frames. Answers `done`.
    bool Step(const std::string& line, const std::function<bool()>& done, const char* screen = nullptr);
    // One round at the table the server seats the player at, as a player plays the demo's: a
    // single played, a pass, the settlement, back in the hall with the money the round left.
    // `name` starts each step's line; `screens` names the table's screens for Reached.
    bool PlayRound(const std::string& name, bool screens);
    // True once `count` frames have passed since the last call that returned true.
    bool Frames(int count);
    // The hall's key back to the server list (Ctrl+Shift+Alt+O).
    void PressBackToServerList();
    // Frees the form and the two sound managers it made.
    void Close();

private:
    TPaiRoomProcess* Table() const;
    VMorvekHandCardSprite* OnTurn() const;
    void Say(const std::string& line) {
        if (Reached) Reached(line, nullptr);
    }

    // Handles what the connections have brought, until nothing is in flight or the bound passed.
    void HandleArrived();

    const std::chrono::milliseconds stepBound_;
    platform::FakeClock clock_;
    platform::ManualMultimediaTimer timer_;
    platform::MessageLoop loop_;
    platform::RecordingDisplayModes modes_;
    std::unique_ptr<TfrmMain> form_;
    platform::NullWindow* window_ = nullptr;
    int waited_ = 0;
};

}  // namespace morvek::tools
