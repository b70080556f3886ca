/*
 * Fake play and wait views and a fake replay link that write each call they receive into one
 * vector the test owns, prefixed "play.", "wait." or "link.", so a single list shows the order of
 * calls across all three. The views also keep the callback sets handed to them, so a test can
 * invoke those callbacks as the screen's user would. FakeReplayLink installs itself through
 * SetReplayLink when made and puts back the link that call returned when destroyed, so links must
 * be destroyed in the reverse order of their making. Each object holds a reference to the vector,
 * which must outlive it.
 */
#pragma once

#include <string>
#include <vector>

#include "net/InRoomDoc_Base.h"
#include "net/ReplayLink.h"

namespace morvek::test {

// The two views of a table screen, writing every call as one line into a shared list ("play." or
// "wait." and the call), and keeping the callbacks they were handed.
class RecordingPlayView final : public IPaiRoomProcess_Base {
public:
    // Only a reference is kept, so the list must outlive the view.
    explicit RecordingPlayView(std::vector<std::string>& calls) : calls_(calls) {}
    // Empty until SetCallbacks; a test calls these to act on the table as the play view's user.
    TPlayViewCallbacks Callbacks;

    void Redraw() override { Add("Redraw"); }
    void GameIdChanged() override { Add("GameIdChanged"); }
    void ChatLine(const std::string& from, const std::string& to, const std::string& text, int32_t kind,
                  bool isPrivate) override {
        // ("a", "b", "hi", 2, true) gives "play.ChatLine(a|b|hi|2|true)".
        Add("ChatLine(" + from + "|" + to + "|" + text + "|" + std::to_string(kind) + "|" + Flag(isPrivate) + ")");
    }
    void SeatFlagsChanged(int32_t seat) override { Add("SeatFlagsChanged(" + std::to_string(seat) + ")"); }
    void SeatReturned(int32_t seat) override { Add("SeatReturned(" + std::to_string(seat) + ")"); }
    void ActivePlayer(int32_t seat) override { Add("ActivePlayer(" + std::to_string(seat) + ")"); }
    void SetActive(bool active) override { Add("SetActive(" + Flag(active) + ")"); }
    void SetCallbacks(const TPlayViewCallbacks& callbacks) override {
        // Stored before the line is added, so the callbacks are already usable when a test sees
        // "play.SetCallbacks".
        Callbacks = callbacks;
        Add("SetCallbacks");
    }
    void Countdown(int32_t seat, int32_t time, uint32_t tick, bool flag) override {
        Add("Countdown(" + std::to_string(seat) + "|" + std::to_string(time) + "|" + std::to_string(tick) + "|" +
            Flag(flag) + ")");
    }
    void ServerReplace(int32_t value, bool flag) override {
        Add("ServerReplace(" + std::to_string(value) + "|" + Flag(flag) + ")");
    }

private:
    static std::string Flag(bool flag) { return flag ? "true" : "false"; }
    // The "play." prefix tells these lines apart from the wait view's lines in the shared list.
    void Add(const std::string& call) { calls_.push_back("play." + call); }
    std::vector<std::string>& calls_;
};

class RecordingWaitView final : public IRoomWaitProcess_Base {
public:
    explicit RecordingWaitView(std::vector<std::string>& calls) : calls_(calls) {}
    // Empty until SetCallbacks, which the wait view's user acts through.
    TWaitViewCallbacks Callbacks;

    void Redraw() override { Add("Redraw"); }
    void GameIdChanged() override { Add("GameIdChanged"); }
    void ChatLine(const std::string& from, const std::string& to, const std::string& text, int32_t kind,
                  bool isPrivate) override {
        Add("ChatLine(" + from + "|" + to + "|" + text + "|" + std::to_string(kind) + "|" + Flag(isPrivate) + ")");
    }
    void SeatStarted(int32_t seat) override { Add("SeatStarted(" + std::to_string(seat) + ")"); }
    void WaitForStart(bool flag, int32_t value, uint32_t tick) override {
        // (true, 3, 100) gives "wait.WaitForStart(true|3|100)".
        Add("WaitForStart(" + Flag(flag) + "|" + std::to_string(value) + "|" + std::to_string(tick) + ")");
    }
    void SetCallbacks(const TWaitViewCallbacks& callbacks) override {
        Callbacks = callbacks;
        Add("SetCallbacks");
    }
    void SeatCountdown(int32_t seat, int32_t time, uint32_t tick, bool flag) override {
        Add("SeatCountdown(" + std::to_string(seat) + "|" + std::to_string(time) + "|" + std::to_string(tick) + "|" +
            Flag(flag) + ")");
    }
    void GameBegun() override { Add("GameBegun"); }

private:
    static std::string Flag(bool flag) { return flag ? "true" : "false"; }
    // The "wait." prefix keeps these lines apart from the play view's lines in the same list.
    void Add(const std::string& call) { calls_.push_back("wait." + call); }
    std::vector<std::string>& calls_;
};

// The replay object as the table layer sees it, installed while it lives.
class FakeReplayLink final : public IReplayLink {
public:
    // previous_ holds what SetReplayLink returned when this link was installed, so the destructor
    // can put it back.
    explicit FakeReplayLink(std::vector<std::string>& calls) : calls_(calls), previous_(SetReplayLink(this)) {}
    ~FakeReplayLink() override { SetReplayLink(previous_); }
    // Copying is deleted, so only one object installs this link and restores the previous one.
    FakeReplayLink(const FakeReplayLink&) = delete;
    FakeReplayLink& operator=(const FakeReplayLink&) = delete;

    // What PlayerActive answers; a test sets it to make the replay look active or idle.
    bool Playing = false;
    // The last table handed over, or null after SetTable(nullptr).
    TPaiShiData_Base* Table = nullptr;

    void SetTable(TPaiShiData_Base* table) override {
        Table = table;
        // The pointer is not printed; only whether it was null shows in the line.
        calls_.push_back(table != nullptr ? "link.SetTable" : "link.SetTable(null)");
    }
    void FormatStartLines() override { calls_.push_back("link.FormatStartLines"); }
    bool PlayerActive() const override { return Playing; }
    void SetPaiPuFlag(bool flag) override {
        calls_.push_back(flag ? "link.SetPaiPuFlag(true)" : "link.SetPaiPuFlag(false)");
    }

private:
    std::vector<std::string>& calls_;
    IReplayLink* previous_;
};

}  // namespace morvek::test
