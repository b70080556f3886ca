/*
 * Keeps one process-wide replay server that pairs a recorder and a player on the same file in the
 * program folder, and is created only when the local config enables writing that file. While the
 * player runs, the recorder is paused so replayed messages are not recorded again. When playback
 * stops, recording resumes and the room hook is called with 0. InitReplayServer installs the
 * recorder and the replay link, and FreeReplayServer removes both before it destroys the server.
 */
#include "replay/ReplayServer.h"

#include "foundation/LocalCfg.h"
#include "platform/Paths.h"

namespace morvek {
namespace {

std::unique_ptr<TReplayServer>& Server() {
    static std::unique_ptr<TReplayServer> server;
    return server;
}

}  // namespace

TReplayServer::TReplayServer(std::unique_ptr<TAbstractTimer> timer, TReplayFile::SleepFunction sleep)
    : fileName_(platform::Paths::ProgramFolder() + kReplayFileName),
      recorder_(kReplayGameCode, fileName_, kReplayFormatVersion, sleep),
      player_(kReplayGameCode, fileName_, 5, 0, std::move(timer), sleep) {
    player_.SetOnStarted([this] { PlaybackStarted(); });
    player_.SetOnStopped([this] { PlaybackStopped(); });
}

TReplayServer::~TReplayServer() {
    // The callbacks capture this, so they are cleared before the members go.
    player_.SetOnStarted({});
    player_.SetOnStopped({});
}

void TReplayServer::PlaybackStarted() { recorder_.SetPaused(true); }

void TReplayServer::PlaybackStopped() {
    recorder_.SetPaused(false);
    // A copy: the hook may be replaced or cleared while it runs.
    if (RoomHook hook = roomHook_) hook(0);
}

void TReplayServer::PassSavedLines() {
    // The player sends these recorder lines back when playback stops.
    player_.SetOwnerUserLine(recorder_.OwnUserLine());
    player_.SetConsortiaInfoLine(recorder_.OwnConsortiaLine());
    player_.SetConsortiaAfficheLine(recorder_.ConsortiaAfficheLine());
}

void InitReplayServer(std::unique_ptr<TAbstractTimer> timer, TReplayFile::SleepFunction sleep) {
    // Does nothing when the config disables replay files or a server already exists.
    if (!LocalCfg().IsWriteReplayFile || Server()) return;
    Server() = std::make_unique<TReplayServer>(std::move(timer), std::move(sleep));
    SetMessageRecorder(&Server()->Recorder());
    SetReplayLink(Server().get());
}

void FreeReplayServer() {
    if (!Server()) return;
    SetMessageRecorder(nullptr);
    // The link is cleared only while it still points at this server.
    if (GetReplayLink() == Server().get()) SetReplayLink(nullptr);
    Server().reset();
}

TReplayServer* GetReplayServer() { return Server().get(); }

}  // namespace morvek
