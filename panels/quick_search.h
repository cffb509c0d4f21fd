#pragma once
// The quick search of a panel: Alt + a character appends to the panel's search
// text and puts the cursor on the next name that begins with it. With the
// StickyAlt option the search keeps the keyboard while its text is not empty,
// and hands the key that ended it back to the main loop.
#include <cstdint>

#include "screen/input.h"

struct PanelState;

// An event read but not used: the main loop dispatches it instead of reading.
struct PendingEvent {
    bool valid = false;
    int code = 0;        // as readEvent returned it
    uint8_t scan = 0;
    MouseEvent mouse;
};

// c: the character to append, 0 to search again; direction +1 or -1.
// Returns the event that ended a sticky search (not valid when none).
PendingEvent quickSearch(PanelState* both, int side, int c, int direction);

// One step without the keyboard: true when the cursor found a name.
bool quickSearchStep(PanelState& p, int c, int direction);

// Takes the last character off the search text.
void quickSearchBackspace(PanelState& p);
void clearQuickSearch(PanelState& p);
