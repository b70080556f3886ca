#pragma once

#include <string>

#include "foundation/VirtualFileSystem.h"
#include "platform/Paths.h"

namespace morvek::test {

// The stand-in asset set the build generates, mounted as start-up mounts a game's: while this
// lives its folder is the program folder and its picture package is mounted, so a screen loads
// its descriptions, pictures, cursors and sounds by the names it uses.
class MountedStandInSet {
public:
    MountedStandInSet() : programFolder_(Folder()) { MountPackage(Folder() + "MORVEK_PIC.pak"); }
    ~MountedStandInSet() { UnmountPackages(); }
    MountedStandInSet(const MountedStandInSet&) = delete;
    MountedStandInSet& operator=(const MountedStandInSet&) = delete;

    // The set's folder, with a trailing "/".
    static std::string Folder() { return MORVEK_STANDIN_FOLDER; }

private:
    platform::Paths::ScopedProgramFolder programFolder_;
};

}  // namespace morvek::test
