/*
 * Plays a text script as a game server for tests: the constructor parses the script into blocks of
 * steps, throwing invalid_argument on any mistake, and a thread then accepts connections and plays
 * one block for each through a Player. The Player sends length-prefixed frames, enciphering "1111"
 * texts once a key is set, and reads client frames, checking length, packet check, sequence and
 * flag before answering replies and taking jumps. Server state is shared under mutex_, and
 * doneChanged_ wakes every waiter on it. A test thread waits with WaitFor, WaitForFrame or
 * WaitIdle, frees named pauses with Release and reads Flags, which lists each mismatch as "line N:
 * what". The destructor stops the play and joins the thread.
 */
#include "tools/GameServer.h"

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "net/DataPackage.h"
#include "net/Gamemd5.h"
#include "net/MyDes.h"

namespace morvek::tools {
namespace {

using Step = GameServer::Step;

// What ends a block with a flag.
struct Flag : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Both jump kinds take the same argument; jump-nocase only changes how the prefix is compared.
bool IsJump(const Step& step) { return step.Op == "jump" || step.Op == "jump-nocase"; }

// A script's mistakes show when it is read, not when a client reaches them.
bool KnownStep(const Step& step) {
    // "end" and "---" never reach this list: ParseScript handles them first when they close a
    // group or start a block, and anywhere else they are reported as unknown.
    static const char* const kOps[] = {"send",      "raw",    "batch",     "expect",     "expect-prefix", "expect-eof",
                                       "await",     "cipher", "split",     "pause",      "close",         "hold",
                                       "challenge", "reply",  "await-any", "repeat",     "set",           "add",
                                       "again",     "jump",   "label",     "jump-nocase"};
    if (std::find(std::begin(kOps), std::end(kOps), step.Op) == std::end(kOps)) return false;
    // At most nine digits, so the later std::stoi cannot overflow an int.
    const auto isCount = [](const std::string& text) {
        return !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
    };
    if (step.Op == "split") return isCount(step.Arg);
    // "N" or "N name", for example "500 gate": a named pause waits for Release("gate") when the
    // server plays released pauses, and otherwise sleeps 500 ms.
    if (step.Op == "pause") {
        const size_t blank = step.Arg.find(' ');
        if (blank == std::string::npos) return isCount(step.Arg);
        const std::string name = step.Arg.substr(blank + 1);
        return isCount(step.Arg.substr(0, blank)) && !name.empty() && name.find(' ') == std::string::npos;
    }
    // Both need two parts split at the first blank: prefix and template for reply, name and value
    // for set.
    if (step.Op == "reply" || step.Op == "set") return step.Arg.find(' ') != std::string::npos;
    const auto isName = [](const std::string& text) { return !text.empty() && text.find(' ') == std::string::npos; };
    if (step.Op == "label") return isName(step.Arg);
    // The argument is "prefix label"; blank > 0 keeps the prefix non-empty, and the label must be
    // a single word.
    if (IsJump(step)) {
        const size_t blank = step.Arg.find(' ');
        return blank != std::string::npos && blank > 0 && isName(step.Arg.substr(blank + 1));
    }
    // "name N", where N is an optional minus sign and 1 to 15 digits, so std::stoll always fits it
    // in int64_t; "count -3" passes, "count -" does not.
    if (step.Op == "add") {
        const size_t blank = step.Arg.find(' ');
        if (blank == std::string::npos || blank + 1 == step.Arg.size()) return false;
        const std::string number = step.Arg.substr(blank + 1);
        const size_t digits = number[0] == '-' ? 1 : 0;
        return number.size() > digits && number.size() - digits <= 15 &&
               number.find_first_not_of("0123456789", digits) == std::string::npos;
    }
    return true;
}

// Whether a repeated group reads from the client somewhere: one that never does would spin.
bool GroupReads(const std::vector<Step>& steps) {
    // The same ops as Player::IsRead; a repeat ends only when the client closes or a step ends the
    // block, so without a read it would loop on writes alone.
    return std::any_of(steps.begin(), steps.end(), [](const Step& step) {
        return step.Op == "expect" || step.Op == "expect-prefix" || step.Op == "await" || step.Op == "await-any" ||
               step.Op == "expect-eof" || step.Op == "hold";
    });
}

// The label a jump goes to: its name after the prefix.
std::string JumpLabel(const Step& jump) { return jump.Arg.substr(jump.Arg.find(' ') + 1); }

// Where in its group a jump's label lies; npos when it does not lie after the jump.
size_t LabelAfter(const std::vector<Step>& group, size_t jump) {
    // Only later steps of the same group are searched, and the label must equal the whole name
    // after the jump's first blank.
    for (size_t i = jump + 1; i < group.size(); ++i)
        if (group[i].Op == "label" && group[i].Arg == JumpLabel(group[jump])) return i;
    return std::string::npos;
}

// Every jump of a group (the block or a repeat) goes forward to a label of the same group, and no
// label name stands twice in a group: a script's mistake shows when it is read.
void CheckJumps(const std::vector<Step>& group) {
    for (size_t i = 0; i < group.size(); ++i) {
        const Step& step = group[i];
        // A repeat's steps form their own group, so a label name may appear both in the block and
        // in a repeat, and no jump can cross between them.
        if (step.Op == "repeat") CheckJumps(step.Batch);
        if (step.Op == "label") {
            for (size_t j = i + 1; j < group.size(); ++j)
                if (group[j].Op == "label" && group[j].Arg == step.Arg)
                    throw std::invalid_argument("line " + std::to_string(group[j].Line) + ": a second label '" +
                                                step.Arg + "'");
        }
        // LabelAfter looks forward only, so a backward jump, or a jump from the block into a
        // repeat, is rejected here.
        if (IsJump(step) && LabelAfter(group, i) == std::string::npos)
            throw std::invalid_argument("line " + std::to_string(step.Line) + ": no label '" + JumpLabel(step) +
                                        "' after the jump in its block or repeat");
    }
}

// A block with an "again" step is played for every further connection too.
bool Serves(const std::vector<Step>& block) {
    // PlayBlocks does not advance past such a block, so any block after it is never played.
    return std::any_of(block.begin(), block.end(), [](const Step& step) { return step.Op == "again"; });
}

// Blocks are separated by top-level "---" lines, and there is at least one block, even for an
// empty script. Each line has its CR trimmed and its leading spaces dropped; blank lines and lines
// starting with '#' are skipped. The first word is the op, and everything after the first blank,
// inner blanks included, is the argument.
std::vector<std::vector<Step>> ParseScript(const std::string& script) {
    std::vector<std::vector<Step>> blocks(1);
    // The open groups: the block itself, then a "repeat" and/or a "batch" inside it.
    std::vector<std::vector<Step>*> targets{&blocks.back()};
    // Holds the ops of the open batch or repeat groups, in step with targets past its first entry.
    std::vector<std::string> groups;
    std::istringstream lines(script);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || line[start] == '#') continue;
        line.erase(0, start);
        const size_t blank = line.find(' ');
        // The line number travels with the step, so flags and errors can point to it.
        Step step{number, line.substr(0, blank), blank == std::string::npos ? "" : line.substr(blank + 1), {}};
        const std::string where = "line " + std::to_string(number) + ": ";
        // A "---" inside an open group is not a separator: it falls through and is reported as an
        // unknown step.
        if (step.Op == "---" && groups.empty()) {
            blocks.emplace_back();
            targets = {&blocks.back()};
        } else if (step.Op == "end" && !groups.empty()) {
            // targets[size - 2]->back() is the repeat step itself; it is checked at its end, when
            // its steps are complete.
            if (groups.back() == "repeat" && !GroupReads(targets[targets.size() - 2]->back().Batch))
                throw std::invalid_argument(where + "a repeat that reads nothing from the client");
            groups.pop_back();
            targets.pop_back();
        } else if (!KnownStep(step)) {
            throw std::invalid_argument(where + "unknown step '" + line + "'");
        } else if (!groups.empty() && groups.back() == "batch" && step.Op != "send" && step.Op != "raw") {
            throw std::invalid_argument(where + "only send and raw inside a batch");
        } else if (step.Op == "repeat" && !groups.empty()) {
            throw std::invalid_argument(where + "a repeat inside a repeat or a batch");
        } else {
            // Only the innermost open group is appended to, so the parent step whose Batch the
            // next target points to does not move while that group is open.
            targets.back()->push_back(step);
            if (step.Op == "batch" || step.Op == "repeat") {
                groups.push_back(step.Op);
                targets.push_back(&targets.back()->back().Batch);
            }
        }
    }
    // Only the innermost unclosed group is named.
    if (!groups.empty()) throw std::invalid_argument(groups.back() + " without end");
    // Jumps are checked only after parsing, once each group is whole.
    for (const std::vector<Step>& block : blocks) CheckJumps(block);
    return blocks;
}

