// File handles, path information and the path-changing calls.
#include "platform/files.h"

#include "platform/attributes.h"
#include "platform/clock.h"
#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/target_path.h"
#include "platform/trash.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {

namespace {

// The result points into hostPath's own buffer, so it is valid only while that string lives
// unchanged. "/a/b.txt" gives "b.txt"; a path without a slash comes back whole.
const char* lastComponent(const std::string& hostPath) {
    size_t s = hostPath.find_last_of('/');
    return hostPath.c_str() + (s == std::string::npos ? 0 : s + 1);
}

unsigned toHostNoTrailing(const std::string& path, std::string& host) { return toHost(path, host); }

// Compares the entries themselves with lstat, so a symbolic link and its target count as
// different. If either one is missing the answer is false, which is the usual case for a move to a
// new name.
bool sameHostFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Takes the advisory lock that stands for a share mode, after checking that the
// access asked for is not denied by another open.
bool takeShareLock(int fd, unsigned openMode) {
    unsigned share = openMode & 0x70;
    bool writes = (openMode & 7) != OPEN_ACCESS_READONLY;
    int own = share == OPEN_SHARE_DENYREADWRITE || share == OPEN_SHARE_DENYREAD ? LOCK_EX
              : share == OPEN_SHARE_DENYWRITE ? LOCK_SH : 0;
    // Writing is denied by any shared (deny-write) or exclusive lock; reading only
    // by an exclusive one.
    int probe = writes ? LOCK_EX : LOCK_SH;
    // An exclusive lock conflicts with shared and exclusive ones alike, so taking it is the check
    // and the claim in one call. LOCK_NB makes a conflict fail at once instead of waiting.
    if (own == LOCK_EX) return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (::flock(fd, probe | LOCK_NB) != 0) return false;
    // For deny-write the lock must stay. A reader already holds the shared lock from the probe; a
    // writer probed with an exclusive one and converts it down, so that other deny-write readers
    // are not shut out by it.
    if (own == LOCK_SH) return probe == LOCK_SH || ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::flock(fd, LOCK_UN);
    // Without a deny mode the probe lock was only a question, so nothing stays held and later
    // opens are not refused on account of this one.
    return true;
}

void fillStatus(const struct stat& st, uint32_t attributes, FileStatus& out) {
    toPacked(st.st_mtime, out.writeDate, out.writeTime);
    toPacked(st.st_atime, out.accessDate, out.accessTime);
    // The write time stands in for the creation time, so the two are equal in each record filled
    // here.
    out.creationDate = out.writeDate;
    out.creationTime = out.writeTime;
    out.size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
    // st_blocks counts units of 512 bytes whatever the block size of the file system: 8 blocks are
    // 4096 bytes. A sparse file can have less allocated than its size.
    out.allocated = uint64_t(st.st_blocks) * 512;
    out.attributes = attributes;
}

}  // namespace

