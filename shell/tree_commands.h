#pragma once
// Commands of the command table that reach the directory tree: the
// " Directory Tree " window (Alt-F10), the directory size count (Ctrl-Q) and
// the tree style of the Left and Right menus.
#include "shell/command_table.h"

// The handler of one of these codes, or none.
CommandHandler findTreeCommand(int code);
