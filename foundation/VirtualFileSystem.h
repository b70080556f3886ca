#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/ReaderPackage.h"
#include "platform/Stream.h"
#include "platform/StringList.h"

namespace morvek {

// The process-wide picture packages. Mounting and unmounting happen on the main thread; streams
// made while mounted may be read from any thread and keep their entry after unmounting.
// A file that cannot be added (missing, unreadable, a bad directory or no entry) writes one
// debug-output line and is skipped; the others are mounted all the same. True when every file was
// added: the start-up cannot run without its package, and says so.
bool MountPackages(const std::vector<std::string>& fileNames);
bool MountPackage(const std::string& fileName);
void UnmountPackages();
bool FileExistsInPackages(std::string_view name);

// A read-only stream over an entry of the mounted packages.
class TVirtualFile : public platform::Stream {
public:
    TVirtualFile();

    bool Open(std::string_view name) { return file_.Open(name); }

    int32_t Read(void* buffer, int32_t count) override { return file_.Read(buffer, count); }
    int32_t Write(const void* buffer, int32_t count) override { return file_.Write(buffer, count); }
    int64_t Seek(int64_t offset, platform::SeekOrigin origin) override { return file_.Seek(offset, origin); }
    void SetSize(int64_t newSize) override { file_.SetSize(newSize); }

private:
    TPkgFile file_;
};

// A string list that loads its lines from an entry of the mounted packages.
class VFS_TStringList : public platform::StringList {
public:
    VFS_TStringList();

    void LoadFromFile(std::string_view name);

private:
    TStringListPkg inner_;
};

}  // namespace morvek
