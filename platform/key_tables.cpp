/*
 * Supplies the constant data for turning terminal key sequences into keys, and keys into the
 * character and scan code a PC gives for them. A sequence row yields a Key with modifiers, and
 * scanRow then uses that Key as an index into scanTable. A kitty key number joins the same path
 * through kittyKey, while an ordinary character is looked up by charKey instead. Nothing here
 * changes at run time, so the functions can be called in any order. The rows of scanTable must
 * stay in the order of the Key enumerators, so a new key has to be inserted at the same place in
 * both.
 */
#include "platform/key_tables.h"

#include <algorithm>
#include <string_view>

namespace sys::keys {

// Adjacent string literals are joined, so CSI "A" becomes the three bytes ESC [ A. The escape \x1b
// would swallow any hex digits that follow it; '[' and 'O' are not hex digits, so they end it.
#define CSI "\x1b["
#define SS3 "\x1bO"

// Legacy xterm family (xterm, VTE, Konsole, Alacritty, kitty before the push),
// tmux, rxvt and GNU screen. Modified forms (CSI 1;5A, CSI 15;2~, SS3 5P) are
// normalised to these before the look-up.
const SeqRow sequenceTable[] = {
    {CSI "A", Key::UP, 0},      {CSI "B", Key::DOWN, 0},    {CSI "C", Key::RIGHT, 0},
    {CSI "D", Key::LEFT, 0},    {CSI "E", Key::KP_NAV5, 0},  {CSI "F", Key::END, 0},
    {CSI "H", Key::HOME, 0},    {CSI "Z", Key::TAB, MOD_SHIFT},
    {CSI "P", Key::F1, 0},      {CSI "Q", Key::F2, 0},      {CSI "R", Key::F3, 0},
    {CSI "S", Key::F4, 0},
    {SS3 "A", Key::UP, 0},      {SS3 "B", Key::DOWN, 0},    {SS3 "C", Key::RIGHT, 0},
    {SS3 "D", Key::LEFT, 0},    {SS3 "E", Key::KP_NAV5, 0},  {SS3 "F", Key::END, 0},
    {SS3 "H", Key::HOME, 0},    {SS3 "P", Key::F1, 0},      {SS3 "Q", Key::F2, 0},
    {SS3 "R", Key::F3, 0},      {SS3 "S", Key::F4, 0},
    // Keypad in application mode (ESC =) with Num Lock on, or xterm's keypad operators.
    {SS3 "p", Key::KP0, 0},     {SS3 "q", Key::KP1, 0},     {SS3 "r", Key::KP2, 0},
    {SS3 "s", Key::KP3, 0},     {SS3 "t", Key::KP4, 0},     {SS3 "u", Key::KP5, 0},
    {SS3 "v", Key::KP6, 0},     {SS3 "w", Key::KP7, 0},     {SS3 "x", Key::KP8, 0},
    {SS3 "y", Key::KP9, 0},     {SS3 "n", Key::KP_DOT, 0},   {SS3 "j", Key::KP_STAR, 0},
    {SS3 "k", Key::KP_PLUS, 0},  {SS3 "m", Key::KP_MINUS, 0}, {SS3 "o", Key::KP_SLASH, 0},
    {SS3 "M", Key::KP_ENTER, 0},
    {CSI "1~", Key::HOME, 0},   {CSI "2~", Key::INS, 0},    {CSI "3~", Key::DEL, 0},
    {CSI "4~", Key::END, 0},    {CSI "5~", Key::PG_UP, 0},   {CSI "6~", Key::PG_DN, 0},
    {CSI "7~", Key::HOME, 0},   {CSI "8~", Key::END, 0},
    {CSI "11~", Key::F1, 0},    {CSI "12~", Key::F2, 0},    {CSI "13~", Key::F3, 0},
    {CSI "14~", Key::F4, 0},    {CSI "15~", Key::F5, 0},    {CSI "17~", Key::F6, 0},
    {CSI "18~", Key::F7, 0},    {CSI "19~", Key::F8, 0},    {CSI "20~", Key::F9, 0},
    {CSI "21~", Key::F10, 0},   {CSI "23~", Key::F11, 0},   {CSI "24~", Key::F12, 0},
    // F13..F20: what the Linux console and rxvt send for Shift+F3..Shift+F10.
    {CSI "25~", Key::F3, MOD_SHIFT},  {CSI "26~", Key::F4, MOD_SHIFT},
    {CSI "28~", Key::F5, MOD_SHIFT},  {CSI "29~", Key::F6, MOD_SHIFT},
    {CSI "31~", Key::F7, MOD_SHIFT},  {CSI "32~", Key::F8, MOD_SHIFT},
    {CSI "33~", Key::F9, MOD_SHIFT},  {CSI "34~", Key::F10, MOD_SHIFT},
    // Linux console F1..F5.
    {CSI "[A", Key::F1, 0},     {CSI "[B", Key::F2, 0},     {CSI "[C", Key::F3, 0},
    {CSI "[D", Key::F4, 0},     {CSI "[E", Key::F5, 0},
};
// The header declares the array without a bound, so its length can only be taken here, where the
// initialiser is visible. Code that walks the table must use this count, because there is no end
// row.
const size_t sequenceTableSize = std::size(sequenceTable);

// The Linux console's keypad in application mode: its operators use the letters
// that xterm gives F2..F4, which the console sends as CSI [B..[D instead.
const SeqRow linuxVtTable[] = {
    {SS3 "l", Key::KP_PLUS, 0},  {SS3 "S", Key::KP_MINUS, 0}, {SS3 "R", Key::KP_STAR, 0},
    {SS3 "Q", Key::KP_SLASH, 0},
};
// The Q, R and S rows repeat sequences of sequenceTable with other keys, so the two tables cannot
// be merged: SS3 S is F4 there and the keypad minus here. Only SS3 l is new.
const size_t linuxVtTableSize = std::size(linuxVtTable);

#undef CSI
#undef SS3

namespace {

// Stands in the character columns to tell these keys from their keypad twins, which share the scan
// code: UP gives 0xE0 with 0x48, KP_NAV8 gives 0 with 0x48.
constexpr uint8_t G = 0xE0;  // grey cursor-block keys

// Columns are the key, its character plain, with Shift and with Ctrl, then its scan code plain,
// with Shift, Ctrl and Alt. Shift+F1 thus reads character 0 and scan 0x54, and Ctrl+Enter reads
// 0x0A and 0x1C. The last column of the keypad digits is 0 because Alt with them has no scan code
// of its own. Rows that are zero throughout, such as PAUSE and the lock keys, only keep the index
// aligned.
const ScanRow scanTable[] = {
    {Key::NONE, 0, 0, 0, 0, 0, 0, 0},
    {Key::F1, 0, 0, 0, 0x3B, 0x54, 0x5E, 0x68},
    {Key::F2, 0, 0, 0, 0x3C, 0x55, 0x5F, 0x69},
    {Key::F3, 0, 0, 0, 0x3D, 0x56, 0x60, 0x6A},
    {Key::F4, 0, 0, 0, 0x3E, 0x57, 0x61, 0x6B},
    {Key::F5, 0, 0, 0, 0x3F, 0x58, 0x62, 0x6C},
    {Key::F6, 0, 0, 0, 0x40, 0x59, 0x63, 0x6D},
    {Key::F7, 0, 0, 0, 0x41, 0x5A, 0x64, 0x6E},
    {Key::F8, 0, 0, 0, 0x42, 0x5B, 0x65, 0x6F},
    {Key::F9, 0, 0, 0, 0x43, 0x5C, 0x66, 0x70},
    {Key::F10, 0, 0, 0, 0x44, 0x5D, 0x67, 0x71},
    {Key::F11, 0, 0, 0, 0x85, 0x87, 0x89, 0x8B},
    {Key::F12, 0, 0, 0, 0x86, 0x88, 0x8A, 0x8C},
    {Key::UP, G, G, G, 0x48, 0x48, 0x8D, 0x98},
    {Key::DOWN, G, G, G, 0x50, 0x50, 0x91, 0xA0},
    {Key::LEFT, G, G, G, 0x4B, 0x4B, 0x73, 0x9B},
    {Key::RIGHT, G, G, G, 0x4D, 0x4D, 0x74, 0x9D},
    {Key::HOME, G, G, G, 0x47, 0x47, 0x77, 0x97},
    {Key::END, G, G, G, 0x4F, 0x4F, 0x75, 0x9F},
    {Key::INS, G, G, G, 0x52, 0x52, 0x92, 0xA2},
    {Key::DEL, G, G, G, 0x53, 0x53, 0x93, 0xA3},
    {Key::PG_UP, G, G, G, 0x49, 0x49, 0x84, 0x99},
    {Key::PG_DN, G, G, G, 0x51, 0x51, 0x76, 0xA1},
    {Key::KP_NAV0, 0, 0, 0, 0x52, 0x52, 0x92, 0},
    {Key::KP_NAV1, 0, 0, 0, 0x4F, 0x4F, 0x75, 0},
    {Key::KP_NAV2, 0, 0, 0, 0x50, 0x50, 0x91, 0},
    {Key::KP_NAV3, 0, 0, 0, 0x51, 0x51, 0x76, 0},
    {Key::KP_NAV4, 0, 0, 0, 0x4B, 0x4B, 0x73, 0},
    {Key::KP_NAV5, 0, 0, 0, 0x4C, 0x4C, 0x8F, 0},
    {Key::KP_NAV6, 0, 0, 0, 0x4D, 0x4D, 0x74, 0},
    {Key::KP_NAV7, 0, 0, 0, 0x47, 0x47, 0x77, 0},
    {Key::KP_NAV8, 0, 0, 0, 0x48, 0x48, 0x8D, 0},
    {Key::KP_NAV9, 0, 0, 0, 0x49, 0x49, 0x84, 0},
    {Key::KP_DEL, 0, 0, 0, 0x53, 0x53, 0x93, 0},
    {Key::KP0, '0', '0', 0, 0x52, 0x52, 0x92, 0},
    {Key::KP1, '1', '1', 0, 0x4F, 0x4F, 0x75, 0},
    {Key::KP2, '2', '2', 0, 0x50, 0x50, 0x91, 0},
    {Key::KP3, '3', '3', 0, 0x51, 0x51, 0x76, 0},
    {Key::KP4, '4', '4', 0, 0x4B, 0x4B, 0x73, 0},
    {Key::KP5, '5', '5', 0, 0x4C, 0x4C, 0x8F, 0},
    {Key::KP6, '6', '6', 0, 0x4D, 0x4D, 0x74, 0},
    {Key::KP7, '7', '7', 0, 0x47, 0x47, 0x77, 0},
    {Key::KP8, '8', '8', 0, 0x48, 0x48, 0x8D, 0},
    {Key::KP9, '9', '9', 0, 0x49, 0x49, 0x84, 0},
    {Key::KP_DOT, '.', '.', 0, 0x53, 0x53, 0x93, 0},
    {Key::KP_PLUS, '+', '+', 0, 0x4E, 0x4E, 0x90, 0x4E},
    {Key::KP_MINUS, '-', '-', 0, 0x4A, 0x4A, 0x8E, 0x4A},
    {Key::KP_STAR, '*', '*', 0, 0x37, 0x37, 0x96, 0x37},
    {Key::KP_SLASH, '/', '/', 0, 0xE0, 0xE0, 0x95, 0xA4},
    {Key::KP_ENTER, 0x0D, 0x0D, 0x0A, 0xE0, 0xE0, 0xE0, 0xA6},
    {Key::ENTER, 0x0D, 0x0D, 0x0A, 0x1C, 0x1C, 0x1C, 0x1C},
    {Key::TAB, 0x09, 0, 0, 0x0F, 0x0F, 0x94, 0xA5},
    {Key::BACKSPACE, 0x08, 0x08, 0x7F, 0x0E, 0x0E, 0x0E, 0x0E},
    {Key::ESC, 0x1B, 0x1B, 0x1B, 0x01, 0x01, 0x01, 0x01},
    {Key::PAUSE, 0, 0, 0, 0, 0, 0, 0},
    {Key::L_SHIFT, 0, 0, 0, 0, 0, 0, 0},
    {Key::R_SHIFT, 0, 0, 0, 0, 0, 0, 0},
    {Key::L_CTRL, 0, 0, 0, 0, 0, 0, 0},
    {Key::R_CTRL, 0, 0, 0, 0, 0, 0, 0},
    {Key::L_ALT, 0, 0, 0, 0, 0, 0, 0},
    {Key::R_ALT, 0, 0, 0, 0, 0, 0, 0},
    {Key::CAPS_LOCK, 0, 0, 0, 0, 0, 0, 0},
    {Key::NUM_LOCK, 0, 0, 0, 0, 0, 0, 0},
    {Key::SCROLL_LOCK, 0, 0, 0, 0, 0, 0, 0},
};
// Catches a missing or surplus row, since COUNT equals the number of enumerators before it. It
// does not check the order: two swapped rows still compile, and each key would then get the
// other's codes.
static_assert(std::size(scanTable) == static_cast<size_t>(Key::COUNT));

// Alt+1..Alt+0 have their own scan codes (0x78..0x81), as do Alt+- and Alt+=.
const CharKey charTable[] = {
    {'1', '!', 0x02, 0, 0x78},    {'2', '@', 0x03, 0, 0x79},    {'3', '#', 0x04, 0, 0x7A},
    {'4', '$', 0x05, 0, 0x7B},    {'5', '%', 0x06, 0, 0x7C},    {'6', '^', 0x07, 0x1E, 0x7D},
    {'7', '&', 0x08, 0, 0x7E},    {'8', '*', 0x09, 0, 0x7F},    {'9', '(', 0x0A, 0, 0x80},
    {'0', ')', 0x0B, 0, 0x81},    {'-', '_', 0x0C, 0x1F, 0x82}, {'=', '+', 0x0D, 0, 0x83},
    {'q', 'Q', 0x10, 0x11, 0x10}, {'w', 'W', 0x11, 0x17, 0x11}, {'e', 'E', 0x12, 0x05, 0x12},
    {'r', 'R', 0x13, 0x12, 0x13}, {'t', 'T', 0x14, 0x14, 0x14}, {'y', 'Y', 0x15, 0x19, 0x15},
    {'u', 'U', 0x16, 0x15, 0x16}, {'i', 'I', 0x17, 0x09, 0x17}, {'o', 'O', 0x18, 0x0F, 0x18},
    {'p', 'P', 0x19, 0x10, 0x19}, {'[', '{', 0x1A, 0x1B, 0x1A}, {']', '}', 0x1B, 0x1D, 0x1B},
    {'a', 'A', 0x1E, 0x01, 0x1E}, {'s', 'S', 0x1F, 0x13, 0x1F}, {'d', 'D', 0x20, 0x04, 0x20},
    {'f', 'F', 0x21, 0x06, 0x21}, {'g', 'G', 0x22, 0x07, 0x22}, {'h', 'H', 0x23, 0x08, 0x23},
    {'j', 'J', 0x24, 0x0A, 0x24}, {'k', 'K', 0x25, 0x0B, 0x25}, {'l', 'L', 0x26, 0x0C, 0x26},
    {';', ':', 0x27, 0, 0x27},    {'\'', '"', 0x28, 0, 0x28},   {'`', '~', 0x29, 0, 0x29},
    {'\\', '|', 0x2B, 0x1C, 0x2B},
    {'z', 'Z', 0x2C, 0x1A, 0x2C}, {'x', 'X', 0x2D, 0x18, 0x2D}, {'c', 'C', 0x2E, 0x03, 0x2E},
    {'v', 'V', 0x2F, 0x16, 0x2F}, {'b', 'B', 0x30, 0x02, 0x30}, {'n', 'N', 0x31, 0x0E, 0x31},
    {'m', 'M', 0x32, 0x0D, 0x32}, {',', '<', 0x33, 0, 0x33},    {'.', '>', 0x34, 0, 0x34},
    {'/', '?', 0x35, 0x1F, 0x35}, {' ', ' ', 0x39, 0, 0x39},
};

// Indexed by digit, and equal to the Ctrl column of KP0..KP9 and KP_NAV0..KP_NAV9 in scanTable; a
// change to one must be made in the other. The ten values are distinct and nonzero, which the
// reverse look-up depends on.
constexpr uint8_t keypadCtrl[10] = {0x92, 0x75, 0x91, 0x76, 0x73, 0x8F, 0x74, 0x77, 0x8D, 0x84};

}  // namespace

// Gives a row for whatever value comes in, so callers need no null check. COUNT or a larger number
// falls back to row 0, the NONE row with its zero codes. The reference points into the constant
// table and stays valid for the whole run.
const ScanRow& scanRow(Key key) {
    auto i = static_cast<size_t>(key);
    return scanTable[i < std::size(scanTable) ? i : 0];
}

// Both characters of a key lead to the same row, so the result does not say whether Shift was
// involved: '!' and '1' both give scan 0x02, and the caller must compare c with upper to know. No
// character occurs in two rows, so the first match is the only one. Control characters and
// anything outside ASCII give null.
const CharKey* charKey(char32_t c) {
    // Going through unsigned char keeps a plain char from being sign-extended to a huge char32_t
    // where char is signed.
    for (const CharKey& k : charTable)
        if (static_cast<char32_t>(static_cast<unsigned char>(k.lower)) == c ||
            static_cast<char32_t>(static_cast<unsigned char>(k.upper)) == c)
            return &k;
    return nullptr;
}

// 0 is free to mean "not a digit" because no entry of the table is 0; digit 5 gives 0x8F.
uint8_t keypadCtrlScan(int digit) { return digit >= 0 && digit <= 9 ? keypadCtrl[digit] : 0; }

// Searches the same table backwards, so 0x8D gives 8. The scan code alone does not identify the
// keypad: Ctrl with the grey Up key also carries 0x8D and gives 8 here, the difference being its
// character 0xE0.
int keypadDigitOfCtrlScan(uint8_t scan) {
    for (int d = 0; d < 10; ++d)
        if (keypadCtrl[d] == scan) return d;
    return -1;
}

Key kittyKey(uint32_t code) {
    // The ten digits are consecutive in both numberings, so an offset is enough: 57404 - 57399 = 5
    // gives KP5. This holds only while KP0..KP9 stay adjacent and ascending in Key.
    if (code >= 57399 && code <= 57408) return static_cast<Key>(static_cast<int>(Key::KP0) + (code - 57399));
    switch (code) {
    case 57358: return Key::CAPS_LOCK;
    case 57359: return Key::SCROLL_LOCK;
    case 57360: return Key::NUM_LOCK;
    case 57362: return Key::PAUSE;
    case 57409: return Key::KP_DOT;
    case 57410: return Key::KP_SLASH;
    case 57411: return Key::KP_STAR;
    case 57412: return Key::KP_MINUS;
    case 57413: return Key::KP_PLUS;
    case 57414: return Key::KP_ENTER;
    // These numbers do not follow the digits (57417 is 4, 57418 is 6, 57419 is 8), so each needs
    // its own case instead of an offset.
    case 57417: return Key::KP_NAV4;
    case 57418: return Key::KP_NAV6;
    case 57419: return Key::KP_NAV8;
    case 57420: return Key::KP_NAV2;
    case 57421: return Key::KP_NAV9;
    case 57422: return Key::KP_NAV3;
    case 57423: return Key::KP_NAV7;
    case 57424: return Key::KP_NAV1;
    case 57425: return Key::KP_NAV0;
    case 57426: return Key::KP_DEL;
    case 57427: return Key::KP_NAV5;
    // Left and right modifiers are separate keys, so that releasing one need not cancel the other.
    // The numbers 57444 to 57446 between the two groups have no case and give NONE.
    case 57441: return Key::L_SHIFT;
    case 57442: return Key::L_CTRL;
    case 57443: return Key::L_ALT;
    case 57447: return Key::R_SHIFT;
    case 57448: return Key::R_CTRL;
    case 57449: return Key::R_ALT;
    // Ordinary characters arrive here too: the 97 of CSI 97;5u gives NONE, which means "not one of
    // these special keys" and not that the input is bad.
    default: return Key::NONE;
    }
}

// Checks a table for sequences that a byte-by-byte reader could not tell apart, because the
// shorter is complete before the longer one ends. Every ordered pair is tried, so the position of
// the rows does not matter. first receives the shorter sequence and second the longer; either
// pointer may be null, and both strings are left untouched when the result is false.
bool findPrefixConflict(const SeqRow* rows, size_t n, std::string* first, std::string* second) {
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            // A row is a prefix of itself, so without this any table with a row would report a
            // conflict.
            if (i == j) continue;
            std::string_view a = rows[i].seq, b = rows[j].seq;
            // Equal lengths are let through on purpose of the test's <=, so a sequence listed
            // twice also counts. ESC [ 1 ~ and ESC [ 1 1 ~ do not clash, as they differ at the
            // fourth byte.
            if (a.size() <= b.size() && b.substr(0, a.size()) == a) {
                if (first) *first = std::string(a);
                if (second) *second = std::string(b);
                return true;
            }
        }
    }
    return false;
}

}  // namespace sys::keys
