// The editor's key dispatch: the command keys (commandKey, editor_commands.cpp)
// first, then the editing and movement keys of the model.
#include "editor/vn_editor.h"

#include "platform/input_event.h"
#include "screen/input.h"

namespace {
constexpr int
    kEnter = 13, kBackspace = 8, kTab = 9, kCtrlY = 25, kCtrlQ = 17, kCtrlBackspace = 127,
    kAltBackspace = 1014, kHome = 1071, kUp = 1072, kPgUp = 1073, kLeft = 1075, kRight = 1077,
    kEnd = 1079, kDown = 1080, kPgDn = 1081, kDel = 1083, kCtrlLeft = 1115, kCtrlRight = 1116,
    kCtrlEnd = 1117, kCtrlPgDn = 1118, kCtrlHome = 1119, kCtrlPgUp = 1132, kCtrlDel = 1147;

bool isVertical(int key) { return key == kUp || key == kDown || key == kPgUp || key == kPgDn; }

// The cursor keys, which mark a block when Shift is held.
bool isMovement(int key) {
    switch (key) {
    case kHome: case kUp: case kPgUp: case kLeft: case kRight: case kEnd: case kDown: case kPgDn:
    case kCtrlLeft: case kCtrlRight: case kCtrlEnd: case kCtrlPgDn: case kCtrlHome: case kCtrlPgUp:
        return true;
    default: return false;
    }
}

// The Ctrl cursor key of a keypad digit (0 for the digits that have none).
int ctrlKeypadKey(int digit) {
    static const int keys[10] = {0, kCtrlEnd, 0, kCtrlPgDn, kCtrlLeft, 0, kCtrlRight, kCtrlHome, 0, kCtrlPgUp};
    return keys[digit];
}

// Keypad scan codes: 7 8 9 - 4 5 6 + 1 2 3 0 .
bool keypadScan(uint8_t scan) { return scan >= 71 && scan <= 83; }
bool typeable(int key) { return key == kTab || (key >= 32 && key <= 126) || (key >= 128 && key <= 255); }
}  // namespace

void VNEditor::dispatchKey(int key, uint8_t scan, uint16_t shift) {
    const bool shiftHeld = (shift & (sys::SHIFT_LEFT | sys::SHIFT_RIGHT)) != 0;
    const bool literal = literalNext;
    // Shift with a keypad digit while NumLock is off is that position's
    // cursor key, so that Shift and the keypad arrows mark blocks.
    if (!literal && key >= 44 && key <= 57 && keypadScan(scan) && shiftHeld && !(shift & sys::SHIFT_NUM))
        key = 1000 + scan;
    // Ctrl (and Ctrl+Shift) with a keypad digit are the Ctrl cursor keys of
    // that position; with Shift they mark.
    bool marking = shiftHeld;
    if (!literal && key >= KEY_CTRL_KEYPAD && key < KEY_CTRL_KEYPAD + 10) {
        key = ctrlKeypadKey(key - KEY_CTRL_KEYPAD);
    } else if (!literal && key >= KEY_CTRL_SHIFT_KEYPAD && key < KEY_CTRL_SHIFT_KEYPAD + 10) {
        key = ctrlKeypadKey(key - KEY_CTRL_SHIFT_KEYPAD);
        marking = true;
    }
    if (!block.marked) anchorBlock();
    handleKey(key, shift);
    afterKey(literal ? 'x' : key, !literal && marking && isMovement(key));
}

void VNEditor::handleKey(int key, uint16_t shift) {
    if (literalNext) {
        literalNext = false;
        if (key >= 1 && key <= 255) {
            wantedColumn = -1;
            typeByte(static_cast<uint8_t>(key));
        }
        return;
    }
    if (!isVertical(key)) wantedColumn = -1;
    if (commandKey(key, shift)) return;
    switch (key) {
    case kEnter: enter(); break;
    case kBackspace:
        if (!deleteBlock()) backspace();
        break;
    case kDel:
        if (!deleteBlock()) deleteChar();
        break;
    case kCtrlY: deleteLine(); break;
    case kCtrlDel:
        if (!deleteBlock()) deleteWordRight();
        break;
    case kCtrlBackspace: deleteWordLeft(); break;
    case kCtrlQ: literalNext = true; break;
    case kAltBackspace:
        if (shift & (sys::SHIFT_LEFT | sys::SHIFT_RIGHT)) redo();
        else undo();
        break;
    case kLeft: moveLeft(); break;
    case kRight: moveRight(); break;
    case kUp: moveUp(); break;
    case kDown: moveDown(); break;
    case kHome: lineStart(); break;
    case kEnd: lineEnd(); break;
    case kCtrlLeft: wordLeft(); break;
    case kCtrlRight: wordRight(); break;
    case kPgUp: pageUp(); break;
    case kPgDn: pageDown(); break;
    case kCtrlHome: screenTop(); break;
    case kCtrlEnd: screenBottom(); break;
    case kCtrlPgUp: textStart(); break;
    case kCtrlPgDn: textEnd(); break;
    default:
        if (typeable(key)) typeByte(static_cast<uint8_t>(key));
        break;
    }
}