unsigned openFile(const std::string& path, unsigned openAction, unsigned openMode, FileHandle& handle,
                  unsigned* action) {
    handle = 0;
    std::string host;
    // The low four bits say what to do with an existing file, the next four what to do with a
    // missing one. 0x12 splits into 0x02 (replace) and 0x10 (create).
    const unsigned ifExists = openAction & 0x0F, ifNew = openAction & 0xF0;
    // An open that may make a new file or empty an old one names its target;
    // one that keeps what is there finds it as any look-up does.
    const bool target = ifExists == OPEN_ACTION_REPLACE_IF_EXISTS ||
                        (ifNew == OPEN_ACTION_CREATE_IF_NEW && ifExists == OPEN_ACTION_FAIL_IF_EXISTS);
    if (unsigned rc = target ? toHostTarget(path, host) : toHostNoTrailing(path, host)) return rc;
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no peer yet; it is cleared again
    // once the share lock is held, so later reads and writes block normally. O_NOCTTY stops a
    // terminal from becoming the controlling one.
    int flags = O_NOCTTY | O_NONBLOCK;
    switch (openMode & 7) {
    case OPEN_ACCESS_READONLY: flags |= O_RDONLY; break;
    case OPEN_ACCESS_WRITEONLY: flags |= O_WRONLY; break;
    case OPEN_ACCESS_READWRITE: flags |= O_RDWR; break;
    default: return ERROR_INVALID_PARAMETER;
    }
    if (openMode & OPEN_FLAGS_NOINHERIT) flags |= O_CLOEXEC;
    int fd = -1;
    unsigned done = FILE_EXISTED;
    // Another process can create or delete the file between the two opens below. Losing that race
    // (ENOENT, then EEXIST) starts another round, three at most. O_EXCL in the second open is what
    // makes FILE_CREATED a true report.
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        fd = ::open(host.c_str(), flags);
        if (fd >= 0) {
            if (ifExists == OPEN_ACTION_FAIL_IF_EXISTS) {
                ::close(fd);
                return ERROR_OPEN_FAILED;
            }
            break;
        }
        if (errno != ENOENT || ifNew != OPEN_ACTION_CREATE_IF_NEW) return fromErrno(errno, host);
        fd = ::open(host.c_str(), flags | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) done = FILE_CREATED;
        else if (errno != EEXIST) return fromErrno(errno, host);
    }
    // Reached when every round ended in EEXIST. A symbolic link with a missing target does this
    // too: the plain open follows it and finds nothing, while O_EXCL refuses the link itself.
    if (fd < 0) return ERROR_OPEN_FAILED;
    struct stat st;
    // A directory can be opened read-only on the host, so the type has to be tested on the
    // descriptor.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return ERROR_ACCESS_DENIED;
    }
    if (fd == 0) {  // 0 means "no handle" to our callers
        // The copy is asked for from 3 upwards, which also keeps it off the standard streams.
        // F_DUPFD does not carry the close-on-exec flag over, hence the separate command for it.
        int moved = ::fcntl(fd, (flags & O_CLOEXEC) ? F_DUPFD_CLOEXEC : F_DUPFD, 3);
        ::close(fd);
        if (moved < 0) return fromErrno(errno, host);
        fd = moved;
    }
    if (!takeShareLock(fd, openMode)) {
        ::close(fd);
        return ERROR_SHARING_VIOLATION;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Truncation waits until here so that a sharing conflict leaves the contents untouched.
    // O_TRUNC in the open itself would empty the file before the lock was tried. Devices and pipes
    // are left alone and still report FILE_EXISTED.
    if (done == FILE_EXISTED && ifExists == OPEN_ACTION_REPLACE_IF_EXISTS && S_ISREG(st.st_mode)) {
        if (::ftruncate(fd, 0) != 0) {
            // The error is converted before close, which may overwrite errno.
            unsigned rc = fromErrno(errno, host);
            ::close(fd);
            return rc;
        }
        done = FILE_TRUNCATED;
    }
    handle = fd;
    if (action) *action = done;
    return NO_ERROR;
}

// Makes one successful read, so done may be less than n, as on a pipe or near the end. End of file
// is NO_ERROR with done at 0.
unsigned readFile(FileHandle h, void* buffer, uint32_t n, uint32_t& done) {
    done = 0;
    if (h <= 0) return ERROR_INVALID_HANDLE;
    for (;;) {
        ssize_t r = ::read(h, buffer, n);
        if (r >= 0) {
            done = uint32_t(r);
            return NO_ERROR;
        }
        if (errno != EINTR) return fromErrno(errno, {});
    }
}

// Unlike readFile, goes on after a partial write until all n bytes are out. On an error done still
// tells how many bytes were written before it.
unsigned writeFile(FileHandle h, const void* buffer, uint32_t n, uint32_t& done) {
    done = 0;
    if (h <= 0) return ERROR_INVALID_HANDLE;
    const char* p = static_cast<const char*>(buffer);
    while (done < n) {
        ssize_t r = ::write(h, p + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            return fromErrno(errno, {});
        }
        // A write that takes nothing and reports no error would otherwise keep this loop running
        // forever.
        if (r == 0) return ERROR_DISK_FULL;
        done += uint32_t(r);
    }
    return NO_ERROR;
}

unsigned seekFile(FileHandle h, int64_t offset, unsigned origin, uint64_t& newPos) {
    if (h <= 0) return ERROR_INVALID_HANDLE;
    int whence = origin == FILE_BEGIN ? SEEK_SET : origin == FILE_CURRENT ? SEEK_CUR
                 : origin == FILE_END ? SEEK_END : -1;
    if (whence < 0) return ERROR_INVALID_PARAMETER;
    off_t r = ::lseek(h, off_t(offset), whence);
    // lseek gives EINVAL when the resulting position would be negative, and that becomes
    // ERROR_SEEK. newPos is left as it was on failure.
    if (r < 0) return errno == EINVAL ? ERROR_SEEK : fromErrno(errno, {});
    newPos = uint64_t(r);
    return NO_ERROR;
}

unsigned setFileSize(FileHandle h, uint64_t size) {
    if (h <= 0) return ERROR_INVALID_HANDLE;
    return ::ftruncate(h, off_t(size)) == 0 ? NO_ERROR : fromErrno(errno, {});
}

