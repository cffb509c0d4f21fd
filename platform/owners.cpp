// Permission bits and owners on the host: chmod, chown and the user and group
// databases (getpwnam_r and friends, so that NSS users are found too). The tree
// change works as chmod -R does: one descriptor per level, every entry changed
// relative to its directory, no status call where the type and the change
// alone decide.
#include "platform/owners.h"

#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/pseudo_fs.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {

namespace {

// Levels of the tree walk with a depth below this keep their directory open; deeper ones close it
// and work by full path, which bounds the descriptors in use.
constexpr int keptDescriptors = 200;
// O_NOFOLLOW makes the open fail on a symbolic link, so an entry swapped for a link after it was
// listed is not walked into.
constexpr int dirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

// getpwent and getgrent share one cursor per process.
std::mutex databaseLock;

// Ten characters are enough for any 32-bit number. KEEP_ID and above are refused because that
// value means "leave unchanged"; on failure value is not touched.
bool number(const std::string& text, uint32_t& value) {
    if (text.empty() || text.size() > 10) return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 10);
    if (*end || v >= KEEP_ID) return false;
    value = uint32_t(v);
    return true;
}

std::vector<char> lookupBuffer() {
    // sysconf gives -1 when it knows no limit, and then 16384 * 4 = 65536 bytes are used. The
    // group lookups share this size; a buffer too small makes a lookup fail, which its callers
    // treat as not found.
    const long n = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    return std::vector<char>(size_t(n > 0 ? n : 16384) * 4);
}

}  // namespace

unsigned hostOwnership(const std::string& path, HostOwnership& out) {
    std::string host;
    if (unsigned rc = toHost(path, host)) return rc;
    struct stat st;
    // stat follows symbolic links, so a link reports the mode and owner of its target.
    if (::stat(host.c_str(), &st) != 0) return fromErrno(errno, host);
    out.mode = st.st_mode & 07777;
    out.uid = st.st_uid;
    out.gid = st.st_gid;
    out.directory = S_ISDIR(st.st_mode);
    return NO_ERROR;
}

unsigned setHostMode(const std::string& path, uint32_t mode) {
    std::string host;
    if (unsigned rc = toHost(path, host)) return rc;
    return ::chmod(host.c_str(), mode_t(mode & 07777)) == 0 ? NO_ERROR : fromErrno(errno, host);
}

unsigned setHostOwner(const std::string& path, uint32_t uid, uint32_t gid) {
    std::string host;
    if (unsigned rc = toHost(path, host)) return rc;
    return ::chown(host.c_str(), uid_t(uid), gid_t(gid)) == 0 ? NO_ERROR : fromErrno(errno, host);
}

std::string userName(uint32_t uid) {
    std::vector<char> buf = lookupBuffer();
    struct passwd pw, *found = nullptr;
    // An unknown id returns 0 with found left null, so both are tested; the number itself then
    // serves as the name.
    if (::getpwuid_r(uid_t(uid), &pw, buf.data(), buf.size(), &found) == 0 && found) return pw.pw_name;
    return std::to_string(uid);
}

std::string groupName(uint32_t gid) {
    std::vector<char> buf = lookupBuffer();
    struct group gr, *found = nullptr;
    if (::getgrgid_r(gid_t(gid), &gr, buf.data(), buf.size(), &found) == 0 && found) return gr.gr_name;
    return std::to_string(gid);
}

// The database is asked first, so an account whose name is all digits wins over the id of that
// number. When neither works, uid keeps its old value.
bool userId(const std::string& nameOrNumber, uint32_t& uid) {
    std::vector<char> buf = lookupBuffer();
    struct passwd pw, *found = nullptr;
    if (::getpwnam_r(nameOrNumber.c_str(), &pw, buf.data(), buf.size(), &found) == 0 && found) {
        uid = pw.pw_uid;
        return true;
    }
    return number(nameOrNumber, uid);
}

bool groupId(const std::string& nameOrNumber, uint32_t& gid) {
    std::vector<char> buf = lookupBuffer();
    struct group gr, *found = nullptr;
    if (::getgrnam_r(nameOrNumber.c_str(), &gr, buf.data(), buf.size(), &found) == 0 && found) {
        gid = gr.gr_gid;
        return true;
    }
    return number(nameOrNumber, gid);
}

