#pragma once
// The /x exit file: a command file that puts a command processor into the
// directory the active panel showed at exit. Two lines, each ending in CR LF:
//   E:
//   cd "\SRC\LIB"
#include "foundation/estring.h"

struct PanelState;

// The directory written for a panel: its path, or for an archive the directory
// holding the archive file.
Estring exitDirectory(const PanelState& p);
// The file's text for a directory in the system's form ("E:\SRC\LIB").
Estring exitFileText(const char* directory);
// Creates or replaces the file; nothing is written when it cannot be created.
// The original result.
unsigned writeExitFile(const char* fileName, const PanelState& active);

// The /p file, for the shell functions that follow vn into its directory: the
// host path of the directory (as exitDirectory) and a line feed. Replaced
// whole; the original result.
unsigned writeDirectoryFile(const char* fileName, const PanelState& active);
