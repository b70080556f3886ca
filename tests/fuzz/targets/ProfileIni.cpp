// An INI file through the profile-string functions: reads of a section and key the file names
// (and of ones it does not), then a write, which must read back.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ProfileIni.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace morvek::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string path = morvek::test::WriteScratchFile("profile.ini", text);
    // The first "[section]" and the first "key=" of the text.
    std::string section = "Main", key = "Value";
    if (const size_t open = text.find('['); open != std::string::npos) {
        const size_t close = text.find(']', open);
        if (close != std::string::npos) section = text.substr(open + 1, close - open - 1);
    }
    if (const size_t equals = text.find('='); equals != std::string::npos) {
        const size_t start = text.find_last_of("\r\n", equals);
        key = text.substr(start == std::string::npos ? 0 : start + 1,
                          equals - (start == std::string::npos ? 0 : start + 1));
    }
    ProfileIni::ReadString(path, section, key, "default");
    ProfileIni::ReadString(path, "Missing section", "Missing key", "default");
    if (ProfileIni::WriteString(path, "Fuzz", "Key", "written value") &&
        ProfileIni::ReadString(path, "Fuzz", "Key", "") != "written value")
        std::abort();
    return 0;
}