std::vector<std::string> userNames() {
    std::vector<std::string> names;
    {
        // The lock covers the whole pass from rewind to close, because a second pass in between
        // would move the shared cursor. Names are copied at once, as the next getpwent may reuse
        // its storage.
        std::lock_guard<std::mutex> g(databaseLock);
        ::setpwent();
        while (struct passwd* pw = ::getpwent()) names.emplace_back(pw->pw_name);
        ::endpwent();
    }
    // unique drops only neighbouring duplicates, so the sort must come first.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<std::string> groupNames() {
    std::vector<std::string> names;
    {
        std::lock_guard<std::mutex> g(databaseLock);
        ::setgrent();
        while (struct group* gr = ::getgrent()) names.emplace_back(gr->gr_name);
        ::endgrent();
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Bits are cleared before others are set, so a bit in both masks ends up set. With set 0111 and
// executeDirectoriesOnly, a file of 0644 stays 0644, a file of 0744 becomes 0755 and a directory
// of 0644 becomes 0755.
uint32_t changedMode(uint32_t mode, bool directory, const ModeChange& change) {
    uint32_t set = change.set;
    if (change.executeDirectoriesOnly && !directory && !(mode & 0111)) set &= ~uint32_t(0111);
    return ((mode & ~change.clear) | set) & 07777;
}

namespace {

// The state of one walk. It only refers to the change and the handler, so both must outlive it;
// change must stay declared before modes and owners, which are initialised from it.
struct TreeChange {
    const ModeChange& change;
    const ChangeErrorHandler& onError;
    bool cancelled = false;
    bool modes = change.set || change.clear;
    bool owners = change.uid != KEEP_ID || change.gid != KEEP_ID;

    // One call, retried while the handler asks; false when skipped or cancelled.
    template <class Call>
    bool attempt(const std::string& hostPath, Call call) {
        while (call() != 0) {
            // errno is read before anything else can overwrite it.
            const unsigned rc = fromErrno(errno, hostPath);
            std::string name;
            if (!toSystem(hostPath, name)) name = hostPath;
            const ChangeAnswer a = onError(name, rc);
            if (a == CHANGE_RETRY) continue;
            // Once set, cancelled stays set, and the loops above test it to unwind without further
            // changes. Any answer other than retry or cancel skips just this call.
            if (a == CHANGE_CANCEL) cancelled = true;
            return false;
        }
        return true;
    }

    // Changes the entry name of the directory open on dirFd (-1: by full path).
    // A directory that would lose its owner's read or search right gets its
    // mode after its contents (later: the mode to give it then, else KEEP_ID).
    void entry(int dirFd, const char* name, const std::string& hostPath, unsigned char type, bool& isDir,
               uint32_t& later) {
        const int at = dirFd >= 0 ? dirFd : AT_FDCWD;
        const char* target = dirFd >= 0 ? name : hostPath.c_str();
        // The owner goes first because chown may clear the set-user-ID and set-group-ID bits; the
        // mode is read afterwards, so the new one is worked out from what chown left.
        if (owners && !attempt(hostPath, [&] {
                return ::fchownat(at, target, uid_t(change.uid), gid_t(change.gid), AT_SYMLINK_NOFOLLOW);
            }))
            return;
        // With only owners to change and a known type, the caller's isDir is already right and the
        // status call is saved.
        if (!modes && type != DT_UNKNOWN) return;
        struct stat st;
        if (!attempt(hostPath, [&] { return ::fstatat(at, target, &st, AT_SYMLINK_NOFOLLOW); })) return;
        isDir = S_ISDIR(st.st_mode);
        // fchmodat with flags 0 would follow the link and change its target, perhaps outside the
        // tree.
        if (!modes || S_ISLNK(st.st_mode)) return;
        const uint32_t old = st.st_mode & 07777;
        const uint32_t wanted = changedMode(old, isDir, change);
        if (wanted == old) return;
        // Going from 0755 to 0644 takes the owner's search right (0100), so it waits until the
        // contents are done. Going from 0300 to 0700 only adds rights and is done now, so that the
        // directory can then be opened.
        if (isDir && (old & 0500 & ~wanted)) later = wanted;
        else setMode(dirFd, name, hostPath, wanted);
    }

    void setMode(int dirFd, const char* name, const std::string& hostPath, uint32_t mode) {
        const int at = dirFd >= 0 ? dirFd : AT_FDCWD;
        const char* target = dirFd >= 0 ? name : hostPath.c_str();
        attempt(hostPath, [&] { return ::fchmodat(at, target, mode_t(mode), 0); });
    }

    void list(int fd, std::string& hostPath, dev_t device, int depth);
    // Opens the subdirectory name of dir (null: by hostPath, its full path) and
    // changes everything in it.
    void descend(DIR* dir, int dirFd, const std::string& name, std::string& hostPath, dev_t device, int depth);
};

// Takes over fd: closedir closes it, or close when fdopendir fails. hostPath is one buffer shared
// by all levels and is back at its original length on return.
void TreeChange::list(int fd, std::string& hostPath, dev_t device, int depth) {
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    struct Item {
        std::string name;
        unsigned char type;
    };
    // The names are read in full first, so the directory can be closed before its entries are
    // handled.
    std::vector<Item> items;
    while (dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        items.push_back({n, e->d_type});
    }
    const bool keepOpen = depth < keptDescriptors;
    if (!keepOpen) {
        ::closedir(dir);
        dir = nullptr;
    }
    // A dirFd of -1 switches entry, setMode and descend to full paths.
    const int dirFd = dir ? ::dirfd(dir) : -1;
    const size_t base = hostPath.size();
    for (const Item& item : items) {
        if (cancelled) break;
        hostPath.resize(base);
        hostPath += '/';
        hostPath += item.name;
        // DT_UNKNOWN starts as false here; entry corrects it from the status call.
        bool isDir = item.type == DT_DIR;
        uint32_t later = KEEP_ID;
        entry(dirFd, item.name.c_str(), hostPath, item.type, isDir, later);
        if (cancelled || !isDir) continue;
        descend(dir, dirFd, item.name, hostPath, device, depth);
        // Runs even if the user skipped opening the directory; after a cancel the old mode stays.
        if (later != KEEP_ID && !cancelled) setMode(dirFd, item.name.c_str(), hostPath, later);
    }
    hostPath.resize(base);
    if (dir) ::closedir(dir);
}

void TreeChange::descend(DIR* dir, int dirFd, const std::string& name, std::string& hostPath, dev_t device,
                         int depth) {
    int child = -1;
    if (!attempt(hostPath, [&] {
            child = dir ? ::openat(dirFd, name.c_str(), dirFlags) : ::open(hostPath.c_str(), dirFlags);
            return child < 0 ? -1 : 0;
        }))
        return;
    struct stat st;
    bool enter = ::fstat(child, &st) == 0;
    // The pseudo file system tests are made only where the device changes, that is at a mount
    // point. Other mounted file systems are entered, and their device becomes the one compared
    // below them.
    if (enter && st.st_dev != device && (pseudoHostPath(hostPath) || pseudoDirectory(child))) enter = false;
    // list closes child itself, so it is closed here only when not entered.
    if (enter) list(child, hostPath, st.st_dev, depth + 1);
    else ::close(child);
}

}  // namespace

// Changes what lies below the directory, not the directory itself. Errors the user skipped still
// end in NO_ERROR; only a cancel gives ERROR_INTERRUPT.
unsigned changeTree(const std::string& systemDir, const ModeChange& change, const ChangeErrorHandler& onError) {
    std::string host;
    if (unsigned rc = toHost(systemDir, host)) return rc;
    const int fd = ::open(host.c_str(), dirFlags);
    if (fd < 0) return fromErrno(errno, host);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // Translated before close, which may change errno.
        const unsigned rc = fromErrno(errno, host);
        ::close(fd);
        return rc;
    }
    // The walk tests only directories below the start, so the start needs its own test; a pseudo
    // file system is left alone and counts as success.
    if (pseudoHostPath(host) || pseudoDirectory(fd)) {
        ::close(fd);
        return NO_ERROR;
    }
    if (host == "/") host.clear();  // children are "/" + name
    TreeChange walk{change, onError};
    walk.list(fd, host, st.st_dev, 0);
    return walk.cancelled ? ERROR_INTERRUPT : NO_ERROR;
}

}  // namespace sys
