/*
 * Carries out the commands that act on a whole panel: sort order, style, showing and hiding,
 * screen size, stored directories and tags. Each function changes the shared panel state, and some
 * also change the settings, so that both agree. Changes to the file list end in a reread or redraw
 * of that side, while showing or hiding a panel ends in one common step that leaves a redraw
 * request in the main loop's state. The mouse code tags entries through here too.
 */
#include "shell/panel_commands.h"

#include <cstring>
#include <string>
#include <utility>

#include "commands/enter_command.h"
#include "panels/change_dir.h"
#include "dialogs/message_box.h"
#include "foundation/os_services.h"
#include "panels/change_directory.h"
#include "panels/panel_display.h"
#include "panels/panel_state.h"
#include "panels/read_panel.h"
#include "screen/screen.h"
#include "panels/sort_panel.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "foundation/config.h"
#include "shell/clock.h"
#include "shell/main_loop.h"
#include "shell/startup.h"
#include "tree/tree_view.h"

namespace {

void hidePanel(PanelState& p)
{
    destroyPanelWindow(p);
    p.showing = false;
}

// Runs after each change of a panel's visibility, once both showing flags are final, because the
// user screen is chosen from them. A redraw level already above 1 is kept.
void afterPanelsChanged()
{
    resetActivatedSide();
    // Both panels off: the output of the commands run shows behind the command
    // line, with no clock over it; it comes back with the panels.
    const bool userScreen = !panels[0].showing && !panels[1].showing;
    if (userScreen && config().Clock)
        eraseClock();
    setUserScreen(userScreen);
    MainLoopState& s = loopState();
    s.cursorPending = true;
    if (s.redrawLevel < 1)
        s.redrawLevel = 1;
}

}  // namespace

void rereadPanel(int side)
{
    changePanelDir(panels, side, "");
    refreshPanel(side);
}

// A tree panel is left alone, and its side's setting with it. Otherwise the order goes to both the
// panel and the setting.
void setPanelSort(int side, int order)
{
    PanelState& p = panels[side];
    if (p.style == STYLE_TREE)
        return;
    const int previous = p.sortOrder;
    p.sortOrder = static_cast<uint8_t>(order);
    if (side == 0)
        config().LeftSort = static_cast<uint8_t>(order);
    else
        config().RightSort = static_cast<uint8_t>(order);
    if (order == SORT_UNSORTED || order == SORT_RUNSORTED) {
        // The reading order must come back: read again.
        rereadPanel(side);
        return;
    }
    // Orders five apart share a key, so going from 1 to 6 (both remainder 1) only turns the list
    // round. Choosing 1 again while at 1 sorts afresh.
    if (order % 5 == previous % 5 && order != previous)
        reverseKeepingCursor(p, previous);
    else
        sortKeepingCursor(p);
    refreshPanel(side);
}

void reversePanelSort(int side)
{
    const int o = panels[side].sortOrder;
    setPanelSort(side, o < 5 ? o + 5 : o - 5);
}

// Also turns a hidden panel on, even when the style stays the same. The old style must be noted
// before it is overwritten, since leaving a tree needs the directory read again.
void setPanelStyle(int side, int style)
{
    PanelState& p = panels[side];
    if (p.showing && p.panelType == PANEL_FILES && p.style == style)
        return;
    const bool fromTree = p.style == STYLE_TREE;
    p.panelType = PANEL_FILES;
    p.style = static_cast<uint8_t>(style);
    // Brief style has three columns: 20 panel rows give a page of 60 entries.
    p.pageSize = style == STYLE_BRIEF ? config().panelRows * 3 : config().panelRows;
    if (!p.showing) {
        p.showing = true;
        p.offBeforeToggle = false;
    }
    if (!p.window)
        makePanelWindow(p);
    if (style == STYLE_TREE)
        readPanel(p);  // the tree, with its cursor on the other panel's directory
    else if (fromTree)
        changePanelDir(panels, side, "");
    if (p.readDeferred)
        readPanel(p);
    refreshPanel(side);
    afterPanelsChanged();
}

void togglePanel(int side)
{
    PanelState& p = panels[side];
    if (p.showing) {
        hidePanel(p);
        p.offBeforeToggle = true;
    } else {
        p.showing = true;
        p.offBeforeToggle = false;
    }
    afterPanelsChanged();
}

