#pragma once
// Command-table rows that run programs and open files with programs: the
// user menu, View and Edit through the settings and associations, by name,
// Alt-Enter, the manual, desktop objects, the .LONGNAME dialog and editing
// the ini and menu files.
#include "shell/command_table.h"

// The handler of one of these codes, or none.
CommandHandler findLauncherCommand(int code);

// After a program ran: the showing panels re-read and the screen redrawn.
void afterProgram();
// The window title back to the program's own.
void restoreTitle();
