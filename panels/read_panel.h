#pragma once
// Filling a panel from disk or from an open archive, and placing its cursor.
#include "panels/panel_state.h"

// Fills the panel's listing (deferred while the panel is off or shows the info
// panel). Keeps tags when the path equals listedPath; climbs to the parent when
// the directory is gone; stores other errors in readError.
void readPanel(PanelState& p);
// Puts the cursor on the entry with that name (national case-insensitive; an
// exact match wins) and moves top so that it is visible. False when absent.
bool findName(PanelState& p, const char* name);
// Puts the cursor on entry `index`, moving top as findName does.
void placeCursor(PanelState& p, int index);
// Doubles the entry table, keeping the entries.
void growEntries(PanelState& p);
// Up one directory: re-reads and puts the cursor on the directory just left.
void goParent(PanelState& p);
// Appends an entry (the table grows when full); the panel owns it afterwards.
void appendEntry(PanelState& p, DirEntry* e);
