#include "platform/safe_write.h"

#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/target_path.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace sys {

namespace {

std::string directoryOf(const std::string& host) {
    size_t s = host.find_last_of('/');
    return s == 0 ? "/" : host.substr(0, s);
}

std::string leafOf(const std::string& host) { return host.substr(host.find_last_of('/') + 1); }

std::string joinHost(const std::string& dir, const std::string& leaf) {
    return dir == "/" ? "/" + leaf : dir + "/" + leaf;
}

// The temporaries being written, for removeTemporaries: a slot is claimed
// (BUSY), filled, then made READY; the signal handler reads READY slots only.
constexpr int kHeldSlots = 8;
enum : int { FREE, BUSY, READY };
char heldPaths[kHeldSlots][PATH_MAX];
std::atomic<int> heldState[kHeldSlots];
std::mutex heldLock;  // between threads; the signal handler takes no lock

void holdTemporary(const std::string& host) {
    if (host.size() >= PATH_MAX) return;
    std::lock_guard<std::mutex> g(heldLock);
    for (int i = 0; i < kHeldSlots; ++i) {
        int expected = FREE;
        if (!heldState[i].compare_exchange_strong(expected, BUSY)) continue;
        std::memcpy(heldPaths[i], host.c_str(), host.size() + 1);
        heldState[i].store(READY);
        return;
    }
}

void releaseTemporary(const std::string& host) {
    std::lock_guard<std::mutex> g(heldLock);
    for (int i = 0; i < kHeldSlots; ++i) {
        int expected = READY;
        if (host != heldPaths[i] || !heldState[i].compare_exchange_strong(expected, BUSY)) continue;
        heldState[i].store(FREE);
        return;
    }
}

bool isHeld(const std::string& host) {
    std::lock_guard<std::mutex> g(heldLock);
    for (int i = 0; i < kHeldSlots; ++i)
        if (heldState[i].load() == READY && host == heldPaths[i]) return true;
    return false;
}

// A new hidden file "dir/.leaf.vnXXXXXX", readable by its owner only, held
// for removal on a fatal signal and locked while it is open.
int createTemporary(const std::string& dir, const std::string& leaf, std::string& name) {
    name = (dir == "/" ? "/." : dir + "/.") + leaf + ".vnXXXXXX";
    int fd = ::mkostemp(name.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) return fd;
    holdTemporary(name);
    ::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

// Whether an entry is a temporary of ours for `leaf`: ".leaf.vn" and the six
// letters and digits mkostemp puts there.
bool isTemporaryOf(const char* entry, const std::string& leaf) {
    if (entry[0] != '.' || std::strncmp(entry + 1, leaf.c_str(), leaf.size()) != 0) return false;
    const char* n = entry + 1 + leaf.size();
    if (std::strncmp(n, ".vn", 3) != 0) return false;
    n += 3;
    int k = 0;
    for (; n[k]; ++k)
        if (!((n[k] >= '0' && n[k] <= '9') || (n[k] >= 'A' && n[k] <= 'Z') || (n[k] >= 'a' && n[k] <= 'z'))) return false;
    return k == 6;
}

// Renames `from` to `to` unless `to` exists; 0 or the errno.
int renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // Without RENAME_NOREPLACE: a hard link never replaces either.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

// The process's umask, read without changing it where the kernel tells it.
mode_t currentUmask() {
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found) return mode_t(mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

void clearTemporaries(const std::string& hostDir, const std::string& leaf) {
    DIR* d = ::opendir(hostDir.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        if (!isTemporaryOf(e->d_name, leaf)) continue;
        // Not a replaced file this process is still removing (see replacePath).
        if (isHeld(joinHost(hostDir, e->d_name))) continue;
        // Only a regular file of ours that no running save holds.
        int fd = ::openat(dirfd(d), e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirfd(d), e->d_name, 0);
        ::close(fd);
    }
    ::closedir(d);
}

// Writes a directory's entries to the disk (the only way a new name becomes
// durable); failures are ignored where the file system cannot do it.
void syncDirectory(const std::string& hostDir) {
    int fd = ::open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The user's private backup directory ($XDG_CACHE_HOME/vn/backup, default
// ~/.cache/vn/backup), created with access for the user only; "" when none.
std::string privateBackupDir(bool create) {
    std::string base;
    if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x == '/') base = x;
    else if (const char* h = std::getenv("HOME"); h && *h == '/') base = std::string(h) + "/.cache";
    else return {};
    std::string dir = base + "/vn/backup";
    if (create) {
        ::mkdir(base.c_str(), 0700);
        ::mkdir((base + "/vn").c_str(), 0700);
        ::mkdir(dir.c_str(), 0700);
    }
    struct stat st;
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0)
        return {};
    return dir;
}

// The name a backup of hostPath has in the private directory: its whole path
// with each "/" as "%", so backups of equal names in other directories differ.
std::string privateLeaf(const std::string& hostPath) {
    std::string leaf;
    for (char c : hostPath) {
        if (c == '%') leaf += "%%";
        else leaf += c == '/' ? '%' : c;
    }
    return leaf;
}

bool isBackupOf(const char* entry, const std::string& leaf) {
    const std::string prefix = leaf + ".vn~";
    if (std::strncmp(entry, prefix.c_str(), prefix.size()) != 0) return false;
    const char* n = entry + prefix.size();
    if (!*n) return false;
    for (; *n; ++n)
        if (*n < '0' || *n > '9') return false;
    return true;
}

void collect(const std::string& hostDir, const std::string& leaf, std::vector<std::string>& out) {
    DIR* d = ::opendir(hostDir.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        if (!isBackupOf(e->d_name, leaf)) continue;
        std::string system;
        if (toSystem(hostDir + "/" + e->d_name, system)) out.push_back(system);
    }
    ::closedir(d);
}

}  // namespace

unsigned replaceInfo(const std::string& path, ReplaceInfo& out) {
    out = {};
    std::string host;
    if (unsigned rc = toHostTarget(path, host)) return rc;
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0) {
        if (errno == ENOENT) return NO_ERROR;
        return fromErrno(errno, host);
    }
    out.exists = true;
    out.byRename = S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                   ::access(directoryOf(host).c_str(), W_OK | X_OK) == 0;
    return NO_ERROR;
}

