#include "platform/attributes.h"

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/xattr.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <cstdint>
#include <cstring>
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
    if (rc == ERROR_EAS_NOT_SUPPORTED && !extra) return NO_ERROR;  // nothing to keep
    return rc;
}

}  // namespace sys
