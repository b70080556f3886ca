/*
 * Plays sounds and spoken voices through an external audio library reached by a table of function
 * pointers, which ScopedBrinkelExports can swap in place of RealBrinkelExports. Files on disk go
 * to the library by path; files in mounted packages go to it as a PackageSource whose callbacks
 * read the package under a lock. LoadSoundConfig fills one process-wide SoundConfig from
 * SoundCfg.vol and RegionCfg.vol, and must run first, since every lookup builds paths from it.
 * TSoundManagerBase turns a setting name or voice name into a file by trying folders and
 * extensions. TSoundManager chooses the voice clip for each game event, sometimes at random
 * through SoundRandom, which ScopedSoundRandom can also swap.
 */
#include "table/SoundManager.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/CommonTool.h"
#include "foundation/IniFiles.h"
#include "foundation/LocalCfg.h"
#include "foundation/VirtualFileSystem.h"
#include "platform/DebugOutput.h"
#include "platform/FileContents.h"
#include "platform/Paths.h"
#include "platform/Replaceable.h"
#include "platform/TextCase.h"
#include "platform/TextLines.h"

namespace morvek {
namespace {

// When set, these replace the real export table and random generator; the Scoped classes set them
// and restore the previous value.
platform::Replaceable<std::function<TBrinkelExports()>> exportsSource;
platform::Replaceable<TSoundRandom> randomSource;

constexpr char kSection[] = "general";

// Folders are joined to names by plain string concatenation. regions maps region keys to folder
// names read from RegionCfg.vol.
struct SoundConfig {
    std::unique_ptr<TIniFile> settings;
    std::string soundFolder;
    std::string manFolder;
    std::string womanFolder;
    std::string smallTalkFolder;
    std::unordered_map<std::string, std::string> regions;
};

SoundConfig& Config() {
    static SoundConfig config;
    return config;
}

// Gives an empty string before LoadSoundConfig and after FreeSoundConfig, because settings is then
// null.
std::string ReadSetting(const std::string& key) {
    const SoundConfig& c = Config();
    return c.settings ? c.settings->ReadString(kSection, key, "") : std::string();
}

// A region folder as the servers' region codes give it: letters and digits and one "\", or none.
bool IsPlainRegionFolder(std::string_view folder) {
    // "" passes and "ab12\\" passes; "\\", "..\\" and "a/b\\" fail, since at least one letter or
    // digit must come before the single trailing backslash.
    if (folder.empty()) return true;
    if (folder.size() < 2 || folder.back() != '\\') return false;
    return std::all_of(folder.begin(), folder.end() - 1, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

// The library's pump thread reads a source while the main thread may start others, so each source
// has its own file and buffer behind one lock.
struct PackageSource {
    // Kept so PackageSourceEntry can report which package entry a source reads.
    std::string entry;
    TVirtualFile file;
    int64_t size = 0;
    std::vector<uint8_t> buffer;
    std::mutex mutex;

    // Both callers hold the mutex. Reads are cut to the bytes left: size 100, offset 90, length 20
    // reads 10. Any bad offset or length, failed seek or negative read gives 0.
    int32_t ReadAt(void* into, int64_t offset, int32_t length) {
        if (offset < 0 || offset >= size || length <= 0) return 0;
        length = static_cast<int32_t>(std::min<int64_t>(length, size - offset));
        if (file.Seek(offset, platform::SeekOrigin::Begin) != offset) return 0;
        const int32_t got = file.Read(into, length);
        return got < 0 ? 0 : got;
    }

    static PackageSource* Of(void* context) { return static_cast<PackageSource*>(context); }
    static int64_t GetSize(void* context) { return Of(context)->size; }
    // The same buffer is used for every call on this source; it grows to the largest length asked
    // for and never shrinks. *length goes in as the request and comes back as the bytes read.
    static const void* ReadPtr(void* context, int64_t offset, int32_t* length) {
        PackageSource& s = *Of(context);
        std::lock_guard lock(s.mutex);
        if (*length > 0 && s.buffer.size() < static_cast<size_t>(*length)) s.buffer.resize(*length);
        *length = s.ReadAt(s.buffer.data(), offset, *length);
        return s.buffer.data();
    }
    static void ReadInto(void* context, void* buffer, int64_t offset, int32_t* length) {
        PackageSource& s = *Of(context);
        std::lock_guard lock(s.mutex);
        *length = s.ReadAt(buffer, offset, *length);
    }
    // Deletes the object MakePackageSource released, so the source must be closed exactly once.
    static void Close(void* context) { delete Of(context); }
};

// Created on first use by GetSoundManager and GetMusicManager and destroyed by the Free functions.
std::unique_ptr<TSoundManager>& SoundManagerSlot() {
    static std::unique_ptr<TSoundManager> manager;
    return manager;
}

std::unique_ptr<TSoundManager>& MusicManagerSlot() {
    static std::unique_ptr<TSoundManager> manager;
    return manager;
}

}  // namespace

TBrinkelExports RealBrinkelExports() {
    TBrinkelExports e;
    e.New = Brinkel_new;
    e.Delete = Brinkel_delete;
    e.PlayByName = Brinkel_play_by_name;
    e.LoopPlayByName = Brinkel_loop_play_by_name;
    e.LoopPlayByNameByTime = Brinkel_loop_play_by_name_by_time;
    e.Play = Brinkel_play;
    e.LoopPlay = Brinkel_loop_play;
    e.LoopPlayByTime = Brinkel_loop_play_by_time;
    e.StopAll = Brinkel_stop_all;
    return e;
}

// Set hands back the previous source, which the destructor puts back, so nested scopes unwind in
// reverse order. The lambda holds its own copy of the table.
ScopedBrinkelExports::ScopedBrinkelExports(const TBrinkelExports& exports)
    : previous_(exportsSource.Set([exports] { return exports; })) {}

ScopedBrinkelExports::~ScopedBrinkelExports() { exportsSource.Set(std::move(previous_)); }

ScopedSoundRandom::ScopedSoundRandom(TSoundRandom random) : previous_(randomSource.Set(std::move(random))) {}

ScopedSoundRandom::~ScopedSoundRandom() { randomSource.Set(std::move(previous_)); }

// Failure at any step returns an empty source with a null Context. On success the caller gets
// ownership of the released object through Close.
BrinkelSource MakePackageSource(std::string_view entry) {
    // Without a mounted package the virtual file cannot open at all.
    if (!FileExistsInPackages(entry)) return {};
    auto source = std::make_unique<PackageSource>();
    if (!source->file.Open(entry)) return {};
    source->entry = std::string(entry);
    // The size comes from seeking to the end and is never below 0.
    source->size = std::max<int64_t>(0, source->file.Seek(0, platform::SeekOrigin::End));
    return BrinkelSource{source.release(), PackageSource::GetSize, PackageSource::ReadPtr, PackageSource::ReadInto,
                         PackageSource::Close};
}

// A source counts as one of ours only when its GetSize callback is PackageSource::GetSize; any
// other gives an empty string.
std::string PackageSourceEntry(const BrinkelSource& source) {
    if (source.GetSize != PackageSource::GetSize || source.Context == nullptr) return {};
    return PackageSource::Of(source.Context)->entry;
}

// The table is fixed when the object is built, so a later ScopedBrinkelExports does not affect an
// existing TBrinkel.
TBrinkel::TBrinkel() {
    const auto source = exportsSource.Get();
    exports_ = source ? (*source)() : RealBrinkelExports();
    // The library needs no window of ours.
    if (exports_.New) player_ = exports_.New(nullptr);
}

TBrinkel::~TBrinkel() {
    if (exports_.Delete) exports_.Delete(player_);
}

// Uses the text after the last dot, case-insensitively: "a.b.Ogg" gives BRINKEL_OGG. No dot or an
// unknown extension gives 0.
int32_t TBrinkel::GetSoundType(std::string_view fileName) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return 0;
    const std::string extension = platform::UpperAsciiGbk(fileName.substr(dot));
    if (extension == ".WAV") return BRINKEL_WAV;
    if (extension == ".OGG") return BRINKEL_OGG;
    if (extension == ".MP3") return BRINKEL_MP3;
    if (extension == ".MID" || extension == ".MIDI") return BRINKEL_MIDI;
    return 0;
}

int32_t TBrinkel::Play(const std::string& fileName) { return Start(Kind::Once, fileName, 0); }

int32_t TBrinkel::LoopPlay(const std::string& fileName) { return Start(Kind::Loop, fileName, 0); }

int32_t TBrinkel::LoopPlayByTime(const std::string& fileName, int32_t ms) {
    return Start(Kind::LoopForTime, fileName, ms);
}

void TBrinkel::StopAll() {
    if (exports_.StopAll) exports_.StopAll(player_);
}

// A disk file is passed by path even when its type is 0; a packed file needs a known type. A
// missing export function makes the call return 0.
int32_t TBrinkel::Start(Kind kind, const std::string& fileName, int32_t ms) {
    const int32_t type = GetSoundType(fileName);
    if (platform::Paths::FileExists(fileName)) {
        // The library opens the bytes it is given, so it gets the path as it opens here.
        const std::string path = platform::Paths::Resolve(fileName);
        switch (kind) {
            case Kind::Once: return exports_.PlayByName ? exports_.PlayByName(player_, path.c_str(), type) : 0;
            case Kind::Loop: return exports_.LoopPlayByName ? exports_.LoopPlayByName(player_, path.c_str(), type) : 0;
            case Kind::LoopForTime:
                return exports_.LoopPlayByNameByTime ? exports_.LoopPlayByNameByTime(player_, path.c_str(), type, ms)
                                                     : 0;
        }
        return 0;
    }
    // By name the library reads only the disk; a packed sound goes to it as a source, which is the
    // library's to close once it takes it. It takes every source of a type it plays.
    if (type == 0) return 0;
    // Only Once and Loop pick a function here; LoopForTime is checked against its own pointer on
    // the next line.
    auto play = kind == Kind::Once ? exports_.Play : kind == Kind::Loop ? exports_.LoopPlay : nullptr;
    if (kind == Kind::LoopForTime ? exports_.LoopPlayByTime == nullptr : play == nullptr) return 0;
    BrinkelSource source = MakePackageSource(fileName);
    if (source.Context == nullptr) return 0;
    return kind == Kind::LoopForTime ? exports_.LoopPlayByTime(player_, &source, type, ms)
                                     : play(player_, &source, type);
}

// soundFolder is the program folder plus the "Sound" setting; the man, woman and small-talk
// folders are kept relative and joined later. Each "key = value" line of RegionCfg.vol is split at
// its first '=' and trimmed, and a repeated key keeps the last value. Lines without '=' are
// skipped, and an unreadable file leaves regions empty.
void LoadSoundConfig() {
    SoundConfig& c = Config();
    const std::string& program = platform::Paths::ProgramFolder();
    c.settings = std::make_unique<TIniFile>(program + "SoundCfg.vol");
    c.soundFolder = program + ReadSetting("Sound");
    c.manFolder = ReadSetting("Man");
    c.womanFolder = ReadSetting("Woman");
    c.smallTalkFolder = ReadSetting("XianHua");
    c.regions.clear();
    std::string bytes;
    if (platform::ReadFileContents(program + "RegionCfg.vol", bytes) != platform::FileRead::Ok) return;
    for (const platform::TextLine& line : platform::SplitTextLines(bytes)) {
        const size_t equals = line.Text.find('=');
        if (equals == std::string_view::npos) continue;
        c.regions[std::string(platform::TrimBlanks(line.Text.substr(0, equals)))] =
            std::string(platform::TrimBlanks(line.Text.substr(equals + 1)));
    }
}

// Resets settings too, so every setting reads as empty until the next LoadSoundConfig.
void FreeSoundConfig() { Config() = SoundConfig(); }

bool TSoundManagerBase::IsSoundOff() const { return IsVoiceClosed(); }

void TSoundManagerBase::SetSoundOff(bool off) { SetVoiceClosed(off); }

// Extensions are tried in the order .ogg, .mp3, .wav, .mid, and for each the packages are checked
// before the disk; the first hit wins.
bool TSoundManagerBase::FindSoundFile(const std::string& basePath, std::string& path) const {
    for (const char* extension : {".ogg", ".mp3", ".wav", ".mid"}) {
        const std::string name = basePath + extension;
        if (FileExistsInPackages(name) || platform::Paths::FileExists(name)) {
            path = name;
            return true;
        }
    }
    return false;
}

// The setting named by name holds a path relative to soundFolder, without an extension.
bool TSoundManagerBase::FindNamedSound(const std::string& name, std::string& path) const {
    return FindSoundFile(Config().soundFolder + ReadSetting(name), path);
}

void TSoundManagerBase::PlaySound(const std::string& name) {
    std::string path;
    if (!IsSoundOff() && FindNamedSound(name, path)) brinkel_.Play(path);
}

void TSoundManagerBase::LoopSound(const std::string& name) {
    std::string path;
    if (!IsSoundOff() && FindNamedSound(name, path)) brinkel_.LoopPlay(path);
}

void TSoundManagerBase::LoopSoundForTime(const std::string& name, int32_t ms) {
    std::string path;
    if (!IsSoundOff() && FindNamedSound(name, path)) brinkel_.LoopPlayByTime(path, ms);
}

std::string TSoundManagerBase::ResolveRegionFolder(const std::string& soundFolder,
                                                   const std::string& regionFolder) const {
    // The region folder comes from the server and is joined into a path: only a plain region code
    // is looked for on disk, so nothing can climb out of the sound folder.
    if (IsPlainRegionFolder(regionFolder)) {
        if (platform::Paths::DirectoryExists(soundFolder + regionFolder)) return soundFolder + regionFolder;
    } else {
        platform::DebugOutput("Region sound folder not probed: " + regionFolder);
    }
    // The fallback looks up ever shorter prefixes, starting one character short: "ab12\\" tries
    // "ab12", "ab1", "ab", "a". Only the map is consulted here, for any region folder. After that
    // comes the "*" entry, and without one the bare sound folder.
    const auto& regions = Config().regions;
    std::string key = regionFolder;
    while (!key.empty()) {
        key.pop_back();
        if (const auto hit = regions.find(key); hit != regions.end()) return soundFolder + hit->second;
    }
    const auto fallback = regions.find("*");
    return soundFolder + (fallback != regions.end() ? fallback->second : std::string());
}

// The path is sound folder, region folder, sex folder, then voice name. Sex 1 adds the man folder
// and 0 the woman folder; any other value adds neither.
void TSoundManagerBase::PlayVoice(uint8_t sex, const std::string& voiceName, const std::string& regionFolder) {
    const SoundConfig& c = Config();
    std::string base = ResolveRegionFolder(c.soundFolder, regionFolder);
    if (sex == 1) base += c.manFolder;
    if (sex == 0) base += c.womanFolder;
    base += voiceName;
    std::string path;
    if (FindSoundFile(base, path) && !IsSoundOff()) brinkel_.Play(path);
}

// Both ends are included: RandomBetween(2, 3) calls SoundRandom(2), which gives 0 or 1, so the
// result is 2 or 3. When high is below low the range is at most 0 and low comes back.
int TSoundManagerBase::RandomBetween(int low, int high) { return low + SoundRandom(high - low + 1); }

int SoundRandom(int range) {
    // A range of 0 or less returns 0 without drawing a number.
    if (range <= 0) return 0;
    const auto random = randomSource.Get();
    const int pick = random ? (*random)(range) : RandomInt(range);
    // A scripted source may answer anything; the choice stays inside its range.
    return std::clamp(pick, 0, range - 1);
}

// Counts of 4 and 5 share the "4\\" group. Above 6, k = count - 6: count 8 gives "7\\3", while
// count 7 picks "7\\1" or "7\\2". A count below 1 plays nothing.
void TSoundManager::PlayCardsVoice(uint8_t sex, const std::string& region, int32_t count, bool firstIsJoker,
                                   bool hasBigJoker) {
    if (count < 1) return;
    std::string voice;
    if (count == 1) {
        voice = !firstIsJoker ? "1\\1" : hasBigJoker ? "1\\3" : "1\\2";
    } else if (count == 2) {
        voice = "2\\" + std::to_string(firstIsJoker ? 1 : RandomBetween(2, 3));
    } else if (count == 3) {
        static constexpr std::array<int, 3> kTriples = {1, 2, 4};
        voice = "3\\" + std::to_string(firstIsJoker ? 3 : kTriples[RandomBetween(0, 2)]);
    } else if (count <= 5) {
        voice = "4\\" + std::to_string(firstIsJoker ? 1 : RandomBetween(2, 3));
    } else if (count == 6) {
        voice = "6\\1";
    } else {
        const int32_t k = count - 6;
        voice = "7\\" + std::to_string(k > 1 ? k + 1 : RandomBetween(1, 2));
    }
    PlayVoice(sex, voice, region);
}

void TSoundManager::PlayPassVoice(uint8_t sex, const std::string& region) {
    // Sex 1 picks clip 1, 2 or 3; any other value picks 1 or 3.
    const int number = sex == 1 ? RandomBetween(1, 3) : (RandomBetween(0, 1) == 0 ? 1 : 3);
    PlayVoice(sex, "GuoPai\\" + std::to_string(number), region);
}

void TSoundManager::PlayDunVoice(uint8_t sex, const std::string& region, int32_t n) {
    // Widening to int64_t keeps n + 1 from overflowing when n is the largest int32_t.
    PlayVoice(sex, "7\\" + std::to_string(int64_t{n} + 1), region);
}

void TSoundManager::PlayLiangPaiAskVoice(uint8_t sex, const std::string& region) {
    PlayVoice(sex, "LiangPai\\1", region);
}

void TSoundManager::PlayLiangPaiAnswerVoice(uint8_t sex, bool kindTwo, const std::string& region) {
    PlayVoice(sex, kindTwo ? "LiangPai\\2" : "LiangPai\\4", region);
}

void TSoundManager::PlayLiangPaiShowVoice(uint8_t sex, const std::string& region) {
    PlayVoice(sex, "LiangPai\\3", region);
}

void TSoundManager::PlayCardsLeftVoice(uint8_t sex, int32_t count, const std::string& region) {
    // The count is clamped to 1..11, so count 1 plays "baopai\\14" and any count of 11 or more
    // plays "baopai\\4".
    PlayVoice(sex, "baopai\\" + std::to_string(15 - std::clamp(count, 1, 11)), region);
}

void TSoundManager::PlayCardsLeftAnyVoice(uint8_t sex, const std::string& region) {
    PlayVoice(sex, "baopai\\" + std::to_string(RandomBetween(1, 3)), region);
}

void TSoundManager::PlayOtherVoice1(uint8_t sex, const std::string& region) { PlayVoice(sex, "qita\\1", region); }
void TSoundManager::PlayOtherVoice2(uint8_t sex, const std::string& region) { PlayVoice(sex, "qita\\2", region); }
void TSoundManager::PlayOtherVoice3(uint8_t sex, const std::string& region) { PlayVoice(sex, "qita\\3", region); }
void TSoundManager::PlayOtherVoice4(uint8_t sex, const std::string& region) { PlayVoice(sex, "qita\\4", region); }

void TSoundManager::PlayQuestionVoice(uint8_t sex, const std::string& region, int32_t item) {
    static constexpr std::array<int, 10> kQuestions = {10, 3, 9, 8, 7, 4, 5, 6, 25, 23};
    std::string voice = "wen\\";
    if (item == 0 || item == 9)
        voice += std::to_string(kQuestions[item] + RandomBetween(0, 1));
    else if (item >= 0 && item <= 9)
        voice += std::to_string(kQuestions[item]);
    PlayVoice(sex, voice, region);
}

void TSoundManager::PlayAnswerVoice(uint8_t sex, const std::string& region, int32_t item) {
    static constexpr std::array<int, 11> kAnswers = {22, 19, 18, 17, 16, 15, 14, 12, 13, 20, 21};
    std::string voice = "wen\\";
    if (item >= 0 && item <= 10) voice += std::to_string(kAnswers[item]);
    PlayVoice(sex, voice, region);
}

// number is 10 × (group + 1) plus 1 up to kCounts[group]: group 3 gives 41 to 44, and group 5
// always 61.
void TSoundManager::PlaySmallTalkVoice(uint8_t sex, const std::string& region) {
    static constexpr std::array<int, 10> kCounts = {3, 3, 3, 4, 3, 1, 2, 2, 2, 3};
    const int group = RandomBetween(0, 9);
    const int number = 10 * (group + 1) + RandomBetween(0, kCounts[group] - 1) + 1;
    PlayVoice(sex, Config().smallTalkFolder + std::to_string(number), region);
}

void TSoundManager::PlayChatKeywordVoice(uint8_t sex, const std::string& region) {
    // Picks clip 21, 22 or 23 in the small-talk folder.
    PlayVoice(sex, Config().smallTalkFolder + std::to_string(21 + RandomBetween(0, 2)), region);
}

// Created on first call; after FreeSoundManager the next call builds a new one. The sound and
// music managers are two separate instances of the same type.
TSoundManager* GetSoundManager() {
    auto& slot = SoundManagerSlot();
    if (!slot) slot = std::make_unique<TSoundManager>();
    return slot.get();
}

TSoundManager* GetMusicManager() {
    auto& slot = MusicManagerSlot();
    if (!slot) slot = std::make_unique<TSoundManager>();
    return slot.get();
}

void FreeSoundManager() { SoundManagerSlot().reset(); }

void FreeMusicManager() { MusicManagerSlot().reset(); }

}  // namespace morvek
