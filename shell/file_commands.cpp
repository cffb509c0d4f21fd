/*
 * Maps key and menu codes to handlers for the panel filter, the info panel and file tagging.
 * findFileCommand searches fileTable for the code, and one handler serves several codes by
 * branching on the code it is passed. The handlers act on the shared panels array and leave cursor
 * and redraw requests in loopState().
 */
#include "shell/file_commands.h"

#include <algorithm>
#include <string>

#include "panels/filter_dialog.h"
#include "editor/vn_editor.h"
#include "foundation/estring.h"
#include "panels/info_panel.h"
#include "panels/panel_tags.h"
#include "panels/panel_state.h"
#include "shell/main_loop.h"
#include "shell/panel_commands.h"
#include "shell/screen_setup.h"
#include "screen/input.h"
#include "shell/startup.h"
#include "viewer/viewer.h"

namespace {

constexpr int
    KEY_CTRL_L = 12, KEY_CTRL_T = 20, KEY_CTRL_Y = 25, KEY_ALT_KEYPAD_PLUS = 1078,
    KEY_CTRL_KEYPAD_MINUS = 1142, KEY_CTRL_KEYPAD_PLUS = 1144,
    CMD_SELECT_GROUP = 2109, CMD_UNSELECT_GROUP = 2110, CMD_INVERT = 2111, CMD_RESTORE = 2114,
    CMD_INFO_LEFT = 2000, CMD_FILTER_LEFT = 2018, CMD_INFO_RIGHT = 2403, CMD_FILTER_RIGHT = 2412;

void onFilter(Session&, int code) {
    const int side = code == CMD_FILTER_LEFT ? 0 : 1;
    // The panel is read again only if the dialog returns true and the panel is showing, but the
    // cursor request below is made either way.
    if (filterDialog(side) && panels[side].showing) rereadPanel(side);
    loopState().cursorPending = true;
}

// Ctrl-L and the Info entries of the Left and Right menus.
void onInfo(Session&, int code) {
    if (code == KEY_CTRL_L) toggleInfoPanel(panels, activeSide());
    else infoPanelCommand(panels, code == CMD_INFO_LEFT ? 0 : 1);
    MainLoopState& s = loopState();
    s.cursorPending = true;
    // Taking the maximum keeps a stronger pending request: a level of 2 is not lowered to 1.
    s.redrawLevel = std::max(s.redrawLevel, 1);
}

// The tag commands of a files panel that is on.
void onTags(Session&, int code) {
    PanelState& p = panels[activeSide()];
    if (!p.showing || p.panelType != PANEL_FILES) return;
    const uint16_t shift = currentShiftState();
    switch (code) {
        // The second argument picks the action: 1 selects, 255 unselects, and 0 in selectAll
        // inverts.
        case KEY_CTRL_T: case CMD_SELECT_GROUP: selectGroup(p, 1, shift); break;
        case KEY_CTRL_Y: case CMD_UNSELECT_GROUP: selectGroup(p, 255, shift); break;
        case CMD_INVERT: selectAll(p, 0, shift); break;
        case KEY_CTRL_KEYPAD_PLUS: selectAll(p, 1, shift); break;
        case KEY_CTRL_KEYPAD_MINUS: selectAll(p, 255, shift); break;
        // KEY_ALT_KEYPAD_PLUS and CMD_RESTORE arrive here; a code added to the table without its
        // own case would also restore the selection.
        default: restoreSelection(p); break;
    }
    loopState().cursorPending = true;
}

constexpr CommandEntry fileTable[] = {
    {KEY_CTRL_T, onTags}, {KEY_CTRL_Y, onTags}, {KEY_ALT_KEYPAD_PLUS, onTags},
    {KEY_CTRL_KEYPAD_MINUS, onTags}, {KEY_CTRL_KEYPAD_PLUS, onTags}, {CMD_SELECT_GROUP, onTags},
    {CMD_UNSELECT_GROUP, onTags}, {CMD_INVERT, onTags}, {CMD_RESTORE, onTags},
    {KEY_CTRL_L, onInfo}, {CMD_INFO_LEFT, onInfo}, {CMD_INFO_RIGHT, onInfo},
    {CMD_FILTER_LEFT, onFilter}, {CMD_FILTER_RIGHT, onFilter},
};

}  // namespace

CommandHandler findFileCommand(int code) {
    for (const CommandEntry& e : fileTable)
        if (e.code == code) return e.handler;
    return nullptr;
}


