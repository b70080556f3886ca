#include "net/DebugWriteLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "foundation/Convert.h"
#include "foundation/LocalCfg.h"
#include "net/GameMsg.h"
#include "net/GameMsgConst.h"
#include "platform/CodePage.h"
#include "platform/DebugOutput.h"
#include "platform/TextCase.h"

namespace morvek {
namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kLogonChallengeName[] = "[sh_Logon_Validate]";

std::string& Prefix() {
    static std::string prefix = "_";
    return prefix;
}

IMessageRecorder* recorder = nullptr;

void WriteFile(const std::string& path, const std::string& bytes, bool append) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0666);
    if (fd < 0) throw EInOutError("Cannot open " + path + ": " + std::strerror(errno));
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            const int error = errno;
            ::close(fd);
            throw EInOutError("Cannot write " + path + ": " + std::strerror(error));
        }
        rest.remove_prefix(static_cast<size_t>(written));
    }
    if (::close(fd) != 0) throw EInOutError("Cannot write " + path + ": " + std::strerror(errno));
}

std::string DateForFileName() {
    const std::tm now = LocalNow();
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y_%m_%d", &now);
    return buffer;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

bool Recording() { return recorder != nullptr && LocalCfg().IsWriteReplayFile; }

// The logon challenge with the user name gives the connection key: its fields never reach a log.
std::string MaskedReceived(const std::string& text) {
    std::string name;
    std::vector<std::string> fields;
    ParseGameMessageText(text, name, fields);
    if (name != kLogonChallengeName) return text;
    std::string masked = text.substr(0, text.find(']') + 1);
    for (size_t i = 0; i < fields.size(); ++i) masked += i == 0 ? "*" : std::string(kFieldSeparator) + "*";
    return masked;
}

// An enciphered text carries the logon's password digest: only its length is logged.
std::string MaskedSent(const std::string& text) {
    if (text.rfind(kCipheredFlag, 0) != 0) return text;
    return std::string(kCipheredFlag) + "<" + std::to_string(text.size() - 4) + " enciphered bytes>";
}

class Taps final : public ICommLogTaps {
public:
    void LogSend(const std::string& text) override { morvek::LogSend(text); }
    void LogReceived(const std::string& text) override { morvek::LogReceived(text); }
    void WriteErrorLog(const std::string& line) override { morvek::WriteErrorLog(NowText() + line); }
};

Taps taps;

}  // namespace

void WriteErrorLog(const std::string& line) {
    struct stat info {};
    const bool append =
        ::stat(kErrorLogFile, &info) == 0 && static_cast<uintmax_t>(info.st_size) < kErrorLogRestartSize;
    WriteFile(kErrorLogFile, line + kLineEnd, append);
}

void AppendTextFile(const std::string& fileName, const std::string& text, bool lineEnd) {
    WriteFile(fileName, lineEnd ? text + kLineEnd : text, true);
}

bool IsDebugLogOn() { return LocalCfg().IsWriteDebugLog; }

void WriteDatedLog(const std::string& line, const std::string& kind) {
    if (!IsDebugLogOn()) return;
    try {
        AppendTextFile(platform::GbkToUtf8(GetDebugLogPrefix() + kind + DateForFileName() + ".log"), line, true);
    } catch (const std::exception& e) {
        platform::DebugOutput(std::string("Debug log line lost: ") + e.what());
    }
}

void WriteDebugLog(const std::string& line) { WriteDatedLog(line, "c"); }

void SetDebugLogPrefix(const std::string& userName) {
    // The name, "_", an empty suffix and "_".
    std::string prefix = userName + "__";
    for (size_t i = 0; i < prefix.size(); ++i) {
        const auto c = static_cast<unsigned char>(prefix[i]);
        // Only a real trail byte is skipped: a lone lead byte must not shield the "/" after it,
        // which would put the log outside the working folder.
        const auto next = i + 1 < prefix.size() ? static_cast<unsigned char>(prefix[i + 1]) : 0;
        if (platform::IsGbkLeadByte(c) && next >= 0x40 && next != 0x7F && next != 0xFF)
            ++i;
        else if (c != 0 && std::strchr("*/:<>?\\|", c) != nullptr)
            prefix[i] = '_';
    }
    Prefix() = std::move(prefix);
}

const std::string& GetDebugLogPrefix() { return Prefix(); }

ScopedDebugLogPrefix::ScopedDebugLogPrefix() : saved_(Prefix()) {}

ScopedDebugLogPrefix::~ScopedDebugLogPrefix() { Prefix() = saved_; }

void SetMessageRecorder(IMessageRecorder* newRecorder) { recorder = newRecorder; }

void LogSend(const std::string& text) {
    if (IsDebugLogOn()) WriteDebugLog(NowText() + " Send    : " + MaskedSent(text));
    if (Recording()) recorder->RecordMessage(text, false);
}

void LogReceived(const std::string& text) {
    if (Recording()) recorder->RecordMessage(text, true);
    if (IsDebugLogOn())
        WriteDebugLog(NowText() + " Received:" + ReplaceAll(MaskedReceived(text), kFieldSeparator, "{/#13/}"));
}

void InstallDebugWriteLog() { SetCommLogTaps(&taps); }

void RemoveDebugWriteLog() { SetCommLogTaps(nullptr); }

}  // namespace morvek
