#pragma once

#include <string>
#include <vector>

// The old local blacklist: one INI section per owner (the logged-on user), its key names the
// blocked names. The client only reads it and erases it; it never adds a name.
namespace morvek {

// Relative to the working folder.
constexpr char kBadManListFile[] = "..\\tmpBadMan.vol";

class TBadManListFile {
public:
    // The owner's blocked names in file order; none when the file is missing or cannot be read (one
    // debug-output line then).
    static std::vector<std::string> ReadBadMans(const std::string& owner);
    // Erases the owner's section and saves; with no section left the file is deleted. A file that
    // cannot be read is left as it is (one debug-output line), never rewritten from nothing.
    static void ClearOwner(const std::string& owner);
};

}  // namespace morvek
