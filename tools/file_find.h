#pragma once
// File find (Alt-F7, and Alt-Shift-F7 for the previous results): the
// " File Find " dialog, whose search runs on a thread of its own while the
// result list grows, with the actions on a found entry: view, edit, delete,
// sort and go to it in the panel. The results, the texts typed and the last
// selection outlive the dialog.
#include <cstdint>
#include <string>

#include "tools/find_engine.h"

struct PanelState;

// The command on the panel of `side`; with showPrevious and results kept, the
// list starts with them and their selection. The number of found entries
// deleted, so that the caller can read the panels again.
int fileFindCommand(PanelState* both, int side, bool showPrevious);

// The display line of a result, as the list shows it on a screen `width` wide.
std::string foundLine(const FindResult& result, int width);

// The results and texts kept between commands.
FindEngine& findResults();
char* findMaskText();        // "File(s) to find:" (256 bytes)
char* findContainingText();  // "Containing:" (256 bytes)
// Tests: forgets the kept results, texts and selection.
void resetFileFind();

// Deletes a found file or directory as Delete does (a directory that is not
// empty after its question); 1 when deleted, 0 not, -1 cancelled.
int deleteFoundEntry(const char* path, bool directory);
