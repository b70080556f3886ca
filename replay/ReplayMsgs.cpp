// The recorder and the player of the replay file.
#include <charconv>
#include <exception>
#include <limits>
#include <string_view>
#include <utility>

#include "foundation/CommonTool.h"
#include "foundation/Convert.h"
#include "net/Disposer_Game_Base.h"
#include "platform/DebugOutput.h"
#include "platform/TextCase.h"
#include "platform/TextLines.h"
#include "replay/ReplayFile.h"

namespace morvek {
namespace {

// Each CR inside a logged message is written as this mark, so that one message stays on one log
// line; Send turns the mark back into CR.
constexpr char kCrMark[] = "{/#13/}";
constexpr char kReceivedMarker[] = " Received: ";
constexpr char kSendMarker[] = " Send    : ";
// LoadEntry reads the first 19 bytes of a log line as its time and looks for the received marker
// at byte 19 or byte 20.
constexpr size_t kTimeTextBytes = 19;
// A message whose time text fails to parse gets this time.
constexpr int64_t kBadTimeSeconds = 1000;
// Faster doubles the speed up to this limit, so the speeds are 1, 2, 4 and 8.
constexpr int kMaxSpeed = 8;

// The message name: between the first "[" and the next "]", or "<" and ">" when there is no "[".
// `body` is where the fields start.
std::string MessageName(std::string_view text, size_t* body = nullptr) {
    // A "[" anywhere in the text picks square brackets, even when a "<" comes earlier. Example:
    // "003D[sh_UI]abc" gives start 4, end 10, name "sh_UI" and body 11.
    const bool square = text.find('[') != std::string_view::npos;
    const char open = square ? '[' : '<';
    const char close = square ? ']' : '>';
    const size_t start = text.find(open);
    if (start == std::string_view::npos) {
        if (body != nullptr) *body = text.size();
        return {};
    }
    // With no closing bracket the name runs to the end, and body is set past the end so that no
    // fields follow.
    const size_t end = text.find(close, start + 1);
    if (end == std::string_view::npos) {
        if (body != nullptr) *body = text.size();
        return std::string(text.substr(start + 1));
    }
    if (body != nullptr) *body = end + 1;
    return std::string(text.substr(start + 1, end - start - 1));
}

// The CR-separated fields after the name, trimmed.
std::vector<std::string> MessageFields(std::string_view text) {
    size_t body = 0;
    MessageName(text, &body);
    std::vector<std::string> fields;
    std::string_view rest = text.substr(body);
    // The result always has at least one field. Example: "a\r b\r" gives "a", "b" and a final
    // empty field, and an empty body gives one empty field.
    while (true) {
        const size_t cr = rest.find('\r');
        fields.emplace_back(platform::TrimBlanks(rest.substr(0, cr)));
        if (cr == std::string_view::npos) break;
        rest.remove_prefix(cr + 1);
    }
    return fields;
}

// An index past the end gives an empty string, so reading a short message never throws.
std::string Field(const std::vector<std::string>& fields, size_t k) { return k < fields.size() ? fields[k] : ""; }

// An optional "-" and decimal digits in 32 bits; anything else counts 0.
int32_t IntegerField(std::string_view text) {
    // The manual check rejects "+", spaces and any trailing text before from_chars runs. Example:
    // "12a" and "-" both give 0, and a value outside 32 bits fails in from_chars and also gives 0.
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    if (digits.empty()) return 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
    }
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

int32_t IntegerField(const std::vector<std::string>& fields, size_t k) { return IntegerField(Field(fields, k)); }

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    if (from.empty()) return text;
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // The search resumes after the inserted text, so a replacement that contains `from` (such
        // as a name replaced by "@" plus that name) is never matched again.
        at += to.size();
    }
    return text;
}

std::string CrAsMark(const std::string& text) { return ReplaceAll(text, "\r", kCrMark); }

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Example: {"a", "b"} gives "a", then the CR mark, then "b", with no mark at either end.
std::string Joined(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += kCrMark;
        line += fields[i];
    }
    return line;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Recorder

TReceivedMsgs::TReceivedMsgs(std::string gameCode, std::string fileName, std::string formatVersion,
                             TReplayFile::SleepFunction sleep)
    : gameCode_(gameCode), formatVersion_(std::move(formatVersion)),
      file_(std::move(gameCode), std::move(fileName), 5, 0, std::move(sleep)) {}

