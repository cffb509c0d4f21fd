// Find first/next over a host directory.
//
// Speed matters (a panel lists whole directories): the directory is read through
// one open descriptor, each entry is stat'ed relative to it, the record's strings
// keep their capacity between entries, and printable ASCII names pass the name
// conversion without work. Attribute rule of the original: an entry with hidden,
// system or directory set is found only when the request includes those bits;
// bits 8-13 of the request are bits an entry must have.
#include "platform/files.h"

#include "platform/attributes.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/drives.h"
#include "platform/errors.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace sys {

namespace {

struct FindState {
    DIR* dir = nullptr;
    int fd = -1;
    std::string hostDir;      // "/x/y"
    std::string pattern;      // code page
    bool matchAll = false;
    unsigned attributes = 0;
    int dots = 0;             // "." and ".." still to deliver (2, 1, 0)
    std::string entryPath;    // scratch: hostDir + "/" + name, for the attribute
    size_t prefixLen = 0;     // length of hostDir + "/" in entryPath
    dev_t device = 0;         // the directory's file system
    bool noXattrs = false;    // that file system keeps no user attributes
    unsigned char upper[256];
    ~FindState() {
        if (dir) ::closedir(dir);
    }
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

void fill(const struct stat& st, uint32_t attributes, FindRecord& rec) {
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
    while (dirent* e = ::readdir(s.dir)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        // Hidden names are known before any system call.
        if (name[0] == '.' && !(s.attributes & FILE_HIDDEN)) continue;
        if (e->d_type == DT_DIR && !(s.attributes & FILE_DIRECTORY)) continue;
        hostNameToSystem(s.hostDir, name, rec.name);
        if (!s.matchAll && !patternMatch(s.pattern, rec.name, s.upper)) continue;
        if (::fstatat(s.fd, name, &st, 0) != 0 && ::fstatat(s.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;  // gone since it was listed
        uint32_t extra = 0;
        // Entries on the directory's own file system share its answer about user
        // attributes; a mount point below it is asked for itself.
        if (!s.noXattrs || st.st_dev != s.device) {
            s.entryPath.resize(s.prefixLen);
            s.entryPath += name;
            bool unsupported = false;
            extra = knownExtraBitsAt(st, s.fd, name, s.entryPath.c_str(), &unsupported);
            if (unsupported && st.st_dev == s.device) s.noXattrs = true;
        }
        uint32_t a = hostAttributes(st.st_mode, name, extra);
        if (!attributesMatch(a, s.attributes)) continue;
        fill(st, a, rec);
        return NO_ERROR;
    }
    return ERROR_NO_MORE_FILES;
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
    s->dir = ::fdopendir(s->fd);
    if (!s->dir) {
        ::close(s->fd);
        return fromErrno(errno, s->hostDir);
    }
    s->attributes = attributes;
    s->pattern = leaf;
    s->matchAll = leaf == "*" || leaf == "*.*";
    upperCaseMap(processCodePage(), s->upper);
    if (dirPart.size() > 3) s->dots = 2;  // a drive root has neither "." nor ".."
    const std::string& key = s->hostDir;  // also the key of the remembered names
    s->entryPath = key == "/" ? key : key + "/";
    s->prefixLen = s->entryPath.size();
    unsigned rc;
    if (leaf.find_first_of("*?") == std::string::npos) {
        // One name: find it exactly or case-insensitively through the path lookup.
        std::string host;
        s->matchAll = true;
        rc = toHost(full, host);
        struct stat st;
        if (rc == NO_ERROR && (::stat(host.c_str(), &st) == 0 || ::lstat(host.c_str(), &st) == 0)) {
            const char* base = host.c_str() + host.find_last_of('/') + 1;
            uint32_t a = hostAttributes(st.st_mode, base, storedExtraBits(host.c_str()));
            if (attributesMatch(a, attributes)) {
                hostNameToSystem(key, base, rec.name);
                fill(st, a, rec);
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
