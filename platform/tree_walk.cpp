// walkTree: one descriptor per level, opened relative to its parent with
// O_NOFOLLOW so that a link swapped in after listing is not followed either.
// Very deep trees would run out of descriptors: below a fixed depth a level
// lists itself completely, closes its descriptor and opens its subdirectories
// by full path.
#include "platform/tree_walk.h"
#include "platform/pseudo_fs.h"

#include "platform/drives.h"
#include "platform/errors.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace sys {

namespace {

constexpr int keptDescriptors = 200;
constexpr int openFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

struct Walk {
    unsigned flags;
    TreeWalker& walker;
    bool stopped = false;
    std::string name;  // scratch: a name in the code page

    // Lists the directory open on fd (owned) at hostPath and everything below.
    uint64_t list(int fd, std::string& hostPath, dev_t device, int depth);
};

uint64_t Walk::list(int fd, std::string& hostPath, dev_t device, int depth)
{
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    const bool hidden = flags & WALK_HIDDEN;
    const bool sizes = flags & WALK_SIZES;
    uint64_t total = 0;
    std::vector<std::string> subdirectories;
    while (dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        unsigned char type = e->d_type;
        struct stat st;
        bool haveStat = false;
        if (type == DT_UNKNOWN || (sizes && type != DT_DIR)) {
            if (::fstatat(::dirfd(dir), n, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;  // gone since it was listed
            haveStat = true;
            type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        }
        if (type == DT_DIR) {
            if (n[0] != '.' || hidden)
                subdirectories.emplace_back(n);
        } else if (sizes) {
            const uint64_t size = haveStat && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) ? uint64_t(st.st_size) : 0;
            total += size;
            walker.file(size);
        }
    }
    const bool keepOpen = depth < keptDescriptors;
    if (!keepOpen) {
        ::closedir(dir);
        dir = nullptr;
    }
    const size_t base = hostPath.size();
    for (const std::string& sub : subdirectories) {
        if (stopped)
            break;
        hostNameToSystem(hostPath.empty() ? std::string("/") : hostPath, sub.c_str(), name);
        walker.enter(name.c_str());
        hostPath.resize(base);
        hostPath += '/';
        hostPath += sub;
        int child = keepOpen ? ::openat(::dirfd(dir), sub.c_str(), openFlags) : ::open(hostPath.c_str(), openFlags);
        uint64_t below = 0;
        if (child >= 0) {
            struct stat st;
            bool enter = ::fstat(child, &st) == 0;
            // A mount point: pseudo file systems stay closed.
            if (enter && st.st_dev != device && (pseudoHostPath(hostPath) || pseudoDirectory(child)))
                enter = false;
            if (enter)
                below = list(child, hostPath, st.st_dev, depth + 1);
            else
                ::close(child);
        }
        hostPath.resize(base);
        total += below;
        if (!stopped && !walker.leave(below))
            stopped = true;
    }
    if (dir)
        ::closedir(dir);
    return total;
}

}  // namespace

unsigned walkTree(const std::string& systemDir, unsigned flags, TreeWalker& walker)
{
    std::string host;
    if (unsigned rc = toHost(systemDir, host))
        return rc;
    int fd = ::open(host.c_str(), openFlags);
    if (fd < 0)
        return fromErrno(errno, host);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        unsigned rc = fromErrno(errno, host);
        ::close(fd);
        return rc;
    }
    if (host == "/")
        host.clear();  // children are "/" + name
    Walk walk{flags, walker, false, {}};
    uint64_t total = 0;
    if (pseudoHostPath(host) || pseudoDirectory(fd))
        ::close(fd);
    else
        total = walk.list(fd, host, st.st_dev, 0);
    if (walk.stopped)
        return ERROR_INTERRUPT;
    return walker.leave(total) ? NO_ERROR : ERROR_INTERRUPT;
}

}  // namespace sys
