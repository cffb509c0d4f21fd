/*
 * Handlers that run a search tool or a settings dialog and then ask the main loop for a redraw.
 * They reach the panels through the global panels and loopState(), and ignore both of their
 * parameters. The level passed to afterDialog says how much is to be redrawn.
 */
#include "shell/tool_commands.h"

#include <algorithm>

#include "panels/panel_state.h"
#include "shell/config_dialogs.h"
#include "shell/main_loop.h"
#include "shell/panel_commands.h"
#include "tools/directory_compare.h"
#include "tools/file_find.h"

namespace {

void afterDialog(int level) {
    MainLoopState& s = loopState();
    // Takes the larger level, so a stronger request made meanwhile survives.
    s.redrawLevel = std::max(s.redrawLevel, level);
    s.cursorPending = true;
}

}  // namespace

void onFileFind(Session&, int) {
    const bool showPrevious = (loopState().shift & 0x03) != 0;
    // Files deleted from the results leave both panels' listings out of date.
    if (fileFindCommand(panels, activeSide(), showPrevious) > 0) {
        for (int side = 0; side < 2; ++side)
            if (panels[side].showing) rereadPanel(side);
    }
    refreshPanel(activeSide());
    afterDialog(2);
}

void onCompareDirectories(Session&, int) {
    directoryCompareCommand(panels);
    afterDialog(1);
}

void onConfiguration(Session&, int) {
    configurationDialog();
    afterDialog(2);
}

void onColours(Session&, int) {
    // Only a result of 0 rebuilds the screen; any other still gets the level 2 redraw.
    if (colourDialog() == 0) rebuildScreen();
    afterDialog(2);
}

void onConfirmations(Session&, int) {
    confirmationsDialog();
    afterDialog(1);
}