// Lowercase hex digits are not accepted in a length prefix.
bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// One connection's play of its block.
// What a block's player tells its server.
struct PlayerHooks {
    // Called with every client frame text that passes its checks, before any reply or jump.
    std::function<void(const std::string&)> Received;
    std::function<void(GameServer::Doing)> Doing;
    // A named pause: null plays it as a timed one; false when the server stopped first.
    std::function<bool(const std::string&)> AwaitRelease;
    // A timed pause: false when the server stopped first.
    std::function<bool(std::chrono::milliseconds)> Sleep;
};

// Plays one block over one connection: PlayGroup steps through the block or a repeat's pass,
// PlayStep runs a single step, and ReadFrame decodes each client frame. ReadFrame also feeds
// replies, the logon user and jumps, the last by throwing JumpTaken to the PlayGroup of the jump's
// group. A fresh Player starts each connection, so sequence, keys, replies, jumps and user begin
// anew each time, while values_ is shared across connections.
class Player {
public:
    // connection, values and the hooks' target must outlive the Player.
    Player(platform::TcpClient& connection, platform::Deadline deadline, PlayerHooks hooks, ScriptValues& values)
        : connection_(connection), deadline_(deadline), hooks_(std::move(hooks)), values_(values) {}

    // A Flag, a closed connection or an expired deadline propagates to the caller, which turns it
    // into a flag.
    void Play(const std::vector<Step>& steps) { PlayGroup(steps); }

