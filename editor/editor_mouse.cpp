// The editor's mouse: a click on a key-bar label is that label's key; in the
// text, the left button places the cursor and marks (as a Shift key does), a
// double click marks a word, and the right button held in the upper or lower
// third of the screen pages until the next mouse event.
#include <chrono>
#include <thread>

#include "editor/vn_editor.h"
#include "platform/input_event.h"
#include "screen/event_source.h"
#include "screen/screen.h"
#include "foundation/config.h"
#include "viewer/search_text.h"

namespace {

constexpr int kF1 = 1059, kShiftF1 = 1084, kCtrlF1 = 1094, kPgUp = 1073, kPgDn = 1081;

// The last slot takes what is left over: at 80 columns a slot is 8 wide, so column 6 gives 0,
// column 7 gives 1, and column 79 gives 10, cut to 9.
int keyBarSlot(int col) {
    const int w = screenCols / 10;
    const int slot = w > 0 ? (col + 1) / w : 0;
    return slot > 9 ? 9 : slot;
}

// run() dispatches the returned key with no shift state, so the modifiers must already be in the
// key code; slot 6 with Ctrl gives 1100.
int keyBarKey(int slot, bool right, uint16_t shift) {
    if (right || (shift & (sys::SHIFT_ALT | sys::SHIFT_LEFT | sys::SHIFT_RIGHT))) return kShiftF1 + slot;
    if (shift & sys::SHIFT_CTRL) return kCtrlF1 + slot;
    return kF1 + slot;
}

bool eventWaiting() {
    sys::InputEvent e;
    return eventSource().peek(e);
}

}  // namespace

// Needs a row of at least 1, since screen row 1 shows topLine. A row below the text goes to the
// end of the last line.
void VNEditor::pointTo(int col, int row) {
    int32_t line = topLine + row - 1;
    if (line >= lineCount) {
        goTo(lineCount - 1, bufferSize);
        return;
    }
    storeLine();
    cursorRow = line - topLine;
    if (currentLine != line) loadBuffer();
    cursorCol = col;
    columnToByte();
}

int VNEditor::handleMouse(const MouseEvent& m) {
    const bool shiftHeld = (m.shift & (sys::SHIFT_LEFT | sys::SHIFT_RIGHT)) != 0;
    if (m.row == screenRows - 1) {
        if (m.kind == 0 || m.kind == 1) {
            keyBarPress = keyBarSlot(m.col);
            keyBarRight = m.kind == 1;
        } else if ((m.kind == 5 || m.kind == 6) && keyBarPress >= 0) {
            // A key results only when press and release hit the same slot. The press is forgotten
            // first, so sliding off a label cancels it.
            const int slot = keyBarPress;
            keyBarPress = -1;
            if (keyBarSlot(m.col) == slot) return keyBarKey(slot, keyBarRight, m.shift);
        }
        return 0;
    }
    if (m.kind == 5 || m.kind == 6) {
        keyBarPress = -1;
        // A plain click has left an empty marked block, ready for a drag; without one it is
        // dropped on release.
        if (m.kind == 5 && block.marked && blockEmpty()) {
            block.marked = 0;
            redraw = 1;
        }
        return 0;
    }
    const bool inText = m.row >= 1 && m.row <= screenRows - 2;
    if (m.kind == 1) {
        // At 25 rows t is 8: rows 1 to 7 page up, 17 to 23 page down, and 8 to 16 do nothing.
        const int t = screenRows / 3;
        int key = m.row > 0 && m.row < t ? kPgUp : m.row > 2 * t && m.row < screenRows - 1 ? kPgDn : 0;
        if (key) repeatKey(key);
        return 0;
    }
    if (!inText || (m.kind != 0 && m.kind != 2 && m.kind != 4)) return 0;
    if (m.kind == 0 && !shiftHeld) {
        block.marked = 0;
        redraw = 1;
        pointTo(m.col, m.row);
        anchorBlock();
        block.marked = 1;
        block.cursorAtEnd = 1;
        return 0;
    }
    if (m.kind == 4) {
        pointTo(m.col, m.row);
        const uint8_t* t = reinterpret_cast<const uint8_t*>(lineBuffer);
        if (cursorByte < lineLength && isWordByte(t[cursorByte])) {
            int32_t from = cursorByte, to = cursorByte;
            while (from > 0 && isWordByte(t[from - 1])) --from;
            while (to < lineLength && isWordByte(t[to])) ++to;
            // The end is exclusive: a double click on the word in "ab foo_1;" marks from byte 3 to
            // byte 8.
            block = TextRange{cursorLine(), from, cursorLine(), to, 1, 1};
            cursorByte = to;
            byteToColumn();
            redraw = 1;
            return 0;
        }
    } else {
        // Anchoring before the cursor moves keeps the old position as the fixed end of the block.
        if (!block.marked) anchorBlock();
        pointTo(m.col, m.row);
    }
    extendBlock();
    return 0;
}

void VNEditor::repeatKey(int key) {
    handleKey(key, 0);
    refreshScreen();
    flushScreen();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The waiting event is only peeked at, so run() still reads it afterwards.
    while (!eventWaiting()) {
        handleKey(key, 0);
        refreshScreen();
        flushScreen();
        if (key == kPgUp ? cursorLine() == 0 && topLine == 0 : cursorLine() == lineCount - 1) break;
        if (config().ScrollDelay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(config().ScrollDelay));
    }
}
