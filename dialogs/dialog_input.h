#pragma once
// Where the dialogs' modal loops get their events: readEvent's code, scan code
// and mouse record turned into a DialogEvent. Extended keys become 1000 + scan
// code, plus 1000 more with Shift held; mouse kinds become the dialog event
// types; shift-state changes and right-button drags are dropped.
#include <cstdint>

#include "dialogs/dialog.h"
#include "screen/input.h"

struct DialogInput {
    DialogEvent event;
    int col = 0, row = 0;  // screen cell of the pointer
    uint16_t shift = 0;
};

// Converts one event of readEvent; false when dialogs ignore it.
bool toDialogInput(int code, uint8_t scan, const MouseEvent& mouse, DialogInput& out);
// Reads events until one a dialog uses arrives.
void readDialogEvent(DialogInput& out);
// True when an event is already waiting (list boxes stop scrolling on one).
bool dialogEventWaiting();
