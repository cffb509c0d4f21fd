/*
 * Turns single mouse reports into events by remembering which buttons are down and when and where
 * the last left press was. Each report goes through the checks in order: wheel, middle button,
 * release, motion, and last a fresh press. The time passed in must come from one steady clock,
 * since presses are compared by their difference.
 */
#include "platform/mouse_tracker.h"

#include <cstdlib>

namespace sys {

void MouseTracker::reset() {
    // The last position can stay, because it is read only while lastPress_ is set.
    leftDown_ = rightDown_ = false;
    lastPress_.reset();
}

void MouseTracker::pointer(uint8_t kind, const MouseReport& r, std::vector<InputEvent>& out) {
    InputEvent e;
    e.kind = InputKind::POINTER;
    e.pointer = {kind, r.col, r.row, r.shift};
    out.push_back(e);
}

void MouseTracker::onReport(const MouseReport& r, Millis now, std::vector<InputEvent>& out) {
    if (r.button >= 64) {
        // A wheel notch: cursor keys for whatever loop is modal.
        if (r.release) return;
        bool ctrl = r.shift & SHIFT_CTRL;
        uint8_t scan = 0;
        int count = wheelLines;
        switch (r.button) {
        case 64: scan = ctrl ? 0x49 : 0x48, count = ctrl ? 1 : wheelLines; break;  // PgUp / Up
        case 65: scan = ctrl ? 0x51 : 0x50, count = ctrl ? 1 : wheelLines; break;  // PgDn / Down
        case 66: scan = 0x4B, count = 1; break;                                      // Left
        case 67: scan = 0x4D, count = 1; break;                                      // Right
        default: return;
        }
        // With the default of 3, one notch up appends three 0xE0/0x48 keys; with Ctrl it appends a
        // single 0xE0/0x49.
        for (int i = 0; i < count; ++i) out.push_back(InputEvent::ofKey(0xE0, scan, 0, KEY_WHEEL));
        return;
    }
    if (r.button == 1) return;  // the middle button is not used
    if (r.release) {
        // A release with no known press gives no event.
        if (r.button == 0 && leftDown_) {
            leftDown_ = false;
            pointer(MOUSE_LEFT_UP, r, out);
        } else if (r.button == 2 && rightDown_) {
            rightDown_ = false;
            pointer(MOUSE_RIGHT_UP, r, out);
        } else if (r.button == 3) {  // X10: a release that does not say which
            if (leftDown_) pointer(MOUSE_LEFT_UP, r, out);
            else if (rightDown_) pointer(MOUSE_RIGHT_UP, r, out);
            leftDown_ = rightDown_ = false;
        }
        return;
    }
    if (r.motion) {
        if (r.button == 0) {
            // A drag whose press never arrived is reported as the press first, so a drag event
            // always follows a button-down.
            pointer(leftDown_ ? MOUSE_LEFT_DRAG : MOUSE_LEFT_DOWN, r, out);
            leftDown_ = true;
        } else if (r.button == 2) {
            pointer(rightDown_ ? MOUSE_RIGHT_DRAG : MOUSE_RIGHT_DOWN, r, out);
            rightDown_ = true;
        } else {
            pointer(MOUSE_MOVED, r, out);
            // No button held: a release we did not see.
            if (leftDown_) pointer(MOUSE_LEFT_UP, r, out);
            else if (rightDown_) pointer(MOUSE_RIGHT_UP, r, out);
            leftDown_ = rightDown_ = false;
        }
        return;
    }
    if (r.button == 0) {
        if (leftDown_) return;
        leftDown_ = true;
        // Both limits are strict: presses 400 ms and one column apart pair up, 500 ms or two
        // columns do not.
        bool dbl = lastPress_ && now - *lastPress_ < doubleClickTime && std::abs(r.col - lastCol_) < 2 &&
                   std::abs(r.row - lastRow_) < 2;
        if (dbl) {
            // Forgetting the press makes a third quick click start a new single click instead of a
            // second double.
            lastPress_.reset();
            pointer(MOUSE_DOUBLE_CLICK, r, out);
        } else {
            lastPress_ = now;
            lastCol_ = r.col;
            lastRow_ = r.row;
            pointer(MOUSE_LEFT_DOWN, r, out);
        }
    } else if (r.button == 2) {
        if (rightDown_) return;
        rightDown_ = true;
        pointer(MOUSE_RIGHT_DOWN, r, out);
    }
}

}  // namespace sys
