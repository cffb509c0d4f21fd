// The walk reads directories through one descriptor each; entry kinds come
// from d_type (a stat only when the file system leaves it unknown), so a walk
// over a tree where few names match costs little more than reading the
// directories themselves.
#include "platform/dir_walk.h"
#include "platform/pseudo_fs.h"

#include "platform/attributes.h"
#include "platform/clock.h"
#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/volume.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <system_error>
#include <unistd.h>

namespace sys {

namespace {

// Matches whole components: "/proc" and "/proc/1" match, "/process" does not, because the
// character after the prefix must be a slash.
bool pseudoPath(const std::string& host) {
    for (const char* p : {"/proc", "/sys", "/dev", "/run"}) {
        size_t n = std::strlen(p);
        if (host.compare(0, n, p) == 0 && (host.size() == n || host[n] == '/')) return true;
    }
    return false;
}

// One statfs per file system: the answer is kept by device number.
bool pseudoDevice(int fd, dev_t device) {
    static std::mutex lock;
    static std::map<dev_t, bool> known;
    {
        // The lock is dropped before fstatfs, so a slow file system does not hold up other
        // threads. Two threads may then both ask, and the later store replaces the earlier.
        std::lock_guard<std::mutex> g(lock);
        auto it = known.find(device);
        if (it != known.end()) return it->second;
    }
    struct statfs fs;
    // A failed fstatfs counts as not pseudo, and that answer is kept as well.
    bool pseudo = ::fstatfs(fd, &fs) == 0 && pseudoFileSystemType(static_cast<unsigned long>(fs.f_type));
    std::lock_guard<std::mutex> g(lock);
    known[device] = pseudo;
    return pseudo;
}

std::string joinHost(const std::string& dir, const std::string& name) {
    // The root already ends in a slash; adding another would give "//name".
    return dir == "/" ? "/" + name : dir + "/" + name;
}

}  // namespace

unsigned walkLocation(const std::string& systemPath, WalkLocation& out) {
    std::string host;
    if (unsigned rc = toHost(systemPath, host)) return rc;
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    out.where = host;
    return NO_ERROR;
}

WalkDirectory::~WalkDirectory() { close(); }

void WalkDirectory::close() {
    if (dir_) ::closedir(static_cast<DIR*>(dir_));
    else if (fd_ >= 0) ::close(fd_);
    dir_ = nullptr;
    fd_ = -1;
    listed_.clear();
    handedOut_ = 0;
    allRead_ = false;
}

unsigned WalkDirectory::open(const WalkLocation& where) {
    close();
    readError = 0;
    hostDir_ = where.where;
    fd_ = ::open(hostDir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        unsigned rc = fromErrno(errno, hostDir_);
        // A missing directory is reported as a missing path, not a missing file.
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : rc;
    }
    struct stat st;
    if (::fstat(fd_, &st) == 0) {
        device = uint64_t(st.st_dev);
        inode = uint64_t(st.st_ino);
        pseudo = pseudoPath(hostDir_) || pseudoDevice(fd_, st.st_dev);
    }
    // fd_ stays set after this: next and record use it for fstatat relative to the directory.
    DIR* d = ::fdopendir(fd_);
    if (!d) {
        unsigned rc = fromErrno(errno, hostDir_);
        close();
        return rc;
    }
    dir_ = d;
    return NO_ERROR;
}

void WalkDirectory::readAll(EntryTest test, void* context) {
    listed_.clear();
    handedOut_ = 0;
    WalkEntry e;
    while (readNext(e)) {
        if (test) e.verdict = test(context, e) ? 1 : 0;
        listed_.push_back(std::move(e));
    }
    allRead_ = true;
}

bool WalkDirectory::next(WalkEntry& e) {
    if (!allRead_) return readNext(e);
    if (handedOut_ >= listed_.size()) return false;
    e = std::move(listed_[handedOut_++]);
    return true;
}

bool WalkDirectory::readNext(WalkEntry& e) {
    if (!dir_) return false;
    DIR* d = static_cast<DIR*>(dir_);
    for (;;) {
        errno = 0;
        dirent* de = ::readdir(d);
        if (!de) {
            if (errno) readError = fromErrno(errno, hostDir_);
            return false;
        }
        const char* n = de->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        unsigned char type = de->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(fd_, n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone since listed
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
        }
        e.kind = type == DT_DIR ? WALK_DIRECTORY : type == DT_LNK ? WALK_LINK : type == DT_REG ? WALK_FILE : WALK_OTHER;
        e.hidden = n[0] == '.';
        e.verdict = -1;
        e.hostName.assign(n);
        hostNameToSystem(hostDir_, n, e.name);
        return true;
    }
}

namespace {

void fillRecord(const struct stat& st, uint32_t extra, const char* hostName, FindRecord& rec) {
    // stat gives no creation time, so the modification time serves for it.
    toPacked(st.st_mtime, rec.writeDate, rec.writeTime);
    rec.creationDate = rec.writeDate;
    rec.creationTime = rec.writeTime;
    toPacked(st.st_atime, rec.accessDate, rec.accessTime);
    rec.size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
    // st_blocks counts 512-byte units on Linux whatever the file system's block size: 8 blocks
    // give 4096.
    rec.allocated = uint64_t(st.st_blocks) * 512;
    rec.attributes = hostAttributes(st.st_mode, hostName, extra);
}

}  // namespace

unsigned WalkDirectory::record(const WalkEntry& e, FindRecord& rec) {
    struct stat st;
    const char* n = e.hostName.c_str();
    // The first call follows links; if it fails, the second describes the entry itself, so a
    // broken link still gets a record. A file gone since the listing fails both and returns the
    // error.
    if (::fstatat(fd_, n, &st, 0) != 0 && ::fstatat(fd_, n, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fromErrno(errno, joinHost(hostDir_, e.hostName));
    std::string full = joinHost(hostDir_, e.hostName);
    rec.name = e.name;
    fillRecord(st, storedExtraBitsAt(fd_, n, full.c_str()), n, rec);
    return NO_ERROR;
}

unsigned locationRecord(const WalkLocation& where, const std::string& name, FindRecord& rec) {
    struct stat st;
    const char* host = where.where.c_str();
    if (::stat(host, &st) != 0 && ::lstat(host, &st) != 0) return fromErrno(errno, where.where);
    const size_t slash = where.where.find_last_of('/');
    // For "/a/b" the last slash is at 2, so leaf points at "b": hostAttributes gets the bare name,
    // as in WalkDirectory::record.
    const char* leaf = host + (slash == std::string::npos ? 0 : slash + 1);
    rec.name = name;
    fillRecord(st, storedExtraBits(host), leaf, rec);
    return NO_ERROR;
}

WalkLocation WalkDirectory::location(const WalkEntry& e) const { return WalkLocation{joinHost(hostDir_, e.hostName)}; }

WalkLocation childLocation(const WalkLocation& dir, const std::string& systemName) {
    std::string hostName;
    systemNameToHost(dir.where, systemName, hostName);
    return WalkLocation{joinHost(dir.where, hostName)};
}

unsigned openWalkFile(const WalkLocation& file, FileHandle& handle, uint64_t* size) {
    handle = 0;
    // O_NONBLOCK: opening a pipe must not wait for a writer; reads of a
    // regular file do not heed it.
    int fd = ::open(file.where.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return fromErrno(errno, file.where);
    struct stat st;
    // Asks the open descriptor, not the path, so the type checked is that of the file opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // Devices, pipes and sockets are not read: a read could block for ever.
        ::close(fd);
        return ERROR_ACCESS_DENIED;
    }
    if (fd == 0) {  // 0 means "no handle" to our callers
        // Duplicating to 3 or above also keeps clear of the standard descriptors.
        int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        ::close(fd);
        if (moved < 0) return fromErrno(errno, file.where);
        fd = moved;
    }
    if (size) *size = uint64_t(st.st_size);
    handle = fd;
    return NO_ERROR;
}

// A directory the walk will take: WAITING until a listing thread or the walk
// claims it, then LISTING, then LISTED (by a listing thread) or TAKEN.
struct DirectoryReadAhead::Slot {
    enum State { WAITING, LISTING, LISTED, TAKEN };
    WalkLocation where;
    State state = WAITING;
    unsigned openCode = 0;
    WalkDirectory dir;
};

namespace {

// Listed directories not yet taken keep their descriptors open; past this
// many the threads wait for the walk.
constexpr int kMostListedAhead = 64;

}  // namespace

DirectoryReadAhead::DirectoryReadAhead(int threads, WalkDirectory::EntryTest test, void* context)
    : test_(test), context_(context) {
    for (int i = 0; i < threads; ++i) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break;  // fewer threads, or none: take() lists the rest itself
        }
    }
}

DirectoryReadAhead::~DirectoryReadAhead() {
    {
        std::lock_guard<std::mutex> g(lock_);
        closing_ = true;
    }
    wanted_.notify_all();
    for (std::thread& t : threads_) t.join();
}

DirectoryReadAhead::Ticket DirectoryReadAhead::ticket(WalkLocation dir) {
    Ticket t = std::make_shared<Slot>();
    t->where = std::move(dir);
    if (!threads_.empty()) fresh_.push_back(t);
    return t;
}

void DirectoryReadAhead::offer() {
    if (fresh_.empty()) return;
    {
        std::lock_guard<std::mutex> g(lock_);
        for (Ticket& t : fresh_) queue_.push_back(std::move(t));
    }
    fresh_.clear();
    wanted_.notify_all();
}

void DirectoryReadAhead::work() {
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
        wanted_.wait(g, [&] { return closing_ || (!queue_.empty() && unclaimed_ < kMostListedAhead); });
        if (closing_) return;
        Ticket t = std::move(queue_.back());
        queue_.pop_back();
        if (t->state != Slot::WAITING || t.use_count() == 1) continue;  // taken, or no longer wanted
        t->state = Slot::LISTING;
        g.unlock();
        t->openCode = t->dir.open(t->where);
        // A pseudo file system is listed only if the walk enters it.
        if (t->openCode == NO_ERROR && !t->dir.pseudo) t->dir.readAll(test_, context_);
        g.lock();
        t->state = Slot::LISTED;
        ++unclaimed_;
        listed_.notify_all();
    }
}

unsigned DirectoryReadAhead::take(const Ticket& t, WalkDirectory*& dir) {
    dir = &t->dir;
    {
        std::unique_lock<std::mutex> g(lock_);
        if (t->state == Slot::WAITING) {
            // Out of the queue, so that its descriptor closes with the ticket.
            t->state = Slot::TAKEN;
            for (size_t i = queue_.size(); i-- > 0;) {
                if (queue_[i] != t) continue;
                queue_.erase(queue_.begin() + std::ptrdiff_t(i));
                break;
            }
        } else {
            listed_.wait(g, [&] { return t->state == Slot::LISTED; });
            t->state = Slot::TAKEN;
            --unclaimed_;
            g.unlock();
            wanted_.notify_one();
            return t->openCode;
        }
    }
    return t->openCode = t->dir.open(t->where);
}

}  // namespace sys