TReceivedMsgs::~TReceivedMsgs() = default;

// Clears the state of one game only: ownRoom_, ownSeat_, the own name and the saved lines are kept
// across games.
void TReceivedMsgs::ResetRecord() {
    log_.clear();
    startLines_.clear();
    startTime_.clear();
    record_ = TReplayRecord{};
    chipLine_.clear();
    recording_ = false;
    ownResult_ = 0;
}

// Both hooks do nothing here. OnRecordedMessage runs before a received message is logged, and
// OnSpecialMessage runs instead of recording it.
void TReceivedMsgs::OnRecordedMessage(const std::string&, const std::string&) {}
void TReceivedMsgs::OnSpecialMessage(const std::string&, const std::string&) {}

void TReceivedMsgs::ClearSavedLines() {
    ownUserLine_.clear();
    ownName_.clear();
    ownConsortiaLine_.clear();
    afficheLine_.clear();
}

// Every exception from Record is caught and reported to debug output, so a recording failure never
// reaches the caller's message path.
void TReceivedMsgs::RecordMessage(const std::string& text, bool received) {
    try {
        Record(text, received);
    } catch (const std::exception& error) {
        platform::DebugOutput(std::string("replay recorder dropped a message: ") + error.what());
    } catch (...) {
        platform::DebugOutput("replay recorder dropped a message");
    }
}

// Log lines are separated by CRLF with no trailing CRLF. Each line is the current time, the
// marker, and the text with CRs replaced by the mark, which is the layout LoadEntry parses.
void TReceivedMsgs::AppendLine(const char* marker, const std::string& text) {
    if (!log_.empty()) log_ += "\r\n";
    log_ += NowText();
    log_ += marker;
    size_t from = 0;
    for (size_t cr; (cr = text.find('\r', from)) != std::string::npos; from = cr + 1) {
        log_.append(text, from, cr - from);
        log_ += kCrMark;
    }
    log_.append(text, from, std::string::npos);
}

