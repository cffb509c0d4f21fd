#pragma once
// Message boxes and file-error prompts: a centred dialog with a message broken
// into lines, a detail line (shortened to fit, see message_lines.h) and one of
// four button sets. The answer is one key code: 'y' OK, Esc Cancel, and the
// letters of the other buttons, which also press them directly.
#include <cstdint>
#include <vector>

#include "foundation/estring.h"

// Kinds (low four bits) and the notice colour bit.
enum : int {
    MB_OK = 0,                 // "OK"
    MB_OK_CANCEL = 1,          // "OK" "Cancel"
    MB_OK_CANCEL_SKIP_ALL = 2, // "OK" "Cancel" "Skip" "All" "None"
    MB_RETRY_SKIP_CANCEL = 3,  // "Retry" "Skip" "Cancel"
    MB_NO_BUTTONS = 4,
    MB_NOTICE = 0x10,          // colour "Messages" instead of "Errors"
};

// Keys returned.
enum : int {
    MB_RESULT_OK = 121,      // 'y'
    MB_RESULT_CANCEL = 27,   // Esc
    MB_RESULT_SKIP = 115,    // 's'
    MB_RESULT_ALL = 97,      // 'a'
    MB_RESULT_NONE = 101,    // 'e'
    MB_RESULT_RETRY = 114,   // 'r'
};

// Asks through the installed user prompt (foundation/user_prompt.h) when one
// other than the box is installed, else shows the box.
uint8_t messageBox(const char* message, const char* detail, int kind);
// The box itself, the program's user prompt.
uint8_t showMessageBox(const char* message, const char* detail, int kind);
// The same with further lines below the detail (each shortened as the detail
// is), above the buttons; the box widens for them within the screen.
uint8_t showMessageBoxWithLines(const char* message, const char* detail, int kind, const std::vector<Estring>& below);
// Those lines in the program's box; any other prompt installed (or none) is
// asked as askUser asks it, without them.
uint8_t messageBoxWithLines(const char* message, const char* detail, int kind, const std::vector<Estring>& below);

// Shows the message for a failed file operation with `name` as detail
// (`altDetail` instead for 3 and 206 when given). Cancel sets error to -1; every
// answer but Retry sets giveUp.
void reportFileError(int& error, bool& giveUp, const char* name, const char* altDetail = nullptr);

// The message reportFileError shows for an error and the kind it uses; null
// message for codes that show the system message.
const char* fileErrorMessage(int error, int& kind);
