#pragma once
// The walk over a directory and everything below it, for the tree scan and the
// directory size count. It works on the host directly (one open descriptor
// per level, names and types from the directory stream, a status call only
// where a size is wanted or the type is not given), because both walks may
// cover a whole drive and must keep pace with find and du.
//
// What it never does: follow a symbolic link (a link to a directory is not a
// directory here; in a size count it is a file of its own size), or enter a
// pseudo file system (/proc, /sys, /dev, /run and mounts of their kinds): such
// a directory is reported but not entered.
#include <cstdint>
#include <string>

namespace sys {

class TreeWalker {
public:
    virtual ~TreeWalker() = default;
    // A subdirectory of the directory entered last (name in the code page).
    // Its own listing follows unless it is a pseudo file system or unreadable.
    virtual void enter(const char* name) = 0;
    // The directory entered last is done; total is the byte count of the files
    // below it (WALK_SIZES only). False stops the whole walk.
    virtual bool leave(uint64_t total) = 0;
    // One file (anything that is not a directory) of the directory entered
    // last, with WALK_SIZES.
    virtual void file(uint64_t size) { (void)size; }
};

enum : unsigned {
    WALK_HIDDEN = 1,  // names beginning with "." are walked too
    WALK_SIZES = 2,   // files are reported with their sizes
};

// Walks below systemDir: enter/leave pairs nest like the directories; the
// walked directory itself gets no enter but a last leave. 0 when the walk
// ended, 95 (interrupted) when leave stopped it, or the
// error of opening systemDir.
unsigned walkTree(const std::string& systemDir, unsigned flags, TreeWalker& walker);

}  // namespace sys
