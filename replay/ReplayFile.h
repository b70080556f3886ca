#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Md5.h"
#include "net/DebugWriteLog.h"
#include "net/InRoomType_Base.h"
#include "sprites/MMTimer.h"

// The replay file: a 38-byte header, then entries, each a 152-byte record followed by the game's
// message log enciphered with the recorder's name. It repairs itself: a damaged record cuts the file
// there, keeping the entries before it.
namespace morvek {

inline constexpr size_t kReplayHeaderSize = 38;
inline constexpr size_t kReplayRecordSize = 152;
inline constexpr size_t kReplayIdentitySize = 136;  // what the record digest covers

// One entry's record. Strings are GBK, held as stored: cut to their field sizes (between
// characters) when written, zero-padded in the file.
struct TReplayRecord {
    std::string GameCode;       // string[10]
    std::string FormatVersion;  // string[10]
    std::string IdPart1;        // string[10]
    std::string IdPart2;        // string[8], the key by which the hall opens an entry
    std::string IdPart3;        // string[16]
    std::string RecorderName;   // string[20], also the key of the data cipher
    std::string IdPart5;        // string[7]
    double TableValue = 0;
    int32_t IdPart6 = 0;
    int32_t Result = 0;  // the recorder's money change
    uint16_t Word104 = 0;
    uint8_t Seat = 0;
    bool Flag107 = false;
    bool Marked = false;  // selects which entry limit applies
    std::array<uint8_t, 3> Bytes109{};
    uint16_t Word112 = 0;
    uint16_t SeatCount = 0;
    int32_t DataLength = 0;
    Md5Digest DataDigest{};
    Md5Digest RecordDigest{};

    std::array<uint8_t, kReplayRecordSize> ToBytes() const;
    static TReplayRecord FromBytes(const uint8_t* bytes);
    // The record as the file would hold it (strings cut to their fields).
    TReplayRecord Stored() const { return FromBytes(ToBytes().data()); }
    // Equal in game code, id parts 1, 2, 3, table value, id parts 5 and 6.
    bool SameIdentity(const TReplayRecord& other) const;
};

struct TReplayIndexEntry {
    TReplayRecord Record;
    int64_t DataOffset = 0;  // where the entry's data starts; its record lies just before
};

// The text players paste to each other: the record line, the digest line and the zipped log in
// Base64 lines of 76. Its data length and digest describe the Base64 text without line breaks.
std::string MakeShareText(const TReplayRecord& record, std::string_view log);

// The record of a share text's first line, split at its bars: fills what parses, false when any
// field fails or is missing.
bool ParseShareRecordLine(const std::vector<std::string>& fields, TReplayRecord& record);

// The record digest a share text (and a file entry) carries: over the record's identity bytes.
Md5Digest ShareRecordDigest(const TReplayRecord& record);

class TReplayFile {
public:
    using SleepFunction = std::function<void(uint32_t ms)>;

    // Every caller passes 5 and 0 for the limits. `sleep` pauses between AddEntry's attempts.
    TReplayFile(std::string gameCode, std::string fileName, int maxUnmarked, int maxMarked, SleepFunction sleep = {});
    virtual ~TReplayFile();

    // Enables the header checks of LoadIndex.
    void SetChecking(bool checking) { checking_ = checking; }

    // Reads the index; a writable file with damage is cut (or emptied for a bad header with
    // checking on), a read-only one is left alone. False when the file cannot be read.
    bool LoadIndex();

    int EntryCount() const { return static_cast<int>(index_.size()); }
    const TReplayIndexEntry& GetEntry(int i) const { return index_.at(static_cast<size_t>(i)); }
    int MarkedCount() const;
    int UnmarkedCount() const;
    int FirstMarkedIndex() const;
    int FirstUnmarkedIndex() const;
    int IndexOfRecord(const TReplayRecord& record) const;
    bool HasRecord(const TReplayRecord& record) const { return IndexOfRecord(record) >= 0; }

