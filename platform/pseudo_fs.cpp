/*
 * Decides whether a path or open directory belongs to a pseudo file system, by name or by the type
 * number statfs reports. Callers with a path can have both tests; those with a descriptor get the
 * type test alone. When statfs fails, the type test answers false.
 */
#include "platform/pseudo_fs.h"

#include <sys/vfs.h>

#include <cstring>

namespace sys {

bool pseudoHostPath(const std::string& host) {
    for (const char* p : {"/proc", "/sys", "/dev", "/run"}) {
        const size_t n = std::strlen(p);
        // The next character must end the name, so "/proc/1" matches and "/process" does not.
        if (host.compare(0, n, p) == 0 && (host.size() == n || host[n] == '/')) return true;
    }
    return false;
}

bool pseudoFileSystemType(unsigned long type) {
    switch (type) {
    case 0x9fa0:      // proc
    case 0x62656572:  // sysfs
    case 0x1cd1:      // devpts
    case 0x64626720:  // debugfs
    case 0x73636673:  // securityfs
    case 0x27e0eb:    // cgroup
    case 0x63677270:  // cgroup2
    case 0xcafe4a11:  // bpf
    case 0x74726163:  // tracefs
    case 0x0187:      // autofs
    case 0x19800202:  // mqueue
    case 0x6165676c:  // pstore
    case 0x62656570:  // configfs
    case 0x65735543:  // fusectl
    case 0x42494e4d:  // binfmt_misc
    case 0x6e736673:  // nsfs
    case 0xde5e81e4:  // efivarfs
    case 0xf97cff8c:  // selinuxfs
        return true;
    default:
        return false;
    }
}

bool pseudoDirectory(int fd) {
    struct statfs fs;
    return ::fstatfs(fd, &fs) == 0 && pseudoFileSystemType(static_cast<unsigned long>(fs.f_type));
}

bool pseudoFileSystemAt(const std::string& host) {
    struct statfs fs;
    return ::statfs(host.c_str(), &fs) == 0 && pseudoFileSystemType(static_cast<unsigned long>(fs.f_type));
}

// The name test comes first and needs no system call. It also covers /run, often a tmpfs, whose
// type is not listed above.
bool pseudoDirectory(const std::string& host) { return pseudoHostPath(host) || pseudoFileSystemAt(host); }

}  // namespace sys
