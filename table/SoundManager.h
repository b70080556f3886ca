#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "soundlib/Brinkel.h"

// The client side of the sound player: settings, sound look-up, voice choice and the two global
// managers. Main thread only; nothing here waits for a sound.
namespace morvek {

// The player library's exports the client calls, bound at load time by default.
struct TBrinkelExports {
    void* (*New)(void* window) = nullptr;
    void (*Delete)(void* player) = nullptr;
    int32_t (*PlayByName)(void* player, const char* path, int32_t type) = nullptr;
    int32_t (*LoopPlayByName)(void* player, const char* path, int32_t type) = nullptr;
    int32_t (*LoopPlayByNameByTime)(void* player, const char* path, int32_t type, int32_t ms) = nullptr;
    int32_t (*Play)(void* player, const BrinkelSource* source, int32_t type) = nullptr;
    int32_t (*LoopPlay)(void* player, const BrinkelSource* source, int32_t type) = nullptr;
    int32_t (*LoopPlayByTime)(void* player, const BrinkelSource* source, int32_t type, int32_t ms) = nullptr;
    void (*StopAll)(void* player) = nullptr;
};

// The library's own exports.
TBrinkelExports RealBrinkelExports();

// Makes every TBrinkel created while it lives use other exports (tests); the previous ones return
// at its end. A TBrinkel keeps the exports it was made with.
class ScopedBrinkelExports {
public:
    explicit ScopedBrinkelExports(const TBrinkelExports& exports);
    ~ScopedBrinkelExports();
    ScopedBrinkelExports(const ScopedBrinkelExports&) = delete;
    ScopedBrinkelExports& operator=(const ScopedBrinkelExports&) = delete;

private:
    std::function<TBrinkelExports()> previous_;
};

// The random source of the voice choices: a uniform integer in 0..range-1. RandomInt by default.
using TSoundRandom = std::function<int(int range)>;
// A pick of the current source in 0..range-1 (0 for an empty range); the table's own chances use it too.
int SoundRandom(int range);
class ScopedSoundRandom {
public:
    explicit ScopedSoundRandom(TSoundRandom random);
    ~ScopedSoundRandom();
    ScopedSoundRandom(const ScopedSoundRandom&) = delete;
    ScopedSoundRandom& operator=(const ScopedSoundRandom&) = delete;

private:
    TSoundRandom previous_;
};

// A source over an entry of the mounted packages, for the library's source exports; its Close
// frees everything. All null when no package holds the entry.
BrinkelSource MakePackageSource(std::string_view entry);
// The entry name a source of MakePackageSource was made for; empty for any other source.
std::string PackageSourceEntry(const BrinkelSource& source);

// One player of the library.
class TBrinkel {
public:
    TBrinkel();
    ~TBrinkel();
    TBrinkel(const TBrinkel&) = delete;
    TBrinkel& operator=(const TBrinkel&) = delete;

    // From the upper-cased extension: ".WAV" 1, ".OGG" 2, ".MP3" 3, ".MID" and ".MIDI" 4, else 0.
    static int32_t GetSoundType(std::string_view fileName);

    // A file on disk goes to the library by name; one only a package holds goes as a source. The
    // library's sound id, 0 when nothing started.
    int32_t Play(const std::string& fileName);
    int32_t LoopPlay(const std::string& fileName);
    int32_t LoopPlayByTime(const std::string& fileName, int32_t ms);
    void StopAll();

private:
    enum class Kind { Once, Loop, LoopForTime };
    int32_t Start(Kind kind, const std::string& fileName, int32_t ms);

    TBrinkelExports exports_;
    void* player_ = nullptr;
};

// Reads "SoundCfg.vol" (kept open; every later key read goes to the file) and "RegionCfg.vol" from
// the program folder. A missing file reads as empty.
void LoadSoundConfig();
void FreeSoundConfig();

class TSoundManagerBase {
public:
    TSoundManagerBase() = default;
    TSoundManagerBase(const TSoundManagerBase&) = delete;
    TSoundManagerBase& operator=(const TSoundManagerBase&) = delete;

    // The user's sound switch, shared by both managers, read from the local settings at each call.
    bool IsSoundOff() const;
    void SetSoundOff(bool off);

    // BasePath + ".ogg", ".mp3", ".wav", ".mid" in turn: the first a package holds or the disk has.
    bool FindSoundFile(const std::string& basePath, std::string& path) const;
    // The sound folder + the settings value of the key, then FindSoundFile.
    bool FindNamedSound(const std::string& name, std::string& path) const;

