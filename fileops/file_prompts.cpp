/*
 * Supplies the default dialogs behind the replaceable prompts and combines the two ways of asking
 * an operation to stop. Callers reach the prompts through one shared table, so a replaced entry
 * affects all later calls.
 */
#include "fileops/file_prompts.h"

#include <algorithm>
#include <cstring>

#include "dialogs/dialog.h"
#include "dialogs/message_box.h"
#include "dialogs/message_lines.h"
#include "foundation/config.h"
#include "foundation/display_text.h"
#include "platform/break_state.h"
#include "screen/input.h"

namespace {

void reportWithDialog(int& error, bool& giveUp, const char* name, const char* altDetail) {
    reportFileError(error, giveUp, name, altDetail);
}

// The non-empty directory question, in the colour "Errors".
int treeDialog(const char* name, bool buttons) {
    const Estring shown = shortenPath(name, 70);
    int w = std::max(27, displayWidth(shown.c_str()));
    // Rounds an odd width up to even and adds a margin of two: 41 columns give 44, and the dialog
    // itself is 46 wide.
    w = w + (w % 2) + 2;
    Dialog d(-1, -3, w + 2, 7 + 2, colour(COLOUR_ERRORS));
    d.addStaticText(1, 0, "Directory");
    d.addStaticText(1, 1, shown);
    d.addStaticText(1, 2, "is not empty");
    d.addStaticText(1, 3, "Delete tree?");
    char typed[5] = "";
    if (buttons) {
        const int h = w / 2;
        int ok = d.addPushButton(h - 14, 5, true, 'y', "OK");
        d.addPushButton(h - 6, 5, true, KEY_ESC, "Cancel");
        d.addPushButton(h + 5, 5, true, 'a', "All");
        d.setDefaultButton(ok);
        d.setFocus(ok);
        const int r = d.run();
        // Any result other than OK, Enter or All counts as keeping the directory.
        return r == 'y' || r == KEY_ENTER ? int('y') : r == 'a' ? int('a') : int(KEY_ESC);
    }
    d.addStaticText(1, 5, "Type \"YES\"");
    d.addStringField(12, 5, true, typed, 4, 4, 0);
    const int r = d.run();
    // Only the exact capitals "YES" confirm; Enter on an empty or different text keeps the
    // directory.
    return r == KEY_ENTER && std::strcmp(typed, "YES") == 0 ? int('y') : int(KEY_ESC);
}

}  // namespace

FilePrompts& filePrompts() {
    // Built on the first call and returned by reference, so an assignment to a member lasts for
    // the rest of the run.
    static FilePrompts prompts{reportWithDialog, escPressed, treeDialog};
    return prompts;
}

bool stopRequested() { return sys::busyState.load() == 2 || filePrompts().escWaiting(); }
