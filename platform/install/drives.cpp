#include "platform/install/host.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace sys {
namespace {

// Drops doubled and trailing slashes so that prefixes compare as whole components.
std::string normalize(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// Host roots of the drives A: to Z:; empty for a letter that is not mapped.
std::vector<std::string> driveRoots() {
    std::vector<std::string> roots(26);
    roots['C' - 'A'] = "/";
    const char* env = std::getenv("VN_DRIVES");
    std::string list = env ? env : "";
    size_t i = 0;
    while (i < list.size()) {
        size_t j = list.find(';', i);
        if (j == std::string::npos) j = list.size();
        std::string item = list.substr(i, j - i);
        i = j + 1;
        if (item.size() < 3 || item[1] != '=') continue;
        char letter = item[0] & ~0x20;
        if (letter < 'A' || letter > 'Z') continue;
        std::string path = item.substr(2);
        if (path[0] == '~') {
            const char* home = std::getenv("HOME");
            if (!home || (path.size() > 1 && path[1] != '/')) continue;  // no "~user"
            path = home + path.substr(1);
        }
        if (path.empty() || path[0] != '/') continue;
        roots[letter - 'A'] = normalize(path);
    }
    return roots;
}

// Finds the drive holding the working directory and the rest of the path
// below its root, in host form ("a/b", empty in the root).
bool locateWorkingDir(int& index, std::string& rest) {
    std::string cwd;
    std::vector<char> buf(4096);
    while (!::getcwd(buf.data(), buf.size())) {
        if (buf.size() > (1u << 20)) return false;
        buf.resize(buf.size() * 2);
    }
    cwd = normalize(buf.data());
    std::vector<std::string> roots = driveRoots();
    index = -1;
    size_t bestLen = 0;
    for (int d = 0; d < 26; ++d) {
        const std::string& r = roots[d];
        if (r.empty()) continue;
        bool under = r == "/" || cwd == r ||
                     (cwd.compare(0, r.size(), r) == 0 && cwd[r.size()] == '/');
        if (under && (index < 0 || r.size() > bestLen)) index = d, bestLen = r.size();
    }
    if (index < 0) return false;
    rest = cwd.substr(roots[index] == "/" ? 0 : bestLen);
    while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    return true;
}

}  // namespace

unsigned queryCurrentDisk(unsigned long& drive) {
    int index;
    std::string rest;
    if (!locateWorkingDir(index, rest)) return ERROR_PATH_NOT_FOUND;
    drive = static_cast<unsigned long>(index) + 1;
    return NO_ERROR;
}

unsigned queryCurrentDir(unsigned long drive, std::string& dir) {
    int index;
    std::string rest;
    if (!locateWorkingDir(index, rest)) return ERROR_PATH_NOT_FOUND;
    if (drive != 0 && drive != static_cast<unsigned long>(index) + 1) return ERROR_INVALID_DRIVE;
    // A backslash inside a host name has no form in a drive path: it would
    // read as a separator and name another directory.
    if (rest.find('\\') != std::string::npos) return ERROR_PATH_NOT_FOUND;
    for (char& c : rest)
        if (c == '/') c = '\\';
    dir = rest;
    return NO_ERROR;
}

bool hostPath(const std::string& systemPath, std::string& host) {
    if (systemPath.size() < 2 || systemPath[1] != ':') return false;
    char letter = systemPath[0] & ~0x20;
    if (letter < 'A' || letter > 'Z') return false;
    std::string root = driveRoots()[letter - 'A'];
    if (root.empty()) return false;
    host = root;
    std::string part;
    for (size_t i = 2; i <= systemPath.size(); ++i) {
        char c = i < systemPath.size() ? systemPath[i] : '\\';
        if (c != '\\' && c != '/') {
            part += c;
            continue;
        }
        if (part.empty()) continue;
        if (host.back() != '/') host += '/';
        host += part;
        part.clear();
    }
    return true;
}

}  // namespace sys
