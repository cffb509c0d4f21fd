#pragma once
// The one way any part of the program tells the user something or asks a
// question: a message, a detail line and a kind (the message box kinds of
// dialogs/message_box.h), answered with a key code. The program installs the
// dialogs' message box at start; tests install their own to record or answer.
#include <cstdint>

using UserPrompt = uint8_t (*)(const char* message, const char* detail, int kind);

// Installs `prompt` (null: none) and returns the one it replaces.
UserPrompt setUserPrompt(UserPrompt prompt);
UserPrompt currentUserPrompt();

// Asks through the installed prompt. Without one the message goes to standard
// error and the answer is Esc (27), the answer that cancels.
uint8_t askUser(const char* message, const char* detail, int kind);
