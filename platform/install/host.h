#pragma once
// The installer's own host services. `install` shares no code with `vn`, so it
// carries this small layer of its own: the control program's drive and
// directory queries and the Workplace Shell's object creation, on Linux.
#include <string>

namespace sys {

enum : unsigned { NO_ERROR = 0, ERROR_PATH_NOT_FOUND = 3, ERROR_INVALID_DRIVE = 15 };

// Creation flags of the object creation, with the original system's numbers.
enum : unsigned long { CO_FAILIFEXISTS = 0, CO_REPLACEIFEXISTS = 1 };

// The current drive: 1 is A:, 3 is C:. C: is the host root; further letters
// come from VN_DRIVES ("D=/mnt/data;H=~"), the longest mapped prefix of the
// working directory wins.
unsigned queryCurrentDisk(unsigned long& drive);

// The current directory of a drive (0 = the current one): the path below the
// root, without drive, leading or trailing backslash; empty in the root.
// Only the current drive's directory is known to a process of its own.
unsigned queryCurrentDir(unsigned long drive, std::string& dir);

// Creates a desktop object the way the Workplace Shell's object creation does
// and returns its handle, 0 when it failed. Without a desktop (neither
// DISPLAY nor WAYLAND_DISPLAY set) every creation fails.
unsigned long createObject(const char* className, const char* title, const char* setup,
                           const char* location, unsigned long flags);

// Converts a drive path ("X:\a\b", also "X:\\vn") to the host's form: the
// drive's root plus the rest, empty components dropped. False for a path
// without a mapped drive letter.
bool hostPath(const std::string& systemPath, std::string& host);

// The host's system editor as a command: $EDITOR, else "vi".
std::string systemEditor();

}  // namespace sys