    // The line of the step last started, used in flag texts.
    int Line() const { return line_; }

private:
    // While a step waits for the client, the server is quiet.
    class Reading {
    public:
        // The destructor runs even when the read throws, so the server never stays marked as
        // reading after a step.
        explicit Reading(const PlayerHooks& hooks) : hooks_(hooks) { hooks_.Doing(GameServer::Doing::Reading); }
        ~Reading() { hooks_.Doing(GameServer::Doing::Working); }
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

    private:
        const PlayerHooks& hooks_;
    };

    // A jump's frame, read: play goes on after the label at `To` of the group being played.
    struct JumpTaken {
        // index_ is set to To and the loop's increment then moves past the label.
        size_t To;
    };
    // A registered jump is live while the group being played is Group and the current step lies
    // strictly between From and the label at To; a frame read then that starts with Prefix skips
    // ahead.
    struct Jump {
        std::string Prefix;
        const std::vector<Step>* Group;
        size_t From;
        size_t To;
        bool AnyCase;  // the prefix's ASCII letters match in either case

        // A prefix test: with AnyCase, prefix "[Ch_" matches "[ch_Logon]user".
        bool Matches(const std::string& text) const {
            if (text.size() < Prefix.size()) return false;
            const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
            for (size_t i = 0; i < Prefix.size(); ++i)
                if (AnyCase ? lower(text[i]) != lower(Prefix[i]) : text[i] != Prefix[i]) return false;
            return true;
        }
    };

    // The steps of the block or of a repeat's pass in order, a jump taken going on after its
    // label. False when the block ends inside them.
    bool PlayGroup(const std::vector<Step>& steps) {
        // A repeat nests PlayGroup calls, and ReadFrame and jump registration use group_ and
        // index_, so the outer position is restored on return.
        const std::vector<Step>* outerGroup = group_;
        const size_t outerIndex = index_;
        group_ = &steps;
        bool going = true;
        for (index_ = 0; going && index_ < steps.size(); ++index_) {
            line_ = steps[index_].Line;
            try {
                going = PlayStep(steps[index_]);
            } catch (const JumpTaken& jump) {
                index_ = jump.To;
            }
        }
        group_ = outerGroup;
        index_ = outerIndex;
        return going;
    }

    static bool IsRead(const std::string& op) {
        return op == "expect" || op == "expect-prefix" || op == "await" || op == "await-any" || op == "expect-eof" ||
               op == "hold";
    }

