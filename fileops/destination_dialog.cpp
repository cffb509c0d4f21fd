/*
 * Asks for the destination of a copy, move or link in one dialog, and works out which directory a
 * panel stands for as such a destination. Both public askDestinationText forms go to askWith, one
 * with optional check boxes and the other with a row of radio buttons. The keys that change the
 * text, F10 for the tree and F5, F6 and Alt-D for the toggle, close the dialog, alter the text and
 * build the dialog again, until OK or Esc ends the loop.
 */
#include "fileops/destination_dialog.h"

#include "dialogs/dialog.h"
#include "fileops/tree_services.h"
#include "foundation/config.h"
#include "panels/panel_state.h"
#include "screen/screen.h"

namespace {

constexpr int KEY_F5 = 1063, KEY_F6 = 1064, KEY_F10 = 1068, KEY_ALT_D = 1032, COPY_HISTORY = 10;

// Works as a switch: C:\docs\a.txt loses its name and becomes C:\docs\, while a bare a.txt gets
// the other panel's directory in front. A text that already ends in a backslash stays as it is.
void toggleDestination(Estring& text, const PanelState& other) {
    const int slash = text.findLast('\\');
    if (slash >= 0) text = text.left(slash + 1);
    else text = panelDirectory(other).withBackslash() + text;
}

}  // namespace

Estring panelDirectory(const PanelState& p) {
    return p.style == STYLE_TREE ? treeCursorPath(p) : Estring(p.path);
}

namespace {

// The dialog with the check boxes of a copy or move, or a row of radio
// buttons, or neither.
bool askWith(PanelState& source, const char* title, const PanelState* other, Estring& text,
             DestinationChoices* choices, const DestinationChoice* choice) {
    // The boxes work on this copy, which outlives each rebuilt dialog and reaches the caller's
    // choices after OK; Esc therefore leaves them as they were.
    DestinationChoices shown = choices ? *choices : DestinationChoices{};
    for (;;) {
        // The check boxes take a row each between the text and the buttons;
        // the radio buttons one row.
        const int boxes = !choices ? 0 : shown.offerFollow ? 3 : 2;
        // Three boxes put the buttons on row 7 and make the dialog 11 high; two give 6 and 10, a
        // radio row 5 and 9, the bare text 3 and 7.
        const int buttons = boxes ? 4 + boxes : choice && choice->count > 0 ? 5 : 3;
        Dialog d(-1, -3, 76, buttons + 4, colour(COLOUR_MESSAGES));
        d.addStaticText(1, 0, title);
        const int field = d.addEstringField(1, 1, true, text, 72, COPY_HISTORY);
        if (choices) {
            int row = 3;
            if (shown.offerFollow)
                d.addCheckBox(1, row++, true, shown.followLinks, "Copy the file a link points to", true);
            d.addCheckBox(1, row++, !shown.offerFollow, shown.keepAttributes,
                          "Keep modes, owner, times, extended attributes", true);
            d.addCheckBox(1, row, false, shown.keepHardLinks, "Keep hard links", true);
        }
        for (int i = 0, x = 2; choice && i < choice->count; ++i) {
            d.addRadioButton(x, 3, i == 0, *choice->value, i, choice->labels[i]);
            x += int(Estring(choice->labels[i]).length()) + 8;
        }
        const int ok = d.addPushButton(20, buttons, true, KEY_ENTER, "OK");
        d.addPushButton(30, buttons, true, KEY_ESC, "Cancel");
        d.addPushButton(44, buttons, true, KEY_F10, "F10-Tree");
        d.addExitKey(KEY_F10);
        if (other) {
            d.addExitKey(KEY_F5);
            d.addExitKey(KEY_F6);
            d.addExitKey(KEY_ALT_D);
        }
        d.setDefaultButton(ok);
        d.setFocus(field);
        const int key = d.run();
        if (key == KEY_ESC) return false;
        if (key == KEY_F10) {
            Estring picked;
            if (pickDirectory(source, picked, screenCols / 2 - 2)) text = picked;
            continue;
        }
        if (other && (key == KEY_F5 || key == KEY_F6 || key == KEY_ALT_D)) {
            toggleDestination(text, *other);
            continue;
        }
        d.saveHistories();
        if (choices) *choices = shown;
        text = text.trim();
        return true;
    }
}

}  // namespace

bool askDestinationText(PanelState& source, const char* title, const PanelState* other, Estring& text,
                        DestinationChoices* choices) {
    return askWith(source, title, other, text, choices, nullptr);
}

bool askDestinationText(PanelState& source, const char* title, const PanelState* other, Estring& text,
                        const DestinationChoice& choice) {
    return askWith(source, title, other, text, nullptr, &choice);
}
