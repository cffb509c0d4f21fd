// Find first/next over a host directory.
//
// Speed matters (a panel lists whole directories): the directory is read through
// one open descriptor in large getdents64 buffers; entries are taken a batch at
// a time, each asked with statx for the fields a record needs, relative to the
// directory, and the remembered attribute answers of a whole batch are looked
// up under one lock. The strings keep their capacity between entries, and
// printable ASCII names pass the name conversion without work. Attribute rule of the original: an entry with hidden,
// system or directory set is found only when the request includes those bits;
// bits 8-13 of the request are bits an entry must have.
#include "platform/files.h"

#include "platform/attributes.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/parallel_parts.h"
#include "platform/unix_entry.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace sys {

namespace {

// A directory is read with a small buffer first, so a small directory costs no
// large allocation; a buffer that came back full grows to the large size.
constexpr size_t direntFirstSize = 16 * 1024;
constexpr size_t direntBufferSize = 256 * 1024;
constexpr size_t batchSize = 512;
// A large directory is taken in larger batches, each stat'ed and asked for its
// attributes in parts on several threads (runInParts).
constexpr size_t largeBatchSize = 8192;

// An entry taken from the directory, stat'ed, waiting to be returned.
struct Prepared {
    std::string hostName;
    std::string name;  // code page
    struct stat st;
    uint32_t extra = 0;
    unsigned char type = DT_UNKNOWN;  // as the directory record gives it
    uint8_t link = LINK_NONE;
};

struct FindState {
    int fd = -1;
    std::string hostDir;      // "/x/y"
    std::string pattern;      // code page
    bool matchAll = false;
    unsigned attributes = 0;
    int dots = 0;             // "." and ".." still to deliver (2, 1, 0)
    std::string entryPrefix;  // hostDir + "/", for the attribute look-up by path
    dev_t device = 0;         // the directory's file system
    bool noXattrs = false;    // that file system keeps no user attributes
    unsigned char upper[256];
    std::vector<char> dirents;  // getdents64 records
    size_t direntAt = 0, direntFill = 0;
    bool direntsDone = false;
    std::vector<Prepared> batch;  // batchUsed entries, next from batchAt
    size_t batchUsed = 0, batchAt = 0;
    std::vector<struct stat> stats;  // of the batch, for the attribute look-up
    std::vector<const char*> names;
    std::vector<uint32_t> bits;
    std::vector<char> found;  // of the names taken: could be stat'ed
    ~FindState() {
        if (fd >= 0) ::close(fd);
    }
};

struct LinuxDirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

std::mutex findLock;
std::vector<std::unique_ptr<FindState>> finds;  // handle = index + 1

bool wildMatch(const char* p, const char* n, const unsigned char* upper) {
    const char *star = nullptr, *resume = nullptr;
    while (*n) {
        if (*p == '?' || (*p != '*' && *p && upper[(unsigned char)*p] == upper[(unsigned char)*n])) {
            ++p, ++n;
        } else if (*p == '*') {
            star = p++;
            resume = n;
        } else if (star) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return !*p;
}

// "*.*" and "name.*" also find names without a dot, as on the original.
bool patternMatch(const std::string& pattern, const std::string& name, const unsigned char* upper) {
    if (wildMatch(pattern.c_str(), name.c_str(), upper)) return true;
    size_t n = pattern.size();
    if (n >= 2 && pattern[n - 2] == '.' && pattern[n - 1] == '*' && name.find('.') == std::string::npos)
        return wildMatch(pattern.substr(0, n - 2).c_str(), name.c_str(), upper);
    return false;
}

bool attributesMatch(uint32_t a, unsigned wanted) {
    const uint32_t mayHave = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;
    if (a & mayHave & ~wanted) return false;
    uint32_t mustHave = (wanted >> 8) & 0x37;
    return (a & mustHave) == mustHave;
}

void fill(const struct stat& st, uint32_t attributes, FindRecord& rec, uint8_t link = LINK_NONE) {
    toPacked(st.st_mtime, rec.writeDate, rec.writeTime);
    rec.creationDate = rec.writeDate;
    rec.creationTime = rec.writeTime;
    if (st.st_atime == st.st_mtime) {
        rec.accessDate = rec.writeDate;
        rec.accessTime = rec.writeTime;
    } else {
        toPacked(st.st_atime, rec.accessDate, rec.accessTime);
    }
    rec.size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
    rec.allocated = uint64_t(st.st_blocks) * 512;
    rec.attributes = attributes;
    rec.link = link;
}

// The fields of a record, the inode and the change time (the key of the
// remembered attributes), following a symbolic link and else the link itself:
// 1 when followed, 2 when only the entry itself could be asked, 0 when gone.
int statEntry(int dirFd, const char* name, struct stat& st) {
#if defined(STATX_BASIC_STATS)
    const unsigned mask = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_ATIME |
                          STATX_MTIME | STATX_CTIME;
    struct statx x;
    int how = 1;
    if (::statx(dirFd, name, AT_STATX_SYNC_AS_STAT, mask, &x) != 0) {
        how = 2;
        if (::statx(dirFd, name, AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW, mask, &x) != 0) return 0;
    }
    std::memset(&st, 0, sizeof st);
    st.st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
    st.st_ino = x.stx_ino;
    st.st_mode = x.stx_mode;
    st.st_size = off_t(x.stx_size);
    st.st_blocks = blkcnt_t(x.stx_blocks);
    st.st_atim = {time_t(x.stx_atime.tv_sec), long(x.stx_atime.tv_nsec)};
    st.st_mtim = {time_t(x.stx_mtime.tv_sec), long(x.stx_mtime.tv_nsec)};
    st.st_ctim = {time_t(x.stx_ctime.tv_sec), long(x.stx_ctime.tv_nsec)};
    return how;
#else
    if (::fstatat(dirFd, name, &st, 0) == 0) return 1;
    return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? 2 : 0;
#endif
}

// What a stat'ed entry is to symbolic links: the directory record says so
// where it knows the type; otherwise the entry itself is asked.
uint8_t linkKind(int dirFd, const char* name, unsigned char type, int how, const struct stat& st) {
    if (how == 2) return S_ISLNK(st.st_mode) ? LINK_BROKEN : LINK_NONE;
    if (type == DT_LNK) return LINK_SYMBOLIC;
    if (type != DT_UNKNOWN) return LINK_NONE;
    struct stat own;
    return ::fstatat(dirFd, name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode) ? LINK_SYMBOLIC : LINK_NONE;
}

// The mode the attributes are taken from: a link whose target is missing
// lists as a plain file, not as a system file that only the Hidden option shows.
mode_t listedMode(mode_t mode, uint8_t link) {
    return link == LINK_BROKEN ? mode_t(S_IFREG | (mode & 07777)) : mode;
}

// The next directory record of an open search, or null at the end.
const LinuxDirent64* nextDirent(FindState& s) {
    if (s.direntAt >= s.direntFill) {
        if (s.direntsDone) return nullptr;
        if (s.dirents.empty()) s.dirents.resize(direntFirstSize);
        else if (s.direntFill > s.dirents.size() / 2 && s.dirents.size() < direntBufferSize)
            s.dirents.resize(direntBufferSize);
        long n = ::syscall(SYS_getdents64, s.fd, s.dirents.data(), s.dirents.size());
        if (n <= 0) {
            s.direntsDone = true;
            return nullptr;
        }
        s.direntAt = 0;
        s.direntFill = size_t(n);
    }
    auto* e = reinterpret_cast<const LinuxDirent64*>(s.dirents.data() + s.direntAt);
    s.direntAt += e->d_reclen;
    return e;
}

// Takes the next batch of entries that pass the name tests and can be stat'ed,
// with their stored attribute bits. False when the directory has no more.
bool prepareBatch(FindState& s) {
    s.batchUsed = s.batchAt = 0;
    // The names first, then the system calls for all of them.
    const size_t limit = s.dirents.size() >= direntBufferSize ? largeBatchSize : batchSize;
    size_t taken = 0;
    while (taken < limit) {
        const LinuxDirent64* e = nextDirent(s);
        if (!e) break;
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        // Hidden names are known before any system call.
        if (name[0] == '.' && !(s.attributes & FILE_HIDDEN)) continue;
        if (e->d_type == DT_DIR && !(s.attributes & FILE_DIRECTORY)) continue;
        if (s.batch.size() == taken) s.batch.emplace_back();
        Prepared& p = s.batch[taken];
        hostNameToSystem(s.hostDir, name, p.name);
        if (!s.matchAll && !patternMatch(s.pattern, p.name, s.upper)) continue;
        p.hostName.assign(name);
        p.type = e->d_type;
        ++taken;
    }
    s.found.assign(taken, 0);
    runInParts(taken, [&s](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            Prepared& p = s.batch[i];
            const int how = statEntry(s.fd, p.hostName.c_str(), p.st);
            s.found[i] = how != 0;
            if (how) p.link = linkKind(s.fd, p.hostName.c_str(), p.type, how, p.st);
        }
    });
    // Entries gone since they were listed drop out; the others keep their order.
    for (size_t i = 0; i < taken; ++i) {
        if (!s.found[i]) continue;
        if (i != s.batchUsed) std::swap(s.batch[s.batchUsed], s.batch[i]);
        ++s.batchUsed;
    }
    if (s.batchUsed == 0) return taken > 0 ? prepareBatch(s) : false;
    s.stats.resize(s.batchUsed);
    s.names.resize(s.batchUsed);
    s.bits.resize(s.batchUsed);
    for (size_t i = 0; i < s.batchUsed; ++i) {
        s.stats[i] = s.batch[i].st;
        s.names[i] = s.batch[i].hostName.c_str();
    }
    knownExtraBitsOfMany(s.batchUsed, s.stats.data(), s.names.data(), s.fd, s.entryPrefix, s.device, s.noXattrs,
                         s.bits.data());
    for (size_t i = 0; i < s.batchUsed; ++i) s.batch[i].extra = s.bits[i];
    return true;
}

// The next matching entry of an open search.
unsigned nextEntry(FindState& s, FindRecord& rec) {
    struct stat st;
    while (s.dots > 0) {
        const char* name = s.dots == 2 ? "." : "..";
        --s.dots;
        if (::fstatat(s.fd, name, &st, 0) != 0) continue;
        if (!s.matchAll && !patternMatch(s.pattern, name, s.upper)) continue;
        uint32_t a = hostAttributes(st.st_mode, name, 0);
        if (!attributesMatch(a, s.attributes)) continue;
        rec.name.assign(name);
        fill(st, a, rec);
        return NO_ERROR;
    }
    for (;;) {
        if (s.batchAt >= s.batchUsed && !prepareBatch(s)) return ERROR_NO_MORE_FILES;
        Prepared& p = s.batch[s.batchAt++];
        uint32_t a = hostAttributes(listedMode(p.st.st_mode, p.link), p.hostName.c_str(), p.extra);
        if (!attributesMatch(a, s.attributes)) continue;
        rec.name.swap(p.name);
        fill(p.st, a, rec, p.link);
        return NO_ERROR;
    }
}

unsigned closeHandle(FindHandle h) {
    std::lock_guard<std::mutex> g(findLock);
    if (h == 0 || h > finds.size() || !finds[h - 1]) return ERROR_INVALID_HANDLE;
    finds[h - 1].reset();
    return NO_ERROR;
}

}  // namespace

