#pragma once
// The help viewer: F1 shows the help topic of the place the user is in, in a
// large framed window that scrolls with the keys and the mouse. The help text
// is one file beside the program (programFile kind 0, "vnh"), read whole into
// memory once at start-up; see help_file.h for its layout.
#include <cstddef>
#include <cstdint>

// Topic numbers of the callers.
enum HelpTopic : int {
    HELP_CONTENTS = 0, HELP_PANELS = 1, HELP_VIEWER = 2, HELP_EDITOR = 3, HELP_CONFIGURATION = 4,
    HELP_DIRECTORY_HISTORY = 5, HELP_CONFIRMATIONS = 6, HELP_FILE_FIND = 7, HELP_ATTRIBUTES = 8,
    HELP_COMPARE = 9, HELP_USER_MENU_FILE = 10, HELP_INI_FILE = 11, HELP_SIDE_MENUS = 100,
    HELP_FILES_MENU = 101, HELP_COMMANDS_MENU = 102, HELP_OPTIONS_MENU = 103,
};

// Reads the help file into memory; a missing or unreadable file leaves no help
// data and shows nothing. Beside the program first, then in the data directory
// of an installed program (<prefix>/share/vn beside <prefix>/bin).
void loadHelp();
// Shows a topic until the user closes the window (Esc, or a left click outside
// it); the screen under the window is restored and the cursor stays hidden.
// Without help data: "Help not loaded".
void showHelp(int topic);

class Dialog;
// Runs a dialog that has a help topic: F1, or its "Help" push button made
// with the key F1 (1059), shows the topic and the dialog stays open as it
// was. The result is the key that ended the dialog otherwise.
int runDialogWithHelp(Dialog& dialog, int topic);

// The help data in memory (null when none was read).
const uint8_t* helpData();
size_t helpDataSize();
// Tests: help data from memory (copied); null and 0 forget it.
void setHelpData(const uint8_t* data, size_t size);
