#include "table/SystemTool.h"

#include "table/SoundManager.h"

namespace morvek {

void VSystemTool::SoundClick(TSoundButton button) {
    TSoundManager* music = GetMusicManager();
    if (button == TSoundButton::SoundOff) music->SetSoundOff(true);
    if (button == TSoundButton::SoundOn) music->SetSoundOff(false);
    const bool off = music->IsSoundOff();
    soundOffShown_ = !off;
    soundOnShown_ = off;
    if (!musicSuppressed_) RestartSound();
}

void VSystemTool::RestartSound() {
    GetMusicManager()->StopAll();
    GetSoundManager()->StopAll();
    if (!GetMusicManager()->IsSoundOff()) StartScreenMusic();
}

void VprSystemTool::StartScreenMusic() {
    if (ScreenName() == "WaitRoom") GetMusicManager()->PlayWaitingMusic();
}

void VhSystemTool::StartScreenMusic() { GetMusicManager()->PlayHallMusic2(); }

void VsSystemTool::StartScreenMusic() { GetMusicManager()->PlayHallMusic1(); }

}  // namespace morvek
