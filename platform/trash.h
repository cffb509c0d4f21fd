#pragma once
// The trash rule shared by the delete calls (internal to the platform layer).
#include <string>
#include <sys/types.h>

namespace sys {

// DELDIR names the drive letter: deletions there go to the trash.
bool deldirNames(char drive);
// Moves the host file or directory to the freedesktop trash of its file system
// (dev is its device).
unsigned moveToTrash(const std::string& host, dev_t dev);

}  // namespace sys
