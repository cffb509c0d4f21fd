#pragma once
// Commands of the command table that reach the tools: the viewer (F3) and the
// editor (F4, Alt-F4) on the cursor file, the info panel (Ctrl-L), the tag
// commands (Ctrl-T, Ctrl-Y, Ctrl/Alt + keypad plus and minus, the Files menu's
// group entries) and the panel filter of the pull-down menu.
#include "shell/command_table.h"

// The handler of one of these codes, or none.
CommandHandler findFileCommand(int code);

