#pragma once
// The panel filter dialog of the Left and Right menus: one line holding the
// filter expression of a panel (LeftFilter or RightFilter).

// side 0 left, 1 right. Enter stores the typed text as that panel's filter and
// returns true (the caller re-reads the panel); Esc leaves it and returns false.
bool filterDialog(int side);
