#include "platform/file_watch.h"

#include <cerrno>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/drives.h"
#include "platform/errors.h"

namespace sys {

namespace {

// The file itself: its bytes and its size; the directory: names coming and
// going, which is how a replacement shows.
constexpr uint32_t fileEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF;
constexpr uint32_t dirEvents = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;

std::string directoryOf(const std::string& host) {
    const size_t slash = host.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : host.substr(0, slash);
}

}  // namespace

FileWatch::~FileWatch() { stop(); }

void FileWatch::stop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    watching_ = false;
}

void FileWatch::watch(const std::string& path) {
    stop();
    watching_ = true;
    std::string host;
    if (toHost(path, host) != NO_ERROR) return;
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    const bool file = ::inotify_add_watch(fd_, host.c_str(), fileEvents) >= 0;
    const bool dir = ::inotify_add_watch(fd_, directoryOf(host).c_str(), dirEvents | IN_ONLYDIR) >= 0;
    if (!file || !dir) {
        // Half a watch would miss changes: poll instead.
        ::close(fd_);
        fd_ = -1;
    }
}

bool FileWatch::changed() {
    if (!watching_) return false;
    if (fd_ < 0) return true;
    alignas(struct inotify_event) char buffer[4096];
    bool any = false;
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got > 0) {
            any = true;
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno != EAGAIN) {
            // The queue overflowed or broke: from now on look every time.
            ::close(fd_);
            fd_ = -1;
            return true;
        }
        return any;
    }
}

bool pathReplaced(const std::string& path, FileHandle h) {
    std::string host;
    struct stat named, open;
    if (h <= 0 || toHost(path, host) != NO_ERROR) return false;
    if (::stat(host.c_str(), &named) != 0 || ::fstat(h, &open) != 0) return false;
    return named.st_dev != open.st_dev || named.st_ino != open.st_ino;
}

}  // namespace sys
