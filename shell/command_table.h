#pragma once
// The command table of the main loop: every key code and menu command code
// the loop dispatches, with its handler. Codes that share an action share a
// handler; a handler gets the session and the code, and through loopState()
// the scan code and the shift state of the key.
#include <cstdint>

struct Session;
using CommandHandler = void (*)(Session& session, int code);

struct CommandEntry {
    int code;
    CommandHandler handler;
};

// The handler of a code, or none (the loop then applies the Alt-letter rule).
CommandHandler findCommand(int code);

// Key and command codes the loop and the table speak.
enum : int {
    KEY_CTRL_D = 4, KEY_CTRL_E = 5, KEY_CTRL_F = 6, KEY_BACKSPACE_CODE = 8, KEY_TAB_CODE = 9,
    KEY_CTRL_ENTER = 10, KEY_ENTER_CODE = 13, KEY_CTRL_N = 14, KEY_CTRL_O = 15, KEY_CTRL_P = 16,
    KEY_CTRL_R = 18, KEY_CTRL_S = 19, KEY_CTRL_U = 21, KEY_CTRL_X = 24, KEY_ESC_CODE = 27,
    KEY_CTRL_BACKSLASH = 28, KEY_CTRL_RBRACKET = 29, KEY_CTRL_UNDERSCORE = 31, KEY_CTRL_BACKSPACE = 127,
    KEY_ALT_BACKSPACE = 1014, KEY_SHIFT_TAB = 1015, KEY_ALT_BACKSLASH = 1043,
    KEY_F1 = 1059, KEY_F9 = 1067, KEY_F10 = 1068, KEY_HOME = 1071, KEY_UP = 1072, KEY_PGUP = 1073,
    KEY_LEFT = 1075, KEY_RIGHT = 1077, KEY_END = 1079, KEY_DOWN = 1080, KEY_PGDN = 1081, KEY_INS = 1082,
    KEY_DEL = 1083, KEY_SHIFT_F1 = 1084, KEY_SHIFT_F9 = 1092, KEY_SHIFT_F10 = 1093, KEY_CTRL_F1 = 1094,
    KEY_CTRL_F2 = 1095, KEY_CTRL_F3 = 1096, KEY_CTRL_F8 = 1101, KEY_ALT_F1 = 1104, KEY_ALT_F2 = 1105,
    KEY_ALT_F3 = 1106, KEY_ALT_F9 = 1112, KEY_CTRL_LEFT = 1115, KEY_CTRL_RIGHT = 1116, KEY_CTRL_END = 1117,
    KEY_CTRL_PGDN = 1118, KEY_CTRL_HOME = 1119, KEY_CTRL_PGUP = 1132, KEY_CTRL_UP = 1141,
    KEY_CTRL_DOWN = 1145, KEY_CTRL_INS = 1146, KEY_CTRL_DEL = 1147, KEY_ALT_UP = 1152, KEY_ALT_LEFT = 1155,
    KEY_ALT_RIGHT = 1157, KEY_ALT_DOWN = 1160,
    CMD_SORT_LEFT = 2001,    // + order 0..4, 2006 reverse
    CMD_SORT_RIGHT = 2007,   // + order 0..4, 2012 reverse
    CMD_BRIEF_LEFT = 2013, CMD_BRIEF_RIGHT = 2014, CMD_FULL_LEFT = 2015, CMD_FULL_RIGHT = 2016,
    CMD_REREAD_LEFT = 2019, CMD_WIDE_LEFT = 2020, CMD_WIDE_RIGHT = 2021, CMD_HIDDEN = 2302,
    CMD_PATH_PROMPT = 2303, CMD_FULL_SCREEN = 2305, CMD_CLOCK = 2306, CMD_TAG_DIRS = 2307,
    CMD_SAVE_SETUP = 2308, CMD_THOUSAND_SEP = 2310, CMD_RETAIN_COUNT = 2311, CMD_REREAD_RIGHT = 2411,
    CMD_MAKE_LINK = 2115,          // the Files menu's "Make Link", also Alt-Shift-F6
    CMD_DELETE_PERMANENTLY = 2116, // Shift-Del: F8 that never goes to the trash
};

constexpr uint8_t kBackspaceScan = 0x0E;