unsigned closeFile(FileHandle h) {
    if (h <= 0) return ERROR_INVALID_HANDLE;
    // Linux has already released the descriptor when close reports EINTR. Trying again could close
    // a file that another thread has just opened under the same number.
    return ::close(h) == 0 || errno == EINTR ? NO_ERROR : fromErrno(errno, {});
}

unsigned queryHandleType(FileHandle h, unsigned& type) {
    struct stat st;
    // Handle 0 is accepted here, unlike in the other handle calls, so standard input can be asked
    // for its type.
    if (h < 0 || ::fstat(h, &st) != 0) return ERROR_INVALID_HANDLE;
    type = S_ISCHR(st.st_mode) ? HANDTYPE_DEVICE
           : S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ? HANDTYPE_PIPE : HANDTYPE_FILE;
    return NO_ERROR;
}

unsigned fileInfo(FileHandle h, FileStatus& out) {
    struct stat st;
    if (h <= 0 || ::fstat(h, &st) != 0) return ERROR_INVALID_HANDLE;
    // An open handle carries no name, so the attributes come from the mode and the stored bits
    // alone; pathInfo passes the name as well.
    fillStatus(st, hostAttributes(st.st_mode, "", storedExtraBitsOf(h)), out);
    return NO_ERROR;
}

unsigned pathInfo(const std::string& path, FileStatus& out) {
    std::string host;
    if (unsigned rc = toHost(path, host)) return rc;
    struct stat st;
    // The second call serves a symbolic link whose target is missing: stat fails, and the link
    // itself is described instead of reporting an error.
    if (::stat(host.c_str(), &st) != 0 && ::lstat(host.c_str(), &st) != 0) return fromErrno(errno, host);
    fillStatus(st, hostAttributes(st.st_mode, lastComponent(host), storedExtraBits(host.c_str())), out);
    return NO_ERROR;
}

unsigned setPathWriteTime(const std::string& path, uint16_t date, uint16_t time) {
    std::string host;
    if (unsigned rc = toHost(path, host)) return rc;
    struct timespec times[2];
    // UTIME_OMIT leaves the access time as it is; a plain zero here would set it to 1970.
    times[0].tv_nsec = UTIME_OMIT;
    times[0].tv_sec = 0;
    times[1].tv_sec = fromPacked(date, time);
    times[1].tv_nsec = 0;
    if (::utimensat(AT_FDCWD, host.c_str(), times, 0) != 0) return fromErrno(errno, host);
    return NO_ERROR;
}

unsigned setPathAttributes(const std::string& path, uint32_t attributes) {
    std::string host;
    if (unsigned rc = toHost(path, host)) return rc;
    return applyAttributes(host, attributes);
}

unsigned setPathInfo(const std::string& path, const FileStatus& st) {
    // Date and time both zero mean "keep the write time". If setting the time fails, the
    // attributes are not touched; otherwise they are always applied, even when zero.
    if (st.writeDate || st.writeTime)
        if (unsigned rc = setPathWriteTime(path, st.writeDate, st.writeTime)) return rc;
    return setPathAttributes(path, st.attributes);
}

namespace {

// The freedesktop trash of the file system holding hostPath: the home trash when
// it is on the same device, else $topdir/.Trash-$uid.
std::string trashDirFor(const std::string& hostPath, dev_t dev) {
    std::string home;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) home = x;
    else if (const char* h = std::getenv("HOME"); h && *h) home = std::string(h) + "/.local/share";
    struct stat st;
    // A rename cannot cross file systems, so the home trash serves only files on its own device.
    // The data directory must already exist for this test to pass.
    if (!home.empty() && ::stat(home.c_str(), &st) == 0 && st.st_dev == dev) return home + "/Trash";
    std::string top = hostPath;
    for (;;) {
        size_t s = top.find_last_of('/');
        if (s == std::string::npos || s == 0) { top.assign(1, '/'); break; }
        std::string up = top.substr(0, s);
        // Climbs until the parent lies on another device. With a drive mounted at /mnt/usb,
        // /mnt/usb/docs/a.txt goes up to /mnt/usb and stops there because /mnt differs, giving
        // /mnt/usb/.Trash-1000 for user 1000.
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != dev) break;
        top = up;
    }
    if (top != "/" && top.find_last_of('/') != std::string::npos) {
        size_t s = top.find_last_of('/');
        std::string up = s == 0 ? "/" : top.substr(0, s);
        if (::stat(up.c_str(), &st) == 0 && st.st_dev == dev) top = up;
    }
    return (top == "/" ? std::string() : top) + "/.Trash-" + std::to_string(::getuid());
}

}  // namespace

