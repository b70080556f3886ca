#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace morvek::platform::Paths {

// The folder of the program file with a trailing "/", read once from /proc/self/exe.
const std::string& ProgramFolder();

// Turns a path as the game's code writes it (GBK) into one that opens here (UTF-8): "\" becomes
// "/", and a component not found as spelled is matched without regard to ASCII case in its folder
// (the first match in byte order). From the first component without a match on, the rest stays as
// written, so a new file gets the given name. A relative path stays relative to the working folder.
std::string Resolve(std::string_view path);

// Resolve, then a regular file (links followed).
bool FileExists(std::string_view path);
// Resolve, then a folder (links followed).
bool DirectoryExists(std::string_view path);

// FileExists for many names at once: each folder is resolved and listed once, then names in it are
// answered from the listing. The answers are FileExists's as long as the disk does not change, so
// a cache lives only for one batch of look-ups (the pictures of one description, say); the folders'
// listings outlive it, checked at the next batch with one stat of each folder.
class FileExistsCache {
public:
    FileExistsCache();
    ~FileExistsCache();
    FileExistsCache(const FileExistsCache&) = delete;
    FileExistsCache& operator=(const FileExistsCache&) = delete;

    bool FileExists(std::string_view path);
    // The same answer; when true, resolved (if given) becomes Resolve(path), which opens the file.
    bool FileExists(std::string_view path, std::string* resolved);

private:
    struct Listing;
    // The folder's listing: kept from an earlier batch while the folder's modification time says
    // nothing has changed in it since, else made anew.
    static std::shared_ptr<const Listing> Listed(std::string_view folder);

    std::unordered_map<std::string, std::shared_ptr<const Listing>> folders_;
    std::string lastFolder_;
    std::shared_ptr<const Listing>* last_ = nullptr;
};

// Makes ProgramFolder() answer another folder while it lives (a start in the player's game folder,
// tests). The folder should end in "/".
class ScopedProgramFolder {
public:
    explicit ScopedProgramFolder(std::string folder);
    ~ScopedProgramFolder();
    ScopedProgramFolder(const ScopedProgramFolder&) = delete;
    ScopedProgramFolder& operator=(const ScopedProgramFolder&) = delete;

private:
    std::string previous_;
    bool hadPrevious_;
};

}  // namespace morvek::platform::Paths
