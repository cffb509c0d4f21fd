#pragma once
// Symbolic and hard links made by the Make Link command.
#include <string>

namespace sys {

enum LinkKind : int {
    LINK_SYMBOLIC_ABSOLUTE = 0,  // the link holds the source's full host path
    LINK_SYMBOLIC_RELATIVE = 1,  // the link holds the way from its own directory to the source
    LINK_HARD = 2,               // a second name for the same inode
};

// Makes the system path `link` a link of that kind to the system path
// `source`. An existing name gives 80 unless replace; replace puts the new
// link in the place of a file or link in one step (made beside it under a
// temporary name, then renamed over it); a directory is never replaced (5).
// A hard link to another file system gives 17, to a directory 5.
unsigned makeLink(const std::string& source, const std::string& link, LinkKind kind, bool replace);

// True when both system paths name the same directory entry's inode, links
// not followed (a symbolic link to a file is not that file).
bool sameEntry(const std::string& a, const std::string& b);

// The relative path from the absolute host directory `fromDir` to the
// absolute host path `to` ("../b/c"), both taken as written (no "." or "..").
std::string relativeHostPath(const std::string& fromDir, const std::string& to);

}  // namespace sys
