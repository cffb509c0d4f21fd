#pragma once
// Choosing the drive a panel shows (Alt-F1, Alt-F2): a one-line dialog of the
// drive letters with the volume label of the highlighted one, and the switch
// of a panel to a drive's current directory with its retry prompt.
#include <cstdint>

#include "foundation/estring.h"

// The letter line of a drive map (bit 0 = A:): a space, then each letter
// followed by spacing - 1 spaces; spacing 3 for up to 12 drives, 2 for 13 to
// 18, 1 for more. `spacing` receives it; `letters` (27 bytes) the letters.
Estring driveLetterLine(uint32_t driveMap, int& spacing, char* letters);

// The dialog over the panel of `side`, the highlight on `current`. The chosen
// letter (upper case), or 0 when cancelled.
char driveDialog(int side, char current);

// Makes the panel of `side` show the current directory of drive number
// `drive` (1 = A:). mode 0 and 1 re-read the panel; mode 0 also switches a
// panel that is off on and draws it. 0, or -1 when the user gave up at the
// retry prompt.
int selectDrive(int side, int drive, int mode);

// Alt-F1 (side 0) and Alt-F2 (side 1): the dialog, then selectDrive with mode
// 0; for the side that is not active, the process's current directory is set
// back to the active panel's.
void chooseDrive(int side);

// Blocks until every label thread has ended (tests, shutdown). The dialog
// itself never waits for them: a slow drive must not hold up the keyboard.
void waitForDriveLabels();