void TReceivedMsgs::Record(const std::string& text, bool received) {
    // The server sets paused_ while a replay plays, so the replayed messages are not recorded
    // again.
    if (paused_) return;
    const std::string nameText = MessageName(text);
    // Compared as views: a length check settles most of the many name tests at once.
    const std::string_view name = nameText;
    // Received messages whose names contain "_hd", and s_Ding_Balance, go only to the hook: they
    // change no state and are never logged.
    if (received && (Contains(name, "_hd") || name == "s_Ding_Balance")) {
        OnSpecialMessage(nameText, text);
        return;
    }
    // Only the messages the recorder reads need their fields.
    static constexpr std::string_view kReadNames[] = {"sh_UI",        "sh_Qiju_Join_Self", "sg_Swap_Room",
                                                      "sg_Exch_Seat", "sh_Consortia_Info", "sg_QiJu_ID",
                                                      "sg_Chat",      "sg_Qiju_PlayerOut", "sg_Win_MoneyChange"};
    std::vector<std::string> fields;
    for (const std::string_view read : kReadNames) {
        if (name == read) {
            fields = MessageFields(text);
            break;
        }
    }
    // The hall's connection carries every table's messages: another room's are not this game's,
    // and change nothing of it (its end, its seat, its id).
    if (received && !ownRoom_.empty() && IsRoomScoped(name)) {
        if (fields.empty()) fields = MessageFields(text);
        if (Field(fields, 0) != ownRoom_) return;
    }
    // The chip line is kept with its marker already in front. FormatStartLines adds the time, and
    // SaveGame's check before saving depends on this line.
    if (name == "sg_ChouMa_Info") {
        chipLine_ = kReceivedMarker + CrAsMark(text);
    } else if (name == "sh_UI") {
        // The first sh_UI seen fixes the own name. After that, only sh_UI lines for that name
        // replace the saved user line.
        if (ownName_.empty()) {
            ownName_ = Field(fields, 0);
            ownUserLine_ = text;
        } else if (Field(fields, 0) == ownName_) {
            ownUserLine_ = text;
        }
    } else if (name == "sh_Qiju_Join_Self") {
        // In a self join, field 0 is the room and field 2 is the seat.
        ownRoom_ = Field(fields, 0);
        ownSeat_ = IntegerField(fields, 2);
    } else if (name == "sg_Swap_Room") {
        // A room swap moves the room only when one is already known; the seat always comes from
        // field 2.
        if (!ownRoom_.empty()) ownRoom_ = Field(fields, 1);
        ownSeat_ = IntegerField(fields, 2);
    } else if (name == "sg_Exch_Seat") {
        // A seat exchange moves our seat only when field 1 names our current seat.
        if (IntegerField(fields, 1) == ownSeat_) ownSeat_ = IntegerField(fields, 2);
    } else if (name == "sh_Consortia_Info") {
        if (Field(fields, 0) == ownName_) ownConsortiaLine_ = text;
    } else if (name == "sh_Consortia_Affiche") {
        afficheLine_ = text;
    } else if (name == "sg_QiJu_ID") {
        // The first sg_QiJu_ID starts a recording with a fresh start time and an empty log. Later
        // ones during the same recording only refresh the id parts.
        if (!recording_) {
            startTime_ = NowText();
            recording_ = true;
            log_.clear();
            startLines_.clear();
        }
        // Field 1 is cut into the id parts with FetchToken on "_". Part 4 and the last remainder
        // are read as integers.
        std::string rest = Field(fields, 1);
        record_.IdPart1 = FetchToken(rest, "_");
        record_.IdPart2 = FetchToken(rest, "_");
        record_.IdPart3 = FetchToken(rest, "_");
        record_.TableValue = IntegerField(FetchToken(rest, "_"));
        record_.IdPart5 = FetchToken(rest, "_");
        record_.IdPart6 = IntegerField(rest);
    }
    // Until a recording starts, messages only update the tracked room, seat and lines above.
    if (!recording_) return;
    if (!received) {
        if (name != "ch_Living") AppendLine(kSendMarker, text);
        return;
    }
    // Queue messages, other players' joins and chats with an empty field 1 are left out of the
    // log.
    if (name == "sh_Queue_Self" || name == "sh_Queue" || name == "sg_Qiju_Join" ||
        (name == "sg_Chat" && Field(fields, 1).empty())) {
        return;
    }
    // When our own seat leaves, the game is saved only if a chip line was seen. The table is then
    // dropped, so SaveGame does nothing until a new table is set.
    if (name == "sg_Qiju_PlayerOut" && IntegerField(fields, 1) == ownSeat_) {
        if (!chipLine_.empty()) SaveGame();
        ResetRecord();
        table_ = nullptr;
        return;
    }
    OnRecordedMessage(nameText, text);
    if (name == "sg_Win_MoneyChange" && gameCode_ != "WORN") {
        // The result is field seat+1. Example: ownSeat_ 2 reads field 3. It is 0 when we are not
        // sitting at the recorded game.
        ownResult_ = SitsAtOwnGame() && ownSeat_ >= 0 ? IntegerField(fields, static_cast<size_t>(ownSeat_) + 1) : 0;
    }
    AppendLine(kReceivedMarker, text);
    // The end message is logged first, so it is the last line of the saved game.
    if (name == "sg_Win_Balance" || (name == "sg_Win_None" && (gameCode_ == "GUX" || gameCode_ == "KELD"))) {
        SaveGame();
        ResetRecord();
    }
}

// Needs a table, id parts 3 and 5, the table's seat equal to ours, a non-blank table name matching
// ownName_ under SameTextGbk, and a player with exactly that name.
bool TReceivedMsgs::SitsAtOwnGame() const {
    if (table_ == nullptr || record_.IdPart3.empty() || record_.IdPart5.empty()) return false;
    if (table_->MySeat() != ownSeat_) return false;
    const std::string& myName = table_->MyName;
    if (platform::TrimBlanks(myName).empty() || !platform::SameTextGbk(myName, ownName_)) return false;
    for (const auto& player : table_->Players) {
        if (player && player->GetName() == myName) return true;
    }
    return false;
}

