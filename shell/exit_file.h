#pragma once
// The /x exit file: a command file that puts a command processor into the
// directory the active panel showed at exit. The original wrote the drive and
// a cd for its command processor ("E:" and "cd \"\\SRC\\LIB\"", CR LF); here
// it is one line a POSIX shell can source, with the host path in single quotes:
//   cd -- '/src/lib'
#include <string>

#include "foundation/estring.h"

struct PanelState;

// The directory written for a panel: its path, or for an archive the directory
// holding the archive file.
Estring exitDirectory(const PanelState& p);
// The file's text for a directory in the system's form ("C:\SRC\LIB"); 0, or
// the error of turning it into a host path.
unsigned exitFileText(const char* directory, std::string& text);
// Creates or replaces the file; nothing is written when it cannot be created.
// The original result.
unsigned writeExitFile(const char* fileName, const PanelState& active);

// The /p file, for the shell functions that follow vn into its directory: the
// host path of the directory (as exitDirectory) and a line feed. Replaced
// whole; the original result.
unsigned writeDirectoryFile(const char* fileName, const PanelState& active);
