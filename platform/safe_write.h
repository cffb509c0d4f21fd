#pragma once
// Giving a file new contents so that a crash or a kill at any moment leaves the
// old or the new contents whole under its name: the new text goes to a file
// beside it that is flushed to the disk and renamed over it. Where a rename
// cannot be used (the directory is not writable, the file has other links or
// is reached through a symbolic link) the caller rewrites in place after an
// flushed backup exists. Paths are system paths; results the original numbers.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace sys {

// What the host allows for giving `path` new contents. Here and in replacePath
// `path` is a target (toHostTarget): a file whose name differs only in case is
// another file, never the one replaced.
struct ReplaceInfo {
    bool exists = false;    // some file is there
    bool byRename = false;  // a file beside it may be renamed over it
};
unsigned replaceInfo(const std::string& path, ReplaceInfo& out);

// Creates an empty file, readable by its owner only, in the directory of
// `target` (a hidden name made from the target's); its path goes to `created`.
// Until replacePath gives it its final name or discardTemporary removes it, a
// signal that ends the program removes it (removeTemporaries), and while its
// handle is open it is locked, so that clearLeftoverTemporaries leaves it be.
unsigned createSibling(const std::string& target, FileHandle& h, std::string& created);
// For a file that did not exist: gives the finished temporary the permissions
// a newly created file gets (0666 less the umask) and then the name `path`,
// unless a file took that name meanwhile (80), so a new file never shows
// under its name before it is whole.
unsigned publishNew(FileHandle h, const std::string& temporary, const std::string& path);
// Removes a temporary from createSibling or createBackup that is not wanted.
unsigned discardTemporary(const std::string& temporary);
// Removes every temporary not yet named or discarded, with calls safe in a
// signal handler only; the handlers of the signals that end the program call it.
void removeTemporaries();
// Removes what an earlier run that was killed left of its temporaries for
// `path` (hidden names of our own making beside it and in the private backup
// directory), except those another running save holds locked.
void clearLeftoverTemporaries(const std::string& path);

// What stops `path` from being rewritten in place with `size` bytes, asked
// after a write for it found no room (112): the program's file size limit
// (`bytes` gets it), or free space (`bytes` gets it) smaller than what the
// rewrite would add to the file.
enum class RoomShortage { NONE, SIZE_LIMIT, FREE_SPACE };
RoomShortage rewriteShortage(const std::string& path, uint64_t size, uint64_t& bytes);
// Writes the file's data and its size to the disk.
unsigned syncFile(FileHandle h);
// Gives the open file the permissions, owner, group and extended attributes of
// the file at `from`. 5 when the owner or group could not be carried (the
// permissions are then not widened either).
unsigned carryMetadata(const std::string& from, FileHandle h);
// Renames `from` over `to`, replacing it, and writes the directory to the disk
// so that the rename survives a crash. The replaced file's blocks are freed
// after the call returns, on a thread of its own.
unsigned replacePath(const std::string& from, const std::string& to);
// Waits until every file replacePath replaced is gone from the disk (it is
// also waited for when the program exits).
void finishRemovals();

// Creates a new, empty backup file for `path` with the permissions of `path`
// set before any data reaches it, under a hidden temporary name: beside the
// file when its directory can be written, else in the user's private backup
// directory (never in a shared one). Once it holds the whole old contents,
// publishBackup gives it its name "name.vn~N", so a backup found under that
// name is always complete.
unsigned createBackup(const std::string& path, FileHandle& h, std::string& temporary);
unsigned publishBackup(const std::string& path, const std::string& temporary, std::string& backup);
// Backups of `path` that an unfinished save left behind, in both places.
std::vector<std::string> leftoverBackups(const std::string& path);

}  // namespace sys
