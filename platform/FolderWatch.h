#pragma once

#include <string>

// Tells whether anything in one folder was created, removed, renamed, written or touched since it
// was last asked. The kernel queues the folder's changes as they happen (inotify), so one read
// answers for every file in it. A link's target elsewhere is not seen, nor is a folder above the
// watched one renamed.
namespace morvek::platform {

class FolderWatch {
public:
    FolderWatch();
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool Watching() const { return wd_ >= 0; }

    // Watches `folder` (a path that opens) in place of what was watched; false when it cannot.
    // What happened before the call counts as seen.
    bool Watch(const std::string& folder);

    // Takes the queued changes; true when there were any. A watch whose folder went (or whose
    // queue overflowed) ends: Watching() is false until the next Watch.
    bool Changed();

private:
    void Stop();

    int fd_ = -1;
    int wd_ = -1;
};

}  // namespace morvek::platform
