/*
 * Makes working directories that other users cannot enter, clears out those left by dead
 * processes, and prunes or deletes the trees written into them. makeOwnedDirectory puts the
 * process id in the name, so a later run can tell whose directory it finds; stale ones go through
 * removeTree before makePrivateDirectory creates the new one. confineTree walks a finished tree by
 * recursion and asks linkStaysInside about the links it meets. The remaining functions stamp,
 * copy, rename and list files, and keep no state between calls.
 */
#include "platform/private_dir.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/errors.h"

namespace sys {

std::string makePrivateDirectory(const std::string& parent, const std::string& prefix, unsigned* error) {
    std::string pattern = parent;
    if (pattern.empty() || pattern.back() != '/') pattern += '/';
    pattern += prefix + "XXXXXX";
    // mkdtemp writes the unique letters over the six X's in place, so it needs a writable,
    // zero-terminated copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (!::mkdtemp(buf.data())) {
        if (error) *error = fromErrno(errno, parent);
        return std::string();
    }
    if (error) *error = 0;
    return std::string(buf.data());
}

std::string makeOwnedDirectory(const std::string& parent, const std::string& prefix, unsigned* error) {
    const std::string dir = parent.empty() || parent.back() == '/' ? parent : parent + "/";
    if (DIR* d = ::opendir(dir.c_str())) {
        // Collected first and removed after closedir, so the directory is not changed while it is
        // being read.
        std::vector<std::string> gone;
        while (dirent* e = ::readdir(d)) {
            const char* name = e->d_name;
            if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) continue;
            char* end = nullptr;
            const long pid = std::strtol(name + prefix.size(), &end, 10);
            // With prefix "x-", the name "x-412-Ab3dEf" gives 412, while "x-old" has no digits and
            // is left alone. Zero and negative ids are refused because kill would take them as
            // process groups; our own id is skipped because this process may still use that
            // directory.
            if (end == name + prefix.size() || *end != '-' || pid <= 0 || pid == ::getpid()) continue;
            // Signal 0 only tests for existence. Failure with EPERM means the process is alive
            // under another user, so ESRCH alone counts as gone.
            if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
            struct stat st;
            if (::lstat((dir + name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
                (st.st_mode & 077) != 0)
                continue;
            gone.push_back(dir + name);
        }
        ::closedir(d);
        for (const std::string& path : gone) removeTree(path);
    }
    return makePrivateDirectory(parent, prefix + std::to_string(::getpid()) + "-", error);
}

namespace {

// True when a link at `dir` (relative to the root, "" for the root itself)
// with target `target` stays inside the root, judged by the names alone.
bool linkStaysInside(const std::string& dir, const std::string& target) {
    if (target.empty() || target[0] == '/') return false;
    int depth = 0;
    for (size_t i = 0; i < dir.size();) {
        size_t end = dir.find('/', i);
        if (end == std::string::npos) end = dir.size();
        if (end > i) ++depth;
        i = end + 1;
    }
    // From "a/b" the depth starts at 2: "../../c" goes 1, 0, 1 and stays, "../../../c" reaches -1
    // and is refused, even if later parts led back in.
    for (size_t i = 0; i < target.size();) {
        size_t end = target.find('/', i);
        if (end == std::string::npos) end = target.size();
        const std::string part = target.substr(i, end - i);
        if (part == "..") {
            if (--depth < 0) return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        i = end + 1;
    }
    return true;
}

void confineDirectory(const std::string& root, const std::string& rel, std::vector<std::string>& removed) {
    const std::string dirPath = rel.empty() ? root : root + "/" + rel;
    DIR* d = ::opendir(dirPath.c_str());
    if (!d) return;
    // Names are read in full before any unlink, and the stream is closed before recursing, so deep
    // trees do not hold one descriptor per level.
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    for (const std::string& name : names) {
        const std::string childRel = rel.empty() ? name : rel + "/" + name;
        const std::string child = root + "/" + childRel;
        struct stat st;
        if (::lstat(child.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            confineDirectory(root, childRel, removed);
        } else if (S_ISLNK(st.st_mode)) {
            std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
            const ssize_t n = ::readlink(child.c_str(), target.data(), target.size() - 1);
            const std::string text =
                n > 0 ? std::string(target.data(), static_cast<size_t>(n)) : std::string();
            // A link that could not be read gives an empty text, which is refused too.
            if (!linkStaysInside(rel, text)) {
                ::unlink(child.c_str());
                removed.push_back(childRel);
            }
        } else if (!S_ISREG(st.st_mode)) {
            ::unlink(child.c_str());
            removed.push_back(childRel);
        }
    }
}

}  // namespace

std::vector<std::string> confineTree(const std::string& root) {
    std::vector<std::string> removed;
    confineDirectory(root, "", removed);
    return removed;
}

void removeTree(const std::string& path) {
    if (path.empty() || path == "/") return;
    std::error_code ec;
    // Directories emptied by an extractor may have lost their write bit.
    for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Runs before increment descends into the entry, so a directory without permissions can be
        // opened. Links are left out because chmod would change their target.
        if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
    }
    std::filesystem::remove_all(path, ec);
}

bool fileStamp(const std::string& path, FileStamp& out) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    out.size = static_cast<uint64_t>(st.st_size);
    // Widened before multiplying: 2 s and 5 ns give 2000000005.
    out.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    return true;
}

}  // namespace sys

namespace sys {

unsigned copyPlainFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    // With no options an existing target is an error and is not overwritten.
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, ec);
    if (ec) return fromErrno(ec.value(), to);
    return 0;
}

unsigned replaceFile(const std::string& from, const std::string& to) {
    // rename does not cross file systems; both paths must lie on the same one.
    if (::rename(from.c_str(), to.c_str()) != 0) return fromErrno(errno, to);
    return 0;
}

std::vector<std::string> directoryNames(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    return names;
}

}  // namespace sys
