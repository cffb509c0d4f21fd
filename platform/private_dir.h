#pragma once
// Private working directories for what external programs write (archivers
// extracting members), and the checks that keep such a tree from pointing
// outside itself. Paths here are host paths.
#include <cstdint>
#include <string>
#include <vector>

namespace sys {

// A new directory only we can enter (mode 0700), made inside parent with a
// unique name beginning with prefix; "" when it cannot be made (*error, when
// given, then holds the original error number).
std::string makePrivateDirectory(const std::string& parent, const std::string& prefix,
                                 unsigned* error = nullptr);

// The same for a directory that must not outlive this process: the name is
// prefix + this process's id + "-" + a unique end. Before it is made, the
// directories of that prefix an earlier process of ours left in parent
// (killed before it could remove them) go: ours, closed to others, named
// after a process that is gone. One another running vn uses stays.
std::string makeOwnedDirectory(const std::string& parent, const std::string& prefix,
                               unsigned* error = nullptr);

// Makes a tree an extractor just wrote safe to take from: symbolic links
// whose target is absolute or climbs out of root are removed, and so is
// anything that is neither a file, a directory nor a link (devices, pipes,
// sockets). Directories are not left through links. The paths removed,
// relative to root, with "/" separators.
std::vector<std::string> confineTree(const std::string& root);

// Removes a whole tree; links are removed, never followed.
void removeTree(const std::string& path);

// Enough of a file's state to tell whether it was written since: size,
// modification time to the nanosecond and identity (a save by rename
// changes it). False when the file cannot be examined.
struct FileStamp {
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    uint64_t device = 0, inode = 0;
    bool operator==(const FileStamp&) const = default;
};
bool fileStamp(const std::string& path, FileStamp& out);

}  // namespace sys

namespace sys {

// Copies a plain file with its permissions (the target must not exist). 0 or
// the original error number.
unsigned copyPlainFile(const std::string& from, const std::string& to);
// Renames from onto to in one step, replacing to. 0 or the error number.
unsigned replaceFile(const std::string& from, const std::string& to);
// The names in a directory (no "." and ".."); empty when it cannot be read.
std::vector<std::string> directoryNames(const std::string& dir);

}  // namespace sys
