/*
 * Translates raw keyboard and mouse events into the form the dialogs dispatch. readDialogEvent()
 * keeps reading until toDialogInput() accepts an event, so changes of the Shift state alone and
 * unmapped mouse kinds never reach a dialog.
 */
#include "dialogs/dialog_input.h"

#include "platform/input_event.h"
#include "screen/event_source.h"

bool toDialogInput(int code, uint8_t scan, const MouseEvent& mouse, DialogInput& out) {
    out = DialogInput();
    out.shift = mouse.shift;
    if (code == KEY_SHIFT_CHANGE) return false;
    if (code >= 0) {
        out.event.type = EV_KEY;
        // Code 0 marks an extended key, told by its scan code: scan 59 gives 1059, or 2059 with
        // Shift.
        if (code == 0) {
            out.event.key = 1000 + scan;
            if (mouse.shift & (sys::SHIFT_LEFT | sys::SHIFT_RIGHT)) out.event.key += KEY_SHIFTED;
        } else {
            out.event.key = code;
        }
        return true;
    }
    // Indexed by mouse.kind, so the order matters; a 0 entry drops that kind.
    static const uint8_t types[] = {EV_LEFT_DOWN, EV_RIGHT_DOWN, EV_LEFT_DRAG, 0, EV_DOUBLE_CLICK, EV_LEFT_UP,
                                    EV_RIGHT_UP};
    if (mouse.kind >= sizeof types || types[mouse.kind] == 0) return false;
    out.event.type = types[mouse.kind];
    out.col = mouse.col;
    out.row = mouse.row;
    return true;
}

void readDialogEvent(DialogInput& out) {
    for (;;) {
        uint8_t scan = 0;
        MouseEvent mouse;
        int code = readEvent(&scan, &mouse);
        if (toDialogInput(code, scan, mouse, out)) return;
    }
}

bool dialogEventWaiting() {
    sys::InputEvent ev;
    return eventSource().peek(ev);
}