unsigned findFirst(const std::string& pattern, unsigned attributes, FindHandle& h, FindRecord& rec) {
    h = 0;
    std::string full;
    if (unsigned rc = fullPath(pattern, full)) return rc;
    size_t slash = full.find_last_of('\\');
    std::string dirPart = full.substr(0, slash == 2 ? 3 : slash);
    std::string leaf = full.substr(slash + 1);
    if (leaf.empty()) leaf.assign(1, '*');
    auto s = std::make_unique<FindState>();
    if (unsigned rc = toHost(dirPart, s->hostDir)) return rc;
    s->fd = ::open(s->hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (s->fd < 0) {
        unsigned rc = fromErrno(errno, s->hostDir);
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : rc;
    }
    struct stat dirStat;
    if (::fstat(s->fd, &dirStat) == 0) s->device = dirStat.st_dev;
    s->attributes = attributes;
    s->pattern = leaf;
    s->matchAll = leaf == "*" || leaf == "*.*";
    upperCaseMap(processCodePage(), s->upper);
    if (dirPart.size() > 3) s->dots = 2;  // a drive root has neither "." nor ".."
    const std::string& key = s->hostDir;  // also the key of the remembered names
    s->entryPrefix = key == "/" ? key : key + "/";
    unsigned rc;
    if (leaf.find_first_of("*?") == std::string::npos) {
        // One name: find it exactly or case-insensitively through the path lookup.
        std::string host;
        s->matchAll = true;
        rc = toHost(full, host);
        struct stat st, own;
        if (rc == NO_ERROR && ::lstat(host.c_str(), &own) == 0) {
            uint8_t link = LINK_NONE;
            if (S_ISLNK(own.st_mode)) link = ::stat(host.c_str(), &st) == 0 ? LINK_SYMBOLIC : LINK_BROKEN;
            if (link != LINK_SYMBOLIC) st = own;
            const char* base = host.c_str() + host.find_last_of('/') + 1;
            uint32_t a = hostAttributes(listedMode(st.st_mode, link), base, storedExtraBits(host.c_str()));
            if (attributesMatch(a, attributes)) {
                hostNameToSystem(key, base, rec.name);
                fill(st, a, rec, link);
                return NO_ERROR;  // no handle stays open
            }
        }
        return rc ? rc : ERROR_NO_MORE_FILES;
    }
    FindState& ref = *s;
    rc = nextEntry(ref, rec);
    if (rc) return rc;
    std::lock_guard<std::mutex> g(findLock);
    size_t slot = 0;
    while (slot < finds.size() && finds[slot]) ++slot;
    if (slot == finds.size()) finds.emplace_back();
    finds[slot] = std::move(s);
    h = FindHandle(slot + 1);
    return NO_ERROR;
}

unsigned findNext(FindHandle h, FindRecord& rec) {
    FindState* s;
    {
        std::lock_guard<std::mutex> g(findLock);
        if (h == 0 || h > finds.size() || !finds[h - 1]) return ERROR_INVALID_HANDLE;
        s = finds[h - 1].get();  // one search is used by one thread at a time
    }
    return nextEntry(*s, rec);
}

unsigned findClose(FindHandle h) { return closeHandle(h); }

}  // namespace sys
