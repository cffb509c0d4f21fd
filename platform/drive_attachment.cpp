/*
 * Finds the remote resource behind a drive by matching the resolved path of its current directory
 * against the mount points in /proc/self/mounts. The directory is resolved before the remote test,
 * so those errors come back even for a local drive, which otherwise ends with an empty name. Among
 * the mounts holding the path, the deepest wins.
 */
#include "platform/drive_attachment.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/drives.h"
#include "platform/volume.h"

namespace sys {
namespace {

// /proc/self/mounts writes space, tab, newline and backslash as \ooo.
std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() + 1 && s[i + 1] >= '0' && s[i + 1] <= '7') {
            // In "\040" the digits are octal for 32, a space; they are skipped here and the
            // backslash by the loop.
            out.push_back(char(std::strtol(s.substr(i + 1, 3).c_str(), nullptr, 8)));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

bool under(const std::string& path, const std::string& point) {
    if (point == "/") return true;
    // The slash test keeps "/mnt/ab" from counting as under "/mnt/a".
    return path.compare(0, point.size(), point) == 0 && (path.size() == point.size() || path[point.size()] == '/');
}

}  // namespace

unsigned attachedResource(char letter, std::string& name) {
    name.clear();
    const char d = letter ? letter : currentDrive();
    std::string dir, host;
    if (unsigned rc = currentDir(d, dir)) return rc;
    if (unsigned rc = toHost(std::string(1, d) + ":\\" + dir, host)) return rc;
    char real[PATH_MAX];
    if (!::realpath(host.c_str(), real)) return 21;
    if (!isRemoteDrive(d)) return 0;
    std::ifstream in("/proc/self/mounts");
    std::string line, best;
    size_t bestLength = 0;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string source, point;
        if (!(ls >> source >> point)) continue;
        point = unescape(point);
        // With >= a later mount on the same point wins, since it covers the earlier one.
        if (under(real, point) && point.size() >= bestLength) {
            bestLength = point.size();
            best = unescape(source);
        }
    }
    name = best;
    return 0;
}

}  // namespace sys