    // False when the block ends here.
    bool PlayStep(const Step& step) {
        // Only steps that read from the client mark the server as reading.
        std::optional<Reading> reading;
        if (IsRead(step.Op)) reading.emplace(hooks_);
        if (step.Op == "send" || step.Op == "raw") {
            Write(Bytes(step));
        } else if (step.Op == "batch") {
            std::string all;
            for (const Step& item : step.Batch) all += Bytes(item);
            Write(all);
        } else if (step.Op == "split") {
            // Applies to the next Write only, which resets it to 1.
            split_ = std::stoi(step.Arg);
        } else if (step.Op == "expect" || step.Op == "expect-prefix") {
            const std::string expected = UnescapeScriptText(step.Arg);
            const std::string got = ReadFrame();
            // The compared text starts with the four-character flag, for example "0000[ch_Ping]",
            // and any "1111" text has already been deciphered.
            if (step.Op == "expect" ? got != expected : got.compare(0, expected.size(), expected) != 0)
                throw Flag("expected '" + expected + "', got '" + got + "'");
        } else if (step.Op == "await-any") {
            std::vector<std::string> expected;
            std::istringstream items(step.Arg);
            // Items are split at '|', and the step reads until a frame starts with any of them;
            // the frames passed over still reach Received, replies and jumps.
            for (std::string item; std::getline(items, item, '|');) expected.push_back(UnescapeScriptText(item));
            const auto matches = [&](const std::string& got) {
                return std::any_of(expected.begin(), expected.end(),
                                   [&](const std::string& p) { return got.compare(0, p.size(), p) == 0; });
            };
            while (!matches(ReadFrame())) {
            }
        } else if (step.Op == "reply") {
            const size_t blank = step.Arg.find(' ');
            // The prefix is unescaped now, while the template is expanded at each answer; a reply
            // holds for every later frame of this block.
            replies_.push_back({UnescapeScriptText(step.Arg.substr(0, blank)), step.Arg.substr(blank + 1)});
        } else if (step.Op == "repeat") {
            return Repeat(step);
        } else if (step.Op == "set" || step.Op == "add") {
            const size_t blank = step.Arg.find(' ');
            // For set, {user} and the script values are put in before the value is stored.
            const std::string value = WithValues(WithUser(step.Arg.substr(blank + 1)));
            if (step.Op == "set")
                values_.Set(step.Arg.substr(0, blank), value);
            else
                values_.Add(step.Arg.substr(0, blank), std::stoll(value));
        } else if (step.Op == "again" || step.Op == "label") {
        } else if (IsJump(step)) {
            // A repeat's next pass plays the jump again: it stands once.
            const bool known = std::any_of(jumps_.begin(), jumps_.end(), [&](const Jump& jump) {
                return jump.Group == group_ && jump.From == index_;
            });
            if (!known)
                jumps_.push_back({UnescapeScriptText(step.Arg.substr(0, step.Arg.find(' '))), group_, index_,
                                  LabelAfter(*group_, index_), step.Op == "jump-nocase"});
        } else if (step.Op == "await") {
            // What the client sends meanwhile (keep-alive, chat, requests) is dropped unread.
            const std::string expected = UnescapeScriptText(step.Arg);
            // Frames are read until one starts with the expected text.
            while (ReadFrame().compare(0, expected.size(), expected) != 0) {
            }
        } else if (step.Op == "expect-eof") {
            try {
                // A close from the client passes the step and play goes on; a deadline error
                // propagates.
                connection_.ReadExact(1, deadline_);
            } catch (const platform::TcpClosed&) {
                return true;
            }
            throw Flag("expected the end of the connection, got data");
        } else if (step.Op == "cipher") {
            // The argument's byte list becomes one key used in both directions.
            MyDesKeyFromByteList(step.Arg, sendKey_.emplace());
            receiveKey_ = sendKey_;
        } else if (step.Op == "challenge") {
            SendChallenge(step);
        } else if (step.Op == "pause") {
            const size_t blank = step.Arg.find(' ');
            // A name counts only when the hooks offer AwaitRelease; otherwise "500 gate" simply
            // sleeps 500 ms.
            if (blank != std::string::npos && hooks_.AwaitRelease) {
                // The client's frames wait unread meanwhile: the test orders them.
                connection_.SetParked(true);
                const bool released = hooks_.AwaitRelease(step.Arg.substr(blank + 1));
                connection_.SetParked(false);
                // A pause not released, because the server stopped or the deadline passed, ends
                // the block without a flag.
                if (!released) return false;
            } else if (!hooks_.Sleep(std::chrono::milliseconds(std::stoi(step.Arg.substr(0, blank))))) {
                return false;
            }
        } else if (step.Op == "close") {
            // Ends the block without a flag; PlayBlocks then drops the connection.
            return false;
        } else if (step.Op == "hold") {
            try {
                // Reads and discards until the client closes, which ends the block; an expired
                // deadline propagates instead.
                for (;;) connection_.ReadSome(4096, deadline_);
            } catch (const platform::TcpClosed&) {
                return false;
            }
        } else {
            throw std::invalid_argument("line " + std::to_string(step.Line) + ": unknown step '" + step.Op + "'");
        }
        return true;
    }

