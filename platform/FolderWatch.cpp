/*
 * Implements the folder watch over one non-blocking inotify descriptor opened at construction.
 * Watch swaps in a single watch and drains the queue. Changed drains everything queued and ends
 * the watch on overflow, on the folder's removal, move or unmount, or on a failed read.
 */
#include "platform/FolderWatch.h"

#include <cerrno>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

namespace morvek::platform {

FolderWatch::FolderWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FolderWatch::~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
}

bool FolderWatch::Watch(const std::string& folder) {
    if (fd_ < 0) return false;
    // Only one watch is held at a time. Events of the old one still queued are drained by the
    // Changed call below.
    Stop();
    wd_ = ::inotify_add_watch(fd_, folder.c_str(),
                              IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                  IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    Changed();  // what came before is answered by the look that follows
    return wd_ >= 0;
}

bool FolderWatch::Changed() {
    if (fd_ < 0) return false;
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // The descriptor is non-blocking, so EAGAIN means the queue is empty.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        changed = true;
        // A zero read or any other error counts as a change and ends the watch, so the caller
        // looks again.
        if (n <= 0) {
            Stop();
            break;
        }
        // Each record is a header plus len name bytes; memcpy avoids an unaligned read.
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            if (event.mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) Stop();
            // The kernel already dropped this watch, so Stop must not remove it again.
            if ((event.mask & IN_IGNORED) && event.wd == wd_) wd_ = -1;
            at += ssize_t(sizeof(inotify_event) + event.len);
        }
    }
    return changed;
}

void FolderWatch::Stop() {
    if (wd_ >= 0) ::inotify_rm_watch(fd_, wd_);
    wd_ = -1;
}

}  // namespace morvek::platform
