#pragma once
// The two tables of data behind the key decoder: terminal sequences -> a key
// and its modifiers, and each key -> its PC character and scan code plain and
// with Shift, Ctrl and Alt. Characters of the main keyboard have a third table
// (the US layout: the scan code of the key that carries the character).
#include <cstddef>
#include <cstdint>
#include <string>

namespace sys::keys {

// Keys that are not plain characters. The keypad's cursor keys (Num Lock off)
// are KpNav0..KpNav9 in digit order, so KpNav5 is the keypad's centre key.
enum class Key : uint8_t {
    NONE,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    UP, DOWN, LEFT, RIGHT, HOME, END, INS, DEL, PG_UP, PG_DN,
    KP_NAV0, KP_NAV1, KP_NAV2, KP_NAV3, KP_NAV4, KP_NAV5, KP_NAV6, KP_NAV7, KP_NAV8, KP_NAV9, KP_DEL,
    KP0, KP1, KP2, KP3, KP4, KP5, KP6, KP7, KP8, KP9, KP_DOT,
    KP_PLUS, KP_MINUS, KP_STAR, KP_SLASH, KP_ENTER,
    ENTER, TAB, BACKSPACE, ESC, PAUSE,
    L_SHIFT, R_SHIFT, L_CTRL, R_CTRL, L_ALT, R_ALT, CAPS_LOCK, NUM_LOCK, SCROLL_LOCK,
    COUNT
};

// Modifiers as the xterm family counts them (the sequence parameter is 1 + these).
enum : uint8_t { MOD_SHIFT = 1, MOD_ALT = 2, MOD_CTRL = 4 };

struct SeqRow {
    const char* seq;  // normalised: "\x1b[A", "\x1b[15~", "\x1bOP", "\x1b[[A"
    Key key;
    uint8_t mods;     // modifiers the sequence itself stands for (Shift-Tab, VT Shift+F3)
};

// Every dialect at once; rows that differ on the Linux console come first in
// linuxVtTable and win there.
extern const SeqRow sequenceTable[];
extern const size_t sequenceTableSize;
extern const SeqRow linuxVtTable[];
extern const size_t linuxVtTableSize;

// ch: the character with no modifier, with Shift, with Ctrl (Alt always gives 0);
// a scan of 0 means the combination does not exist on a PC, and the plain key is
// given with the modifier in the shift word only.
struct ScanRow {
    Key key;
    uint8_t ch, chShift, chCtrl;
    uint8_t plain, shift, ctrl, alt;
};
const ScanRow& scanRow(Key key);

// A character key of the US layout.
struct CharKey {
    char lower, upper;
    uint8_t scan;
    uint8_t ctrlCh;   // the control character Ctrl gives, 0 when none
    uint8_t altScan;  // Alt+key: the PC gives 0 and this scan code
};
const CharKey* charKey(char32_t c);  // by either of its characters; null when none

// Keypad digit d as the Ctrl scan code (Ctrl+keypad digit = 300 + d).
uint8_t keypadCtrlScan(int digit);
// The digit of a Ctrl+keypad scan code, -1 when it is none.
int keypadDigitOfCtrlScan(uint8_t scan);

// Kitty's private-use key numbers (CSI code u); None when unknown.
Key kittyKey(uint32_t code);

// The first pair where one sequence is a prefix of the other; false when none.
bool findPrefixConflict(const SeqRow* rows, size_t n, std::string* first, std::string* second);

}  // namespace sys::keys
