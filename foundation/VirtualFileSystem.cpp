/*
 * Keeps one process-wide shared_ptr to the mounted package reader. Mounting builds a new reader
 * and replaces the old one whole, and unmounting drops it. TVirtualFile and VFS_TStringList take a
 * weak_ptr to whatever reader is mounted when they are constructed; one made while nothing is
 * mounted gets a default-constructed inner object.
 */
#include "foundation/VirtualFileSystem.h"

#include <memory>

#include "platform/DebugOutput.h"

namespace morvek {
namespace {

// The mounted reference; empty while nothing is mounted.
std::shared_ptr<TDynamicPkgReader>& Mounted() {
    // A function-local static, created on first use.
    static std::shared_ptr<TDynamicPkgReader> reader;
    return reader;
}

template <class T>
T BoundToMounted() {
    // Each object holds only a weak reference, so it does not by itself keep the mounted reader in
    // Mounted().
    if (const auto& reader = Mounted()) return T(std::weak_ptr<const ITPkgReader>(reader));
    return T();
}

}  // namespace

bool MountPackages(const std::vector<std::string>& fileNames) {
    // A fresh reader each time: the earlier set of packages is replaced, not extended.
    auto reader = std::make_shared<TDynamicPkgReader>();
    bool all = true;
    for (const std::string& fileName : fileNames) {
        if (reader->AddPackage(fileName)) continue;
        platform::DebugOutput(fileName + " , load package fail.");
        all = false;
    }
    // The reader is mounted even when no package could be added.
    Mounted() = std::move(reader);
    return all;
}

bool MountPackage(const std::string& fileName) { return MountPackages({fileName}); }

void UnmountPackages() { Mounted().reset(); }

bool FileExistsInPackages(std::string_view name) {
    const auto& reader = Mounted();
    // False while nothing is mounted.
    return reader && reader->Exists(name);
}

TVirtualFile::TVirtualFile() : file_(BoundToMounted<TPkgFile>()) {}

VFS_TStringList::VFS_TStringList() : inner_(BoundToMounted<TStringListPkg>()) {}

void VFS_TStringList::LoadFromFile(std::string_view name) {
    inner_.LoadFromFile(name);
    // Copies the loaded lines into this object's own list, so callers use it as a plain
    // StringList; a later load overwrites them.
    static_cast<platform::StringList&>(*this) = inner_;
}

}  // namespace morvek
