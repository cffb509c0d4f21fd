#pragma once
// The one mapping between host file state and the original attribute bits.
// Internal to the platform layer (files.cpp, find.cpp).
#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace sys {

// Attribute bits of a host file. name is its last component; extra is the value of
// user.vn.attrib (bits the host cannot show by other means), 0 when absent.
uint32_t hostAttributes(mode_t mode, const char* name, uint32_t extra);
// The stored extra bits of a host path (0 when none or unsupported).
uint32_t storedExtraBits(const char* hostPath);
// The same for an open file.
uint32_t storedExtraBitsOf(int fd);
// The same for the entry name of the open directory dirFd, whose host path is
// hostPath; the look-up is relative to the directory where the host allows it.
// unsupported (optional) is set when the entry's file system keeps no user
// attributes, so that a directory listing can stop asking for its other entries.
uint32_t storedExtraBitsAt(int dirFd, const char* name, const char* hostPath, bool* unsupported = nullptr);
// storedExtraBitsAt for many entries of one directory, already stat'ed, the
// answers kept in memory while an entry's change time is the one seen when its
// value was read (every change of an extended attribute moves the change time).
// The lock of the kept answers is taken twice for all entries, not once per
// entry: first every entry whose answer is known gets it, then the others are
// asked and their answers kept. st, name and bits are parallel arrays of
// n; bits is filled in. unsupported as for storedExtraBitsAt; once it is set,
// entries on the directory's own file system (device) are no longer asked.
void knownExtraBitsOfMany(size_t n, const struct stat* st, const char* const* name, int dirFd,
                          const std::string& dirPrefix, dev_t device, bool& unsupported, uint32_t* bits);
// Applies attribute bits to a host path: permission bits for read-only, the
// extended attribute for the rest. 282 when a bit needs the attribute and the file
// system refuses it.
unsigned applyAttributes(const std::string& hostPath, uint32_t attributes);

}  // namespace sys
