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

// A script's mistakes show when it is read, not when a client reaches them.
bool KnownStep(const Step& step) {
    static const char* const kOps[] = {"send",   "raw",   "batch", "expect", "expect-prefix", "expect-eof", "await",
                                       "cipher", "split", "pause", "close",  "hold",          "challenge"};
    if (std::find(std::begin(kOps), std::end(kOps), step.Op) == std::end(kOps)) return false;
    if (step.Op == "pause" || step.Op == "split")
        return !step.Arg.empty() && step.Arg.size() <= 9 &&
               step.Arg.find_first_not_of("0123456789") == std::string::npos;
    return true;
}

std::vector<std::vector<Step>> ParseScript(const std::string& script) {
    std::vector<std::vector<Step>> blocks(1);
    std::vector<Step>* target = &blocks.back();
    std::istringstream lines(script);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || line[start] == '#') continue;
        line.erase(0, start);
        const size_t blank = line.find(' ');
        Step step{number, line.substr(0, blank), blank == std::string::npos ? "" : line.substr(blank + 1), {}};
        const bool inBatch = target != &blocks.back();
        if (step.Op == "---" && !inBatch) {
            blocks.emplace_back();
            target = &blocks.back();
        } else if (step.Op == "end" && inBatch) {
            target = &blocks.back();
        } else if (!KnownStep(step)) {
            throw std::invalid_argument("line " + std::to_string(number) + ": unknown step '" + line + "'");
        } else if (inBatch && step.Op != "send" && step.Op != "raw") {
            throw std::invalid_argument("line " + std::to_string(number) + ": only send and raw inside a batch");
        } else {
            target->push_back(step);
            if (step.Op == "batch") target = &target->back().Batch;
        }
    }
    if (target != &blocks.back()) throw std::invalid_argument("batch without end");
    return blocks;
}

bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// One connection's play of its block.
class Player {
public:
    Player(platform::TcpClient& connection, platform::Deadline deadline,
           std::function<void(const std::string&)> received)
        : connection_(connection), deadline_(deadline), received_(std::move(received)) {}

    void Play(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            line_ = step.Line;
            if (!PlayStep(step)) return;
        }
    }

    int Line() const { return line_; }

private:
    // False when the block ends here.
    bool PlayStep(const Step& step) {
        if (step.Op == "send" || step.Op == "raw") {
            Write(Bytes(step));
        } else if (step.Op == "batch") {
            std::string all;
            for (const Step& item : step.Batch) all += Bytes(item);
            Write(all);
        } else if (step.Op == "split") {
            split_ = std::stoi(step.Arg);
        } else if (step.Op == "expect" || step.Op == "expect-prefix") {
            const std::string expected = UnescapeScriptText(step.Arg);
            const std::string got = ReadFrame();
            if (step.Op == "expect" ? got != expected : got.compare(0, expected.size(), expected) != 0)
                throw Flag("expected '" + expected + "', got '" + got + "'");
        } else if (step.Op == "await") {
            // What the client sends meanwhile (keep-alive, chat, requests) is dropped unread.
            const std::string expected = UnescapeScriptText(step.Arg);
            while (ReadFrame().compare(0, expected.size(), expected) != 0) {
            }
        } else if (step.Op == "expect-eof") {
            try {
                connection_.ReadExact(1, deadline_);
            } catch (const platform::TcpClosed&) {
                return true;
            }
            throw Flag("expected the end of the connection, got data");
        } else if (step.Op == "cipher") {
            MyDesKeyFromByteList(step.Arg, sendKey_.emplace());
            receiveKey_ = sendKey_;
        } else if (step.Op == "challenge") {
            SendChallenge(step);
        } else if (step.Op == "pause") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(step.Arg)));
        } else if (step.Op == "close") {
            return false;
        } else if (step.Op == "hold") {
            try {
                for (;;) connection_.ReadSome(4096, deadline_);
            } catch (const platform::TcpClosed&) {
                return false;
            }
        } else {
            throw std::invalid_argument("line " + std::to_string(step.Line) + ": unknown step '" + step.Op + "'");
        }
        return true;
    }

    // The key K, enciphered with the state the client derives from its user name, as the logon
    // challenge; then K becomes the cipher as with "cipher".
    void SendChallenge(const Step& step) {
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

    std::string WithUser(std::string text) const {
        for (size_t at = text.find("{user}"); at != std::string::npos; at = text.find("{user}", at + user_.size()))
            text.replace(at, 6, user_);
        return text;
    }

    std::string Bytes(const Step& step) {
        std::string payload = UnescapeScriptText(WithUser(step.Arg));
        if (step.Op == "raw") return payload;
        if (payload.compare(0, 4, "1111") == 0) {
            if (!sendKey_) throw Flag("a \"1111\" frame before the cipher");
            auto* text = reinterpret_cast<uint8_t*>(payload.data() + 4);
            MyDesEncrypt(text, text, payload.size() - 4, *sendKey_);
        }
        return FrameLengthText(payload.size()) + payload;
    }

    void Write(const std::string& data) {
        const size_t pieces = std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(split_), data.size()));
        split_ = 1;
        for (size_t i = 0; i < pieces; ++i) {
            const size_t from = data.size() * i / pieces, to = data.size() * (i + 1) / pieces;
            connection_.WriteAll(data.substr(from, to - from), deadline_);
        }
    }

    // The next client frame, checked, as flag + text with a "1111" text deciphered.
    std::string ReadFrame() {
        const std::string prefix = connection_.ReadExact(4, deadline_);
        for (char c : prefix)
            if (!IsUpperHex(c)) throw Flag("bad length prefix '" + prefix + "'");
        const size_t length = ParseFrameLength(prefix);
        if (length < 13) throw Flag("length " + std::to_string(length) + " below 13");
        const std::string body = connection_.ReadExact(length, deadline_);
        const std::string checked = body.substr(0, length - kPacketCheckSize);
        if (body.compare(checked.size(), kPacketCheckSize, GamePacketCheckStr(checked)) != 0)
            throw Flag("bad packet check");
        const int sequence = static_cast<uint8_t>(checked[0]);
        if (sequence != sequence_)
            throw Flag("sequence " + std::to_string(sequence) + " where " + std::to_string(sequence_) + " was due");
        sequence_ = sequence_ == 255 ? 1 : sequence_ + 1;
        std::string text = checked.substr(1);
        const std::string flag = text.substr(0, 4);
        if (flag != "0000" && flag != "1111") throw Flag("bad flag '" + flag + "'");
        if (flag == "1111") {
            if (!receiveKey_) throw Flag("a \"1111\" frame before the cipher");
            auto* bytes = reinterpret_cast<uint8_t*>(text.data() + 4);
            MyDesDecrypt(bytes, bytes, text.size() - 4, *receiveKey_);
        }
        if (text.compare(0, 14, "0000[ch_Logon]") == 0) user_ = text.substr(14, text.find('\r') - 14);
        received_(text);
        return text;
    }

    platform::TcpClient& connection_;
    const platform::Deadline deadline_;
    const std::function<void(const std::string&)> received_;
    int line_ = 0;
    int split_ = 1;
    int sequence_ = 1;
    std::string user_;  // from the client's last plain logon
    std::optional<TMyDesKey> sendKey_;
    std::optional<TMyDesKey> receiveKey_;
};

}  // namespace