// Hiding records which panels were already off, so with only the left one on, the next call brings
// back just the left. If both are marked as off, both return.
void togglePanels()
{
    if (panels[0].showing || panels[1].showing) {
        for (int side = 0; side < 2; ++side) {
            PanelState& p = panels[side];
            p.offBeforeToggle = !p.showing;
            if (p.showing)
                hidePanel(p);
        }
    } else {
        const bool both = panels[0].offBeforeToggle && panels[1].offBeforeToggle;
        for (int side = 0; side < 2; ++side) {
            PanelState& p = panels[side];
            if (both || !p.offBeforeToggle) {
                p.showing = true;
                p.offBeforeToggle = false;
            }
        }
    }
    afterPanelsChanged();
}

void toggleHiddenFiles()
{
    config().Hidden = config().Hidden ? 0 : 1;
    for (int side = 0; side < 2; ++side)
        if (panels[side].showing)
            rereadPanel(side);
    setCurrentPath(panelDiskDirectory(panels[activeSide()]));
}

// The first call remembers the current height and the second restores it: 43 goes to 50 and back
// to 43, 50 goes to 25 and back to 50.
void toggleScreenLines()
{
    MainLoopState& s = loopState();
    int rows;
    if (s.linesBeforeToggle == 0) {
        s.linesBeforeToggle = screenRows;
        rows = screenRows == 50 ? 25 : 50;
    } else {
        rows = s.linesBeforeToggle;
        s.linesBeforeToggle = 0;
    }
    setScreenLines(rows);
    rebuildScreen();
}

void toggleWideScreen()
{
    config().Use132 = config().Use132 ? 0 : 1;
    setScreenLines(screenRows);
    rebuildScreen();
}

// A tree panel keeps its place; the other side changes directory instead. An empty slot does
// nothing.
void goStoredDirectory(int slot)
{
    int side = activeSide();
    if (panels[side].style == STYLE_TREE)
        side ^= 1;
    Estring& dir = storedDirectory(slot);
    if (dir.empty())
        return;
    PanelState& p = panels[side];
    if (!changeDirectory(p, dir)) {
        messageBox("Invalid Directory", dir, MB_OK);
        loopState().redrawLevel = 2;
        return;
    }
    // The old cursor position belongs to the previous list, so it is cleared before the reread.
    p.top = 0;
    p.cursorRow = 0;
    p.cursorDepth = -1;
    p.panelType = PANEL_FILES;
    rereadPanel(side);
}

void storeDirectory(int slot)
{
    PanelState& p = panels[activeSide()];
    // From a tree, the directory of the tree line under the cursor.
    if (p.style == STYLE_TREE && p.panelType == PANEL_FILES) {
        if (p.current())
            storedDirectory(slot) = treeLinePath(p, p.currentIndex());
        return;
    }
    storedDirectory(slot) = Estring(p.path);
}

void setEntryTag(int side, int index, int value)
{
    PanelState& p = panels[side];
    if (p.panelType != PANEL_FILES || p.style == STYLE_TREE || index < 0 || index >= p.count)
        return;
    DirEntry& e = *p.entries[index];
    if (e.isDotDot())
        return;
    const bool want = value == 0 ? !e.tagged : value > 0;
    // An entry already in the wanted state stops here, so dragging over it repeatedly doesn't
    // count it twice.
    if (want == (e.tagged != 0))
        return;
    e.tagged = want ? 1 : 0;
    p.taggedCount += want ? 1 : -1;
    if (want)
        p.taggedBytes += e.size;
    else
        p.taggedBytes -= e.size;
    // The totals are already updated, so an entry off the page or in a hidden panel still counts;
    // only its drawing is skipped.
    const int onPage = index - p.top;
    if (onPage < 0 || onPage >= p.pageSize || !p.window || p.window->hidden || !p.showing)
        return;
    const int rows = config().panelRows;
    int row = onPage, column = 0;
    if (p.style == STYLE_BRIEF) {
        // With 20 rows, entry 45 of the page lands in column 2, row 5.
        row = onPage % rows;
        column = onPage / rows;
    }
    p.window->moveCursor(1 + column * briefColumnSpacing(p.side), 1 + row);
    drawEntry(*p.window, e, p.style, 0, -1);
}
