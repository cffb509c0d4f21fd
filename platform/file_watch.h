#pragma once
// Watching one file for changes while it is shown (the viewer following a
// log): inotify on the file and on its directory, so that writes, a
// truncation and a new file under the same name (log rotation) all wake the
// watcher. Where inotify cannot be had (no watches left, a file system
// without it) every check answers "maybe", and the caller looks at the file
// itself: a poll.
#include <string>

#include "platform/files.h"

namespace sys {

class FileWatch {
public:
    FileWatch() = default;
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Watches the file of that (system) path from now on, in place of
    // anything watched before.
    void watch(const std::string& path);
    void stop();
    // True when the file or its name may have changed since the last call:
    // an event came, or there is no inotify to ask. Never waits.
    bool changed();
    // True while inotify reports the changes (false: each check is a poll).
    bool notified() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    bool watching_ = false;
};

// True when the path names an existing file that is not the one open as h:
// the file was renamed or deleted and another created under its name.
bool pathReplaced(const std::string& path, FileHandle h);

}  // namespace sys