unsigned createSibling(const std::string& target, FileHandle& h, std::string& created) {
    h = 0;
    std::string host;
    if (unsigned rc = toHostLiteralLeaf(target, host)) return rc;
    std::string name;
    int fd = createTemporary(directoryOf(host), leafOf(host), name);
    if (fd < 0) return fromErrno(errno, directoryOf(host));
    if (!toSystem(name, created)) {
        ::unlink(name.c_str());
        releaseTemporary(name);
        ::close(fd);
        return ERROR_PATH_NOT_FOUND;
    }
    h = fd;
    return NO_ERROR;
}

unsigned publishNew(FileHandle h, const std::string& temporary, const std::string& path) {
    std::string tempHost, host;
    if (unsigned rc = toHost(temporary, tempHost)) return rc;
    if (unsigned rc = toHostLiteralLeaf(path, host)) return rc;
    if (::fchmod(h, 0666 & ~currentUmask()) != 0) return fromErrno(errno, host);
    if (int e = renameNoReplace(tempHost, host)) return e == EEXIST ? ERROR_FILE_EXISTS : fromErrno(e, host);
    releaseTemporary(tempHost);
    syncDirectory(directoryOf(host));
    return NO_ERROR;
}

unsigned discardTemporary(const std::string& temporary) {
    std::string host;
    if (unsigned rc = toHost(temporary, host)) return rc;
    const int gone = ::unlink(host.c_str()) == 0 || errno == ENOENT ? 0 : errno;
    releaseTemporary(host);
    return gone ? fromErrno(gone, host) : NO_ERROR;
}

void removeTemporaries() {
    for (int i = 0; i < kHeldSlots; ++i)
        if (heldState[i].load() == READY) ::unlink(heldPaths[i]);
}

unsigned syncFile(FileHandle h) {
    if (h <= 0) return ERROR_INVALID_HANDLE;
    return ::fsync(h) == 0 || errno == EINVAL ? NO_ERROR : fromErrno(errno, {});
}

