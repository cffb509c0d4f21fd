#pragma once
// What the terminal input side delivers: PC keys ({char, scan, shift} as the
// original keyboard service gave them), shift-state changes, mouse reports,
// pasted text, focus changes, replies to our start-up queries and resizes.
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace sys {

using Millis = std::chrono::milliseconds;  // on the monotonic clock

// The PC shift word.
enum : uint16_t {
    SHIFT_RIGHT = 0x01,
    SHIFT_LEFT = 0x02,
    SHIFT_CTRL = 0x04,
    SHIFT_ALT = 0x08,
    SHIFT_SCROLL = 0x10,
    SHIFT_NUM = 0x20,
    SHIFT_CAPS = 0x40,
    SHIFT_INSERT = 0x80,
    SHIFT_KEYS = 0x0F,   // the keys held, as opposed to the lock states
    SHIFT_LOCKS = 0x70,
};

// KeyEvent::flags.
enum : uint8_t {
    KEY_AMBIGUOUS = 0x01,  // the terminal's byte also means another PC key (Ctrl-H/Ctrl-Backspace, + - *, LF)
    KEY_REPEAT = 0x02,     // an auto-repeat the terminal reported as such
    KEY_BREAK = 0x04,      // Ctrl+Pause: the Ctrl-Break key
    KEY_WHEEL = 0x08,      // made from a wheel notch: every one counts, none is an auto-repeat
};

struct KeyEvent {
    uint8_t ch = 0;     // 0: extended key; 0xE0: grey cursor-block key
    uint8_t scan = 0;
    uint16_t shift = 0;
    uint8_t flags = 0;
    bool operator==(const KeyEvent&) const = default;
};

// A mouse report as the terminal sent it (SGR 1006 or X10), cells from 0.
struct MouseReport {
    uint8_t button = 0;  // 0 left, 1 middle, 2 right, 3 none; 64..67 wheel up/down/left/right
    bool motion = false;
    bool release = false;
    uint16_t shift = 0;  // Shift/Alt/Ctrl held, as PC shift bits
    int col = 0, row = 0;
    bool operator==(const MouseReport&) const = default;
};

// Pointer events after button tracking: the kinds of the mouse event record.
enum : uint8_t {
    MOUSE_LEFT_DOWN = 0,
    MOUSE_RIGHT_DOWN = 1,
    MOUSE_LEFT_DRAG = 2,
    MOUSE_RIGHT_DRAG = 3,
    MOUSE_DOUBLE_CLICK = 4,
    MOUSE_LEFT_UP = 5,
    MOUSE_RIGHT_UP = 6,
    MOUSE_MOVED = 7,  // moved with no button: not reported to callers, only remembered
};

struct PointerEvent {
    uint8_t kind = 0;
    int col = 0, row = 0;
    uint16_t shift = 0;
    bool operator==(const PointerEvent&) const = default;
};

enum class ReplyKind : uint8_t {
    KITTY_FLAGS,  // CSI ? flags u: value = flags
    VERSION,     // DCS > | text ST: text
    DA2,         // CSI > a;b;c c: text = the parameters
    DA1,         // CSI ? ... c: text = the parameters
    CURSOR_POS,   // CSI row;col R (only while one is awaited): value = row, value2 = col
};

enum class InputKind : uint8_t {
    KEY,
    SHIFT,        // shift: the new shift word (a modifier key alone went down or up)
    MOUSE_REPORT,  // report: straight from the decoder
    POINTER,      // pointer: after button tracking (the reader's output)
    PASTE,        // text: code-page bytes of a bracketed paste
    FOCUS,        // focusIn
    REPLY,
    RESIZE,       // value = rows, value2 = cols
};

struct InputEvent {
    InputKind kind = InputKind::KEY;
    KeyEvent key;
    uint16_t shift = 0;
    MouseReport report;
    PointerEvent pointer;
    bool focusIn = false;
    ReplyKind reply = ReplyKind::DA1;
    int value = 0, value2 = 0;
    std::string text;

    static InputEvent ofKey(uint8_t ch, uint8_t scan, uint16_t shift = 0, uint8_t flags = 0) {
        InputEvent e;
        e.key = {ch, scan, shift, flags};
        return e;
    }
    static InputEvent ofShift(uint16_t shift) {
        InputEvent e;
        e.kind = InputKind::SHIFT;
        e.shift = shift;
        return e;
    }
    bool operator==(const InputEvent&) const = default;
};

// GoogleTest printers, so that a failing row reads "Key F5 (00 3F shift 0x02)".
void PrintTo(const KeyEvent& k, std::ostream* os);
void PrintTo(const InputEvent& e, std::ostream* os);
// A readable name for a PC key ("Ctrl+Left", "Alt+X", "'a'"); for messages and tests.
std::string keyName(const KeyEvent& k);

}  // namespace sys
