#pragma once
// The small dialogs of the commands that take a name: "View the file:" /
// "Edit the file:" (Shift-F3, Shift-F4) and the .LONGNAME extended attribute
// (F11). Each edits the caller's buffer of 256 bytes; true on Enter.
bool askFileToOpen(bool view, char name[256]);
bool askLongName(char text[256]);