    // Removes `count` entries from `first` on, by the index as it stands, and updates the index.
    bool DeleteEntries(int first, int count);
    // Writes the log as a new entry; true also when the identity is already stored. Never raises.
    bool AddEntry(std::string_view log, const TReplayRecord& record);
    // Adds the entry of a pasted share text; false, with the file unchanged, on any fault.
    bool ImportShareText(std::string_view text, bool strict);
    // Reads entry i's stored data (as the last LoadIndex found it) and deciphers it with the
    // recorder's name; false, with `log` empty, when it cannot be read or its digest differs.
    // Opening is tried 5 times, 10 ms apart.
    bool ReadEntryData(int i, std::string& log);
    void CloseFile();

private:
    class File;

    void OpenFile(bool create);
    void LoadIndexFrom(File& file);
    void DeleteEntriesFrom(File& file, int first, int count);
    void AppendEntry(File& file, const TReplayRecord& record, const std::string& data);

    std::vector<TReplayIndexEntry> index_;
    int maxUnmarked_;
    int maxMarked_;
    std::string fileName_;
    std::unique_ptr<File> file_;  // open only during an operation
    bool checking_ = false;
    std::string gameCode_;
    SleepFunction sleep_;
};

// The recorder's file.
class TReplayWriteFile : public TReplayFile {
public:
    using TReplayFile::TReplayFile;
};

// One message of a loaded game: when it arrived (Unix seconds of the naive local time; only
// differences matter) and its text.
struct TReplayMsg {
    int64_t Time = 0;
    std::string Text;
};

// Records the games at which the player sits, from every text sent and received, into the replay
// file. Nothing it does raises into the connection.
class TReceivedMsgs : public IMessageRecorder {
public:
    TReceivedMsgs(std::string gameCode, std::string fileName, std::string formatVersion,
                  TReplayFile::SleepFunction sleep = {});
    ~TReceivedMsgs() override;

    void RecordMessage(const std::string& text, bool received) override;
    // The table whose game is recorded; null unlinks it.
    void SetTable(TPaiShiData_Base* table) { table_ = table; }
    // The opening lines of the game: the seated users, the own join and the chip line.
    void FormatStartLines();
    void SaveGame();
    void SetPaused(bool paused) { paused_ = paused; }
    bool Paused() const { return paused_; }
    void ClearSavedLines();

    const std::string& OwnUserLine() const { return ownUserLine_; }
    const std::string& OwnName() const { return ownName_; }
    const std::string& OwnConsortiaLine() const { return ownConsortiaLine_; }
    const std::string& ConsortiaAfficheLine() const { return afficheLine_; }
    const std::string& ChipLine() const { return chipLine_; }
    const std::string& Log() const { return log_; }
    const std::string& StartLines() const { return startLines_; }
    const TReplayRecord& Record() const { return record_; }
    bool Recording() const { return recording_; }
    int32_t OwnSeat() const { return ownSeat_; }
    // The room of the table the hall handed over last (moved by a room swap); empty before.
    const std::string& OwnRoom() const { return ownRoom_; }
    int32_t OwnResult() const { return ownResult_; }
    TReplayWriteFile& File() { return file_; }

protected:
    // The game ends or is dropped: log, start lines, record and the game's values cleared.
    virtual void ResetRecord();
    virtual void OnRecordedMessage(const std::string& name, const std::string& text);
    virtual void OnSpecialMessage(const std::string& name, const std::string& text);

private:
    void Record(const std::string& text, bool received);
    void AppendLine(const char* marker, const std::string& text);
    bool SitsAtOwnGame() const;