    // The group again and again until the client closes the connection, which ends the block
    // without a flag.
    bool Repeat(const Step& group) {
        // A pass returning false (close, hold, a pause not released) or a client close ends the
        // block; flags propagate.
        try {
            for (;;)
                if (!PlayGroup(group.Batch)) return false;
        } catch (const platform::TcpClosed&) {
            return false;
        }
    }

    // A frame of the client that a "reply" names is answered at once, its fields put in.
    void Answer(const std::string& text) {
        // Every matching reply answers, in the order the replies were set, so one frame may draw
        // several answers. These go out before the reading step sees the frame.
        for (const Reply& reply : replies_) {
            if (text.compare(0, reply.Prefix.size(), reply.Prefix) != 0) continue;
            // The answer is built as a send step: a "1111" template is enciphered, and a split
            // pending from before the read applies to it.
            Step step{line_, "send", WithFields(reply.Template, text), {}};
            Write(Bytes(step));
        }
    }

    // "{field:N}" becomes field N of the client's text: the CR-separated parts after its bracketed
    // name (empty when it has fewer).
    static std::string WithFields(std::string text, const std::string& frame) {
        std::vector<std::string> fields;
        const size_t name = frame.find(']');
        if (name != std::string::npos) {
            std::istringstream parts(frame.substr(name + 1));
            for (std::string part; std::getline(parts, part, '\r');) fields.push_back(part);
        }
        const std::string key = "{field:";
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
            const size_t end = text.find('}', at);
            const std::string digits =
                end == std::string::npos ? "" : text.substr(at + key.size(), end - at - key.size());
            if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos) {
                at += key.size();
                continue;
            }
            const size_t index = std::stoul(digits);
            const std::string value = index < fields.size() ? fields[index] : "";
            text.replace(at, end + 1 - at, value);
            // Scanning resumes after the inserted value, so field text is never expanded again.
            at += value.size();
        }
        return text;
    }

    std::string WithValues(const std::string& text) const { return values_.Replace(text); }

    // The key K, enciphered with the state the client derives from its user name, as the logon
    // challenge; then K becomes the cipher as with "cipher".
    void SendChallenge(const Step& step) {
        // The 16 bytes of K are enciphered with the state derived from user_, which stays empty
        // until a plain logon is read, and are sent as decimals, for example
        // "0000[sh_Logon_Validate]0\r12,200,…". The frame is built directly, bypassing Bytes, so
        // no substitution or "1111" enciphering applies. The challenge itself goes out in plain
        // form, and later "1111" frames in both directions use K.
        TMyDesKey key;
        MyDesKeyFromByteList(step.Arg, key);
        TMyDesKey userState;
        MyDesKeyFromString(user_, userState);
        std::array<uint8_t, 16> bytes = key.Bytes();
        MyDesEncrypt(bytes.data(), bytes.data(), bytes.size(), userState);
        std::string values;
        for (uint8_t b : bytes) values += (values.empty() ? "" : ",") + std::to_string(b);
        const std::string payload = "0000[sh_Logon_Validate]0\r" + values;
        Write(FrameLengthText(payload.size()) + payload);
        sendKey_ = key;
        receiveKey_ = key;
    }

    // Scanning resumes after the inserted name, so a user name containing "{user}" is not expanded
    // again.
    std::string WithUser(std::string text) const {
        for (size_t at = text.find("{user}"); at != std::string::npos; at = text.find("{user}", at + user_.size()))
            text.replace(at, 6, user_);
        return text;
    }

    std::string Bytes(const Step& step) {
        // Escapes are decoded last, so escapes inside values and the user name are decoded too.
        std::string payload = UnescapeScriptText(WithValues(WithUser(step.Arg)));
        // A raw step sends its bytes exactly, with no length prefix and no enciphering.
        if (step.Op == "raw") return payload;
        // Only the text after the four flag characters is enciphered. The prefix counts the whole
        // payload, and no sequence byte or check is added, unlike the frames the server reads.
        if (payload.compare(0, 4, "1111") == 0) {
            if (!sendKey_) throw Flag("a \"1111\" frame before the cipher");
            auto* text = reinterpret_cast<uint8_t*>(payload.data() + 4);
            MyDesEncrypt(text, text, payload.size() - 4, *sendKey_);
        }
        return FrameLengthText(payload.size()) + payload;
    }

    void Write(const std::string& data) {
        // Pieces are split_ clamped to 1 through the data size: 10 bytes with split 3 go out as
        // [0,3), [3,6), [6,10). Split 0 and empty data both give one piece.
        const size_t pieces = std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(split_), data.size()));
        split_ = 1;
        for (size_t i = 0; i < pieces; ++i) {
            const size_t from = data.size() * i / pieces, to = data.size() * (i + 1) / pieces;
            connection_.WriteAll(data.substr(from, to - from), deadline_);
        }
    }

    // The next client frame, checked, as flag + text with a "1111" text deciphered.
    std::string ReadFrame() {
        // A client frame is four uppercase hex length characters, then that many bytes: a sequence
        // byte, the text, and a check of kPacketCheckSize bytes over the sequence and text.
        const std::string prefix = connection_.ReadExact(4, deadline_);
        for (char c : prefix)
            if (!IsUpperHex(c)) throw Flag("bad length prefix '" + prefix + "'");
        const size_t length = ParseFrameLength(prefix);
        // Shorter bodies are refused before any read of the body.
        if (length < 13) throw Flag("length " + std::to_string(length) + " below 13");
        const std::string body = connection_.ReadExact(length, deadline_);
        const std::string checked = body.substr(0, length - kPacketCheckSize);
        if (body.compare(checked.size(), kPacketCheckSize, GamePacketCheckStr(checked)) != 0)
            throw Flag("bad packet check");
        const int sequence = static_cast<uint8_t>(checked[0]);
        if (sequence != sequence_)
            throw Flag("sequence " + std::to_string(sequence) + " where " + std::to_string(sequence_) + " was due");
        // The sequence runs from 1 to 255 and wraps to 1, never to 0; after 255, 1 is due.
        sequence_ = sequence_ == 255 ? 1 : sequence_ + 1;
        std::string text = checked.substr(1);
        const std::string flag = text.substr(0, 4);
        if (flag != "0000" && flag != "1111") throw Flag("bad flag '" + flag + "'");
        if (flag == "1111") {
            if (!receiveKey_) throw Flag("a \"1111\" frame before the cipher");
            auto* bytes = reinterpret_cast<uint8_t*>(text.data() + 4);
            MyDesDecrypt(bytes, bytes, text.size() - 4, *receiveKey_);
        }
        // The user is the text after the logon tag up to the first CR, or to the end when there is
        // none; enciphered logons leave it unchanged.
        if (text.compare(0, 14, "0000[ch_Logon]") == 0) user_ = text.substr(14, text.find('\r') - 14);
        // The test sees the frame before any reply or jump, even when a jump then skips the
        // current step.
        hooks_.Received(text);
        Answer(text);
        // A jump triggers only from a read inside its own group, strictly between the jump step
        // and its label.
        for (const Jump& jump : jumps_)
            if (jump.Group == group_ && index_ > jump.From && index_ < jump.To && jump.Matches(text))
                throw JumpTaken{jump.To};
        return text;
    }

    platform::TcpClient& connection_;
    const platform::Deadline deadline_;
    const PlayerHooks hooks_;
    ScriptValues& values_;
    struct Reply {
        std::string Prefix;
        std::string Template;
    };
    std::vector<Reply> replies_;
    std::vector<Jump> jumps_;
    // The group being played and the step of it.
    const std::vector<Step>* group_ = nullptr;
    size_t index_ = 0;
    int line_ = 0;
    // Pieces for the next Write.
    int split_ = 1;
    // The sequence byte due in the next client frame.
    int sequence_ = 1;
    std::string user_;  // from the client's last plain logon
    // Empty until a cipher or challenge step runs; a "1111" frame before then raises a flag.
    std::optional<TMyDesKey> sendKey_;
    std::optional<TMyDesKey> receiveKey_;
};

}  // namespace