// A drive counts only at the start of DELDIR or right after a semicolon, and with a colon behind
// it. In "C:\DELETE;D:\DELETE" both 'c' and 'd' are found, while the letters inside DELETE are
// not.
bool deldirNames(char drive) {
    const char* d = std::getenv("DELDIR");
    if (!d) return false;
    for (const char* p = d; *p; ++p)
        if ((p == d || p[-1] == ';') && std::toupper((unsigned char)*p) == std::toupper((unsigned char)drive) &&
            p[1] == ':')
            return true;
    return false;
}

// Reserves a name by creating its information file, then renames the file into the trash; each
// failure after the reservation removes the information file again. The results of the mkdir calls
// are not needed: existing folders are normal, and a folder that could not be made shows up when
// the information file is opened.
unsigned moveToTrash(const std::string& host, dev_t dev) {
    std::string trash = trashDirFor(host, dev);
    ::mkdir(trash.c_str(), 0700);
    std::string files = trash + "/files", info = trash + "/info";
    ::mkdir(files.c_str(), 0700);
    ::mkdir(info.c_str(), 0700);
    std::string base = lastComponent(host);
    for (int n = 0; n < 10000; ++n) {
        // The first try keeps the plain name, later ones add a number: a.txt, a.txt.1, a.txt.2 and
        // so on up to a.txt.9999.
        std::string name = n ? base + "." + std::to_string(n) : base;
        // A name is free only when both folders lack it: an entry under files
        // without its information file (another program's, or one left by a
        // crash between the two steps) is still someone's deleted file.
        const std::string filesPath = files + "/" + name;
        struct stat taken;
        if (::lstat(filesPath.c_str(), &taken) == 0) continue;
        // The information file comes first and exclusively: it reserves the name.
        std::string infoPath = info + "/" + name + ".trashinfo";
        int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return fromErrno(errno, infoPath);
        }
        std::string encoded;
        // The path is percent-encoded byte by byte: a space becomes %20. The unsigned type
        // matters, since isalnum is undefined for negative values and a byte above 127 must print
        // as two hex digits.
        for (unsigned char c : host) {
            if (std::isalnum(c) || std::strchr("/-_.~", c)) encoded.push_back(char(c));
            else {
                char b[4];
                std::snprintf(b, sizeof b, "%%%02X", c);
                encoded += b;
            }
        }
        time_t now = ::time(nullptr);
        struct tm tm;
        localtime_r(&now, &tm);
        char date[32];
        std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &tm);
        std::string text = "[Trash Info]\nPath=" + encoded + "\nDeletionDate=" + date + "\n";
        // A short write counts as a failure too, because a cut-off Path line could not lead back
        // to the file.
        const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
        ::close(fd);
        if (!ok) {
            ::unlink(infoPath.c_str());
            return fromErrno(EIO, infoPath);
        }
        // Never over an entry that appeared meanwhile.
        if (::renameat2(AT_FDCWD, host.c_str(), AT_FDCWD, filesPath.c_str(), RENAME_NOREPLACE) == 0)
            return NO_ERROR;
        // Kept in a variable because the calls below, unlink among them, may change errno.
        int err = errno;
        if (err == EINVAL || err == ENOSYS) {
            // A file system without RENAME_NOREPLACE: the name was looked at just now.
            err = EEXIST;
            if (::lstat(filesPath.c_str(), &taken) != 0)
                err = ::rename(host.c_str(), filesPath.c_str()) == 0 ? 0 : errno;
            if (err == 0) return NO_ERROR;
        }
        ::unlink(infoPath.c_str());
        // EEXIST means that someone took the name after the look above, so the next number is
        // tried. Any other error would come back for each name and ends the search.
        if (err != EEXIST) return fromErrno(err, host);
    }
    return ERROR_ACCESS_DENIED;
}

unsigned deleteFile(const std::string& path) {
    std::string host, full;
    // The full path is needed for its drive letter: full[0] is what deldirNames compares with
    // DELDIR.
    if (unsigned rc = fullPath(path, full)) return rc;
    if (unsigned rc = toHost(full, host)) return rc;
    struct stat st;
    // lstat judges the entry itself, so deleting a symbolic link removes the link and never its
    // target. Its device also decides which trash can take it.
    if (::lstat(host.c_str(), &st) != 0) return fromErrno(errno, host);
    if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
    if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) return ERROR_ACCESS_DENIED;
    if (deldirNames(full[0])) return moveToTrash(host, st.st_dev);
    return ::unlink(host.c_str()) == 0 ? NO_ERROR : fromErrno(errno, host);
}

