#pragma once
// The directory-tree services the file operations call: the size count before
// a copy, the tree picker of the copy dialog and the path of a tree panel's
// cursor line. They stand here, in one small place, so that the calls follow
// the tree view wherever it is built.
#include "foundation/estring.h"

struct PanelState;

// Counts the sizes of the panel's tagged directories (or the cursor
// directory); quiet: no pause for the user at the end.
void countDirectorySizes(PanelState& panel, bool quiet);
// The tree of the panel's drive as a picker; true and the chosen directory in
// out when the user picked one with Enter.
bool pickDirectory(PanelState& panel, Estring& out, int width);
// The full path of the cursor line of a panel in tree style.
Estring treeCursorPath(const PanelState& panel);
