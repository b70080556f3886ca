/*
 * Reads and erases one owner's section of the local blocked-name INI file. Both methods return
 * quietly when the file does not exist, and turn any exception from the INI reader into one
 * debug-output line. A broken file therefore yields an empty list, or is left untouched.
 */
#include "net/BadManList.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "foundation/UnitFastIniFile.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "platform/TextCase.h"

namespace morvek {

std::vector<std::string> TBadManListFile::ReadBadMans(const std::string& owner) {
    if (!platform::Paths::FileExists(kBadManListFile)) return {};
    try {
        TFastIniFile file(kBadManListFile);
        return file.ReadSection(owner);
    } catch (const std::exception& e) {
        platform::DebugOutput(std::string("ReadBadMans: ") + e.what());
        return {};
    }
}

void TBadManListFile::ClearOwner(const std::string& owner) {
    if (!platform::Paths::FileExists(kBadManListFile)) return;
    bool empty = false;
    try {
        TFastIniFile file(kBadManListFile);
        const std::vector<std::string> sections = file.ReadSections();
        // Another owner's file stays byte for byte as it is.
        if (std::none_of(sections.begin(), sections.end(),
                         [&](const std::string& name) { return platform::SameTextGbk(name, owner); }))
            return;
        // Only reached when some section matches owner under SameTextGbk.
        file.EraseSection(owner);
        // Read after the erase but before saving, so empty tells whether this owner held the last
        // section.
        empty = file.ReadSections().empty();
        file.UpdateFile();
    } catch (const std::exception& e) {
        platform::DebugOutput(std::string("ClearOwner: ") + e.what());
        return;
    }
    // Deletion runs outside the try, once the file object has saved and closed. Any exception has
    // already returned, so a file that failed to save is never deleted.
    if (empty) std::remove(platform::Paths::Resolve(kBadManListFile).c_str());
}

}  // namespace morvek