    // Nothing while the switch is off or when no file is found.
    void PlaySound(const std::string& name);
    void LoopSound(const std::string& name);
    void LoopSoundForTime(const std::string& name, int32_t ms);

    // The folder of a region's voices: SoundFolder + RegionFolder when that folder exists (a region
    // folder other than letters and digits and one "\" is never probed, so no path leaves the sound
    // folder), else the longest start of it the region table names, else the table's "*" entry.
    std::string ResolveRegionFolder(const std::string& soundFolder, const std::string& regionFolder) const;
    // Sex 1 adds the male folder, 0 the female one, anything else neither.
    void PlayVoice(uint8_t sex, const std::string& voiceName, const std::string& regionFolder);

    void StopAll() { brinkel_.StopAll(); }

protected:
    // Uniform in low..high.
    static int RandomBetween(int low, int high);

private:
    TBrinkel brinkel_;
};

class TSoundManager : public TSoundManagerBase {
public:
    void PlayHallMusic1() { LoopSound("DaTing1"); }
    void PlayHallMusic2() { LoopSound("DaTing2"); }
    void PlayWaitingMusic() { LoopSound("Waitting"); }
    void PlayExperience() { PlaySound("Experience"); }
    void PlayAdvance() { PlaySound("Advance"); }
    void PlaySomeoneStart() { PlaySound("SomeOneStart"); }
    void PlayGameStart() { PlaySound("GameStart"); }
    void PlaySeizePai() { PlaySound("SeizePai"); }
    void LoopSeizePai() { LoopSound("SeizePai"); }
    void PlayAlarmClock(int32_t ms) { LoopSoundForTime("WarmClock", ms); }
    void PlayLose() { PlaySound("Lose"); }
    void PlayVictory() { PlaySound("Victory"); }
    void PlayMoney(int32_t ms) { LoopSoundForTime("Money", ms); }
    void PlayPhoto() { PlaySound("Photo"); }
    void PlaySign() { PlaySound("Sign"); }
    void PlayMove() { PlaySound("Move"); }
    void PlayBomb() { PlaySound("Bomb"); }
    void PlayDun() { PlaySound("Dun"); }
    void PlayFenMove() { PlaySound("fenmove"); }
    void PlaySkip() { PlaySound("skip"); }
    void PlayButton4() { PlaySound("button4"); }
    void PlayGetPoint() { PlaySound("getpoint"); }
    void PlayTaskFrame() { PlaySound("tpkuang"); }
    void PlayGoal() { PlaySound("goal"); }
    void PlayTaskResult(bool success) { PlaySound(success ? "complete" : "fall"); }
    void PlayButton2() { PlaySound("button2"); }
    void PlayScroll() { PlaySound("juanzhou"); }
    void PlayWinnerVoice(uint8_t sex) { PlaySound(sex == 1 ? "vnan" : "vn"); }

    // A play of count cards; firstIsJoker: the first card is 53 or 54; hasBigJoker: it is and 54
    // is among the cards. A count below 1 plays nothing.
    void PlayCardsVoice(uint8_t sex, const std::string& region, int32_t count, bool firstIsJoker, bool hasBigJoker);
    void PlayPassVoice(uint8_t sex, const std::string& region);
    void PlayDunVoice(uint8_t sex, const std::string& region, int32_t n);
    void PlayLiangPaiAskVoice(uint8_t sex, const std::string& region);
    void PlayLiangPaiAnswerVoice(uint8_t sex, bool kindTwo, const std::string& region);
    void PlayLiangPaiShowVoice(uint8_t sex, const std::string& region);
    // Count is first clamped to 1..11.
    void PlayCardsLeftVoice(uint8_t sex, int32_t count, const std::string& region);
    void PlayCardsLeftAnyVoice(uint8_t sex, const std::string& region);
    void PlayOtherVoice1(uint8_t sex, const std::string& region);
    void PlayOtherVoice2(uint8_t sex, const std::string& region);
    void PlayOtherVoice3(uint8_t sex, const std::string& region);
    void PlayOtherVoice4(uint8_t sex, const std::string& region);
    // Items 0..9 and 0..10; any other item plays the bare "wen\" name.
    void PlayQuestionVoice(uint8_t sex, const std::string& region, int32_t item);
    void PlayAnswerVoice(uint8_t sex, const std::string& region, int32_t item);
    void PlaySmallTalkVoice(uint8_t sex, const std::string& region);
    void PlayChatKeywordVoice(uint8_t sex, const std::string& region);
};

// The effects-and-voices manager and the music manager, each made on first use.
TSoundManager* GetSoundManager();
TSoundManager* GetMusicManager();
void FreeSoundManager();
void FreeMusicManager();

}  // namespace morvek
