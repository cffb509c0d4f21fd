#include "platform/attributes.h"

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/parallel_parts.h"
#include "platform/xattr.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace sys {

namespace {

const char* const attribName = "user.vn.attrib";
const uint32_t storedMask = FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

const char* lastComponent(const std::string& hostPath) {
    size_t s = hostPath.find_last_of('/');
    return hostPath.c_str() + (s == std::string::npos ? 0 : s + 1);
}

bool dotName(const char* name) {
    return name[0] == '.' && !(name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

}  // namespace

uint32_t hostAttributes(mode_t mode, const char* name, uint32_t extra) {
    uint32_t a = extra & storedMask;
    if (!(mode & S_IWUSR)) a |= FILE_READONLY;
    if (S_ISDIR(mode)) a |= FILE_DIRECTORY;
    else if (!S_ISREG(mode)) a |= FILE_SYSTEM;
    if (dotName(name)) a |= FILE_HIDDEN;
    return a;
}

namespace {

uint32_t parseExtra(char* buf, ssize_t n) {
    if (n <= 0) return 0;
    buf[n] = 0;
    return uint32_t(std::strtoul(buf, nullptr, 16)) & storedMask;
}

#if defined(SYS_getxattrat)
const long getxattratCall = SYS_getxattrat;
#elif defined(__x86_64__) || defined(__aarch64__) || defined(__riscv)
const long getxattratCall = 464;  // Linux 6.13
#else
const long getxattratCall = -1;
#endif

struct XattrArgs {
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};

// Cleared when the kernel lacks the directory-relative call.
std::atomic<bool> haveGetxattrat{getxattratCall >= 0};

}  // namespace

uint32_t storedExtraBits(const char* hostPath) {
    char buf[16];
    return parseExtra(buf, ::getxattr(hostPath, attribName, buf, sizeof buf - 1));
}

uint32_t storedExtraBitsOf(int fd) {
    char buf[16];
    return parseExtra(buf, ::fgetxattr(fd, attribName, buf, sizeof buf - 1));
}

uint32_t storedExtraBitsAt(int dirFd, const char* name, const char* hostPath, bool* unsupported) {
    char buf[16];
    ssize_t n = -1;
    bool done = false;
    if (haveGetxattrat.load(std::memory_order_relaxed)) {
        // Relative to the open directory: no walk of the whole path per entry.
        XattrArgs args{uint64_t(uintptr_t(buf)), uint32_t(sizeof buf - 1), 0};
        n = ::syscall(getxattratCall, dirFd, name, 0, attribName, &args, sizeof args);
        if (n < 0 && errno == ENOSYS) haveGetxattrat = false;
        // A filter that refuses unknown calls may answer EPERM: ask by path then.
        done = n >= 0 || (errno != ENOSYS && errno != EPERM);
    }
    if (!done) n = ::getxattr(hostPath, attribName, buf, sizeof buf - 1);
    if (n < 0 && unsupported && errno == ENOTSUP) *unsupported = true;
    return parseExtra(buf, n);
}

namespace {

// Directory listings are read again and again (after every operation); the
// attribute query is the dearest call per entry, so its answers are kept in an
// open-addressed table keyed by device and inode (one probe in the common case).
struct KnownBits {
    uint64_t dev = 0, ino = 0;  // ino 0: empty slot
    int64_t changedSec = 0;
    long changedNsec = 0;
    uint32_t bits = 0;
};

std::mutex knownLock;
std::vector<KnownBits> known;
size_t knownUsed = 0;
const size_t knownLimit = size_t(1) << 21;

size_t slotOf(uint64_t dev, uint64_t ino, size_t mask) {
    uint64_t h = (ino ^ (dev << 40) ^ (dev >> 24)) * 0x9E3779B97F4A7C15ull;
    return size_t(h >> 20) & mask;
}

// The slot of the key, or the empty slot where it would go. knownLock held.
KnownBits& findSlot(uint64_t dev, uint64_t ino) {
    size_t mask = known.size() - 1;
    for (size_t i = slotOf(dev, ino, mask);; i = (i + 1) & mask) {
        KnownBits& k = known[i];
        if (k.ino == 0 || (k.ino == ino && k.dev == dev)) return k;
    }
}

// knownLock held.
void rememberLocked(const struct stat& st, uint32_t bits) {
    if (st.st_ino == 0) return;
    if (known.empty() || (knownUsed + 1) * 2 > known.size()) {
        std::vector<KnownBits> old;
        old.swap(known);
        size_t size = old.empty() ? 4096 : old.size() * 2;
        if (size > knownLimit) {  // bounded: start again
            size = 4096;
            old.clear();
        }
        known.assign(size, KnownBits{});
        knownUsed = 0;
        for (const KnownBits& k : old)
            if (k.ino) {
                findSlot(k.dev, k.ino) = k;
                ++knownUsed;
            }
    }
    KnownBits& k = findSlot(uint64_t(st.st_dev), uint64_t(st.st_ino));
    if (k.ino == 0) ++knownUsed;
    k = KnownBits{uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_ctim.tv_sec), st.st_ctim.tv_nsec, bits};
}

void forgetKnown(const std::string& hostPath) {
    struct stat st;
    if (::stat(hostPath.c_str(), &st) != 0) return;
    std::lock_guard<std::mutex> g(knownLock);
    if (known.empty() || st.st_ino == 0) return;
    // Left in place with a change time no stat can give, so probing stays intact.
    KnownBits& k = findSlot(uint64_t(st.st_dev), uint64_t(st.st_ino));
    if (k.ino) k.changedNsec = -1;
}

}  // namespace

void knownExtraBitsOfMany(size_t n, const struct stat* st, const char* const* name, int dirFd,
                          const std::string& dirPrefix, dev_t device, bool& unsupported, uint32_t* bits) {
    std::vector<size_t> missing;
    {
        std::lock_guard<std::mutex> g(knownLock);
        for (size_t i = 0; i < n; ++i) {
            bits[i] = 0;
            if (unsupported && st[i].st_dev == device) continue;
            if (!known.empty() && st[i].st_ino != 0) {
                const KnownBits& k = findSlot(uint64_t(st[i].st_dev), uint64_t(st[i].st_ino));
                if (k.ino && k.changedSec == int64_t(st[i].st_ctim.tv_sec) && k.changedNsec == st[i].st_ctim.tv_nsec) {
                    bits[i] = k.bits;
                    continue;
                }
            }
            missing.push_back(i);
        }
    }
    if (missing.empty()) return;
    // Asks for entries missing[from, to); true when the directory's file system
    // said it keeps no user attributes.
    auto ask = [&](size_t from, size_t to) {
        std::string path = dirPrefix;
        bool refused = false;
        for (size_t k = from; k < to; ++k) {
            size_t i = missing[k];
            path.resize(dirPrefix.size());
            path += name[i];
            bool no = false;
            bits[i] = storedExtraBitsAt(dirFd, name[i], path.c_str(), &no);
            if (no && st[i].st_dev == device) refused = true;
        }
        return refused;
    };
    // The first answer tells whether the directory's file system keeps user
    // attributes at all; entries on it are not asked again when it does not.
    size_t first = 0;
    if (!unsupported) {
        if (ask(0, 1)) unsupported = true;
        first = 1;
    }
    size_t asked = 0;
    for (size_t k = first; k < missing.size(); ++k)
        if (!(unsupported && st[missing[k]].st_dev == device)) missing[first + asked++] = missing[k];
    // The rest in parts on several threads, each answer at its own index.
    std::atomic<bool> refused{false};
    runInParts(asked, [&](size_t from, size_t to) {
        if (ask(first + from, first + to)) refused = true;
    });
    if (refused) unsupported = true;
    asked += first;
    std::lock_guard<std::mutex> g(knownLock);
    for (size_t k = 0; k < asked; ++k) rememberLocked(st[missing[k]], bits[missing[k]]);
}

unsigned applyAttributes(const std::string& hostPath, uint32_t attributes) {
    struct stat st;
    if (::stat(hostPath.c_str(), &st) != 0) return fromErrno(errno, hostPath);
    mode_t mode = st.st_mode & 07777;
    mode_t wanted = attributes & FILE_READONLY ? mode & ~mode_t(0222)
                                               : (mode & S_IWUSR ? mode : mode | S_IWUSR);
    if (wanted != mode && ::chmod(hostPath.c_str(), wanted) != 0) return fromErrno(errno, hostPath);
    uint32_t extra = attributes & FILE_ARCHIVED;
    if ((attributes & FILE_HIDDEN) && !dotName(lastComponent(hostPath))) extra |= FILE_HIDDEN;
    if ((attributes & FILE_SYSTEM) && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) extra |= FILE_SYSTEM;
    std::string value;
    if (extra) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02x", unsigned(extra));
        value = buf;
    }
    unsigned rc = writeHostXattr(hostPath, attribName, value);
    forgetKnown(hostPath);  // for file systems whose change time is coarse
    if (rc == ERROR_EAS_NOT_SUPPORTED && !extra) return NO_ERROR;  // nothing to keep
    return rc;
}

}  // namespace sys