// Builds received lines that rebuild the table when a replay starts: per occupied seat, a user
// line plus optional consortia and associator lines, then our join, every seat's join and the chip
// line, all with the start time. SaveGame writes nothing while these lines are empty.
void TReceivedMsgs::FormatStartLines() {
    try {
        startLines_.clear();
        if (table_ == nullptr) return;
        if (startTime_.empty()) startTime_ = NowText();
        const auto line = [&](const char* name, const std::vector<std::string>& fields) {
            startLines_ += startTime_ + kReceivedMarker + "003D[" + name + "]" + Joined(fields) + "\r\n";
        };
        const int32_t count = table_->PlayerCount();
        for (int32_t seat = 0; seat < count; ++seat) {
            const TPlayer_Base* player = table_->Player(seat);
            if (player == nullptr || player->GetName().empty()) continue;
            const TtagUser& user = player->User;
            // Any sex value other than 0 or 1 is written as -1.
            const int sex = user.Sex == 0 || user.Sex == 1 ? user.Sex : -1;
            std::string folder;
            for (char c : user.SoundFolder) {
                if (c != '\\' && c != '/') folder.push_back(c);
            }
            std::vector<std::string> fields = {user.Name, std::to_string(user.Money), std::to_string(sex)};
            for (int32_t layer : user.Avatar.Layers) fields.push_back(std::to_string(layer));
            fields.push_back(std::to_string(user.Grade.Grade));
            fields.push_back(std::to_string(user.Grade.Level));
            fields.push_back(std::to_string(user.Grade.Experience));
            // This empty field keeps the folder, text and name at their positions in the sh_UI
            // layout.
            fields.emplace_back();
            fields.push_back(folder);
            fields.push_back(user.Text);
            fields.push_back(user.Name);
            line("sh_UI", fields);
            if (!user.Consortia.Name.empty()) {
                line("sh_Consortia_Info", {user.Name, user.Consortia.Name, std::to_string(user.Consortia.Values[0]),
                                           std::to_string(user.Consortia.Values[1])});
            }
            if (player->Associator != 0) line("s_Associator_Info", {user.Name});
        }
        line("sh_Qiju_Join_Self", {record_.IdPart5, table_->MyName, std::to_string(ownSeat_), "1"});
        for (int32_t seat = 0; seat < count; ++seat) {
            const TPlayer_Base* player = table_->Player(seat);
            if (player == nullptr || player->GetName().empty()) continue;
            line("sg_Qiju_Join",
                 {record_.IdPart5, player->GetName(), std::to_string(seat), seat < table_->SeatCount() ? "1" : "0"});
        }
        // chipLine_ already begins with " Received: ", so this extra space puts the marker at byte
        // 20, which LoadEntry also accepts.
        if (!chipLine_.empty()) startLines_ += startTime_ + " " + chipLine_ + "\r\n";
    } catch (const std::exception& error) {
        platform::DebugOutput(std::string("replay start lines not written: ") + error.what());
    } catch (...) {
        platform::DebugOutput("replay start lines not written");
    }
}

void TReceivedMsgs::SaveGame() {
    // Nothing is saved while paused, without a table, when the table's seat is not ours, or when
    // we are a spectator.
    if (paused_ || table_ == nullptr) return;
    if (table_->MySeat() != ownSeat_ || table_->IsSpectator()) return;
    record_.GameCode = gameCode_;
    record_.FormatVersion = formatVersion_;
    record_.RecorderName = table_->MyName;
    record_.Seat = static_cast<uint8_t>(ownSeat_);
    // The table's join value is what a replay launch compares id part 4 with.
    record_.TableValue = table_->HallValue;
    record_.Result = ownResult_;
    // A negative seat count is stored as 0.
    record_.SeatCount = static_cast<uint16_t>(std::max(0, table_->SeatCount()));
    if (recording_ && !startLines_.empty()) {
        file_.SetChecking(true);
        file_.AddEntry(startLines_ + log_, record_);
    }
}

// ---------------------------------------------------------------------------------------------
// Player

TReplayReadFile::TReplayReadFile(std::string gameCode, std::string fileName, int maxUnmarked, int maxMarked,
                                 std::unique_ptr<TAbstractTimer> timer, SleepFunction sleep)
    : TReplayFile(std::move(gameCode), std::move(fileName), maxUnmarked, maxMarked, std::move(sleep)),
      timer_(timer ? std::move(timer) : std::make_unique<TWinTimer>()) {
    // The timer stays off until Play, and OnTimer does the work on each tick.
    timer_->SetEnabled(false);
    timer_->SetInterval(interval_);
    timer_->SetOnTimer(TTimerEvent::Of<&TReplayReadFile::OnTimer>(this));
}

