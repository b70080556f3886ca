// An INI file through the fast INI reader as the settings use it: loaded once, every section and
// value listed, typed reads, then a change written back and read again from the disk.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/UnitFastIniFile.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace morvek;

namespace {

constexpr size_t kListedSections = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path =
        test::WriteScratchFile("fuzz.ini", std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        TFastIniFile ini(path);
        const auto sections = ini.ReadSections();
        for (size_t i = 0; i < sections.size() && i < kListedSections; ++i) {
            const auto keys = ini.ReadSection(sections[i]);
            ini.ReadSectionValues(sections[i]);
            if (!keys.empty()) {
                ini.ReadInteger(sections[i], keys.front(), 7);
                ini.ReadBool(sections[i], keys.front(), true);
                ini.ReadFloat(sections[i], keys.back(), 0.5);
            }
        }
        ini.GetStrings(true);
        if (!sections.empty()) ini.DeleteKey(sections.front(), "Key");
        ini.WriteString("Fuzz", "Key", "written value");
        ini.UpdateFile();
    } catch (const Exception&) {
        return 0;  // an unreadable or unwritable file raises to the caller
    }
    // What was written is what a new reader finds.
    const TFastIniFile again(path);
    if (again.ReadString("Fuzz", "Key", "") != "written value") std::abort();
    return 0;
}
