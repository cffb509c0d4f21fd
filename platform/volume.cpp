/*
 * Answers questions about the file system behind a drive letter or path: space, label, serial,
 * type and whether two paths share a device. Most letter queries go through hostDirOf to the
 * drive's current directory on the host, while the serial starts from the drive's root. Type and
 * label then need the mount, which mountOf picks from one process-wide table of parsed mountinfo
 * lines. That table is shared between threads, so its lock must be held from the freshness check
 * until the entries have been copied out.
 */
#include "platform/volume.h"
#include "platform/mount_table.h"
#include "platform/pseudo_fs.h"

#include "platform/drives.h"
#include "platform/errors.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

namespace sys {

namespace {

struct Mount {
    std::string point, type, source;
};

std::string unescapeMount(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() + 0 && std::isdigit((unsigned char)s[i + 1])) {
            // In "/a\040b" the digits 040 are read in base 8 and give 32, a space. Adding 3 here
            // and 1 in the loop header passes the whole escape.
            out.push_back(char(std::strtol(s.substr(i + 1, 3).c_str(), nullptr, 8)));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// The mount table, read once and read again only when it changed: the kernel
// marks /proc/self/mountinfo with POLLPRI when a mount comes or goes (and a
// table older than a second is read again all the same). Start-up asks for
// the mount of a path several times (drive type, serial, label); each used to
// read and parse the whole table.
struct MountTable {
    // Guards all the members below; mountOf and mountPoints take it before they call freshTable.
    std::mutex lock;
    int fd = -1;
    bool loaded = false;
    std::chrono::steady_clock::time_point readAt;
    std::vector<Mount> mounts;
};

MountTable& mountTable() {
    static MountTable* table = new MountTable;  // used until the process ends
    return *table;
}

// Fields: id parent dev root point options... "-" type source options.
void parseMounts(const std::string& text, std::vector<Mount>& out) {
    out.clear();
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::vector<std::string> fields;
        for (size_t i = at; i < end;) {
            size_t j = text.find(' ', i);
            if (j == std::string::npos || j > end) j = end;
            if (j > i) fields.emplace_back(text, i, j - i);
            i = j + 1;
        }
        at = end + 1;
        if (fields.size() < 5) continue;
        // The number of optional fields before the "-" varies, so type and source are found by
        // searching for it from index 5 on. Without a "-" both stay empty and the mount still
        // counts by its point.
        size_t dash = 5;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        Mount m;
        m.point = unescapeMount(fields[4]);
        if (dash + 1 < fields.size()) m.type = fields[dash + 1];
        if (dash + 2 < fields.size()) m.source = fields[dash + 2];
        out.push_back(std::move(m));
    }
}

bool readMountTable(MountTable& t) {
    // The descriptor stays open between calls because freshTable polls it for changes; each new
    // read therefore has to start by seeking back to 0.
    if (t.fd < 0) t.fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (t.fd < 0) return false;
    std::string text;
    char buf[8192];
    ::lseek(t.fd, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(t.fd, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    parseMounts(text, t.mounts);
    t.loaded = true;
    t.readAt = std::chrono::steady_clock::now();
    return true;
}

// Reads the table again when it may have changed; false when it cannot be read.
// The caller holds the lock.
bool freshTable(MountTable& t) {
    // A table not yet loaded is stale at once, so the poll below runs only after a successful
    // read, when fd is open. Its time-out of 0 means that it never waits.
    bool stale = !t.loaded || std::chrono::steady_clock::now() - t.readAt > std::chrono::seconds(1);
    if (!stale) {
        pollfd p{t.fd, POLLPRI, 0};
        stale = ::poll(&p, 1, 0) > 0 && (p.revents & (POLLPRI | POLLERR));
    }
    return !stale || readMountTable(t);
}

// The mount holding a host path (the longest mount point that is a prefix).
bool mountOf(const std::string& hostPath, Mount& m) {
    char real[PATH_MAX];
    // Mount points are compared as text, so links and ".." must be resolved first. A path that
    // does not exist fails here, before the lock is taken.
    if (!::realpath(hostPath.c_str(), real)) return false;
    std::string path = real;
    MountTable& t = mountTable();
    std::lock_guard<std::mutex> g(t.lock);
    if (!freshTable(t)) return false;
    size_t best = 0;
    bool found = false;
    for (const Mount& cand : t.mounts) {
        const std::string& p = cand.point;
        // The character after the prefix must be a slash: "/home2/x" is not under "/home". The
        // root is tested apart, since in "/usr" no second slash follows it.
        bool under = p == "/" || path == p || (path.compare(0, p.size(), p) == 0 && path[p.size()] == '/');
        // With equal lengths the later line wins, because a mount made on top of another at the
        // same point hides the earlier one.
        if (under && (!found || p.size() >= best)) {
            best = p.size();
            m = cand;
            found = true;
        }
    }
    return found;
}

// Turns a letter (0 for the current drive) into the host path of that drive's current directory.
// Errors of currentDir and toHost are passed on, but any failure to reach the resulting directory
// becomes ERROR_NOT_READY.
unsigned hostDirOf(char letter, std::string& host) {
    std::string dir;
    char d = letter ? letter : currentDrive();
    if (unsigned rc = currentDir(d, dir)) return rc;
    if (unsigned rc = toHost(std::string(1, d) + ":\\" + dir, host)) return rc;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return ERROR_NOT_READY;
    return NO_ERROR;
}

// The comparisons expect lower case, which is why fileSystemNameOfType lowers its argument first.
// Types without a special name are just raised: "fuse.sshfs" becomes "FUSE.SSHFS", the spelling
// isRemoteDrive tests for.
std::string systemTypeName(const std::string& type) {
    if (type == "vfat" || type == "msdos" || type == "fat") return "FAT";
    if (type == "iso9660" || type == "udf") return "CDFS";
    if (type.compare(0, 3, "nfs") == 0) return "NFS";
    if (type == "cifs" || type == "smb3" || type == "smbfs") return "LAN";
    std::string up = type;
    for (char& c : up) c = char(std::toupper((unsigned char)c));
    return up;
}

}  // namespace

// Returns copies, so a caller may keep the list while another thread reads the table again. An
// unreadable table gives an empty list.
std::vector<std::string> mountPoints() {
    std::vector<std::string> points;
    MountTable& t = mountTable();
    std::lock_guard<std::mutex> g(t.lock);
    if (!freshTable(t)) return points;
    points.reserve(t.mounts.size());
    for (const Mount& m : t.mounts) points.push_back(m.point);
    return points;
}

unsigned diskSpace(char letter, DiskSpace& space) {
    std::string host;
    if (unsigned rc = hostDirOf(letter, host)) return rc;
    struct statfs fs;
    if (::statfs(host.c_str(), &fs) != 0) return fromErrno(errno, host);
    // Block counts are in units of f_frsize; f_bsize serves when that is 0. With a unit of 4096,
    // 1000 blocks make 4096000 bytes. Free space uses f_bavail, which leaves out blocks reserved
    // for privileged users.
    uint64_t unit = fs.f_frsize ? uint64_t(fs.f_frsize) : uint64_t(fs.f_bsize);
    space.clusterSize = uint32_t(unit);
    space.total = unit * uint64_t(fs.f_blocks);
    space.free = unit * uint64_t(fs.f_bavail);
    return NO_ERROR;
}

unsigned volumeLabel(char letter, std::string& label) {
    label.clear();
    std::string host;
    if (unsigned rc = hostDirOf(letter, host)) return rc;
    Mount m;
    // Only a source written as an absolute path can be a block device; "tmpfs" or "server:/dir"
    // ends here without a label.
    if (!mountOf(host, m) || m.source.empty() || m.source[0] != '/') return ERROR_NO_VOLUME_LABEL;
    char dev[PATH_MAX];
    if (!::realpath(m.source.c_str(), dev)) return ERROR_NO_VOLUME_LABEL;
    DIR* d = ::opendir("/dev/disk/by-label");
    if (!d) return ERROR_NO_VOLUME_LABEL;
    unsigned rc = ERROR_NO_VOLUME_LABEL;
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::string link = std::string("/dev/disk/by-label/") + e->d_name;
        char target[PATH_MAX];
        // Both sides are resolved with realpath, since the mount's source may itself be a link to
        // the device that the label entry points to.
        if (::realpath(link.c_str(), target) && std::strcmp(target, dev) == 0) {
            // The entry's file name is the label in escaped form: "My\x20Disk" has its four escape
            // characters replaced by the one byte 0x20 and becomes "My Disk".
            std::string name = e->d_name;
            // udev escapes as \xNN
            for (size_t i; (i = name.find("\\x")) != std::string::npos && i + 3 < name.size() + 0;)
                name.replace(i, 4, 1, char(std::strtol(name.substr(i + 2, 2).c_str(), nullptr, 16)));
            label = name;
            rc = NO_ERROR;
            break;
        }
    }
    ::closedir(d);
    return rc;
}

unsigned setVolumeLabel(char letter, const std::string&) {
    // An unmapped letter is reported as such before the refusal that every mapped drive gets.
    if (driveRoot(letter ? letter : currentDrive()).empty()) return ERROR_INVALID_DRIVE;
    return ERROR_ACCESS_DENIED;
}

unsigned volumeSerial(char letter, uint32_t& serial) {
    serial = 0;
    std::string root = driveRoot(letter ? letter : currentDrive());
    if (root.empty()) return ERROR_INVALID_DRIVE;
    struct statfs fs;
    struct stat st;
    if (::statfs(root.c_str(), &fs) != 0 || ::stat(root.c_str(), &st) != 0) return ERROR_NOT_READY;
    if (isRemoteDrive(letter)) return NO_ERROR;
    int v[2];
    std::memcpy(v, &fs.f_fsid, sizeof v);
    // Folds the two halves of the file system id into 32 bits. If they cancel out or are both 0,
    // the device number is folded the same way: 0x801 has an empty upper half and stays 0x801.
    serial = uint32_t(v[0]) ^ uint32_t(v[1]);
    if (serial == 0) serial = uint32_t(st.st_dev) ^ uint32_t(uint64_t(st.st_dev) >> 32);
    return NO_ERROR;
}

unsigned fileSystemName(char letter, std::string& name) {
    name.clear();
    std::string host;
    if (unsigned rc = hostDirOf(letter, host)) return rc;
    name = fileSystemNameAt(host);
    return name.empty() ? ERROR_NOT_READY : NO_ERROR;
}

std::string fileSystemNameOfType(const std::string& linuxType) {
    std::string type = linuxType;
    for (char& c : type) c = char(std::tolower((unsigned char)c));
    return systemTypeName(type);
}

std::string fileSystemNameAt(const std::string& hostPath) {
    Mount m;
    return mountOf(hostPath, m) ? systemTypeName(m.type) : std::string();
}

namespace {

// The device of a host path, or of the nearest existing directory above it.
bool deviceOf(std::string host, dev_t& device) {
    struct stat st;
    while (!host.empty()) {
        if (stat(host.c_str(), &st) == 0) {
            device = st.st_dev;
            return true;
        }
        const size_t slash = host.find_last_of('/');
        if (slash == std::string::npos) return false;
        // Cuts the last component and tries again: if only "/a" exists, "/a/new/x" is tried as
        // "/a/new" and then "/a". A slash at position 0 is kept, so that the root remains instead
        // of an empty string.
        host.resize(slash == 0 ? 1 : slash);
        if (slash == 0 && stat("/", &st) == 0) {
            device = st.st_dev;
            return true;
        }
    }
    return false;
}

}  // namespace

bool onOneFileSystem(const std::string& systemA, const std::string& systemB) {
    std::string a, b;
    dev_t da = 0, db = 0;
    // A path that cannot be converted counts as not shared, so false does not prove two different
    // file systems.
    if (toHost(systemA, a) || toHost(systemB, b)) return false;
    return deviceOf(a, da) && deviceOf(b, db) && da == db;
}

bool isRemoteDrive(char letter) {
    std::string name;
    // A drive whose type cannot be found out counts as local.
    if (fileSystemName(letter, name)) return false;
    return name == "NFS" || name == "LAN" || name == "FUSE.SSHFS" || name == "9P";
}

bool isPseudoFileSystem(const std::string& systemPath) {
    std::string host;
    if (toHost(systemPath, host)) return false;
    return pseudoDirectory(host);
}

}  // namespace sys