// The timer is disabled so that no tick reaches a destroyed player.
TReplayReadFile::~TReplayReadFile() { timer_->SetEnabled(false); }

void TReplayReadFile::SetOwnerUserLine(const std::string& line) {
    ownerUserLine_ = line;
    // The owner name is field 0 of the given user line.
    ownerName_ = Field(MessageFields(line), 0);
}

void TReplayReadFile::ClearEntry() {
    current_ = TReplayRecord{};
    loaded_ = false;
    log_.clear();
    messages_.clear();
    resultText_.clear();
}

// A failure to read the index is only reported, and the file is closed in both cases.
void TReplayReadFile::Reload() {
    ClearEntry();
    try {
        LoadIndex();
    } catch (...) {
        platform::DebugOutput("replay file index not read");
    }
    CloseFile();
}

// Loads the first entry whose id part 2 equals `id`.
bool TReplayReadFile::LoadById(const std::string& id) {
    ClearEntry();
    if (!LoadIndex()) return false;
    for (int i = 0; i < EntryCount(); ++i) {
        if (GetEntry(i).Record.IdPart2 == id) return LoadEntry(i);
    }
    return false;
}

bool TReplayReadFile::LoadByRecord(const TReplayRecord& record) {
    ClearEntry();
    if (!LoadIndex()) return false;
    // The wanted record is compared in its Stored() form, and the result and seat count are not
    // part of the match.
    const TReplayRecord wanted = record.Stored();
    for (int i = 0; i < EntryCount(); ++i) {
        const TReplayRecord& r = GetEntry(i).Record;
        if (r.GameCode == wanted.GameCode && r.FormatVersion == wanted.FormatVersion && r.IdPart1 == wanted.IdPart1 &&
            r.IdPart2 == wanted.IdPart2 && r.IdPart3 == wanted.IdPart3 && r.TableValue == wanted.TableValue &&
            r.IdPart5 == wanted.IdPart5 && r.IdPart6 == wanted.IdPart6 && r.RecorderName == wanted.RecorderName &&
            r.Seat == wanted.Seat) {
            return LoadEntry(i);
        }
    }
    return false;
}

bool TReplayReadFile::LoadEntry(int index) {
    current_ = GetEntry(index).Record;
    std::string log;
    // When the read fails, the entry stays unloaded, but AfterLoad and the playback resets below
    // still run.
    const bool read = ReadEntryData(index, log);
    if (read) {
        loaded_ = true;
        log_ = std::move(log);
        std::string_view rest = log_;
        while (!rest.empty()) {
            const size_t end = rest.find("\r\n");
            const std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
            // Only the marker at its place counts: a sent text may itself hold " Received: ".
            size_t marker = std::string_view::npos;
            // Byte 20 covers the chip line that FormatStartLines writes with an extra space.
            for (size_t at : {kTimeTextBytes, kTimeTextBytes + 1}) {
                if (line.size() > at && line.substr(at, sizeof kReceivedMarker - 1) == kReceivedMarker) {
                    marker = at;
                    break;
                }
            }
            // Lines without a received marker at that place, including all sent lines, are never
            // replayed.
            if (marker == std::string_view::npos) continue;
            TReplayMsg message;
            try {
                // A failed time parse does not drop the message, which stays in log order with
                // kBadTimeSeconds as its time.
                message.Time = ParseDateTimeText(line.substr(0, kTimeTextBytes)).UnixSeconds();
            } catch (...) {
                message.Time = kBadTimeSeconds;
            }
            message.Text = std::string(platform::TrimBlanks(line.substr(marker + sizeof kReceivedMarker - 1)));
            messages_.push_back(std::move(message));
        }
        BuildResultText();
    }
    // Every load resets playback to speed 1, a 200 ms interval and no viewer seat.
    AfterLoad();
    gameStarted_ = false;
    viewerSeat_ = -1;
    speed_ = 1;
    interval_ = 200;
    return read;
}

