#pragma once
// The info panel: a page about the other panel's drive or archive shown in
// place of a listing, and the commands that switch a panel to it and back.
#include "panels/panel_state.h"

// Draws the info page into p's window about the panel on the other side;
// nothing when p is off or its window is missing or hidden.
void drawInfo(PanelState& p);
// Redraws only the rows of p's info page about the other panel's cursor entry
// (after that cursor moved); nothing when p shows no info page.
void drawInfoCursorEntry(PanelState& p);

// Ctrl-L: an active info panel returns to files; otherwise the other panel
// switches between files and the info panel. A panel that was off comes on for
// the info panel and goes off again when it is dismissed.
void toggleInfoPanel(PanelState* both, int side);
// Info in the menu of one side: the opposite panel leaves the info panel if it
// shows it, then the chosen panel switches as for Ctrl-L.
void infoPanelCommand(PanelState* both, int side);
