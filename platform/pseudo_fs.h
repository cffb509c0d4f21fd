#pragma once
// Pseudo file systems (proc, sysfs, cgroup, ...) hold no files of the user's:
// walks over a drive's tree do not enter them.
#include <string>

namespace sys {

// A host path at or below /proc, /sys, /dev or /run.
bool pseudoHostPath(const std::string& host);
// The statfs type of a pseudo file system (autofs too: entering it would
// mount things).
bool pseudoFileSystemType(unsigned long type);
// The directory open as fd lies on a pseudo file system.
bool pseudoDirectory(int fd);
// The host path lies on a pseudo file system.
bool pseudoFileSystemAt(const std::string& host);
// The same, or the path is at or below one of the pseudo directories.
bool pseudoDirectory(const std::string& host);

}  // namespace sys
