#pragma once
// The screen half of start-up and shutdown: the terminal session, the input
// reader and the hooks that connect them to the shell (clock, Ctrl-Break,
// resize, progress window), the session title, and the restore at exit.
#include <cstdint>

// True once the terminal session is running (false without a terminal).
bool screenReady();

// Terminal, keyboard and mouse set up for the program.
void setUpScreen();
// At shutdown: panel windows, input, the last two lines, the title
// and the terminal. Idempotent.
void restoreScreen();

// The session title: "Dudoro/2 V2.12" for no text, else "ZU/2: " and the text,
// cut to 60 characters.
void setTitle(const char* text);
// The title setTitle last set ("" before the first).
const char* currentTitle();
// The title text for an argument, as setTitle sets it.
const char* titleFor(const char* text, char* buffer, int size);

// The Ctrl-Break key at rest: "Terminate ZU/2 ?"; Y or Enter end the program
// with exit code 3 (the terminal restored first).
void ctrlBreakAtRest();

// The NumLock option: a terminal offers no way to set the keyboard's lock
// state, so this only keeps the setting.
void applyNumLock();

// The " Reading directory" window DirReadProgress shows after a second.
void openReadProgressWindow();
void updateReadProgressWindow(char spinner, int32_t count);
void closeReadProgressWindow();