unsigned carryMetadata(const std::string& from, FileHandle h) {
    std::string host;
    if (unsigned rc = toHost(from, host)) return rc;
    struct stat st, own;
    if (::stat(host.c_str(), &st) != 0) return fromErrno(errno, host);
    if (::fstat(h, &own) != 0) return ERROR_INVALID_HANDLE;
    if ((own.st_uid != st.st_uid || own.st_gid != st.st_gid) && ::fchown(h, st.st_uid, st.st_gid) != 0)
        return ERROR_ACCESS_DENIED;
    // Every attribute the host lists is copied (user attributes, access control
    // lists, security labels); one the host will not let us set is skipped,
    // except a user attribute, which is part of the file for us.
    ssize_t n = ::listxattr(host.c_str(), nullptr, 0);
    std::string names(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) n = ::listxattr(host.c_str(), names.data(), names.size());
    for (size_t at = 0; n > 0 && at < size_t(n); at += std::strlen(names.c_str() + at) + 1) {
        const char* name = names.c_str() + at;
        ssize_t len = ::getxattr(host.c_str(), name, nullptr, 0);
        if (len < 0) continue;
        std::string value(size_t(len), '\0');
        len = ::getxattr(host.c_str(), name, value.data(), value.size());
        if (len < 0) continue;
        if (::fsetxattr(h, name, value.data(), size_t(len), 0) != 0 && std::strncmp(name, "user.", 5) == 0)
            return fromAttributeErrno(errno, host);
    }
    // Last, as a read-only mode would not stop us (we hold the file open).
    if (::fchmod(h, st.st_mode & 07777) != 0) return fromErrno(errno, host);
    return NO_ERROR;
}

namespace {

// A second, hidden name ".leaf.vnXXXXXX" for the file at `host`, in its
// directory; false when the host will not link it (then `kept` is empty).
bool keepSecondName(const std::string& host, std::string& kept) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t x = uint64_t(now.tv_nsec) ^ (uint64_t(now.tv_sec) << 20) ^ (uint64_t(::getpid()) << 40);
    const std::string dir = directoryOf(host);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = (dir == "/" ? "/." : dir + "/.") + leafOf(host) + ".vn";
        for (int k = 0; k < 6; ++k) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            name += letters[x % 62];
        }
        if (name.size() >= PATH_MAX) break;
        if (::link(host.c_str(), name.c_str()) == 0) {
            kept = std::move(name);
            return true;
        }
        if (errno != EEXIST) break;
    }
    kept.clear();
    return false;
}

constexpr off_t kLaterRemovalSize = off_t(1) << 20;

// Unlinking a large file frees its blocks there and then, which takes a
// while; names set aside by replacePath go on a thread of their own, one at
// a time, after the save has returned. Held for removeTemporaries meanwhile.
class LaterRemoval {
public:
    ~LaterRemoval() { finish(); }
    void add(std::string host) {
        std::lock_guard<std::mutex> g(lock_);
        if (worker_.joinable() && owner_ == ::getpid()) worker_.join();
        else if (worker_.joinable()) worker_.detach();
        try {
            worker_ = std::thread([host] { removeNow(host); });
            owner_ = ::getpid();
        } catch (const std::system_error&) {
            removeNow(host);
        }
    }
    void finish() {
        std::lock_guard<std::mutex> g(lock_);
        if (!worker_.joinable()) return;
        // A child process made by fork has no such thread to wait for.
        if (owner_ == ::getpid()) worker_.join();
        else worker_.detach();
    }

private:
    static void removeNow(const std::string& host) {
        ::unlink(host.c_str());
        releaseTemporary(host);
    }
    std::mutex lock_;
    std::thread worker_;
    pid_t owner_ = 0;
};

LaterRemoval& laterRemoval() {
    static LaterRemoval removal;
    return removal;
}

}  // namespace

