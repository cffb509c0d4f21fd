#pragma once
// The Copy (F5, Shift-F5) and Move/Rename (F6, Shift-F6) commands of a file
// panel: the destination dialog with its tree picker, then the engine over the
// tagged entries or the cursor entry.
#include "foundation/estring.h"

struct PanelState;

enum : int { COPY_MODE_MOVE = 1, COPY_MODE_OWN_NAME = 2 };

// The command on panels[source]. destination null: the dialog asks for it.
// newName gets the new name of an entry renamed in its own directory (the
// caller puts the cursor on it after re-reading both panels).
void copyMoveCommand(PanelState* panels, int source, int mode, const char* destination, Estring& newName);

// The full target for one source entry (see targetName in the engine's notes).
void targetName(const char* sourceName, const char* destination, Estring& out);
// The same when it is known whether the destination names an existing
// directory (1 yes, 0 no, -1 ask).
void targetName(const char* sourceName, const char* destination, Estring& out, int destinationIsDirectory);
// The wildcard name editing: '?' takes the source's character, '*' the
// source's characters up to the one after it in the pattern, '.' skips to
// after the source's next dot.
Estring editName(const char* source, const char* pattern);

// Keeps the Copy and Move dialogs' choices between runs: called with the names
// of their settings whenever OK leaves them changed. Set by the program; none
// in tests of this folder.
using CopyChoicesKeeper = void (*)(const char* const* settingNames, int count);
void setCopyChoicesKeeper(CopyChoicesKeeper keeper);
