#pragma once
// Host-level services of the file operations (copy, move, delete). A walk over a
// tree resolves its top once (resolveRef) and then names every item below by a
// FileRef built from its parent's, so that no level asks the case-insensitive
// name look-up again and no symbolic link is ever followed.
//
// Copying a file goes to a temporary name in the target directory; only a whole,
// checked copy is renamed onto the target name, so a failure at any moment
// leaves the old target (or none) and never a partial one.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace sys {

// A file as the file operations carry it. Opaque above the platform layer.
struct FileRef {
    std::string host;
};

// The system path to a reference; literalLeaf as in toHostLiteralLeaf.
unsigned resolveRef(const std::string& systemPath, FileRef& ref, bool literalLeaf = false);
// The entry hostName of the directory dir.
FileRef childRef(const FileRef& dir, const std::string& hostName);
// The entry of dir that a panel lists as systemName (matched exactly).
FileRef childRefNamed(const FileRef& dir, const std::string& systemName);

enum EntryKind : uint8_t { KIND_NONE = 0, KIND_FILE, KIND_DIRECTORY, KIND_LINK, KIND_SPECIAL };

struct RefInfo {
    EntryKind kind = KIND_NONE;
    uint64_t size = 0;
    uint32_t attributes = 0;    // the original bits (read-only, hidden, directory, ...)
    uint64_t device = 0, inode = 0;
    int64_t modified = 0;       // host time of the last change of contents
};

// What the reference names, without following a final symbolic link; 2 or 3 when
// it does not exist.
unsigned refInfo(const FileRef& ref, RefInfo& info);
// True when both name the same host file (device and inode; links not followed).
bool sameRef(const FileRef& a, const FileRef& b);
// True when target, or any directory it lies in, is dir itself (host identity:
// an alias drive, a symbolic link or a bind mount does not hide it).
bool refInside(const FileRef& target, const FileRef& dir);
// True for a directory on a pseudo file system (/proc, /sys, ...) that a walk
// must not enter.
bool refIsPseudo(const FileRef& dir);
// True for a directory that is the root of a mount: another file system, or
// part of one shown again by a bind mount. A tree deletion, a move and a tree
// copy do not cross into it.
bool refIsMountPoint(const FileRef& dir);
// True when something is mounted anywhere below dir.
bool refHoldsMountPoint(const FileRef& dir);

// One entry of a directory listing ("." and ".." left out).
struct RefEntry {
    std::string name;      // in the process code page, as a panel shows it
    std::string hostName;
    EntryKind kind = KIND_NONE;
};

// The whole listing of a directory, in the order the host delivers it.
unsigned listRef(const FileRef& dir, std::vector<RefEntry>& entries);

// Creating and removing.
unsigned makeDirRef(const FileRef& dir);        // 80 when something of that name exists
unsigned removeDirRef(const FileRef& dir);      // 145 when not empty
// Deletes a file or symbolic link (never a directory: 5). Read-only regular files
// give 5 unless readOnlyToo. trash: moved to the freedesktop trash instead.
unsigned deleteRef(const FileRef& ref, bool readOnlyToo, bool trash);
// Gives the owner write permission back (clears the read-only attribute).
unsigned clearReadOnlyRef(const FileRef& ref);
// Moves a whole directory tree to the trash in one step.
unsigned trashRef(const FileRef& ref);
// Rename on one file system: 17 across file systems, 80 when the target exists
// and replace is off; replace renames over an existing file (never a directory).
unsigned renameRef(const FileRef& from, const FileRef& to, bool replace);
// True when the trash rule (DELDIR names the drive) holds for the system path.
bool trashRuleApplies(const std::string& systemPath);

// Carries mode, times, extended attributes and (as root) owner of source onto an
// existing target directory.
unsigned copyDirectoryMeta(const FileRef& source, const FileRef& target);
// Makes target a symbolic link with the same contents as the link source;
// replace swaps it in over an existing file or link. Without keepAttributes the
// new link gets the process's owner and the present time.
unsigned copyLinkRef(const FileRef& source, const FileRef& target, bool replace, bool keepAttributes = true);
// The file or directory a symbolic link points to, every link on the way
// resolved. 2 or 3 for a link that points nowhere; 5 for a link to a
// directory that holds the link itself (following it would never end).
unsigned followLinkRef(const FileRef& link, FileRef& pointed);
// Makes target one more name of the file existing (a hard link); replace swaps
// it in over an existing file or link. 17 when the two lie on different file
// systems, 5 or 50 where the file system has no hard links.
unsigned hardLinkRef(const FileRef& existing, const FileRef& target, bool replace);

// One file copy in steps, so that the caller can show progress and stop.
struct FileCopy {
    int in = -1, out = -1;
    std::string sourceHost, targetHost, tempHost;
    uint64_t size = 0;          // the source's size when opened
    uint64_t offset = 0;        // bytes of the source handled so far
    uint64_t written = 0;       // bytes written to the target
    bool sparse = false;        // holes are kept
    bool plainCopy = false;     // the kernel's copy call is not available here
    bool failedOnRead = false;  // the last error came from the source
    bool unnamed = false;       // the copy has no name yet (O_TMPFILE)
    bool device = false;        // the target is a character device or a FIFO, written in place
    bool keepAttributes = true; // finishCopy carries mode, owner, times and extended attributes
    uint32_t mode = 0;
    uint32_t uid = 0, gid = 0;
    uint64_t links = 1, dev = 0, ino = 0;  // the source's link count and identity when opened
    std::timespec atime{}, mtime{};  // the source's times when opened
    FileCopy() = default;
    FileCopy(const FileCopy&) = delete;
    FileCopy& operator=(const FileCopy&) = delete;
    ~FileCopy();
};

// Opens the source (regular files only: a special file gives 50, a directory 5)
// and creates the temporary target beside target: an unnamed file where the
// file system has them, so that the target's name never stands for a copy
// that is not whole, not even after a kill.
unsigned openCopy(const FileRef& source, const FileRef& target, FileCopy& copy);
// The same for a target that is a character device or a FIFO: the bytes are
// written into it (as into a null device); nothing is created, replaced or
// given attributes. A block device or a socket is refused with 5, a FIFO that
// no one reads with 5 as well.
unsigned openCopyIntoDevice(const FileRef& source, const FileRef& target, FileCopy& copy);
// Copies the next piece of at most `chunk` bytes; moved gets the source bytes
// handled (0 at the end). On a file system with shared extents the first step
// clones the whole file at once. A write that takes no bytes counts as a full disk; a
// source that ends early gives ERROR_SOURCE_CHANGED.
unsigned copyStep(FileCopy& copy, uint64_t chunk, uint64_t& moved);
// Checks that the source kept its length and modification time
// (ERROR_SOURCE_CHANGED, the target untouched, when it did not), carries mode,
// times, extended attributes and owner (with keepAttributes; without, the copy
// is a new file: the source's permission bits less the umask, the present
// time, the process's owner, no extended attributes), checks the size, and
// renames the temporary file onto the target (over an existing file only with
// replace; otherwise 80 when one appeared meanwhile). sync flushes the data to
// the disk first, for a copy that a deletion of the source will follow.
unsigned finishCopy(FileCopy& copy, bool replace, bool sync);
// Closes both files and removes the temporary target; the target name is untouched.
void abandonCopy(FileCopy& copy);

}  // namespace sys
