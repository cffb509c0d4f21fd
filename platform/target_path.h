#pragma once
// The name a file is made or replaced under. Finding what the user typed may
// match a name without regard to case (toHost); choosing what to create or
// replace never does: on a file system that tells case apart, a copy, move,
// save or new directory "readme" is "readme" even beside a README. On a file
// system that folds case (the host itself opens README for "readme") the
// target is the entry that is there, under the spelling its directory stores,
// so that a question about replacing it names the file that is replaced.
#include <string>

#include "platform/file_tree.h"

namespace sys {

// Which file systems fold case, by the names fileSystemName gives them (the
// program's setting decides). Until it is set, none does.
void setCaseFoldingTest(bool (*folds)(const std::string& fileSystemName));
// True when the file system holding the host directory folds case.
bool foldsCase(const std::string& hostDir);

// System path to the host path that making or replacing it reaches: the
// directories found as toHost finds them, the last component as written, or
// on a file system that folds case the entry of any case that is there.
unsigned toHostTarget(const std::string& systemPath, std::string& hostPath);
// The system path of the file that making or replacing systemPath would
// replace, in the spelling its directory stores; empty when there is none.
std::string existingTarget(const std::string& systemPath);

// The system path of the file a look-up of systemPath finds, as its
// directories store it (typed "readme", README there: "README"), so that a
// file opened by a name of another case is saved back to itself; the path
// unchanged when nothing is there.
std::string storedSpelling(const std::string& systemPath);

// The same for the file operations' references: a target reference for a
// system path, and the target entry of a directory for a system name (folds:
// foldsCase of the directory, asked once by a caller naming many entries).
unsigned resolveTargetRef(const std::string& systemPath, FileRef& ref);
FileRef childTargetRef(const FileRef& dir, const std::string& systemName, bool folds);
// The name a panel lists for the reference's last component.
std::string refName(const FileRef& ref);

}  // namespace sys
