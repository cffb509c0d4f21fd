#pragma once
// The Unix side of one directory entry, for the panels that show it beside the
// four attributes: whether it is a symbolic link and where the link points,
// and the entry's owner, group and permission bits.
#include <cstdint>
#include <string>

namespace sys {

// How a listed entry stands to symbolic links (FindRecord::link).
enum LinkKind : uint8_t { LINK_NONE = 0, LINK_SYMBOLIC = 1, LINK_BROKEN = 2 };

struct UnixEntry {
    uint8_t link = LINK_NONE;
    std::string target;  // the link's text as stored (process code page)
    std::string owner;   // user name, or the number when the system knows no name
    std::string group;
    uint32_t mode = 0;   // st_mode of the entry itself, not of what a link points to
};

// Looks up the entry at a system path without following a final link;
// the result code of the look-up (2 when it does not exist).
unsigned unixEntry(const std::string& systemPath, UnixEntry& out);

// The mode as ls -l writes it: type letter and nine permission letters, with
// s/S and t/T for set-id and sticky bits ("-rwxr-x---", "lrwxrwxrwx").
std::string modeText(uint32_t mode);

}  // namespace sys