void TReplayReadFile::BuildResultText() {
    resultText_.clear();
    // Only GUX games get a result text.
    if (current_.GameCode != "GUX") return;
    std::string text;
    for (const auto& message : messages_) {
        if (MessageName(message.Text) != "sg_Win_HuaYang") continue;
        size_t body = 0;
        MessageName(message.Text, &body);
        std::vector<std::string> fields;
        // Logged texts hold the CR mark instead of CR, so the fields are split on the mark, and
        // empty fields are dropped.
        std::string rest = message.Text.substr(body);
        while (!rest.empty()) {
            std::string field = FetchToken(rest, kCrMark);
            if (!field.empty()) fields.push_back(std::move(field));
        }
        // From field 5 on, fields come in name and value pairs. The names are joined with "$", and
        // three of the names also add "#" and the second ";" token of their value.
        for (size_t i = 5; i + 1 < fields.size(); i += 2) {
            const std::string& name = fields[i];
            if (!text.empty()) text += "$";
            text += name;
            if (name == "DaZi" || name == "XiaoZi" || name == "HongHu") {
                std::string value = fields[i + 1];
                FetchToken(value, ";");
                text += "#" + FetchToken(value, ";");
            }
        }
    }
    // A game with no win items but a nonzero result gets "PingHu".
    if (text.empty() && current_.Result != 0) text = "PingHu";
    resultText_ = std::move(text);
}

bool TReplayReadFile::Replayable(const std::string& text) const {
    static const char* const kDenied[] = {"sh_Logon",
                                          "sh_Player_Info",
                                          "sh_Friend_List",
                                          "sh_BadMan_List",
                                          "sh_Manager_List",
                                          "sh_SI",
                                          "sh_Player_Region",
                                          "sh_ServerTransferIP",
                                          "s_BankMoney",
                                          "sh_Server_Finish",
                                          "s_Delay",
                                          "sg_Pai_Pu",
                                          "sg_Svr_Replace",
                                          "s_Error",
                                          "s_Visualize_Effect",
                                          "sg_IsCanShareReplay"};
    const std::string name = MessageName(text);
    for (const char* denied : kDenied) {
        if (name == denied) return false;
    }
    // A name is also refused when it contains any of these parts, or "_SPEEDMODE_" in any letter
    // case.
    for (const char* part : {"Consortia", "Pet", "Mission", "_Res_", "_Photo_"}) {
        if (Contains(name, part)) return false;
    }
    return !Contains(platform::UpperAsciiGbk(name), "_SPEEDMODE_");
}

void TReplayReadFile::Play() {
    if (!HasMessages()) return;
    // A paused playback only resumes its timer. A stopped one restarts from the first message's
    // time at speed 1 and calls onStarted_, and a playback already playing only clears
    // endEmitted_.
    if (state_ == kPaused) {
        timer_->SetEnabled(true);
    } else if (state_ == kStopped) {
        clock_ = static_cast<double>(messages_.front().Time);
        speed_ = 1;
        next_ = 0;
        injected_ = false;
        timer_->SetEnabled(false);
        timer_->SetInterval(interval_);
        timer_->SetEnabled(true);
        if (onStarted_) onStarted_();
    }
    endEmitted_ = false;
    state_ = kPlaying;
}

void TReplayReadFile::Pause() {
    if (state_ != kPlaying) return;
    timer_->SetEnabled(false);
    state_ = kPaused;
}

void TReplayReadFile::Stop(bool forced) {
    paiPuFlag_ = false;
    // The end lines go out once per playback unless forced. They tell the client that the viewer's
    // seat (or the recorded seat) left, then resend the owner's user, consortia and affiche lines,
    // and they are only sent when a sink is set and the stop is forced or emitEnd_ is set.
    if (!endEmitted_ || forced) {
        endEmitted_ = true;
        timer_->SetEnabled(false);
        gameStarted_ = false;
        if (sink_ && (forced || emitEnd_)) {
            const int seat = viewerSeat_ >= 0 ? viewerSeat_ : current_.Seat;
            sink_("003D[sg_Qiju_PlayerOut]" + current_.IdPart5 + "\r" + std::to_string(seat));
            for (const std::string* line : {&ownerUserLine_, &consortiaLine_, &afficheLine_}) {
                if (!line->empty()) sink_(*line);
            }
        }
        if (onStopped_) onStopped_();
    }
    state_ = kStopped;
}

