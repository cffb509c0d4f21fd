/*
 * Maps tree command codes to their handlers through a small table. The handlers open the tree
 * window, count directory sizes or switch a side to tree style, working on the global panels and
 * leaving redraw requests in loopState().
 */
#include "shell/tree_commands.h"

#include <algorithm>

#include "dialogs/message_box.h"
#include "panels/change_directory.h"
#include "panels/panel_state.h"
#include "shell/main_loop.h"
#include "shell/panel_commands.h"
#include "shell/startup.h"
#include "tree/tree_view.h"

namespace {

constexpr int KEY_CTRL_Q = 17, KEY_ALT_F10 = 1113, CMD_TREE_LEFT = 2022, CMD_TREE_RIGHT = 2023;
constexpr int treeWindowWidth = 70;

// Alt-F10 and menu 1113: the chosen directory is shown in the active panel,
// or in the other one when the active panel shows the tree or the info panel.
void onTreeWindow(Session&, int)
{
    MainLoopState& s = loopState();
    if (s.panelsOff)
        return;
    int side = activeSide();
    if (panels[side].style == STYLE_TREE || panels[side].panelType == PANEL_INFO)
        side ^= 1;
    PanelState& p = panels[side];
    Estring chosen;
    const int result = treeWindow(p, chosen, treeWindowWidth);
    // Requested before the result is looked at, because the panels need redrawing after a
    // cancelled window too.
    s.redrawLevel = std::max(s.redrawLevel, 1);
    s.cursorPending = true;
    if (result != 0)
        return;
    if (!changeDirectory(p, chosen)) {
        messageBox("Invalid Directory", chosen, MB_OK);
        s.redrawLevel = 2;
        return;
    }
    // The old position means nothing in the chosen directory, so the cursor returns to the start
    // before the re-read.
    p.top = 0;
    p.cursorRow = 0;
    p.cursorDepth = -1;
    rereadPanel(side);
}

// Ctrl-Q and menu 17.
void onSizeCount(Session&, int)
{
    if (loopState().panelsOff)
        return;
    computeDirectorySizes(panels[activeSide()], false);
    loopState().cursorPending = true;
}

// One handler serves both menu codes: 2022 is side 0, and 2023, the only other code in the table
// for it, is side 1.
void onTreeStyle(Session&, int code) { setPanelStyle(code == CMD_TREE_LEFT ? 0 : 1, STYLE_TREE); }

constexpr CommandEntry treeTable[] = {
    {KEY_CTRL_Q, onSizeCount},
    {KEY_ALT_F10, onTreeWindow},
    {CMD_TREE_LEFT, onTreeStyle},
    {CMD_TREE_RIGHT, onTreeStyle},
};

}  // namespace

// Gives null for a code that is not in the table, so the caller must test the result before
// calling it.
CommandHandler findTreeCommand(int code)
{
    for (const CommandEntry& e : treeTable)
        if (e.code == code)
            return e.handler;
    return nullptr;
}