std::string UnescapeScriptText(const std::string& text) {
    std::string result;
    for (size_t i = 0; i < text.size();) {
        const size_t end = text.compare(i, 3, "{/#") == 0 ? text.find("/}", i + 3) : std::string::npos;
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

GameServer::GameServer(const std::string& script, std::chrono::milliseconds bound)
    : blocks_(ParseScript(script)), deadline_(std::chrono::steady_clock::now() + bound), thread_([this] { Run(); }) {}

GameServer::~GameServer() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        if (connection_) connection_->Stop();
    }
    listener_.Stop();
    Wait();
}

void GameServer::Wait() {
    if (thread_.joinable()) thread_.join();
}

bool GameServer::WaitFor(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return doneChanged_.wait_for(lock, bound, [this] { return done_; });
}

bool GameServer::WaitForFrame(const std::string& prefix, std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return doneChanged_.wait_for(lock, bound, [&] {
        return std::any_of(received_.begin(), received_.end(),
                           [&](const std::string& text) { return text.compare(0, prefix.size(), prefix) == 0; });
    });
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

void GameServer::Run() {
    PlayBlocks();
    std::lock_guard lock(mutex_);
    done_ = true;
    doneChanged_.notify_all();
}

void GameServer::PlayBlocks() {
    for (const std::vector<Step>& block : blocks_) {
        const int fd = listener_.Accept(deadline_);
        if (fd < 0) return;
        auto connection = std::make_shared<platform::TcpClient>(fd);
        {
            std::lock_guard lock(mutex_);
            if (stopped_) return;
            connection_ = connection;
            ++started_;
        }
        Player player(*connection, deadline_, [this](const std::string& text) {
            {
                std::lock_guard lock(mutex_);
                received_.push_back(text);
            }
            doneChanged_.notify_all();
        });
        try {
            player.Play(block);
        } catch (const Flag& flag) {
            std::lock_guard lock(mutex_);
            flags_.push_back("line " + std::to_string(player.Line()) + ": " + flag.what());
        } catch (const std::exception& error) {
            // The client closed early or the bound passed; a stop is no fault of the client.
            std::lock_guard lock(mutex_);
            if (!stopped_) flags_.push_back("line " + std::to_string(player.Line()) + ": " + error.what());
        }
        std::lock_guard lock(mutex_);
        connection_.reset();
    }
}

}  // namespace morvek::tools
