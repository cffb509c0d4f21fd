#pragma once
// Enter on the command line and on the cursor entry.
#include "commands/run_command.h"
