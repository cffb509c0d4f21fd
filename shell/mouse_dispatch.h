#pragma once
// Mouse events of the main screen: clicks on the key bar become function keys,
// presses on the frame lines scroll, presses in the entry rows move the cursor,
// a double click opens, the right button tags and drags tags.
#include "screen/input.h"

// Handles the event; returns a key code to dispatch, or 0 when it was used up.
int mainScreenMouse(const MouseEvent& m);
