#pragma once
// Tagging the entries of a file panel: one entry, a group chosen by a filter
// expression in a small dialog, all of them (tag, untag, invert), and giving
// back the tags that the last file operation cleared.
//
// Values: 1 tags, -1 (or 255, as the command codes carry it) untags, 0
// toggles or inverts. The shift state is the keyboard's (bits 0 and 1: Shift).
#include <cstdint>

#include "foundation/estring.h"
#include "panels/panel_state.h"

// One entry. Nothing in the info panel or the tree style; ".." is never
// tagged. Moves taggedCount and taggedBytes and redraws the entry's line in
// its normal colours when it is on the page.
void setTag(PanelState& p, int index, int value);

// The select-group (value 1) and unselect-group (value -1 / 255) dialog, then
// the matching entries tagged or untagged. Returns false when cancelled or
// when the panel holds no file listing.
bool selectGroup(PanelState& p, int value, uint16_t shift);

// Every entry of a showing panel: 1 tags, -1 / 255 untags, 0 inverts.
void selectAll(PanelState& p, int value, uint16_t shift);

// Every entry gets back its previously-tagged mark as its tag; the panel is redrawn.
void restoreSelection(PanelState& p);

// The expression last typed in the select-group dialog, "*" at first.
Estring& groupPattern();

// "descript.ion", "EA DATA. SF" and "WP ROOT. SF", any case: never tagged
// by a group, select-all or invert, though untagging reaches them.
bool isSystemName(const char* name);