// Leaves out the read-only test of deleteFile. A directory is still refused, by unlink itself.
unsigned forceDelete(const std::string& path) {
    std::string host;
    if (unsigned rc = toHost(path, host)) return rc;
    return ::unlink(host.c_str()) == 0 ? NO_ERROR : fromErrno(errno, host);
}

unsigned movePath(const std::string& from, const std::string& to) {
    std::string hostFrom, hostTo;
    if (unsigned rc = toHost(from, hostFrom)) return rc;
    if (unsigned rc = toHostTarget(to, hostTo)) return rc;
    // A change of case only: on a file system that folds case the target found
    // is the source itself, and the new spelling is the name as written.
    if (sameHostFile(hostTo, hostFrom))
        if (unsigned rc = toHostLiteralLeaf(to, hostTo)) return rc;
    // The kernel tests for the target and renames in one step, so a file created there at the last
    // moment is not overwritten.
    if (::renameat2(AT_FDCWD, hostFrom.c_str(), AT_FDCWD, hostTo.c_str(), RENAME_NOREPLACE) == 0)
        return NO_ERROR;
    if (errno != EINVAL && errno != ENOSYS) return fromErrno(errno, errno == EEXIST ? hostTo : hostFrom);
    // File systems without RENAME_NOREPLACE: test, then rename.
    struct stat a, b;
    // An existing target blocks the move unless it is the source itself, as when only the case
    // changes on a file system that folds case.
    if (::lstat(hostTo.c_str(), &b) == 0 &&
        !(::lstat(hostFrom.c_str(), &a) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino))
        return ERROR_FILE_EXISTS;
    return ::rename(hostFrom.c_str(), hostTo.c_str()) == 0 ? NO_ERROR : fromErrno(errno, hostFrom);
}

// The target is resolved with toHost, not toHostTarget, so that the file to be replaced is found
// as a look-up finds it. When the rename fails the old target stays in place.
unsigned renameOver(const std::string& from, const std::string& to) {
    std::string hostFrom, hostTo;
    if (unsigned rc = toHost(from, hostFrom)) return rc;
    if (unsigned rc = toHost(to, hostTo)) return rc;
    return ::rename(hostFrom.c_str(), hostTo.c_str()) == 0 ? NO_ERROR : fromErrno(errno, hostFrom);
}

unsigned createDir(const std::string& path) {
    std::string host;
    if (unsigned rc = toHostTarget(path, host)) return rc;
    return ::mkdir(host.c_str(), 0777) == 0 ? NO_ERROR : fromErrno(errno, host);
}

unsigned removeDir(const std::string& path) {
    std::string host, full;
    if (unsigned rc = fullPath(path, full)) return rc;
    if (unsigned rc = toHost(full, host)) return rc;
    std::string current;
    // The host would let a process remove its own current directory, so that is tested first. An
    // empty result is the drive root and needs no test.
    if (currentDir(full[0], current) == NO_ERROR && !current.empty()) {
        std::string cur;
        // full.substr(0, 3) is the drive root such as "C:\", and current is joined to it.
        // Comparing by inode catches a path that is spelled differently but leads to the same
        // directory.
        if (toHost(full.substr(0, 3) + current, cur) == NO_ERROR && sameFile(full, full.substr(0, 3) + current))
            return ERROR_CURRENT_DIRECTORY;
    }
    return ::rmdir(host.c_str()) == 0 ? NO_ERROR : fromErrno(errno, host);
}

// Follows symbolic links, so a link and its target count as the same file, unlike in sameHostFile.
// A path that cannot be resolved or does not exist gives false.
bool sameFile(const std::string& a, const std::string& b) {
    std::string ha, hb;
    if (toHost(a, ha) || toHost(b, hb)) return false;
    struct stat sa, sb;
    return ::stat(ha.c_str(), &sa) == 0 && ::stat(hb.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool pathExists(const std::string& path) {
    std::string host;
    struct stat st;
    // lstat lets a symbolic link with a missing target count as existing, since its name is taken.
    return toHost(path, host) == NO_ERROR && ::lstat(host.c_str(), &st) == 0;
}

bool directoryWritable(const std::string& path) {
    std::string host;
    struct stat st;
    // Creating an entry needs both write and search permission on the directory, hence W_OK and
    // X_OK together. access also fails for writing on a file system mounted read-only.
    return toHost(path, host) == NO_ERROR && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(host.c_str(), W_OK | X_OK) == 0;
}

}  // namespace sys
