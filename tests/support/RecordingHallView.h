/*
 * Stands in for the hall screen built through a THallViewFactory, so tests see what the hall
 * drives on its view in the same list as the document lines. RecordingHallViewFactory builds each
 * view on the caller's list and points Last at it. The view clears Last in its destructor only if
 * it is still the newest, which lets a test tell whether the current view is gone. Setters store
 * what they are handed in public fields, so a test can call listeners and callbacks as the screen
 * would. The list and the factory must outlive every view, since each view writes through
 * references to both.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lobby/HallView.h"
#include "tests/support/RecordingHallDocs.h"

namespace morvek::test {

// Stands in for the hall screen: records every call as "view.<Operation>(<arguments>)" (without
// arguments "view.<Operation>") into the
// shared list, keeps what the document hands it and answers GetViewState with the last state set
// (or State when none was).
class RecordingHallView final : public IHallView {
public:
    // last points at the factory's Last field. The view neither owns it nor the list.
    RecordingHallView(std::vector<std::string>& calls, RecordingHallView** last) : calls_(calls), last_(last) {}
    // "view.Destroy" is logged first. Last is cleared only when it still names this view, so
    // destroying an older view leaves a newer one in place.
    ~RecordingHallView() override {
        calls_.push_back("view.Destroy");
        if (*last_ == this) *last_ = nullptr;
    }

    // Pointers handed in by the document. The view does not own them and never frees them.
    THallData* Data = nullptr;
    IHallListener* Listener = nullptr;
    INewPlayerMissionListener* MissionListener = nullptr;
    TProcessFinishEvent OnFinish;
    // Public, so a test can preset the state that GetViewState reports before the document first
    // asks.
    std::string State = "00";
    THallJoinCallback QijuJoin, QijuCreate;
    THallActionCallback LeaveGame, BackToMainServer, AutoJoin;
    THallChatCallback Chat, ConsortiaChat, GroupChat;
    THallChannelChatCallback ChannelChat;
    THallNameCallback AddFriend, DeleteFriend, AddBadMan, DeleteBadMan;
    THallQueueCallback Queue;

    void SetHallData(THallData* data) override {
        Data = data;
        Record("SetHallData");
    }
    void Start() override { Record("Start"); }
    void Refresh() override { Record("Refresh"); }
    void RefreshFriendPanels() override { Record("RefreshFriendPanels"); }
    void RefreshRooms() override { Record("RefreshRooms"); }
    void RefreshFriendList() override { Record("RefreshFriendList"); }
    void JackpotMoney(int64_t money) override { Record("JackpotMoney", money); }
    void JackpotText(int32_t value, const std::string& text) override { Record("JackpotText", value, text); }
    void LotteryText(const std::string& text) override { Record("LotteryText", text); }
    void SetListener(IHallListener* listener) override {
        Listener = listener;
        Record("SetListener");
    }
    void AddChat(const std::string& from, const std::string& to, const std::string& text, int32_t kind,
                 bool isPrivate) override {
        Record("AddChat", from, to, text, kind, isPrivate);
    }
    // Reading the event writes no line.
    TProcessFinishEvent GetOnFinish() override { return OnFinish; }
    void SetOnFinish(TProcessFinishEvent event) override {
        OnFinish = event;
        Record("SetOnFinish");
    }
    void NotEnoughMoney(const std::string& text) override { Record("NotEnoughMoney", text); }
    void InitFinished() override { Record("InitFinished"); }
    // Read without recording, so polling the state never adds lines.
    std::string GetViewState() override { return State; }
    void SetViewState(const std::string& state) override {
        // An empty state is still logged, as "view.SetViewState()", but leaves the stored state as
        // it was. For example, after "12" and then "", GetViewState gives "12".
        if (!state.empty()) State = state;
        Record("SetViewState", state);
    }
    void GroupUserList(const TStringArray& a, const TStringArray& b, const TStringArray& c,
                       const TStringArray& d) override {
        Record("GroupUserList", a, b, c, d);
    }
    void GroupInvite(const std::string& name, int32_t value) override { Record("GroupInvite", name, value); }
    void GroupChanged() override { Record("GroupChanged"); }
    void SetRoomPage(int32_t page) override { Record("SetRoomPage", page); }
    void ConsortiaAffiche(const std::string& text) override { Record("ConsortiaAffiche", text); }
    void ConsortiaInvite(const std::string& a, const std::string& b, const std::string& c,
                         const std::string& d) override {
        Record("ConsortiaInvite", a, b, c, d);
    }
    void ConsortiaLeaguer() override { Record("ConsortiaLeaguer"); }
    void AutoReplyInvite(int32_t kind) override { Record("AutoReplyInvite", kind); }
    void SucceedSendInvite(int32_t value) override { Record("SucceedSendInvite", value); }

    // These setters store the callback and add no line. The whole group is announced only by the
    // "view.Callbacks" line that SetQueue writes.
    void SetQijuJoin(THallJoinCallback c) override { QijuJoin = c; }
    void SetLeaveGame(THallActionCallback c) override { LeaveGame = c; }
    void SetBackToMainServer(THallActionCallback c) override { BackToMainServer = c; }
    void SetChat(THallChatCallback c) override { Chat = c; }
    void SetConsortiaChat(THallChatCallback c) override { ConsortiaChat = c; }
    void SetGroupChat(THallChatCallback c) override { GroupChat = c; }
    void SetChannelChat(THallChannelChatCallback c) override { ChannelChat = c; }
    void SetAddFriend(THallNameCallback c) override { AddFriend = c; }
    void SetDeleteFriend(THallNameCallback c) override { DeleteFriend = c; }
    void SetAddBadMan(THallNameCallback c) override { AddBadMan = c; }
    void SetDeleteBadMan(THallNameCallback c) override { DeleteBadMan = c; }
    void SetAutoJoin(THallActionCallback c) override { AutoJoin = c; }
    void SetQijuCreate(THallJoinCallback c) override { QijuCreate = c; }
    // The single line for the callback group is written here, so its place in the list follows
    // when SetQueue was called, not the other setters.
    void SetQueue(THallQueueCallback c) override {
        Queue = c;
        Record("Callbacks");
    }

    // The mission calls keep only the key and the listed fields in the line. The unnamed text and
    // stamp arguments are dropped.
    void MissionData(const std::string& key, const std::string&, const std::string&, const std::string&, int32_t,
                     bool accepted) override {
        Record("MissionData", key, accepted);
    }
    void MissionSpan(const std::string& key, const std::string&, bool) override { Record("MissionSpan", key); }
    void MissionAccepted(const std::string& key, bool accepted) override { Record("MissionAccepted", key, accepted); }
    void MissionEvolved(const std::string& key, const std::string& progress, bool gained, int32_t remaining,
                        uint32_t) override {
        Record("MissionEvolved", key, progress, gained, remaining);
    }
    void MissionCompleted(const std::string& key, bool success) override { Record("MissionCompleted", key, success); }
    void MissionPrize(const std::string& key, const std::string&, const std::string& code, int32_t value,
                      uint32_t) override {
        Record("MissionPrize", key, code, value);
    }
    void MissionGetPrize(const std::string& key) override { Record("MissionGetPrize", key); }
    void VisualizeEffect(const std::string& user, const std::string& code, int32_t duration, uint32_t) override {
        Record("VisualizeEffect", user, code, duration);
    }
    void SetMissionListener(INewPlayerMissionListener* listener) override {
        MissionListener = listener;
        Record("SetMissionListener");
    }

private:
    // Chosen over the template for calls without arguments as a non-template exact match. It gives
    // "view.Start" with no parentheses, unlike CallRecorder's "Name()".
    void Record(const char* operation) { calls_.push_back(std::string("view.") + operation); }
    template <typename... Args>
    void Record(const char* operation, const Args&... args) {
        // A throwaway CallRecorder reuses the shared formatting. Its single line is taken from
        // back() and prefixed, for example "view.JackpotMoney(500)".
        CallRecorder recorder;
        recorder.Record(operation, args...);
        calls_.push_back("view." + recorder.Calls.back());
    }

    std::vector<std::string>& calls_;
    RecordingHallView** last_;
};

// Makes recording views into the shared list; Last is the newest one still alive.
class RecordingHallViewFactory {
public:
    // The list must outlive the factory and every view it builds.
    explicit RecordingHallViewFactory(std::vector<std::string>& calls) : calls_(calls) {}

    // Set on every build and reset to null by that view's destructor.
    RecordingHallView* Last = nullptr;
    // Counts builds only. Destroying a view never lowers it.
    int Built = 0;

    THallViewFactory Factory() {
        // Captures this, so the returned function must not run after the factory is gone. Both
        // parameters are ignored. "view.Create" is logged after construction, which itself writes
        // nothing.
        return [this](VObject*, AbstractScreen*) {
            auto view = std::make_unique<RecordingHallView>(calls_, &Last);
            Last = view.get();
            ++Built;
            calls_.push_back("view.Create");
            return std::unique_ptr<IHallView>(std::move(view));
        };
    }

private:
    std::vector<std::string>& calls_;
};

}  // namespace morvek::test
