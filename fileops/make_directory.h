#pragma once
// Make Directory (F7), and the two small helpers of the file operations: the
// temporary directory and the look-up of one directory entry.
#include <cstdint>

#include "foundation/estring.h"

struct PanelState;
struct DirEntry;

// The command on panels[side]; newName gets the name the cursor goes to after
// the caller re-read both panels (empty when nothing was made).
void makeDirectoryCommand(PanelState* panels, int side, Estring& newName);
// Creates the directory and puts it into the tree of `treePanel` under parent.
// 0 made; otherwise the error after the user's answer (-1 cancel).
int makeDirectory(const char* path, PanelState* treePanel, const char* parent, const char* treeName);

// The value of TMP, else TEMP, as a system path; else "C:\".
void tempDirectory(Estring& out);
// True when the path resolves and a search for it with the attribute mask finds
// it; the entry's record is copied to out (when given; room for a long name).
bool findEntry(const char* path, uint32_t attributes, DirEntry* out);
