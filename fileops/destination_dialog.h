#pragma once
// The destination dialog of F5 and F6, for files and for archives alike: a
// title, the destination text with the copy history, OK, Cancel and F10-Tree.
#include <cstdint>

#include "foundation/estring.h"

struct PanelState;

// The directory a panel stands for as a destination: a tree panel's cursor line.
Estring panelDirectory(const PanelState& p);

// Asks for the destination in `text`; F10 picks a directory in the tree window
// of `source`. With `other`, F5, F6 and Alt-D drop the name from the text, or
// put other's directory in front of it. False on Esc; the text trimmed on OK.
// With choices (Copy and Move), their check boxes stand below the text and
// are changed only on OK.
struct DestinationChoices {
    uint8_t followLinks = 0;     // "Copy the file a link points to" (offered with offerFollow)
    uint8_t keepAttributes = 1;  // "Keep modes, owner, times, extended attributes"
    uint8_t keepHardLinks = 1;   // "Keep hard links"
    bool offerFollow = true;
};
bool askDestinationText(PanelState& source, const char* title, const PanelState* other, Estring& text,
                        DestinationChoices* choices = nullptr);

// A row of radio buttons below the text (the kind of link, say): one label
// for each value 0, 1, ... of *value.
struct DestinationChoice {
    const char* const* labels;
    int count;
    int32_t* value;
};
bool askDestinationText(PanelState& source, const char* title, const PanelState* other, Estring& text,
                        const DestinationChoice& choice);
