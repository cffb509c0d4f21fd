#pragma once
// File handles and path information in the original system's terms. Paths are
// system paths (see drives.h); results are the original numbers (errors.h).
#include <cstdint>
#include <string>

namespace sys {

// Open actions and modes, with the original values.
enum : unsigned {
    OPEN_ACTION_FAIL_IF_NEW = 0x00,
    OPEN_ACTION_CREATE_IF_NEW = 0x10,
    OPEN_ACTION_FAIL_IF_EXISTS = 0x00,
    OPEN_ACTION_OPEN_IF_EXISTS = 0x01,
    OPEN_ACTION_REPLACE_IF_EXISTS = 0x02,

    OPEN_ACCESS_READONLY = 0x0000,
    OPEN_ACCESS_WRITEONLY = 0x0001,
    OPEN_ACCESS_READWRITE = 0x0002,
    OPEN_SHARE_DENYREADWRITE = 0x0010,
    OPEN_SHARE_DENYWRITE = 0x0020,
    OPEN_SHARE_DENYREAD = 0x0030,
    OPEN_SHARE_DENYNONE = 0x0040,
    OPEN_FLAGS_NOINHERIT = 0x0080,
    OPEN_FLAGS_FAIL_ON_ERROR = 0x2000,
};

// Actions reported by openFile.
enum : unsigned { FILE_EXISTED = 1, FILE_CREATED = 2, FILE_TRUNCATED = 3 };

// Attribute bits.
enum : unsigned {
    FILE_NORMAL = 0x00, FILE_READONLY = 0x01, FILE_HIDDEN = 0x02, FILE_SYSTEM = 0x04,
    FILE_DIRECTORY = 0x10, FILE_ARCHIVED = 0x20,
};

// Seek origins.
enum : unsigned { FILE_BEGIN = 0, FILE_CURRENT = 1, FILE_END = 2 };

// Handle types of queryHandleType.
enum : unsigned { HANDTYPE_FILE = 0, HANDTYPE_DEVICE = 1, HANDTYPE_PIPE = 2 };

using FileHandle = int;  // 0 is never a valid handle

// Opens or creates a file. Share modes are advisory locks: deny-write a shared
// lock, deny-read and deny-both an exclusive one; a conflict with another open
// (in this process or another that locks) gives 32. A replaced file is
// truncated only after the share check. action (optional) gets FILE_*. An open
// that may create or empty a file names it as a target (toHostTarget: never a
// file whose name differs only in case); one that keeps an existing file finds
// it as any look-up does.
unsigned openFile(const std::string& path, unsigned openAction, unsigned openMode,
                  FileHandle& handle, unsigned* action = nullptr);
unsigned readFile(FileHandle h, void* buffer, uint32_t n, uint32_t& done);
unsigned writeFile(FileHandle h, const void* buffer, uint32_t n, uint32_t& done);
unsigned seekFile(FileHandle h, int64_t offset, unsigned origin, uint64_t& newPos);
unsigned setFileSize(FileHandle h, uint64_t size);
unsigned closeFile(FileHandle h);
unsigned queryHandleType(FileHandle h, unsigned& type);

// The "standard" information record: dates and times packed (clock.h).
struct FileStatus {
    uint16_t creationDate = 0, creationTime = 0;
    uint16_t accessDate = 0, accessTime = 0;
    uint16_t writeDate = 0, writeTime = 0;
    uint64_t size = 0, allocated = 0;
    uint32_t attributes = 0;
};

unsigned fileInfo(FileHandle h, FileStatus& st);
unsigned pathInfo(const std::string& path, FileStatus& st);
// Sets the attributes (directory bit ignored) and every date/time pair that is not
// zero; only the write date reaches the host (the access time is kept).
unsigned setPathInfo(const std::string& path, const FileStatus& st);
unsigned setPathAttributes(const std::string& path, uint32_t attributes);
unsigned setPathWriteTime(const std::string& path, uint16_t date, uint16_t time);

// Delete of the original: when DELDIR names the file's drive the file goes to the
// freedesktop trash, else it is removed. 5 for a directory or a read-only file.
unsigned deleteFile(const std::string& path);
unsigned forceDelete(const std::string& path);  // removes the file, never to the trash
// Rename or move on one drive; 17 across file systems, 80 when the target exists
// (a change of case only is a rename). The target, and the directory createDir
// makes, are named as toHostTarget names them.
unsigned movePath(const std::string& from, const std::string& to);
// Rename that replaces an existing target in one step (a finished temporary
// file taking the place of the file it rewrites).
unsigned renameOver(const std::string& from, const std::string& to);
unsigned createDir(const std::string& path);
unsigned removeDir(const std::string& path);
// True when both paths name the same host file (device and inode).
bool sameFile(const std::string& a, const std::string& b);
// The host path exists (any type); convenient for callers that only test.
bool pathExists(const std::string& path);
// The directory exists and this process may create files in it.
bool directoryWritable(const std::string& path);

// One record of find.
struct FindRecord {
    std::string name;  // code page
    uint64_t size = 0, allocated = 0;
    uint16_t writeDate = 0, writeTime = 0;
    uint16_t creationDate = 0, creationTime = 0;
    uint16_t accessDate = 0, accessTime = 0;
    uint32_t attributes = 0;
    uint8_t link = 0;  // LinkKind (unix_entry.h): a symbolic link, or one whose target is missing
};

using FindHandle = unsigned;  // 0 is never a valid handle

// Starts a search for "dir\pattern" (wildcards * and ?; "*.*" and "name.*" also
// match names without a dot). The original rule: hidden, system and directory
// entries are found only when their bits are in attributes; bits shifted left by 8
// are must-have bits. "." and ".." come first in a directory other than a drive
// root, only when directories are asked for. 18 when nothing matches (the handle
// is then closed), 3 for a missing directory.
unsigned findFirst(const std::string& pattern, unsigned attributes, FindHandle& h, FindRecord& rec);
unsigned findNext(FindHandle h, FindRecord& rec);  // 18 at the end
unsigned findClose(FindHandle h);

}  // namespace sys
