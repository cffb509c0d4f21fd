#pragma once
// Commands of the command table that open the tools on the cursor file: the
// viewer (F3), the editor (F4, Alt-F4); the info panel (Ctrl-L) and the panel
// filter of the pull-down menu.
#include "shell/command_table.h"

// The handler of one of these codes, or none.
CommandHandler findFileCommand(int code);

// Start-up's /v and /e, the viewer's way into the editor, the info panel's drawing.
void installFileCommandHooks();
