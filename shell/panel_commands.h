#pragma once
// Commands of the command table that act on a panel as a whole: sort orders,
// styles, switching panels on and off, swapping them, hidden files, the screen
// lines, the stored directories and tags.
#include <cstdint>

// Sort order o (0 to 9) for a side; "reverse" is the caller's job.
void setPanelSort(int side, int order);
// The reverse of the side's order: o + 5 below 5, else o - 5.
void reversePanelSort(int side);
// Style 0 full, 1 brief, 2 wide, 3 tree for a side.
void setPanelStyle(int side, int style);

// Ctrl-F1, Ctrl-F2, Ctrl-P: one panel on or off.
void togglePanel(int side);
// Ctrl-O: both panels off together, or back on.
void togglePanels();
// Ctrl-H: hidden files shown or not.
void toggleHiddenFiles();
// Alt-F9 and Alt-Shift-F9.
void toggleScreenLines();
void toggleWideScreen();

// Ctrl + keypad digit (300 + d) and Ctrl + Shift + keypad digit (400 + d).
void goStoredDirectory(int slot);
void storeDirectory(int slot);

// value 1 tags, -1 untags, 0 toggles one entry; ".." is never tagged. The
// entry's line is redrawn when it is on the page.
void setEntryTag(int side, int index, int value);

// The re-read of a panel (changePanelDir with an empty name), then redrawn.
void rereadPanel(int side);
