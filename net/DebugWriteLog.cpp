#include "net/DebugWriteLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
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

// The error log counts a line that repeats instead of writing it again: a server's stray messages,
// one error line each, would otherwise push every earlier line, a crash report too, out of it.
// Lines compare without the date-time in front. The count is written when it reaches 10, 100,
// 1000 and so on. What is known belongs to the file as this process last left it: a file that has
// gone, started over or been changed by anyone else starts the count afresh.
constexpr size_t kErrorLogKeptLines = 1024;
constexpr size_t kDateTimeLength = 19;  // "yyyy-mm-dd hh:mm:ss"

struct TErrorLogFile {
    std::mutex lock;
    std::unordered_map<std::string, uint64_t> seen;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
};

TErrorLogFile& ErrorLogFile() {
    static TErrorLogFile file;
    return file;
}

bool StartsWithDateTime(std::string_view line) {
    if (line.size() < kDateTimeLength) return false;
    for (size_t i = 0; i < kDateTimeLength; ++i) {
        const char c = line[i];
        const char expected = "0000-00-00 00:00:00"[i];
        if (expected == '0' ? c < '0' || c > '9' : c != expected) return false;
    }
    return true;
}

bool IsPowerOfTen(uint64_t value) {
    while (value >= 10 && value % 10 == 0) value /= 10;
    return value == 1;
}

// Every byte below 0x20 and 0x7F as "{/#<code>/}", CR too unless keepCr: a server's bytes must
// neither run as terminal sequences when the log is printed nor forge lines of their own.
std::string EscapeControlBytes(std::string_view text, bool keepCr) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 || byte == 0x7F) && !(keepCr && c == '\r'))
            escaped += "{/#" + std::to_string(byte) + "/}";
        else
            escaped += c;
    }
    return escaped;
}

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
    TErrorLogFile& file = ErrorLogFile();
    const std::lock_guard<std::mutex> hold(file.lock);
    struct stat info {};
    const bool exists = ::stat(kErrorLogFile, &info) == 0;
    const bool append = exists && static_cast<uintmax_t>(info.st_size) < kErrorLogRestartSize;
    if (!append || info.st_dev != file.device || info.st_ino != file.inode || info.st_size != file.size)
        file.seen.clear();
    const std::string body = StartsWithDateTime(line) ? line.substr(kDateTimeLength) : " " + line;
    std::string text = line;
    if (const auto known = file.seen.find(body); known != file.seen.end()) {
        if (!IsPowerOfTen(++known->second)) return;
        text = NowText() + " (" + std::to_string(known->second) + " times)" + body;
    } else if (file.seen.size() < kErrorLogKeptLines) {
        file.seen.emplace(body, 1);
    }
    file.size = -1;
    WriteFile(kErrorLogFile, text + kLineEnd, append);
    if (::stat(kErrorLogFile, &info) == 0) {
        file.device = info.st_dev;
        file.inode = info.st_ino;
        file.size = info.st_size;
    }
}

void AppendTextFile(const std::string& fileName, const std::string& text, bool lineEnd) {
    WriteFile(fileName, lineEnd ? text + kLineEnd : text, true);
}

bool IsDebugLogOn() { return LocalCfg().IsWriteDebugLog; }

namespace {

void AppendDatedLine(const std::string& escaped, const std::string& kind) {
    if (!IsDebugLogOn()) return;
    try {
        AppendTextFile(platform::GbkToUtf8(GetDebugLogPrefix() + kind + DateForFileName() + ".log"), escaped, true);
    } catch (const std::exception& e) {
        platform::DebugOutput(std::string("Debug log line lost: ") + e.what());
    }
}

}  // namespace

void WriteDatedLog(const std::string& line, const std::string& kind) {
    AppendDatedLine(EscapeControlBytes(line, false), kind);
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
    // The CRs of a sent text are the client's own field separators: they go into the log as they are.
    if (IsDebugLogOn()) AppendDatedLine(NowText() + " Send    : " + EscapeControlBytes(MaskedSent(text), true), "c");
    if (Recording()) recorder->RecordMessage(text, false);
}

void LogReceived(const std::string& text) {
    if (Recording()) recorder->RecordMessage(text, true);
    if (IsDebugLogOn()) WriteDebugLog(NowText() + " Received:" + MaskedReceived(text));
}

void InstallDebugWriteLog() { SetCommLogTaps(&taps); }

void RemoveDebugWriteLog() { SetCommLogTaps(nullptr); }

}  // namespace morvek