// "{/#N/}", where N is 1 to 3 digits and at most 255, becomes byte N, so "{/#65/}" gives "A".
// Anything else, such as "{/#300/}" or "{/#x/}", is copied as is.
std::string UnescapeScriptText(const std::string& text) {
    std::string result;
    for (size_t i = 0; i < text.size();) {
        const size_t end = text.compare(i, 3, "{/#") == 0 ? text.find("/}", i + 3) : std::string::npos;
        // The first non-digit after "{/#" must be the one starting "/}".
        const bool digits = end != std::string::npos && end > i + 3 && end - i - 3 <= 3 &&
                            text.find_first_not_of("0123456789", i + 3) == end;
        if (digits && std::stoi(text.substr(i + 3, end - i - 3)) <= 255) {
            result += static_cast<char>(std::stoi(text.substr(i + 3, end - i - 3)));
            i = end + 2;
        } else {
            result += text[i++];
        }
    }
    return result;
}

// Values are guarded by mutex_ because they may be shared across connections and with the test
// thread.
void ScriptValues::Set(const std::string& name, const std::string& value) {
    std::lock_guard lock(mutex_);
    values_[name] = value;
}

// A missing or empty value counts as 0, so "add n 2" on a new name stores "2". A value that is not
// a number throws, and PlayBlocks records that as a flag.
void ScriptValues::Add(const std::string& name, int64_t amount) {
    std::lock_guard lock(mutex_);
    std::string& value = values_[name];
    int64_t number = 0;
    try {
        number = value.empty() ? 0 : std::stoll(value);
    } catch (const std::exception&) {
        throw std::invalid_argument("the value " + name + " is not a number: '" + value + "'");
    }
    value = std::to_string(number + amount);
}

