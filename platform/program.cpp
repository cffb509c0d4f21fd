#include "platform/program.h"

#include "platform/drives.h"

#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {

namespace {
std::mutex lock;
std::string forced;
}  // namespace

std::string programPath() {
    {
        std::lock_guard<std::mutex> g(lock);
        if (!forced.empty()) return forced;
    }
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string system;
    // readlink adds no null byte, so the length is passed along.
    if (!toSystem(std::string(buf, size_t(n)), system)) return {};
    return system;
}

void setProgramPathForTest(const std::string& systemPath) {
    std::lock_guard<std::mutex> g(lock);
    forced = systemPath;
}

namespace {

// base/vn, made (mode 0700, with the missing directories above it) when
// missing; system form or "". A variable that is not an absolute path is
// ignored, as the XDG base directory rules say.
std::string ownDirectory(const char* variable, const char* fallback) {
    std::string base;
    if (const char* x = std::getenv(variable); x && *x == '/') base = x;
    else if (const char* h = std::getenv("HOME"); h && *h == '/') base = std::string(h) + fallback;
    else return {};
    for (size_t at = base.find('/', 1); at != std::string::npos; at = base.find('/', at + 1))
        ::mkdir(base.substr(0, at).c_str(), 0700);
    ::mkdir(base.c_str(), 0700);
    std::string dir = base + "/vn";
    struct stat st;
    if (::mkdir(dir.c_str(), 0700) != 0 && (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return {};
    std::string system;
    return toSystem(dir, system) ? system : std::string();
}

}  // namespace

std::string configDirectory() { return ownDirectory("XDG_CONFIG_HOME", "/.config"); }

std::string stateDirectory() { return ownDirectory("XDG_STATE_HOME", "/.local/state"); }

std::string cacheDirectory() { return ownDirectory("XDG_CACHE_HOME", "/.cache"); }

}  // namespace sys
