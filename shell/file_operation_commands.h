#pragma once
// The rows of the command table for the file operations: copy, move, make
// directory, delete, attributes, case and date, by key and by menu entry.
#include "shell/command_table.h"

// The handler of one of these codes, or none.
CommandHandler findFileOperationCommand(int code);
