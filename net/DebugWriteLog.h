#pragma once

#include <cstdint>
#include <string>

#include "foundation/Exception.h"
#include "net/UnitCommInter.h"

// The error log "cError.log" and the dated debug log, both in the working folder, and the send and
// receive taps that also feed the replay recorder. Every line ends CR LF.
namespace morvek {

class EInOutError : public Exception {
public:
    using Exception::Exception;
};

constexpr char kErrorLogFile[] = "cError.log";
// A file of this size or more starts over.
constexpr uintmax_t kErrorLogRestartSize = 1048577;

// Appends the line (or starts the file over, see above); raises EInOutError when it cannot. A line
// this process wrote into the file before (compared without a date-time in front) is counted, not
// written again: at its 10th, 100th, 1000th ... time one line "<date-time> (<n> times)<line>"
// stands for it.
void WriteErrorLog(const std::string& line);
// Appends the text, with CR LF when lineEnd, creating the file; raises EInOutError when it cannot.
void AppendTextFile(const std::string& fileName, const std::string& text, bool lineEnd);

// The setting "IsWriteDebugLog".
bool IsDebugLogOn();
// With debug logging on, appends the line to prefix + kind + "yyyy_mm_dd" + ".log" (the name goes
// to disk as UTF-8), every byte below 0x20 and 0x7F written as "{/#<code>/}" (CR as "{/#13/}",
// ESC as "{/#27/}"). An error loses the line and writes one debug-output line.
void WriteDatedLog(const std::string& line, const std::string& kind);
void WriteDebugLog(const std::string& line);  // kind "c"

// The prefix is "_" until the logon sets it: the user name and "__", with * / : < > ? \ | as "_".
void SetDebugLogPrefix(const std::string& userName);
const std::string& GetDebugLogPrefix();

// Puts the prefix back as it was when it ends (tests).
class ScopedDebugLogPrefix {
public:
    ScopedDebugLogPrefix();
    ~ScopedDebugLogPrefix();
    ScopedDebugLogPrefix(const ScopedDebugLogPrefix&) = delete;
    ScopedDebugLogPrefix& operator=(const ScopedDebugLogPrefix&) = delete;

private:
    std::string saved_;
};

// Receives every sent and received text unchanged, while "IsWriteReplayFile" is on.
class IMessageRecorder {
public:
    virtual ~IMessageRecorder() = default;
    virtual void RecordMessage(const std::string& text, bool received) = 0;
};
// Null removes it.
void SetMessageRecorder(IMessageRecorder* recorder);

// The taps of the connections: a sent text is logged, then recorded; a received one recorded, then
// logged with each CR as "{/#13/}" like every control byte (a sent text keeps its CRs). The logon challenge and
// enciphered texts are masked in the log. Neither raises for an I/O error.
void LogSend(const std::string& text);
void LogReceived(const std::string& text);

// Connects the connections' log taps to this log (the error-log tap puts the date-time in front).
void InstallDebugWriteLog();
void RemoveDebugWriteLog();

}  // namespace morvek
