/*
 * Edits a name in the caller's buffer through a one-field dialog; the file dialog counts any key
 * but Esc as acceptance, the long name one needs Enter.
 */
#include "commands/name_dialogs.h"

#include "dialogs/dialog.h"
#include "foundation/config.h"

bool askFileToOpen(bool view, char name[256]) {
    Dialog d(-1, -2, 74, 5, colour(COLOUR_MESSAGES));
    d.addStaticText(1, 0, view ? "View the file:" : "Edit the file:");
    d.addStringField(1, 1, true, name, 70, 255, 0);
    return d.run() != KEY_ESC;
}

bool askLongName(char text[256]) {
    Dialog d(-1, -2, 40, 4, colour(COLOUR_MESSAGES));
    d.printCentred(-1, " .LONGNAME extended attribute ");
    d.addStringField(1, 0, true, text, 36, 255, 0);
    return d.run() == KEY_ENTER;
}
