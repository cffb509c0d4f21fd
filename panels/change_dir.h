#pragma once
// Changing a panel's directory: entering a subdirectory or the parent with the
// directory history and the cursor stack, and opening an archive file as a
// directory.

struct PanelState;

// Enters `name` below the panel's path, the parent for "..", or re-reads the
// panel for an empty name. cursor >= 0 puts the cursor at (top, cursor)
// afterwards. The directory left goes into the directory history.
void changePanelDir(PanelState* both, int side, const char* name, bool keepTags = false, int cursor = -1,
                    int top = 0);


// The cursor entry, a file, opened as an archive and shown in the panel (a
// member of the archive shown is taken out first and opened inside it).
// False, with the panel unchanged, when it is no archive it can read.
bool openArchiveEntry(PanelState* both, int side);

// Where the directory a panel leaves is remembered (the directory history);
// nothing remembers it until one is set.
using DirectoryLeftKeeper = void (*)(const char* path);
void setDirectoryLeftKeeper(DirectoryLeftKeeper keeper);
