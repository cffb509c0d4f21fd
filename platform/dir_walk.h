#pragma once
// Walking a directory tree for whole-tree work (file find, directory compare
// by contents): one directory is read at a time and its entries' kinds come
// from the listing itself, so names can be matched before any per-file system
// call. The walk's rules: pseudo file systems (/proc, /sys, /dev, /run and the
// like) are not entered, symbolic links to directories are not followed, and
// each directory reports its identity so that the caller reads it only once.
//
// A WalkLocation names a listed directory or file for later use, from any
// thread, without resolving its system path again; it is opaque above this
// layer.
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace sys {

enum WalkKind : uint8_t { WALK_FILE = 0, WALK_DIRECTORY = 1, WALK_LINK = 2, WALK_OTHER = 3 };

struct WalkLocation {
    std::string where;  // opaque
};

struct WalkEntry {
    std::string name;      // system name (process code page)
    uint8_t kind = WALK_FILE;
    bool hidden = false;   // the name shows it (begins with ".")
    std::string hostName;  // opaque
};

// The location of a system path (a directory or a file); 3 when its drive or
// directory does not exist.
unsigned walkLocation(const std::string& systemPath, WalkLocation& out);

class WalkDirectory {
public:
    WalkDirectory() = default;
    ~WalkDirectory();
    WalkDirectory(const WalkDirectory&) = delete;
    WalkDirectory& operator=(const WalkDirectory&) = delete;

    // Opens the directory for listing; the original result code on failure
    // (5 for a directory that may not be read).
    unsigned open(const WalkLocation& dir);
    // The next entry other than "." and ".."; false at the end or on a read error
    // (then readError holds the code).
    bool next(WalkEntry& entry);
    // The find record of an entry, following a symbolic link (a broken link
    // describes the link itself); attributes as a directory listing gives them.
    unsigned record(const WalkEntry& entry, FindRecord& rec);
    WalkLocation location(const WalkEntry& entry) const;
    void close();

    uint64_t device = 0, inode = 0;  // identity of the open directory
    bool pseudo = false;             // it lies on a pseudo file system
    unsigned readError = 0;

private:
    void* dir_ = nullptr;  // DIR*
    int fd_ = -1;
    std::string hostDir_;
};

// The find record of a listed entry by its location (named `name` in the
// record), as WalkDirectory::record gives it.
unsigned locationRecord(const WalkLocation& where, const std::string& name, FindRecord& rec);
// The location of an entry of a directory by its system name (as a listing
// gave it).
WalkLocation childLocation(const WalkLocation& dir, const std::string& systemName);
// Opens a listed regular file for reading (no share lock: the walk only
// reads); `size` (optional) gets its size. 5 for anything but a regular file.
unsigned openWalkFile(const WalkLocation& file, FileHandle& handle, uint64_t* size = nullptr);


}  // namespace sys
