#pragma once

#include <functional>
#include <memory>
#include <string>

#include "net/ReplayLink.h"
#include "replay/ReplayFileEx.h"

// The process's recorder and player over the one replay file beside the program. It exists only
// while recording is on; a replay is never recorded.
namespace morvek {

constexpr char kReplayFileName[] = "MORVEKReplay.rpy";
constexpr char kReplayGameCode[] = "MORVEK";
constexpr char kReplayFormatVersion[] = "1.12";

class TReplayServer final : public IReplayLink {
public:
    using RoomHook = std::function<void(int)>;

    // `timer` ticks the player (a window timer when null); `sleep` pauses between file attempts.
    explicit TReplayServer(std::unique_ptr<TAbstractTimer> timer = nullptr, TReplayFile::SleepFunction sleep = {});
    ~TReplayServer() override;

    TReceivedMsgsEx& Recorder() { return recorder_; }
    TReplayReadFileEx& Player() { return player_; }
    const std::string& FileName() const { return fileName_; }

    void PlaybackStarted();
    void PlaybackStopped();
    // Gives the player the recorder's own user, guild and guild notice lines.
    void PassSavedLines();
    void SetRoomHook(RoomHook hook) { roomHook_ = std::move(hook); }

    void SetTable(TPaiShiData_Base* table) override { recorder_.SetTable(table); }
    void FormatStartLines() override { recorder_.FormatStartLines(); }
    bool PlayerActive() const override { return player_.GetState() != TReplayReadFile::kStopped; }
    void SetPaiPuFlag(bool flag) override { player_.SetPaiPuFlag(flag); }

private:
    std::string fileName_;
    TReceivedMsgsEx recorder_;
    TReplayReadFileEx player_;
    RoomHook roomHook_;
};

// Call after the local settings are read: with "IsWriteReplayFile" on, makes the replay server and
// installs its recorder and link. Nothing when recording is off or it exists.
void InitReplayServer(std::unique_ptr<TAbstractTimer> timer = nullptr, TReplayFile::SleepFunction sleep = {});
// Removes the recorder and the link, then frees the server.
void FreeReplayServer();
// Null while there is none.
TReplayServer* GetReplayServer();

}  // namespace morvek