    TReplayRecord record_;
    std::string log_;
    std::string startLines_;
    std::string startTime_;
    bool recording_ = false;
    bool paused_ = false;
    std::string ownUserLine_;
    std::string ownName_;
    std::string ownConsortiaLine_;
    std::string afficheLine_;
    std::string chipLine_;
    int32_t ownResult_ = 0;
    TPaiShiData_Base* table_ = nullptr;
    int32_t ownSeat_ = 0;
    std::string ownRoom_;
    std::string gameCode_;
    std::string formatVersion_;
    TReplayWriteFile file_;
};

// Plays a stored game into the message sink as if the server sent it, on a 200 ms timer.
class TReplayReadFile : public TReplayFile {
public:
    enum State { kPlaying = 0, kPaused = 1, kStopped = 2 };
    using MessageSink = std::function<void(const std::string& text)>;
    using Notify = std::function<void()>;

    // `timer` ticks the playback (a window timer when null).
    TReplayReadFile(std::string gameCode, std::string fileName, int maxUnmarked, int maxMarked,
                    std::unique_ptr<TAbstractTimer> timer = nullptr, SleepFunction sleep = {});
    ~TReplayReadFile() override;

    void SetMessageSink(MessageSink sink) { sink_ = std::move(sink); }
    void SetPaiPuFlag(bool flag) { paiPuFlag_ = flag; }
    bool PaiPuFlag() const { return paiPuFlag_; }
    void SetOnStarted(Notify notify) { onStarted_ = std::move(notify); }
    void SetOnStopped(Notify notify) { onStopped_ = std::move(notify); }
    void SetOwnerName(const std::string& name) { ownerName_ = name; }
    // Also takes the viewer's name from the line's first field.
    void SetOwnerUserLine(const std::string& line);
    void SetConsortiaInfoLine(const std::string& line) { consortiaLine_ = line; }
    void SetConsortiaAfficheLine(const std::string& line) { afficheLine_ = line; }
    void SetEmitEnd(bool flag) { emitEnd_ = flag; }
    void SetHold(bool flag) { hold_ = flag; }

    void Reload();
    // The first entry whose id part 2 is `id`; false when none is found or its data is damaged.
    bool LoadById(const std::string& id);
    bool LoadByRecord(const TReplayRecord& record);
    bool HasMessages() const { return static_cast<bool>(sink_) && !messages_.empty(); }

    void Play();
    void Pause();
    void Stop(bool forced);
    void Slower();
    void Faster();
    // The loaded entry as a share text; empty without one.
    std::string ExportShareText();

    // One timer tick.
    void OnTimer(TAbstractTimer* sender);

    State GetState() const { return state_; }
    int GetSpeed() const { return speed_; }
    double Clock() const { return clock_; }
    uint32_t Interval() const { return interval_; }
    int ViewerSeat() const { return viewerSeat_; }
    const std::vector<TReplayMsg>& Messages() const { return messages_; }
    const std::string& ResultText() const { return resultText_; }
    const TReplayRecord& CurrentRecord() const { return current_; }
    const std::string& LoadedLog() const { return log_; }
    const std::string& OwnerName() const { return ownerName_; }
    TAbstractTimer& Timer() { return *timer_; }

    virtual bool Replayable(const std::string& text) const;

protected:
    virtual void AfterLoad() {}

private:
    bool LoadEntry(int index);
    void ClearEntry();
    void BuildResultText();
    void PlayMessage(const std::string& text);
    void Send(std::string text);
    bool ViewerIsRecorder() const;

    TReplayRecord current_;
    bool loaded_ = false;
    std::string log_;
    uint32_t interval_ = 200;
    std::unique_ptr<TAbstractTimer> timer_;
    MessageSink sink_;
    size_t next_ = 0;
    State state_ = kStopped;
    double clock_ = 0;
    int speed_ = 1;
    bool hold_ = false;
    std::string consortiaLine_;
    std::string afficheLine_;
    bool injected_ = false;
    std::string ownerUserLine_;
    std::string ownerName_;
    int viewerSeat_ = -1;
    Notify onStarted_;
    Notify onStopped_;
    bool endEmitted_ = true;  // nothing to end before the first Play
    std::string resultText_;
    bool emitEnd_ = true;
    bool gameStarted_ = false;
    bool paiPuFlag_ = false;
    std::vector<TReplayMsg> messages_;
};

}  // namespace morvek
