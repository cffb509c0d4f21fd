// Host-level services of the file operations: references that a tree walk
// builds level by level, listings, identity checks, and the file copy that goes
// through a temporary name.
//
// Links are never followed: every query is an lstat, a listing reports a link
// as a link, and a copy of a link is a new link with the same text. Special
// files (FIFOs, sockets, devices) are never opened for reading.
#include "platform/file_tree.h"
#include "platform/pseudo_fs.h"

#include "platform/attributes.h"
#include "platform/clock.h"
#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/mount_table.h"
#include "platform/trash.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace sys {

namespace {

const char* leafOf(const std::string& host) {
    size_t s = host.find_last_of('/');
    return host.c_str() + (s == std::string::npos ? 0 : s + 1);
}

std::string parentOf(const std::string& host) {
    size_t s = host.find_last_of('/');
    if (s == std::string::npos) return ".";
    return s == 0 ? std::string("/") : host.substr(0, s);
}

EntryKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return KIND_FILE;
    if (S_ISDIR(mode)) return KIND_DIRECTORY;
    if (S_ISLNK(mode)) return KIND_LINK;
    return KIND_SPECIAL;
}

EntryKind kindOfType(unsigned char type) {
    switch (type) {
    case DT_REG: return KIND_FILE;
    case DT_DIR: return KIND_DIRECTORY;
    case DT_LNK: return KIND_LINK;
    case DT_UNKNOWN: return KIND_NONE;
    default: return KIND_SPECIAL;
    }
}

bool runningAsRoot() {
    static const bool root = ::geteuid() == 0;
    return root;
}