unsigned replacePath(const std::string& from, const std::string& to) {
    std::string hostFrom, hostTo;
    if (unsigned rc = toHost(from, hostFrom)) return rc;
    if (unsigned rc = toHostTarget(to, hostTo)) return rc;
    // The replaced file keeps a hidden second name, so the rename only moves
    // names and its blocks are freed later, off the save's path. The hidden
    // name is one of our temporaries: a signal that ends the program removes
    // it, and after kill -9 the next save of the file does.
    // A small file is freed at once.
    std::string kept;
    struct stat st;
    if (::lstat(hostTo.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= kLaterRemovalSize &&
        keepSecondName(hostTo, kept))
        holdTemporary(kept);
    if (::rename(hostFrom.c_str(), hostTo.c_str()) != 0) {
        const int e = errno;
        if (!kept.empty()) {
            ::unlink(kept.c_str());
            releaseTemporary(kept);
        }
        return fromErrno(e, hostTo);
    }
    releaseTemporary(hostFrom);
    syncDirectory(directoryOf(hostTo));
    if (!kept.empty()) laterRemoval().add(kept);
    return NO_ERROR;
}

void finishRemovals() { laterRemoval().finish(); }

namespace {

// Where the backups of hostPath go, and the leaf their names start with.
bool backupPlace(const std::string& host, bool create, std::string& dir, std::string& leaf) {
    dir = directoryOf(host);
    leaf = leafOf(host);
    if (::access(dir.c_str(), W_OK | X_OK) == 0) return true;
    dir = privateBackupDir(create);
    leaf = privateLeaf(host);
    return !dir.empty();
}

}  // namespace

unsigned createBackup(const std::string& path, FileHandle& h, std::string& temporary) {
    h = 0;
    std::string host, dir, leaf;
    if (unsigned rc = toHost(path, host)) return rc;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return fromErrno(errno, host);
    if (!backupPlace(host, true, dir, leaf)) return ERROR_ACCESS_DENIED;
    std::string name;
    int fd = createTemporary(dir, leaf, name);
    if (fd < 0) return fromErrno(errno, dir);
    // The original's permissions before any of its data is written, never
    // wider than the original's.
    ::fchmod(fd, st.st_mode & 0777);
    if (!toSystem(name, temporary)) {
        ::unlink(name.c_str());
        releaseTemporary(name);
        ::close(fd);
        return ERROR_PATH_NOT_FOUND;
    }
    h = fd;
    return NO_ERROR;
}

unsigned publishBackup(const std::string& path, const std::string& temporary, std::string& backup) {
    std::string host, tempHost, dir, leaf;
    if (unsigned rc = toHost(path, host)) return rc;
    if (unsigned rc = toHost(temporary, tempHost)) return rc;
    dir = directoryOf(tempHost);
    leaf = dir == directoryOf(host) ? leafOf(host) : privateLeaf(host);
    for (int k = 0; k < 100; ++k) {
        std::string name = dir + "/" + leaf + ".vn~" + std::to_string(k);
        if (int e = renameNoReplace(tempHost, name)) {
            if (e == EEXIST) continue;
            return fromErrno(e, name);
        }
        releaseTemporary(tempHost);
        syncDirectory(dir);
        return toSystem(name, backup) ? NO_ERROR : ERROR_PATH_NOT_FOUND;
    }
    return ERROR_FILE_EXISTS;
}

void clearLeftoverTemporaries(const std::string& path) {
    std::string host;
    if (toHost(path, host) != NO_ERROR) return;
    clearTemporaries(directoryOf(host), leafOf(host));
    std::string dir = privateBackupDir(false);
    if (!dir.empty()) clearTemporaries(dir, privateLeaf(host));
}

RoomShortage rewriteShortage(const std::string& path, uint64_t size, uint64_t& bytes) {
    bytes = 0;
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur) {
        bytes = limit.rlim_cur;
        return RoomShortage::SIZE_LIMIT;
    }
    std::string host;
    if (toHost(path, host) != NO_ERROR) return RoomShortage::NONE;
    struct stat st;
    struct statvfs fs;
    if (::stat(host.c_str(), &st) != 0 || ::statvfs(directoryOf(host).c_str(), &fs) != 0) return RoomShortage::NONE;
    // The rewrite needs room for what the text adds to the blocks the file
    // has; root may also use the blocks kept back for it.
    const uint64_t block = fs.f_frsize ? fs.f_frsize : 512;
    const uint64_t have = uint64_t(st.st_blocks) * 512;
    const uint64_t need = (size + block - 1) / block * block;
    const uint64_t free = uint64_t(::geteuid() == 0 ? fs.f_bfree : fs.f_bavail) * block;
    if (need > have && need - have > free) {
        bytes = free;
        return RoomShortage::FREE_SPACE;
    }
    return RoomShortage::NONE;
}

std::vector<std::string> leftoverBackups(const std::string& path) {
    std::vector<std::string> out;
    std::string host;
    if (toHost(path, host) != NO_ERROR) return out;
    collect(directoryOf(host), leafOf(host), out);
    std::string dir = privateBackupDir(false);
    if (!dir.empty()) collect(dir, privateLeaf(host), out);
    return out;
}

}  // namespace sys
