/*
 * Unrelated helpers grouped in one place: parsing and converting date-time text, a shared random
 * integer source, a case-folded MD5 digest of a password that may first need decrypting with a
 * machine key, naming an OS version, reading launcher command lines, cutting GBK text on character
 * boundaries, and splitting and launching a command line. The launcher parser leans on FetchToken,
 * which consumes its input, so successive calls take successive &-separated fields. The only
 * shared state is RandomInt's generator, which sits behind its own mutex. Buffers holding secrets
 * are wiped with explicit_bzero once the digest is made.
 */
#include "foundation/CommonTool.h"

#include <string.h>

#include <mutex>
#include <random>

#include "foundation/Convert.h"
#include "foundation/Md5.h"
#include "foundation/MyCrypt.h"
#include "foundation/UnitPassword.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "platform/TextCase.h"
#include "platform/TextLines.h"

namespace morvek {

namespace {

// Gregorian rule: years divisible by 4 are leap years, except centuries not divisible by 400. So
// 2000 is a leap year and 1900 is not.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1..12. ParseDateTimeText checks the range before calling, and short-circuit
    // evaluation keeps a bad month from reaching the table.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Characters first..first+count-1 (1-based) of the GBK text, cut to whole characters.
std::string Characters(std::string_view text, size_t first, size_t count) {
    // first is 1-based and count is a byte limit handed to CutGbk. For example, ("username=bob",
    // 10, 20) skips 9 bytes and returns "bob". A start past the end gives an empty string.
    if (text.size() < first) return {};
    return std::string(CutGbk(text.substr(first - 1), count));
}

std::string Md5Text(std::string_view text) {
    const Md5Digest digest = Md5::Digest(text);
    return BufToHex(digest.data(), digest.size());
}

}  // namespace

int64_t TDateTime::UnixSeconds() const {
    // Days from the civil date (proleptic Gregorian), after H. Hinnant's algorithm.
    const int y = Year - (Month <= 2 ? 1 : 0);
    // This is floor division for negative years: y = -1 gives (-400) / 400 = -1, not 0.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    // Counts from 1 March so that the leap day falls at the end of the year. March 1 gives 0, and
    // January 1 gives (153 * 10 + 2) / 5 = 306.
    const int dayOfYear = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the day count from 0000-03-01 to the Unix epoch. Tracing January 1 1970 gives y =
    // 1969, era 4, dayOfEra 135080, and 584388 + 135080 - 719468 = 0.
    const int64_t days = int64_t{era} * 146097 + dayOfEra - 719468;
    return days * 86400 + Hour * 3600 + Minute * 60 + Second;
}

TDateTime ParseDateTimeText(std::string_view text) {
    text = platform::TrimBlanks(text);
    // Wrong length or a non-digit returns a default TDateTime, while digits out of range throw
    // below. The five separator positions accept any character.
    if (text.size() != 19) return {};
    for (size_t i = 0; i < text.size(); ++i) {
        const bool separator = i == 4 || i == 7 || i == 10 || i == 13 || i == 16;
        if (!separator && (text[i] < '0' || text[i] > '9')) return {};
    }
    const auto number = [&](size_t at, size_t length) {
        int value = 0;
        for (size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    TDateTime result;
    result.Year = number(0, 4);
    result.Month = number(5, 2);
    result.Day = number(8, 2);
    result.Hour = number(11, 2);
    result.Minute = number(14, 2);
    result.Second = number(17, 2);
    // Day 29 in February of a non-leap year fails the DaysInMonth check and throws instead of
    // rolling over into March.
    if (result.Year < 1 || result.Month < 1 || result.Month > 12 || result.Day < 1 ||
        result.Day > DaysInMonth(result.Year, result.Month)) {
        throw EConvertError("Invalid argument to date encode");
    }
    if (result.Hour > 23 || result.Minute > 59 || result.Second > 59) {
        throw EConvertError("Invalid argument to time encode");
    }
    return result;
}

int RandomInt(int range) {
    // Returns 0 for a non-positive range without touching the generator.
    if (range <= 0) return 0;
    static std::mutex mutex;
    // Seeded once from random_device on the first call. The mutex is needed because mt19937 is not
    // safe to use from several threads at once.
    static std::mt19937 generator{std::random_device{}()};
    std::lock_guard lock(mutex);
    return std::uniform_int_distribution<int>(0, range - 1)(generator);
}

std::string MakePasswordDigest(bool plain, std::string_view text, const platform::SystemInfo& info) {
    std::string password;
    if (plain) {
        password = text;
    } else {
        // Otherwise the text is hex of the ciphertext. If decryption fails, the password is an
        // empty string, and a digest is still returned, not an error.
        std::string cipher = HexToStr(text);
        if (!TPasswordServer::DecryptWithMachineKey(cipher, password, info)) password.clear();
        // explicit_bzero, unlike memset, is not removed by the optimizer even though the buffer is
        // about to be freed.
        explicit_bzero(cipher.data(), cipher.size());
    }
    // The digest is taken after lowercasing, so passwords that differ only in the letters
    // LowerAsciiGbk changes give the same digest.
    std::string lower = platform::LowerAsciiGbk(password);
    const std::string digest = Md5Text(lower);
    explicit_bzero(password.data(), password.size());
    explicit_bzero(lower.data(), lower.size());
    return digest;
}

std::string GetOSVersionName(const platform::OsVersionInfo& os) {
    std::string name;
    const int major = os.Major, minor = os.Minor;
    // Windows platform ids: 1 is the 9x family, 2 is NT and 3 is CE.
    if (os.PlatformId == 1 && major == 4 && minor == 0) {
        name = "win95";
    } else if (os.PlatformId == 1 && major == 4 && minor == 10) {
        name = "win98";
    } else if (os.PlatformId == 1 && major == 4 && minor == 90) {
        name = "winME";
    } else if (os.PlatformId == 3) {
        name = "winCE";
    } else if (os.PlatformId == 2 && (major == 3 || major == 4)) {
        name = "winNT" + std::to_string(major);
    } else if (os.PlatformId == 2 && major == 5 && minor >= 0 && minor <= 2) {
        static constexpr const char* kNames[] = {"win2K", "winXP", "win2003"};
        name = kNames[minor];
    } else if (os.PlatformId == 2 && major == 6 && minor >= 0 && minor <= 2) {
        static constexpr const char* kNames[] = {"vista", "win7", "win8"};
        name = kNames[minor];
    } else if (os.PlatformId == platform::kPlatformLinux) {
        name = "linux(" + os.Release + ")";
    } else {
        // For example, platform 2 with version 10.0 gives "windows(2:10.0)".
        name = "windows(" + std::to_string(os.PlatformId) + ":" + std::to_string(major) + "." + std::to_string(minor) +
               ")";
    }
    // Appended with no separator, as in "win7x64".
    if (os.Architecture == platform::kArchitectureAmd64) name += "x64";
    return name;
}

bool ParseLauncherCommandLine(const std::vector<std::string>& args, TLauncherLogin& login) {
    // login is reset first, so it stays empty on every false return.
    login = TLauncherLogin{};
    // args[0] is skipped, args[1] is the launcher path and parameters start at index 2.
    if (args.size() < 3) return false;
    TLauncherLogin found;
    found.LauncherPath = args[1];
    bool ok = false;
    for (size_t i = 2; i < args.size(); ++i) {
        std::string parameter = args[i];
        if (parameter.find("username=") != std::string::npos && parameter.find("password=") != std::string::npos) {
            // Each FetchToken call takes the text before the next &, so the first field becomes
            // UserName and the second Password. Skipping 9 bytes drops "username=" or "password=".
            // For example, "username=bob&password=pw" gives "bob" and "pw".
            found.UserName = Characters(FetchToken(parameter, "&"), 10, 20);
            found.Password = Characters(FetchToken(parameter, "&"), 10, 20);
            ok = !found.LauncherPath.empty() && !found.UserName.empty() && !found.Password.empty();
            break;
        }
        if (parameter.find("RondomID=") != std::string::npos) {
            // "RondomID=" is also 9 bytes long, and at most 10 bytes of the value are kept.
            found.RandomID = Characters(FetchToken(parameter, "&"), 10, 10);
            found.PasswordIsPlain = false;
            ok = !found.LauncherPath.empty() && !found.RandomID.empty();
            break;
        }
    }
    // The first argument that matches either form decides the result, and later arguments are not
    // looked at.
    if (ok) login = std::move(found);
    return ok;
}

std::string FetchToken(std::string& text, std::string_view separator) {
    // An empty separator counts as not found: the whole text is returned and text is left empty.
    const size_t at = separator.empty() ? std::string::npos : text.find(separator);
    std::string head;
    if (at == std::string::npos) {
        head.swap(text);
    } else {
        head = text.substr(0, at);
        // Removes the head and the separator. For example, "a&b&c" returns "a" and leaves "b&c".
        text.erase(0, at + separator.size());
    }
    return head;
}

std::string_view CutGbk(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t end = 0;
    while (end < maxBytes) {
        // A GBK lead byte starts a two-byte character. If that character would cross maxBytes, the
        // cut stops before it. For example, with maxBytes 3 and two double-byte characters, end is
        // 2.
        const size_t width = platform::IsGbkLeadByte(static_cast<unsigned char>(text[end])) ? 2 : 1;
        if (end + width > maxBytes) break;
        end += width;
    }
    return text.substr(0, end);
}

uint32_t GetSystemVolumeSerial(const platform::SystemInfo& info) {
    const std::string id = info.MachineId();
    if (id.empty()) {
        platform::DebugOutput("GetSystemVolumeSerial: no machine id, the serial is 0");
        return 0;
    }
    const Md5Digest digest = Md5::Digest("morvek-volume-serial:" + id);
    // The first four digest bytes are assembled little-endian, independent of the host's byte
    // order.
    return uint32_t{digest[0]} | uint32_t{digest[1]} << 8 | uint32_t{digest[2]} << 16 | uint32_t{digest[3]} << 24;
}

// Follows Windows command-line rules: unquoted spaces and tabs separate arguments, and a quote
// toggles grouping. Backslashes are literal unless a quote follows, in which case 2n backslashes
// give n and the quote groups, while 2n+1 give n plus a literal quote. For example, a\\\"b becomes
// a\"b.
std::vector<std::string> SplitParameters(std::string_view parameters) {
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false, quoted = false;
    for (size_t i = 0; i < parameters.size();) {
        const char c = parameters[i];
        if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument) args.push_back(std::move(current));
            current.clear();
            inArgument = false;
            ++i;
            continue;
        }
        // Set before the quote check, so a bare "" still yields an empty argument.
        inArgument = true;
        if (c == '\\') {
            size_t count = 0;
            while (i < parameters.size() && parameters[i] == '\\') ++count, ++i;
            if (i < parameters.size() && parameters[i] == '"') {
                current.append(count / 2, '\\');
                if (count % 2 == 1) {
                    current.push_back('"');
                    ++i;
                }  // an even count leaves the quote to group
            } else {
                current.append(count, '\\');
            }
        } else if (c == '"') {
            quoted = !quoted;
            ++i;
        } else {
            current.push_back(c);
            ++i;
        }
    }
    if (inArgument) args.push_back(std::move(current));
    return args;
}

bool ShellOpen(const std::string& file, std::string_view parameters, platform::Process& process) {
    try {
        // An exception from resolving or spawning ends up in the same failure report as a negative
        // result from Spawn.
        const std::string path = platform::Paths::Resolve(file);
        const size_t slash = path.rfind('/');
        // The working folder keeps its trailing slash, and "." is used when the path has no slash.
        const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        if (process.Spawn(path, SplitParameters(parameters), folder) >= 0) return true;
    } catch (const std::exception&) {
    }
    platform::DebugOutput("ShellOpen: cannot start " + file);
    return false;
}

}  // namespace morvek