mode_t processUmask() {
    static const mode_t mask = [] {
        mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return mask;
}

// Every extended attribute of the source onto the target. Names outside "user."
// are carried where the host permits; a target that keeps none loses them
// silently, as a copy to a file system without extended attributes did.
void copyXattrs(int inFd, const std::string& sourceHost, int outFd, const std::string& targetHost) {
    char small[1024];
    std::vector<char> big;
    char* names = small;
    ssize_t n = inFd >= 0 ? ::flistxattr(inFd, small, sizeof small) : ::llistxattr(sourceHost.c_str(), small, sizeof small);
    if (n < 0 && errno == ERANGE) {
        ssize_t need = inFd >= 0 ? ::flistxattr(inFd, nullptr, 0) : ::llistxattr(sourceHost.c_str(), nullptr, 0);
        if (need <= 0) return;
        big.resize(size_t(need));
        names = big.data();
        n = inFd >= 0 ? ::flistxattr(inFd, names, big.size()) : ::llistxattr(sourceHost.c_str(), names, big.size());
    }
    if (n <= 0) return;
    std::string value;
    for (const char* name = names; name < names + n; name += std::strlen(name) + 1) {
        ssize_t len = inFd >= 0 ? ::fgetxattr(inFd, name, nullptr, 0) : ::lgetxattr(sourceHost.c_str(), name, nullptr, 0);
        if (len < 0) continue;
        value.resize(size_t(len));
        len = inFd >= 0 ? ::fgetxattr(inFd, name, value.data(), value.size())
                        : ::lgetxattr(sourceHost.c_str(), name, value.data(), value.size());
        if (len < 0) continue;
        if (outFd >= 0) (void)::fsetxattr(outFd, name, value.data(), size_t(len), 0);
        else (void)::lsetxattr(targetHost.c_str(), name, value.data(), size_t(len), 0);
    }
}

std::atomic<unsigned> tempCounter{0};

// A name that a copy or a move may be renamed over: none, a file or a link.
// A directory, a device node, a FIFO or a socket is never replaced.
bool replaceable(const std::string& host) {
    struct stat st;
    return ::lstat(host.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
}

// A new file beside target, created exclusively with the given mode. Where the
// file system allows it the file has no name until it is whole (O_TMPFILE), so
// nothing of it can be left behind, not even when the process is killed or the
// permission to remove it is lost; elsewhere it gets a hidden temporary name.
int createTemp(const std::string& target, mode_t mode, std::string& tempHost) {
    const std::string dir = parentOf(target);
    int fd = ::open(dir.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, mode);
    if (fd >= 0) {
        tempHost.clear();
        return fd;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempHost = dir + "/.vn-" + std::to_string(::getpid()) + "-" + std::to_string(tempCounter++) + ".part";
        fd = ::open(tempHost.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Gives an unnamed file its name; EEXIST when the name is taken. The link
// through the descriptor itself needs a capability most users lack; once the
// host has refused it, every later file goes through /proc at once.
int linkUnnamed(int fd, const std::string& name) {
    static std::atomic<bool> emptyPathRefused{false};
    if (!emptyPathRefused.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
        if (errno != ENOENT && errno != EPERM && errno != EINVAL) return -1;
        emptyPathRefused.store(true, std::memory_order_relaxed);
    }
    char proc[32];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, proc, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
}

unsigned renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return NO_ERROR;
    if (errno != EINVAL && errno != ENOSYS) return fromErrno(errno, errno == EEXIST ? to : from);
    // File systems without RENAME_NOREPLACE: a hard link fails when the name exists.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return NO_ERROR;
    }
    if (errno == EEXIST) return ERROR_FILE_EXISTS;
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) return ERROR_FILE_EXISTS;
    return ::rename(from.c_str(), to.c_str()) == 0 ? NO_ERROR : fromErrno(errno, from);
}

}  // namespace

unsigned resolveRef(const std::string& systemPath, FileRef& ref, bool literalLeaf) {
    std::string full;
    if (unsigned rc = fullPath(systemPath, full)) return rc;
    return literalLeaf ? toHostLiteralLeaf(full, ref.host) : toHost(full, ref.host);
}

FileRef childRef(const FileRef& dir, const std::string& hostName) {
    FileRef r;
    r.host.reserve(dir.host.size() + hostName.size() + 1);
    r.host = dir.host;
    if (r.host.empty() || r.host.back() != '/') r.host.push_back('/');
    r.host += hostName;
    return r;
}

FileRef childRefNamed(const FileRef& dir, const std::string& systemName) {
    std::string hostName;
    systemNameToHost(dir.host, systemName, hostName);
    return childRef(dir, hostName);
}

unsigned refInfo(const FileRef& ref, RefInfo& info) {
    struct stat st;
    info = RefInfo{};
    if (::lstat(ref.host.c_str(), &st) != 0) return fromErrno(errno, ref.host);
    info.kind = kindOf(st.st_mode);
    info.size = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
    info.attributes = hostAttributes(st.st_mode, leafOf(ref.host), 0);
    if (S_ISLNK(st.st_mode)) info.attributes &= ~uint32_t(0x04);  // a link is listed as a file
    info.device = st.st_dev;
    info.inode = st.st_ino;
    info.modified = int64_t(st.st_mtim.tv_sec);
    return NO_ERROR;
}

bool sameRef(const FileRef& a, const FileRef& b) {
    struct stat sa, sb;
    return ::lstat(a.host.c_str(), &sa) == 0 && ::lstat(b.host.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

namespace {

// The deepest existing directory of a host path with every link resolved, and
// the components below it that do not exist yet.
std::string realExisting(const std::string& path, std::string& rest) {
    std::string p = path;
    rest.clear();
    for (;;) {
        char buf[PATH_MAX];
        if (::realpath(p.c_str(), buf)) return buf;
        if (p == "/" || p.empty()) return "/";
        const size_t s = p.find_last_of('/');
        rest = p.substr(s) + rest;
        p = s == 0 ? std::string("/") : p.substr(0, s);
    }
}

std::string unescapeMountField(const std::string& f) {
    std::string out;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '\\' && i + 3 < f.size()) {
            const int v = (f[i + 1] - '0') * 64 + (f[i + 2] - '0') * 8 + (f[i + 3] - '0');
            out.push_back(char(v));
            i += 3;
        } else {
            out.push_back(f[i]);
        }
    }
    return out;
}

// Where a real path lies inside its file system: the mount that holds it, with
// the directory of the file system that mount shows (a bind mount shows a
// subdirectory). False when the mount table cannot be read.
bool fileSystemPath(const std::string& real, std::string& device, std::string& inside) {
    FILE* f = std::fopen("/proc/self/mountinfo", "re");
    if (!f) return false;
    char line[4096];
    size_t best = 0;
    bool found = false;
    while (std::fgets(line, sizeof line, f)) {
        char dev[64], rootField[2048], point[2048];
        if (std::sscanf(line, "%*s %*s %63s %2047s %2047s", dev, rootField, point) != 3) continue;
        const std::string mp = unescapeMountField(point);
        const bool covers = mp == "/" || real == mp || real.compare(0, mp.size() + 1, mp + "/") == 0;
        if (!covers || (found && mp.size() < best)) continue;
        best = mp.size();
        found = true;
        device = dev;
        const std::string r = unescapeMountField(rootField);
        const std::string tail = mp == "/" ? real : real.substr(mp.size());
        inside = r == "/" ? tail : r + tail;
    }
    std::fclose(f);
    return found;
}

}  // namespace

bool refInside(const FileRef& target, const FileRef& dir) {
    struct stat d, st;
    if (::lstat(dir.host.c_str(), &d) != 0) return false;
    std::string rest;
    std::string p = realExisting(target.host, rest);
    const std::string realTarget = p + rest;
    for (;;) {
        // The real ancestors of the target: a link or an alias drive that
        // leads back into dir is caught here.
        if (::stat(p.c_str(), &st) == 0 && st.st_dev == d.st_dev && st.st_ino == d.st_ino) return true;
        if (p == "/" || p.empty()) break;
        p = parentOf(p);
    }
    // A bind mount shows part of a file system a second time: compare where
    // both lie inside their file systems.
    std::string ignored;
    const std::string realDir = realExisting(dir.host, ignored);
    std::string devA, devB, inA, inB;
    if (!fileSystemPath(realDir, devA, inA) || !fileSystemPath(realTarget, devB, inB) || devA != devB) return false;
    if (inA == "/") return true;
    return inB == inA || inB.compare(0, inA.size() + 1, inA + "/") == 0;
}

bool refIsPseudo(const FileRef& dir) {
    for (const char* p : {"/proc", "/sys", "/dev", "/run"})
        if (dir.host == p) return true;
    return pseudoFileSystemAt(dir.host);
}

bool refIsMountPoint(const FileRef& dir) {
    struct statx sx;
    if (::statx(AT_FDCWD, dir.host.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &sx) == 0 &&
        (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
        return S_ISDIR(sx.stx_mode) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    // A kernel that does not say (before 5.8): another device than the parent's,
    // which misses a bind mount from the same file system.
    struct stat st, up;
    if (::lstat(dir.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return ::stat((dir.host + "/..").c_str(), &up) == 0 && up.st_dev != st.st_dev;
}

bool refHoldsMountPoint(const FileRef& dir) {
    char real[PATH_MAX];
    if (!::realpath(dir.host.c_str(), real)) return false;
    std::string prefix = real;
    if (prefix != "/") prefix += '/';
    for (const std::string& point : mountPoints())
        if (point.size() > prefix.size() && point.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

unsigned listRef(const FileRef& dir, std::vector<RefEntry>& entries) {
    entries.clear();
    DIR* d = ::opendir(dir.host.c_str());
    if (!d) return fromErrno(errno, dir.host);
    const int fd = ::dirfd(d);
    errno = 0;
    while (dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        RefEntry r;
        r.hostName = n;
        r.kind = kindOfType(e->d_type);
        if (r.kind == KIND_NONE) {
            struct stat st;
            r.kind = ::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) == 0 ? kindOf(st.st_mode) : KIND_FILE;
        }
        hostNameToSystem(dir.host, n, r.name);
        entries.push_back(std::move(r));
        errno = 0;
    }
    const int err = errno;
    ::closedir(d);
    return err ? fromErrno(err, dir.host) : NO_ERROR;
}

unsigned makeDirRef(const FileRef& dir) {
    return ::mkdir(dir.host.c_str(), 0777) == 0 ? NO_ERROR : fromErrno(errno, dir.host);
}

unsigned removeDirRef(const FileRef& dir) {
    if (::rmdir(dir.host.c_str()) == 0) return NO_ERROR;
    if (errno == EEXIST) return ERROR_DIR_NOT_EMPTY;
    return fromErrno(errno, dir.host);
}

unsigned deleteRef(const FileRef& ref, bool readOnlyToo, bool trash) {
    struct stat st;
    if (::lstat(ref.host.c_str(), &st) != 0) return fromErrno(errno, ref.host);
    if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
    if (!readOnlyToo && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) return ERROR_ACCESS_DENIED;
    if (trash) return moveToTrash(ref.host, st.st_dev);
    return ::unlink(ref.host.c_str()) == 0 ? NO_ERROR : fromErrno(errno, ref.host);
}

unsigned clearReadOnlyRef(const FileRef& ref) {
    struct stat st;
    if (::lstat(ref.host.c_str(), &st) != 0) return fromErrno(errno, ref.host);
    if (S_ISLNK(st.st_mode)) return NO_ERROR;
    return ::chmod(ref.host.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0 ? NO_ERROR : fromErrno(errno, ref.host);
}

unsigned trashRef(const FileRef& ref) {
    struct stat st;
    if (::lstat(ref.host.c_str(), &st) != 0) return fromErrno(errno, ref.host);
    return moveToTrash(ref.host, st.st_dev);
}

unsigned renameRef(const FileRef& from, const FileRef& to, bool replace) {
    if (!replace) return renameNoReplace(from.host, to.host);
    // Only files and links are replaced: a directory, a device node, a FIFO
    // or a socket stays what it is.
    if (!replaceable(to.host)) return ERROR_ACCESS_DENIED;
    return ::rename(from.host.c_str(), to.host.c_str()) == 0 ? NO_ERROR : fromErrno(errno, from.host);
}

bool trashRuleApplies(const std::string& systemPath) {
    std::string full;
    return fullPath(systemPath, full) == NO_ERROR && deldirNames(full[0]);
}

unsigned copyDirectoryMeta(const FileRef& source, const FileRef& target) {
    struct stat st;
    if (::lstat(source.host.c_str(), &st) != 0) return fromErrno(errno, source.host);
    copyXattrs(-1, source.host, -1, target.host);
    if (runningAsRoot()) (void)::lchown(target.host.c_str(), st.st_uid, st.st_gid);
    if (::chmod(target.host.c_str(), st.st_mode & 07777) != 0) return fromErrno(errno, target.host);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::utimensat(AT_FDCWD, target.host.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return fromErrno(errno, target.host);
    return NO_ERROR;
}

unsigned copyLinkRef(const FileRef& source, const FileRef& target, bool replace, bool keepAttributes) {
    std::vector<char> text(PATH_MAX + 1);
    ssize_t n = ::readlink(source.host.c_str(), text.data(), text.size() - 1);
    if (n < 0) return fromErrno(errno, source.host);
    text[size_t(n)] = 0;
    struct stat st;
    if (::lstat(source.host.c_str(), &st) != 0) return fromErrno(errno, source.host);
    std::string temp;
    for (int attempt = 0;; ++attempt) {
        temp = parentOf(target.host) + "/.vn-" + std::to_string(::getpid()) + "-" + std::to_string(tempCounter++) +
               ".part";
        if (::symlink(text.data(), temp.c_str()) == 0) break;
        if (errno != EEXIST || attempt > 100) return creationError(errno, target.host);
    }
    if (replace && !replaceable(target.host)) {
        ::unlink(temp.c_str());
        return ERROR_ACCESS_DENIED;
    }
    if (keepAttributes) {
        if (runningAsRoot()) (void)::lchown(temp.c_str(), st.st_uid, st.st_gid);
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        (void)::utimensat(AT_FDCWD, temp.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    unsigned rc = replace ? (::rename(temp.c_str(), target.host.c_str()) == 0 ? NO_ERROR
                                                                                : fromErrno(errno, target.host))
                          : renameNoReplace(temp, target.host);
    if (rc) ::unlink(temp.c_str());
    return rc;
}

unsigned followLinkRef(const FileRef& link, FileRef& pointed) {
    char real[PATH_MAX], parent[PATH_MAX];
    if (!::realpath(link.host.c_str(), real)) return fromErrno(errno, link.host);
    if (!::realpath(parentOf(link.host).c_str(), parent)) return fromErrno(errno, link.host);
    const size_t n = std::strlen(real);
    // "/" holds everything; any other directory holds itself and what lies below.
    if (n == 1 || (std::strncmp(parent, real, n) == 0 && (parent[n] == 0 || parent[n] == '/'))) {
        struct stat st;
        if (::stat(real, &st) == 0 && S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
    }
    pointed.host = real;
    return NO_ERROR;
}

unsigned hardLinkRef(const FileRef& existing, const FileRef& target, bool replace) {
    if (!replace) {
        if (::link(existing.host.c_str(), target.host.c_str()) == 0) return NO_ERROR;
        return errno == EEXIST ? ERROR_FILE_EXISTS : fromErrno(errno, target.host);
    }
    if (!replaceable(target.host)) return ERROR_ACCESS_DENIED;
    std::string temp;
    for (int attempt = 0;; ++attempt) {
        temp = parentOf(target.host) + "/.vn-" + std::to_string(::getpid()) + "-" + std::to_string(tempCounter++) +
               ".part";
        if (::link(existing.host.c_str(), temp.c_str()) == 0) break;
        if (errno != EEXIST || attempt > 100) return fromErrno(errno, target.host);
    }
    if (::rename(temp.c_str(), target.host.c_str()) == 0) return NO_ERROR;
    const unsigned rc = fromErrno(errno, target.host);
    ::unlink(temp.c_str());
    return rc;
}

FileCopy::~FileCopy() { abandonCopy(*this); }

namespace {

// The source side of a copy: opened for reading (regular files only) with the
// fields the target takes from it.
unsigned openCopySource(const FileRef& source, const FileRef& target, FileCopy& c, struct stat& st) {
    abandonCopy(c);
    c.size = c.offset = c.written = 0;
    c.sparse = c.plainCopy = c.failedOnRead = c.unnamed = c.device = false;
    c.sourceHost = source.host;
    c.targetHost = target.host;
    // O_NONBLOCK keeps a FIFO that replaced the file meanwhile from blocking the
    // open; the type is checked before anything is read.
    c.in = ::open(source.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (c.in < 0) {
        int err = errno;
        c.failedOnRead = true;
        if (err == ELOOP) return ERROR_ACCESS_DENIED;
        return fromErrno(err, source.host);
    }
    if (::fstat(c.in, &st) != 0) {
        c.failedOnRead = true;
        return fromErrno(errno, source.host);
    }
    if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
    if (!S_ISREG(st.st_mode)) return ERROR_NOT_SUPPORTED;
    // O_NONBLOCK stays: it changes nothing for a regular file.
    c.atime = st.st_atim;
    c.mtime = st.st_mtim;
    c.uid = st.st_uid;
    c.gid = st.st_gid;
    c.size = uint64_t(st.st_size);
    c.mode = st.st_mode & 07777;
    c.links = uint64_t(st.st_nlink);
    c.dev = uint64_t(st.st_dev);
    c.ino = uint64_t(st.st_ino);
    c.sparse = uint64_t(st.st_blocks) * 512 < c.size;
    return NO_ERROR;
}

// The source still has the length and the modification time it had when the
// copy opened it: a file that another program shortened, lengthened or wrote
// meanwhile gives a copy of neither version.
bool sourceUnchanged(const FileCopy& c) {
    struct stat now;
    if (::fstat(c.in, &now) != 0) return false;
    return uint64_t(now.st_size) == c.size && now.st_mtim.tv_sec == c.mtime.tv_sec &&
           now.st_mtim.tv_nsec == c.mtime.tv_nsec;
}

// Where a clone of the extents was refused (a file system without shared
// extents, another file system than the source's): the source's device and the
// target's directory. The next file for the same place goes straight to the
// byte copy; a tree copy into one directory asks the kernel once, not per file.
struct CloneRefusal {
    uint64_t sourceDev = 0;
    std::string targetDir;
    bool set = false;
};
thread_local CloneRefusal cloneRefusal;

// Makes the whole copy share the source's extents (btrfs, XFS with reflink):
// no data is read or written. False where the file system cannot, and the
// copy goes on byte by byte.
bool cloneWhole(FileCopy& c) {
    const size_t slash = c.targetHost.find_last_of('/');
    const std::string_view dir(c.targetHost.data(), slash == std::string::npos ? 0 : slash);
    if (cloneRefusal.set && cloneRefusal.sourceDev == c.dev && cloneRefusal.targetDir == dir) return false;
    if (::ioctl(c.out, FICLONE, c.in) == 0) return true;
    const int err = errno;
    if (err == EOPNOTSUPP || err == EXDEV || err == EINVAL || err == ENOTTY || err == ENOSYS) {
        cloneRefusal.sourceDev = c.dev;
        cloneRefusal.targetDir = dir;
        cloneRefusal.set = true;
    }
    return false;
}

}  // namespace

unsigned openCopy(const FileRef& source, const FileRef& target, FileCopy& c) {
    struct stat st;
    if (unsigned rc = openCopySource(source, target, c, st)) return rc;
    c.out = createTemp(target.host, mode_t(c.mode | S_IWUSR) & 0777, c.tempHost);
    if (c.out < 0) {
        const int err = errno;
        c.tempHost.clear();
        return creationError(err, target.host);
    }
    c.unnamed = c.tempHost.empty();
    return NO_ERROR;
}

unsigned openCopyIntoDevice(const FileRef& source, const FileRef& target, FileCopy& c) {
    struct stat t, st;
    if (::lstat(target.host.c_str(), &t) != 0) return fromErrno(errno, target.host);
    if (!S_ISCHR(t.st_mode) && !S_ISFIFO(t.st_mode)) return ERROR_ACCESS_DENIED;
    if (unsigned rc = openCopySource(source, target, c, st)) return rc;
    // O_NONBLOCK: a FIFO without a reader fails at once instead of waiting.
    c.out = ::open(target.host.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (c.out < 0) return errno == ENXIO ? ERROR_ACCESS_DENIED : fromErrno(errno, target.host);
    const int flags = ::fcntl(c.out, F_GETFL);
    if (flags >= 0) (void)::fcntl(c.out, F_SETFL, flags & ~O_NONBLOCK);
    struct stat after;
    if (::fstat(c.out, &after) != 0 || after.st_dev != t.st_dev || after.st_ino != t.st_ino) return ERROR_ACCESS_DENIED;
    c.device = true;
    c.sparse = false;
    c.plainCopy = true;
    c.targetHost = target.host;
    return NO_ERROR;
}

unsigned copyStep(FileCopy& c, uint64_t chunk, uint64_t& moved) {
    moved = 0;
    c.failedOnRead = false;
    if (c.in < 0 || c.out < 0) return ERROR_INVALID_HANDLE;
    if (c.offset >= c.size) return NO_ERROR;
    if (c.offset == 0 && !c.device && !c.plainCopy && cloneWhole(c)) {
        c.offset = c.written = moved = c.size;
        return NO_ERROR;
    }
    uint64_t start = c.offset, end = c.size;
    if (c.sparse) {
        off_t data = ::lseek(c.in, off_t(start), SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) {  // nothing but a hole up to the end
                moved = c.size - c.offset;
                c.offset = c.size;
                return NO_ERROR;
            }
            c.sparse = false;  // the file system cannot tell: copy it all
        } else {
            off_t hole = ::lseek(c.in, data, SEEK_HOLE);
            start = uint64_t(data);
            end = hole < 0 ? c.size : std::min<uint64_t>(uint64_t(hole), c.size);
        }
    }
    uint64_t want = std::min<uint64_t>(end - start, chunk);
    loff_t inOff = loff_t(start), outOff = loff_t(start);
    while (!c.plainCopy) {
        ssize_t n = ::copy_file_range(c.in, &inOff, c.out, &outOff, size_t(want), 0);
        if (n > 0) {
            c.written += uint64_t(n);
            moved = uint64_t(n) + (start - c.offset);
            c.offset = start + uint64_t(n);
            return NO_ERROR;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) return fromErrno(errno, c.targetHost);
        if (n < 0 && errno == EIO) {
            c.failedOnRead = true;
            return ERROR_CRC;
        }
        // Not available here (another file system, an old kernel, a file system
        // that answers 0): the plain read and write below.
        c.plainCopy = true;
    }
    static thread_local std::vector<char> buffer;
    if (buffer.size() < (1u << 20)) buffer.resize(1u << 20);
    want = std::min<uint64_t>(want, buffer.size());
    ssize_t r;
    do r = ::pread(c.in, buffer.data(), size_t(want), off_t(start));
    while (r < 0 && errno == EINTR);
    if (r < 0) {
        c.failedOnRead = true;
        return fromErrno(errno, c.sourceHost);
    }
    if (r == 0) return ERROR_SOURCE_CHANGED;  // shorter than it was when opened
    size_t put = 0;
    while (put < size_t(r)) {
        ssize_t w = c.device ? ::write(c.out, buffer.data() + put, size_t(r) - put)
                             : ::pwrite(c.out, buffer.data() + put, size_t(r) - put, off_t(start + put));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return fromErrno(errno, c.targetHost);
        if (w == 0) return ERROR_DISK_FULL;
        put += size_t(w);
    }
    c.written += uint64_t(r);
    moved = uint64_t(r) + (start - c.offset);
    c.offset = start + uint64_t(r);
    return NO_ERROR;
}

namespace {

// Mode, owner, times and extended attributes of the source onto the open copy.
unsigned carryAttributes(FileCopy& c) {
    copyXattrs(c.in, c.sourceHost, c.out, c.targetHost);
    bool modeSet = false;
    // The process never changes its identity: asked once, not once per file.
    static const uid_t euid = ::geteuid();
    static const gid_t egid = ::getegid();
    if (runningAsRoot() && (c.uid != euid || c.gid != egid)) {
        (void)::fchown(c.out, c.uid, c.gid);
        modeSet = true;  // a change of owner clears set-user-id bits: set the mode again
    }
    const uint32_t created = (c.mode | S_IWUSR) & 0777 & ~processUmask();
    if (created != c.mode || modeSet)
        if (::fchmod(c.out, c.mode) != 0) return fromErrno(errno, c.targetHost);
    struct timespec times[2] = {c.atime, c.mtime};
    if (::futimens(c.out, times) != 0) return fromErrno(errno, c.targetHost);
    return NO_ERROR;
}

}  // namespace

unsigned finishCopy(FileCopy& c, bool replace, bool sync) {
    if (c.in < 0 || c.out < 0) return ERROR_INVALID_HANDLE;
    if (!sourceUnchanged(c)) return ERROR_SOURCE_CHANGED;
    if (c.device) {
        if (c.offset != c.size || c.written != c.size) return ERROR_GEN_FAILURE;
        ::close(c.out);
        ::close(c.in);
        c.in = c.out = -1;
        return NO_ERROR;
    }
    if (c.sparse && ::ftruncate(c.out, off_t(c.size)) != 0) return fromErrno(errno, c.targetHost);
    // A copy whose length is not what was read is not whole.
    if (c.offset != c.size || (!c.sparse && c.written != c.size)) return ERROR_GEN_FAILURE;
    if (sync || replace) {
        struct stat out;
        if (::fstat(c.out, &out) != 0) return fromErrno(errno, c.targetHost);
        if (uint64_t(out.st_size) != c.size) return ERROR_GEN_FAILURE;
    }
    if (!c.keepAttributes) {
        // A new file: what the process would have made of it, as cp without -p.
        const uint32_t fresh = c.mode & 0777 & ~processUmask();
        if (((c.mode | S_IWUSR) & 0777 & ~processUmask()) != fresh)
            if (::fchmod(c.out, fresh) != 0) return fromErrno(errno, c.targetHost);
    } else if (unsigned rc = carryAttributes(c)) {
        return rc;
    }
    if (sync && ::fsync(c.out) != 0) return fromErrno(errno, c.targetHost);
    if (replace && !replaceable(c.targetHost)) return ERROR_ACCESS_DENIED;
    unsigned rc = NO_ERROR;
    if (c.unnamed) {
        // An unnamed copy gets the target's name, or for a replacement a
        // temporary one that is then renamed over the old target.
        std::string name = c.targetHost;
        if (replace) {
            for (int attempt = 0;; ++attempt) {
                name = parentOf(c.targetHost) + "/.vn-" + std::to_string(::getpid()) + "-" +
                       std::to_string(tempCounter++) + ".part";
                if (linkUnnamed(c.out, name) == 0) break;
                if (errno != EEXIST || attempt > 100) return fromErrno(errno, c.targetHost);
            }
            c.tempHost = name;
            rc = ::rename(name.c_str(), c.targetHost.c_str()) == 0 ? NO_ERROR : fromErrno(errno, c.targetHost);
        } else if (linkUnnamed(c.out, name) != 0) {
            rc = errno == EEXIST ? ERROR_FILE_EXISTS : fromErrno(errno, c.targetHost);
        }
    } else {
        rc = replace ? (::rename(c.tempHost.c_str(), c.targetHost.c_str()) == 0 ? NO_ERROR
                                                                               : fromErrno(errno, c.targetHost))
                     : renameNoReplace(c.tempHost, c.targetHost);
    }
    if (rc) return rc;
    c.tempHost.clear();
    ::close(c.out);
    c.out = -1;
    ::close(c.in);
    c.in = -1;
    return NO_ERROR;
}

void abandonCopy(FileCopy& c) {
    if (c.in >= 0) ::close(c.in);
    if (c.out >= 0) ::close(c.out);
    if (!c.tempHost.empty()) ::unlink(c.tempHost.c_str());
    c.in = c.out = -1;
    c.tempHost.clear();
}

}  // namespace sys
