/*
 * Creates symbolic and hard links through host calls and compares two names by inode. makeLink
 * turns both system paths into host paths, resolves their parent directories and works out the
 * text a symbolic link will hold. It then creates the link directly or, when the name exists and
 * may be replaced, under a temporary name that is renamed into place.
 */
#include "platform/links.h"

#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/target_path.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sys {

namespace {

// Empty parts are skipped, so "//a/b/" gives a and b, and "/" gives an empty list.
std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at < path.size()) {
        size_t next = path.find('/', at);
        if (next == std::string::npos) next = path.size();
        if (next > at) parts.push_back(path.substr(at, next - at));
        at = next + 1;
    }
    return parts;
}

// The directory part and the last component of a host path.
void split(const std::string& host, std::string& dir, std::string& leaf) {
    const size_t s = host.find_last_of('/');
    // For "/a" the slash is at 0 and substr would give an empty directory, hence "/". The path
    // must contain a slash.
    dir = s == 0 ? "/" : host.substr(0, s);
    leaf = host.substr(s + 1);
}

// The host path with its directory part resolved (symbolic links followed),
// the last component kept: a link to a link names that link.
bool canonicalParent(const std::string& host, std::string& out) {
    std::string dir, leaf;
    split(host, dir, leaf);
    char buf[PATH_MAX];
    // On failure errno is left for the caller to translate, so nothing may disturb it in between.
    if (!::realpath(dir.c_str(), buf)) return false;
    out = std::string(buf) == "/" ? "/" + leaf : std::string(buf) + "/" + leaf;
    return true;
}

// A hard link uses source and ignores contents; a symbolic link stores contents and ignores
// source.
unsigned linkAt(const std::string& source, const std::string& contents, const std::string& at, LinkKind kind) {
    const int rc = kind == LINK_HARD ? ::link(source.c_str(), at.c_str()) : ::symlink(contents.c_str(), at.c_str());
    return rc == 0 ? NO_ERROR : fromErrno(errno, at);
}

}  // namespace

// From "/a/b" to "/a/c/d" one component is shared, so b costs one "../" and the result is
// "../c/d". From "/a/b" to "/a" only "../" remains, which loses its slash; equal paths give ".".
std::string relativeHostPath(const std::string& fromDir, const std::string& to) {
    const std::vector<std::string> from = components(fromDir), target = components(to);
    size_t common = 0;
    while (common < from.size() && common < target.size() && from[common] == target[common]) ++common;
    std::string out;
    for (size_t i = common; i < from.size(); ++i) out += "../";
    for (size_t i = common; i < target.size(); ++i) out += target[i] + (i + 1 < target.size() ? "/" : "");
    if (out.empty()) return ".";
    if (out.back() == '/') out.pop_back();
    return out;
}

bool sameEntry(const std::string& a, const std::string& b) {
    std::string ha, hb;
    struct stat sa, sb;
    // Inode numbers are unique only within a device, so both are compared. A failed conversion or
    // lstat counts as not the same.
    return toHost(a, ha) == NO_ERROR && toHost(b, hb) == NO_ERROR && ::lstat(ha.c_str(), &sa) == 0 &&
           ::lstat(hb.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

unsigned makeLink(const std::string& source, const std::string& link, LinkKind kind, bool replace) {
    std::string sourceHost, linkHost;
    if (unsigned rc = toHost(source, sourceHost)) return rc;
    if (unsigned rc = toHostTarget(link, linkHost)) return rc;
    struct stat st;
    if (::lstat(sourceHost.c_str(), &st) != 0) return fromErrno(errno, sourceHost);
    if (kind == LINK_HARD && S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
    std::string sourceReal, linkReal;
    if (!canonicalParent(sourceHost, sourceReal)) return fromErrno(errno, sourceHost);
    if (!canonicalParent(linkHost, linkReal)) return fromErrno(errno, linkHost);
    std::string contents = sourceReal;
    // The system follows ".." from the link's real directory, so the way is counted between
    // resolved paths; with an unresolved parent the number of "../" could be wrong.
    if (kind == LINK_SYMBOLIC_RELATIVE) {
        std::string dir, leaf;
        split(linkReal, dir, leaf);
        contents = relativeHostPath(dir, sourceReal);
    }
    struct stat existing;
    if (::lstat(linkHost.c_str(), &existing) != 0) return linkAt(sourceHost, contents, linkHost, kind);
    if (!replace) return ERROR_FILE_EXISTS;
    // Never over the source itself, nor over a directory.
    if (existing.st_dev == st.st_dev && existing.st_ino == st.st_ino) return ERROR_ACCESS_DENIED;
    if (S_ISDIR(existing.st_mode)) return ERROR_ACCESS_DENIED;
    // The temporary name lies in the target's directory because rename works only within one file
    // system.
    for (int n = 0; n < 100; ++n) {
        const std::string temp = linkHost + ".vn-link-" + std::to_string(::getpid()) + "-" + std::to_string(n);
        const unsigned rc = linkAt(sourceHost, contents, temp, kind);
        // Either code may just mean that this temporary name is taken; lstat decides, and only
        // then is the next number tried.
        if (rc == ERROR_FILE_EXISTS || rc == ERROR_ACCESS_DENIED) {
            struct stat taken;
            if (::lstat(temp.c_str(), &taken) == 0) continue;
        }
        if (rc) return rc;
        if (::rename(temp.c_str(), linkHost.c_str()) == 0) return NO_ERROR;
        // Saved first, since unlink may overwrite errno.
        const int err = errno;
        ::unlink(temp.c_str());
        return fromErrno(err, linkHost);
    }
    return ERROR_CANNOT_MAKE;
}

}  // namespace sys