std::string ScriptValues::Get(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const auto found = values_.find(name);
    return found == values_.end() ? "" : found->second;
}

// Each "{name}" gives way to its value, with scanning resumed after the insert so a key is not
// expanded again. A later name's key inside an earlier inserted value is still expanded.
std::string ScriptValues::Replace(std::string text) const {
    std::lock_guard lock(mutex_);
    for (const auto& [name, value] : values_) {
        const std::string key = "{" + name + "}";
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    }
    return text;
}

// deadline_ is a single bound counted from construction and shared by every accept, read, write
// and pause. A null values pointer gets a fresh ScriptValues.
GameServer::GameServer(const std::string& script, std::chrono::milliseconds bound, std::shared_ptr<ScriptValues> values,
                       Pauses pauses)
    : blocks_(ParseScript(script)), deadline_(std::chrono::steady_clock::now() + bound),
      values_(values ? std::move(values) : std::make_shared<ScriptValues>()), pauses_(pauses),
      thread_([this] { Run(); }) {}

// Marks the stop, stops the current connection so its blocking call ends, wakes pauses and sleeps,
// stops the listener so Accept returns, then joins the thread.
GameServer::~GameServer() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        if (connection_) connection_->Stop();
    }
    doneChanged_.notify_all();
    listener_.Stop();
    Wait();
}

// Releases are counted, so one given before its pause arrives is kept, and each frees one pause of
// that name.
void GameServer::Release(const std::string& name) {
    {
        std::lock_guard lock(mutex_);
        ++released_[name];
    }
    doneChanged_.notify_all();
}

// Empty unless a named pause is waiting.
std::string GameServer::WaitingAt() const {
    std::lock_guard lock(mutex_);
    return waitingAt_;
}

// Quiet while the server waits on the client or on a release, or is done; while accepting, quiet
// only when the listener has nothing pending.
bool GameServer::Quiet() const {
    std::lock_guard lock(mutex_);
    switch (doing_) {
        case Doing::Working: return false;
        case Doing::Accepting: return !listener_.Pending();
        case Doing::Reading:
        case Doing::Released:
        case Doing::Over: return true;
    }
    return false;
}

void GameServer::SetDoing(Doing doing) {
    {
        std::lock_guard lock(mutex_);
        doing_ = doing;
    }
    platform::NoteTcpActivity();
}

