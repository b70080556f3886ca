#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Process.h"
#include "platform/SystemInfo.h"

// Small free routines that many units call. None keeps state between calls.
namespace morvek {

// A calendar date and time, as the date texts of replays and of the last-leave time give it.
struct TDateTime {
    int Year = 2000;
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;

    // Seconds since 1970-01-01 00:00:00 of the same clock, for differences between two texts.
    int64_t UnixSeconds() const;
    bool operator==(const TDateTime&) const = default;
};

// "yyyy?mm?dd?hh?nn?ss" after trimming bytes <= 0x20 at both ends: exactly 19 bytes, digits except
// at the five separator positions, which are not examined. Any other text gives 2000-01-01
// 00:00:00; digits that form no valid date or time raise EConvertError.
TDateTime ParseDateTimeText(std::string_view text);

// A uniform integer in 0..range-1 (0 when range <= 0) from one generator seeded once.
int RandomInt(int range);

// 32 upper-case hexadecimal digits of the MD5 of the lower-cased password. With `plain` clear, the
// text is the hexadecimal form of a password enciphered with the machine key; the plain password is
// wiped from memory after use. A password that does not decipher gives the digest of "".
std::string MakePasswordDigest(bool plain, std::string_view text,
                               const platform::SystemInfo& info = platform::HostSystemInfo());

// The version name for crash reports, e.g. "winXP", "win7x64", "linux(6.1.0-18-amd64)x64".
std::string GetOSVersionName(const platform::OsVersionInfo& os = platform::HostSystemInfo().OsVersion());

// What the platform launcher passes on the command line.
struct TLauncherLogin {
    std::string LauncherPath;
    std::string UserName;
    std::string Password;
    std::string RandomID;
    bool PasswordIsPlain = true;
};

// Reads the launcher's path and either "username=%s&password=%s" or "RondomID=%s" from the
// program's GBK arguments (index 0 = the program). False, with everything cleared, when the
// deciding parameter gives an empty value or no parameter decides.
bool ParseLauncherCommandLine(const std::vector<std::string>& args, TLauncherLogin& login);

// Returns the part of `text` before the first `separator` and leaves the rest after it in `text`;
// without a separator, returns the whole text and leaves it empty.
std::string FetchToken(std::string& text, std::string_view separator);

// The longest start of the GBK text of at most maxBytes bytes that splits no double-byte character.
std::string_view CutGbk(std::string_view text, size_t maxBytes);

// The machine's identity as a 32-bit number, derived from the machine id without revealing it;
// 0 (and a debug line) when the machine has none.
uint32_t GetSystemVolumeSerial(const platform::SystemInfo& info = platform::HostSystemInfo());

// Splits a parameter text as Windows programs do: blanks separate; double quotes group and are
// removed; backslashes are literal unless they precede a quote (2n give n and a quote that
// groups, 2n+1 give n and a literal quote).
std::vector<std::string> SplitParameters(std::string_view parameters);

// Starts the program `file` (a path as the game writes it) with the parameter text, in the file's
// own folder; true when it started. Every error is swallowed; a failure leaves a debug line naming
// the file only.
bool ShellOpen(const std::string& file, std::string_view parameters,
               platform::Process& process = platform::HostProcesses());

}  // namespace morvek
