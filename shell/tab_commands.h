#pragma once
// The tabs of a panel: a new tab on the panel's directory (Alt-F12), closing
// the active one (Alt-F11), the next and the previous (Ctrl-F12, Ctrl-F11),
// choosing one by a click on its name, and keeping them over a restart.
#include "shell/command_table.h"

enum : int { KEY_CTRL_F11 = 1137, KEY_CTRL_F12 = 1138, KEY_ALT_F11 = 1139, KEY_ALT_F12 = 1140 };

// The handler of one of these codes, or none.
CommandHandler findTabCommand(int code);

// Makes tab `index` of the panel on `side` the one it shows.
void chooseTab(int side, int index);

// The tabs file: written at exit and read at start when SaveTabs is on. A
// panel with a single tab leaves nothing in it.
void saveTabs();
void restoreTabs();