// Consumes one release of the name only when it returns true; a stop or the deadline gives false.
bool GameServer::AwaitRelease(const std::string& name) {
    std::unique_lock lock(mutex_);
    waitingAt_ = name;
    doing_ = Doing::Released;
    lock.unlock();
    platform::NoteTcpActivity();
    lock.lock();
    const bool released =
        doneChanged_.wait_until(lock, deadline_, [&] { return stopped_ || released_[name] > 0; }) && !stopped_;
    if (released) --released_[name];
    waitingAt_.clear();
    doing_ = Doing::Working;
    lock.unlock();
    platform::NoteTcpActivity();
    return released;
}

// The joinable test lets the destructor call Wait after the test already has.
void GameServer::Wait() {
    if (thread_.joinable()) thread_.join();
}

// True once PlayBlocks has returned.
bool GameServer::WaitFor(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return doneChanged_.wait_for(lock, bound, [this] { return done_; });
}

// Frames from every connection so far count, since received_ is only appended to.
bool GameServer::WaitForFrame(const std::string& prefix, std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return doneChanged_.wait_for(lock, bound, [&] {
        return std::any_of(received_.begin(), received_.end(),
                           [&](const std::string& text) { return text.compare(0, prefix.size(), prefix) == 0; });
    });
}

// Also true between blocks, once at least one block has started.
bool GameServer::WaitIdle(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return doneChanged_.wait_for(lock, bound, [this] { return done_ || (started_ > 0 && connection_ == nullptr); });
}

bool GameServer::Playing() const {
    std::lock_guard lock(mutex_);
    return connection_ != nullptr;
}

int GameServer::BlocksStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}

std::vector<std::string> GameServer::Flags() const {
    std::lock_guard lock(mutex_);
    return flags_;
}

// The server thread's body; done_ and Over are set after the last block, however play ended.
void GameServer::Run() {
    PlayBlocks();
    {
        std::lock_guard lock(mutex_);
        done_ = true;
        doing_ = Doing::Over;
        doneChanged_.notify_all();
    }
    platform::NoteTcpActivity();
}

void GameServer::PlayBlocks() {
    // A serving block is played again on the next connection instead of advancing.
    for (size_t index = 0; index < blocks_.size(); index += Serves(blocks_[index]) ? 0 : 1) {
        const std::vector<Step>& block = blocks_[index];
        SetDoing(Doing::Accepting);
        const int fd = listener_.Accept(deadline_);
        SetDoing(Doing::Working);
        // A failed or stopped accept ends all play.
        if (fd < 0) return;
        auto connection = std::make_shared<platform::TcpClient>(fd);
        {
            std::lock_guard lock(mutex_);
            // A stop that came during the accept drops the new connection unplayed.
            if (stopped_) return;
            connection_ = connection;
            ++started_;
        }
        PlayerHooks hooks;
        hooks.Received = [this](const std::string& text) {
            {
                std::lock_guard lock(mutex_);
                received_.push_back(text);
            }
            doneChanged_.notify_all();
        };
        hooks.Doing = [this](Doing doing) { SetDoing(doing); };
        // Without released pauses, AwaitRelease stays null and named pauses sleep their time.
        if (pauses_ == Pauses::Released)
            hooks.AwaitRelease = [this](const std::string& name) { return AwaitRelease(name); };
        hooks.Sleep = [this](std::chrono::milliseconds time) {
            std::unique_lock lock(mutex_);
            // False when a stop comes within the time.
            return !doneChanged_.wait_for(lock, time, [&] { return stopped_; });
        };
        Player player(*connection, deadline_, std::move(hooks), *values_);
        try {
            player.Play(block);
        } catch (const Flag& flag) {
            std::lock_guard lock(mutex_);
            flags_.push_back("line " + std::to_string(player.Line()) + ": " + flag.what());
        } catch (const std::exception& error) {
            // The client closed early or the bound passed; a stop is no fault of the client.
            std::lock_guard lock(mutex_);
            // This covers a client close outside a repeat, expect-eof or hold, an expired
            // deadline, and a non-numeric add.
            if (!stopped_) flags_.push_back("line " + std::to_string(player.Line()) + ": " + error.what());
        }
        {
            std::lock_guard lock(mutex_);
            // Clearing it makes Playing false and can satisfy WaitIdle.
            connection_.reset();
        }
        doneChanged_.notify_all();
    }
}

}  // namespace morvek::tools
