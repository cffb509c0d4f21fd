#pragma once
// Commands on a panel as a whole that are not tied to a key: changing its path
// to any directory (into and out of archives on the way), the directory a
// command prompt stands for, and swapping the two panels.
#include "foundation/estring.h"

struct PanelState;

// Sets the panel's path to `path` (relative to the panel, or full), opening the
// archives the path runs through and releasing those it leaves; the listing is
// not read. False, with the panel as it was, when a component is missing or an
// archive on the way cannot be read.
bool changeDirectory(PanelState& panel, const char* path);

// The disk directory of a panel: its path, or for a panel showing an archive
// the directory holding the outermost archive file; a bare drive gets a
// backslash.
Estring promptPath(const PanelState& panel);

// Exchanges the two panel records (each keeps its side), with their sort
// orders, filters and tabs, and makes the windows of showing panels again.
void swapPanels();
