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
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
    int8_t verdict = -1;   // a DirectoryReadAhead's test: 1 passed, 0 failed, -1 not asked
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
    // Reads every entry now, each tested by `test` when one is given;
    // next() then hands them out from memory. Lets another thread list the
    // directory ahead of the walk.
    using EntryTest = bool (*)(void* context, const WalkEntry& entry);
    void readAll(EntryTest test = nullptr, void* context = nullptr);

    uint64_t device = 0, inode = 0;  // identity of the open directory
    bool pseudo = false;             // it lies on a pseudo file system
    unsigned readError = 0;

private:
    bool readNext(WalkEntry& entry);

    void* dir_ = nullptr;  // DIR*
    int fd_ = -1;
    std::string hostDir_;
    std::vector<WalkEntry> listed_;  // after readAll
    size_t handedOut_ = 0;
    bool allRead_ = false;
};

// Lists the directories of a depth-first walk ahead of it on a few threads of
// its own, so that the walk, still taking them one at a time in its own
// order, seldom waits for the disk. The walk announces each directory it will
// take (offer: the last offered is listed first, as a depth-first walk takes
// the last found subdirectory next) and takes it when its turn comes (take:
// listed already, being listed and waited for, or else opened there and then).
class DirectoryReadAhead {
public:
    struct Slot;
    using Ticket = std::shared_ptr<Slot>;

    // `threads` listing threads; none makes take() open every directory
    // itself. The threads test each entry they list with `test` (from any of
    // them at once), so that the walk need not.
    DirectoryReadAhead(int threads, WalkDirectory::EntryTest test = nullptr, void* context = nullptr);
    ~DirectoryReadAhead();
    DirectoryReadAhead(const DirectoryReadAhead&) = delete;
    DirectoryReadAhead& operator=(const DirectoryReadAhead&) = delete;

    // A ticket for a directory the walk will take later; offer() hands the
    // tickets made since the last call to the listing threads.
    Ticket ticket(WalkLocation dir);
    void offer();
    // The directory of the ticket, open (or the code open() gave), for the
    // walk to read through `dir` until the ticket is dropped.
    unsigned take(const Ticket& ticket, WalkDirectory*& dir);

private:
    void work();

    std::mutex lock_;
    std::condition_variable wanted_, listed_;
    std::vector<Ticket> queue_;    // offered, the top listed first
    std::vector<Ticket> fresh_;    // made since the last offer (the walk's thread only)
    int unclaimed_ = 0;            // listed and not yet taken: each holds a descriptor
    bool closing_ = false;
    WalkDirectory::EntryTest test_;
    void* context_;
    std::vector<std::thread> threads_;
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
