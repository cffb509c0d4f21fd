#pragma once
// The pop-up lists over the histories and the stored paths: " History "
// (command lines, Alt-F8), " Directory History " (Alt-\) and " Stored Paths "
// (Alt-F5), and exactPath, which gives a stored path its spelling on disk.
#include <string>

#include "foundation/estring.h"

struct PanelState;

// Keys of the lists as the dialogs deliver them.
enum : int {
    HISTORY_KEY_CTRL_ENTER = 10,
    HISTORY_KEY_ALT_ENTER = 1028,
    HISTORY_KEY_F1 = 1059,
    HISTORY_KEY_F7 = 1065,
    HISTORY_KEY_SHIFT_F7 = 1090,
    HISTORY_KEY_ALT_F7 = 1110,
};

// Help topic of the history lists.
enum : int { HISTORY_HELP_TOPIC = 5 };

// " History ": Enter runs the chosen command on the active panel's command
// line, Alt+Enter runs it in the background form; both give 2. Ctrl+Enter puts
// it into commandLine (at most maxLength bytes) and gives 1. F7, Alt+F7 and
// Shift+F7 search; Esc gives 0, as does an empty history.
int commandHistoryList(PanelState* both, int side, std::string& commandLine, int maxLength = 511);

// " Directory History ": Enter changes panel `side` to the chosen directory
// and reads it; true then. Nothing when the history is empty.
bool directoryHistoryList(PanelState* both, int side);

// " Stored Paths ": the digits use a slot at once, Enter uses the selected
// one, Ins stores the panel's directory in it, Del empties it. True when the
// panel's path was changed; the caller resets the cursor and reads the panel.
bool storedPathsList(PanelState& panel);

// Upper-cases the drive part (up to the first backslash) and replaces every
// further component by its spelling on disk. On failure the system message is
// shown with the path searched, the path is left as it was and the error is
// returned.
unsigned exactPath(Estring& path);
