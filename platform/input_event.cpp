/*
 * Puts input events into readable words for messages and test output. A key is named by working
 * backwards from its character and scan code: the key tables are searched for an entry that yields
 * this pair under Alt, Ctrl, Shift or alone. The key printer adds the raw codes and flags to that
 * name, and the event printer hands keys on to it.
 */
#include "platform/input_event.h"

#include <cstdio>
#include <ostream>

#include "platform/key_tables.h"

namespace sys {

namespace {

// Indexed by keys::Key, so the order must be that of the enum; the assertion below catches a wrong
// count, not swapped names.
const char* const keyNames[] = {
    "None", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Up", "Down", "Left", "Right", "Home", "End", "Ins", "Del", "PgUp", "PgDn",
    "Keypad Ins", "Keypad End", "Keypad Down", "Keypad PgDn", "Keypad Left", "Keypad 5",
    "Keypad Right", "Keypad Home", "Keypad Up", "Keypad PgUp", "Keypad Del",
    "Keypad 0", "Keypad 1", "Keypad 2", "Keypad 3", "Keypad 4", "Keypad 5", "Keypad 6",
    "Keypad 7", "Keypad 8", "Keypad 9", "Keypad .", "Keypad +", "Keypad -", "Keypad *",
    "Keypad /", "Keypad Enter", "Enter", "Tab", "Backspace", "Esc", "Pause",
    "LShift", "RShift", "LCtrl", "RCtrl", "LAlt", "RAlt", "CapsLock", "NumLock", "ScrollLock",
};
static_assert(std::size(keyNames) == static_cast<size_t>(keys::Key::COUNT));

// Only the low byte shows: 0x13F prints as 3F.
std::string hex2(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02X", v & 0xFF);
    return b;
}

}  // namespace

std::string keyName(const KeyEvent& k) {
    if (k.flags & KEY_BREAK) return "Ctrl+Break";
    if (k.ch == 0 || k.ch == 0xE0) {
        int d = keys::keypadDigitOfCtrlScan(k.scan);
        if (k.ch == 0 && d >= 0) return std::string((k.shift & 3) ? "Ctrl+Shift+Keypad " : "Ctrl+Keypad ") + char('0' + d);
        for (int i = 1; i < static_cast<int>(keys::Key::COUNT); ++i) {
            const keys::ScanRow& r = keys::scanRow(static_cast<keys::Key>(i));
            std::string name = keyNames[i];
            // An event with character 0xE0 is compared only with rows whose own character is 0xE0;
            // with character 0 no row is skipped here.
            if (r.ch != k.ch && !(r.ch == 0xE0 && k.ch == 0xE0) && k.ch == 0xE0) continue;
            if (r.alt == k.scan && k.ch == 0 && r.alt) return "Alt+" + name;
            // Where Ctrl or Shift leaves the codes as they are without it, the codes cannot show
            // that modifier; the plain case below then takes Shift from the shift word.
            if (r.ctrl == k.scan && r.chCtrl == k.ch && (r.ctrl != r.plain || r.chCtrl != r.ch)) return "Ctrl+" + name;
            if (r.shift == k.scan && r.chShift == k.ch && (r.shift != r.plain || r.chShift != r.ch)) return "Shift+" + name;
            if (r.plain == k.scan && r.ch == k.ch) return ((k.shift & 3) ? "Shift+" : "") + name;
        }
        for (char c = ' '; c < 0x7F; ++c) {
            const keys::CharKey* ck = keys::charKey(static_cast<unsigned char>(c));
            if (ck && ck->altScan == k.scan && k.ch == 0) {
                // Letters are named in upper case, other keys by their unshifted character.
                char up = (ck->lower >= 'a' && ck->lower <= 'z') ? ck->upper : ck->lower;
                return std::string("Alt+") + up;
            }
        }
        return "Scan " + hex2(k.scan);
    }
    switch (k.ch) {
    // Both keys give this byte; only scan code 0x0E tells Backspace.
    case 0x08: return k.scan == 0x0E ? "Backspace" : "Ctrl+H";
    case 0x09: return "Tab";
    case 0x0D: return "Enter";
    case 0x0A: return "Ctrl+Enter";
    case 0x1B: return "Esc";
    case 0x7F: return "Ctrl+Backspace";
    default: break;
    }
    // 0x01 plus 0x40 is A, giving Ctrl+A.
    if (k.ch < 0x20) return std::string("Ctrl+") + char(k.ch + 0x40);
    if (k.ch < 0x7F) return std::string("'") + char(k.ch) + "'";
    return "Char " + hex2(k.ch);
}

void PrintTo(const KeyEvent& k, std::ostream* os) {
    *os << keyName(k) << " (" << hex2(k.ch) << ' ' << hex2(k.scan) << " shift 0x" << hex2(k.shift);
    if (k.flags & KEY_AMBIGUOUS) *os << " ambiguous";
    if (k.flags & KEY_REPEAT) *os << " repeat";
    if (k.flags & KEY_WHEEL) *os << " wheel";
    *os << ')';
}

void PrintTo(const InputEvent& e, std::ostream* os) {
    switch (e.kind) {
    case InputKind::KEY: *os << "Key "; PrintTo(e.key, os); break;
    case InputKind::SHIFT: *os << "Shift 0x" << hex2(e.shift); break;
    // The int casts matter: a uint8_t would be streamed as a character, so button 0 would print a
    // zero byte.
    case InputKind::MOUSE_REPORT:
        *os << "Mouse button " << int(e.report.button) << (e.report.motion ? " motion" : "")
            << (e.report.release ? " release" : "") << " at " << e.report.col << ',' << e.report.row
            << " shift 0x" << hex2(e.report.shift);
        break;
    case InputKind::POINTER:
        *os << "Pointer kind " << int(e.pointer.kind) << " at " << e.pointer.col << ',' << e.pointer.row
            << " shift 0x" << hex2(e.pointer.shift);
        break;
    case InputKind::PASTE: *os << "Paste \"" << e.text << '"'; break;
    case InputKind::FOCUS: *os << (e.focusIn ? "Focus in" : "Focus out"); break;
    case InputKind::REPLY:
        *os << "Reply " << int(e.reply) << " \"" << e.text << "\" " << e.value << ',' << e.value2;
        break;
    // Rows come first, as in 25x80.
    case InputKind::RESIZE: *os << "Resize " << e.value << 'x' << e.value2; break;
    }
}

}  // namespace sys