// Example: 8 goes to 4, 2, 1, and then stays at 1.
void TReplayReadFile::Slower() { speed_ = std::max(1, speed_ / 2); }

void TReplayReadFile::Faster() { speed_ = std::min(kMaxSpeed, speed_ * 2); }

std::string TReplayReadFile::ExportShareText() {
    paiPuFlag_ = false;
    // Returns an empty string when no entry is loaded.
    if (!loaded_) return {};
    return MakeShareText(current_, log_);
}

bool TReplayReadFile::ViewerIsRecorder() const { return platform::SameTextGbk(ownerName_, current_.RecorderName); }

void TReplayReadFile::Send(std::string text) {
    // A "<" followed later by ">" turns every angle bracket in the text into a square one. The
    // mark then goes back to CR, and the sink must be set, which OnTimer checks before reaching
    // here.
    const size_t open = text.find('<');
    if (open != std::string::npos && text.find('>', open) != std::string::npos) {
        for (char& c : text) {
            if (c == '<') c = '[';
            if (c == '>') c = ']';
        }
    }
    sink_(ReplaceAll(std::move(text), kCrMark, "\r"));
}

void TReplayReadFile::PlayMessage(const std::string& original) {
    if (!Replayable(original)) return;
    std::string text = original;
    const std::string name = MessageName(text);
    const bool recorder = ViewerIsRecorder();
    // For a viewer who is not the recorder, the owner's name in player lines gets an "@" in front.
    if ((name == "sh_UI" || name == "sg_Qiju_Join" || name == "sh_Consortia_Info" || name == "s_Associator_Info") &&
        !recorder && !ownerName_.empty() && Contains(text, ownerName_)) {
        text = ReplaceAll(std::move(text), ownerName_, "@" + ownerName_);
    }
    if (name == "sh_Qiju_Join_Self") {
        if (!recorder) {
            const int seats = current_.SeatCount;
            // A non-recorder viewer gets a seat past the real ones: seat + seats×10, or +40 when
            // the seat count is 0. Example: seat 1 of 4 gives 41. Both joins are sent under the
            // owner's name, and the recorded join is skipped.
            viewerSeat_ = current_.Seat + (seats > 0 ? seats * 10 : 40);
            const std::string fields =
                current_.IdPart5 + kCrMark + ownerName_ + kCrMark + std::to_string(viewerSeat_) + kCrMark + "1";
            Send(std::string(kReceivedMarker) + "003D[sh_Qiju_Join_Self]" + fields);
            Send(std::string(kReceivedMarker) + "003D[sg_Qiju_Join]" + fields);
            return;
        }
        viewerSeat_ = current_.Seat;
    }
    // Once the game has started, joins, player-outs, consortia and associator lines are no longer
    // replayed.
    if (name == "sg_QiJu_ID" || name == "sg_Begin_Play") gameStarted_ = true;
    if (gameStarted_ && (name == "sg_Qiju_PlayerOut" || name == "sg_Qiju_Join" || name == "sh_Consortia_Info" ||
                         name == "s_Associator_Info")) {
        return;
    }
    Send(std::move(text));
}

void TReplayReadFile::OnTimer(TAbstractTimer*) {
    if (!sink_ || state_ != kPlaying) return;
    // Each tick moves the clock by 0.25 s at speed 1 and by 0.46875 s at speed 8, and every
    // message earlier than the clock is played.
    clock_ += (250.0 * speed_ + 1750.0) / 8000.0;
    while (next_ < messages_.size() && static_cast<double>(messages_[next_].Time) < clock_) {
        const std::string text = messages_[next_].Text;
        ++next_;
        PlayMessage(text);
        if (state_ != kPlaying) return;  // the sink stopped the playback
        // The saved consortia and affiche lines are sent once, just before the first
        // sh_Qiju_Join_Self message.
        if (!consortiaLine_.empty() && !injected_ && next_ < messages_.size() &&
            Contains(messages_[next_].Text, "sh_Qiju_Join_Self")) {
            sink_(consortiaLine_);
            if (!afficheLine_.empty()) sink_(afficheLine_);
            injected_ = true;
        }
    }
    // A natural end sends the end lines only when emitEnd_ is set.
    if (next_ >= messages_.size()) Stop(false);
}

}  // namespace morvek
