#include "shell/mouse_dispatch.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "commands/enter_command.h"
#include "panels/change_dir.h"
#include "panels/panel_display.h"
#include "panels/panel_state.h"
#include "panels/quick_search.h"
#include "platform/input_event.h"
#include "screen/event_source.h"
#include "screen/screen.h"
#include "shell/command_table.h"
#include "foundation/config.h"
#include "shell/main_loop.h"
#include "shell/menus.h"
#include "shell/panel_commands.h"
#include "shell/startup.h"
#include "shell/tab_commands.h"
#include "foundation/display_text.h"

namespace {

// The bar is cut into ten slots of a tenth of the width. At 80 columns a slot is 8 wide, so column
// 7 gives slot 1 and KEY_F1 + 1. Column 79 would give 10, hence the cap at 9; the lower bound of 1
// avoids a division by zero on very narrow screens.
int keyBarKey(const MouseEvent& m)
{
    const int w = std::max(1, screenCols / 10);
    const int slot = std::min(9, (m.col + 1) / w);
    const bool right = m.kind == 1 || m.kind == 6;
    if (right || (m.shift & 0x08))
        return 1104 + slot;
    if (m.shift & 0x03)
        return 1084 + slot;
    if (m.shift & 0x04)
        return 1094 + slot;
    return KEY_F1 + slot;
}

// Switches to the panel under the pointer when it is the other one and on.
void takeSideUnder(const MouseEvent& m)
{
    const int side = m.col >= panelWidth() ? 1 : 0;
    if (side != activeSide() && panels[side].showing) {
        cursorOff();
        activateSide(panels, side);
        // The anchor restarts at the new panel's cursor, since an index from the other panel means
        // nothing in this list.
        loopState().dragAnchor = panels[side].currentIndex();
        loopState().redrawLevel = 2;
        drawStatus(panels[side ^ 1]);
    }
}

// Tags the whole range between anchor and index, so rows the pointer jumped over are not missed:
// anchor 5 and index 8 set 5 to 8. The anchor then moves to 8 for the next event.
void dragTag(PanelState& p, int index)
{
    MainLoopState& s = loopState();
    const int from = std::min(s.dragAnchor, index), to = std::max(s.dragAnchor, index);
    for (int i = from; i <= to; ++i)
        setEntryTag(activeSide(), i, s.dragTag);
    s.dragAnchor = index;
    (void)p;
}

// The list scrolls one entry at a time while the button stays down on the line,
// that is until the next mouse event (a release or a move) or key arrives.
void frameLines(const MouseEvent& m, bool above)
{
    takeSideUnder(m);
    PanelState& p = panels[activeSide()];
    if (!p.showing || p.panelType != PANEL_FILES || p.count == 0)
        return;
    cursorOff();
    clearQuickSearch(p);
    const bool dragging = m.kind == 1 || m.kind == 3;
    sys::InputEvent waiting;
    for (;;) {
        const int index = p.currentIndex();
        if ((above && index == 0) || (!above && index == p.count - 1))
            return;
        const int topBefore = p.top;
        movePanelCursor(p, above ? -1 : 1);
        if (dragging)
            dragTag(p, p.currentIndex());
        if (eventSource().peek(waiting))
            return;
        // There is a redraw and a delay only when the list itself scrolled; until then the cursor
        // runs straight to the edge of the page.
        if (p.top != topBefore) {
            drawCursor(panels, activeSide(), true);
            flushScreen();
            if (config().ScrollDelay > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(config().ScrollDelay));
            if (eventSource().peek(waiting))
                return;
        }
    }
}

// A left press on the top row is a click when the button comes up there
// within a moment, before anything else happens; the release is left for the
// menu bar to read.
bool releasedOnTopRow()
{
    constexpr int clickMs = 250, stepMs = 10;
    sys::InputEvent next;
    for (int waited = 0; waited <= clickMs; waited += stepMs) {
        if (eventSource().peek(next))
            return next.kind == sys::InputKind::POINTER && next.pointer.kind == sys::MOUSE_LEFT_UP &&
                   next.pointer.row == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
    return false;
}

// A left press on a tab's name on a panel's top border chooses that tab
// (and that panel). False where no tab name is drawn.
bool tabNameClicked(const MouseEvent& m)
{
    const int side = m.col >= panelWidth() ? 1 : 0;
    const PanelState& p = panels[side];
    if (!p.showing)
        return false;
    const int left = panelLeft(side);
    for (const TabLabel& label : panelTabLabels(p)) {
        if (label.index < 0 || m.col < left + label.x || m.col >= left + label.x + displayWidth(label.text))
            continue;
        takeSideUnder(m);
        chooseTab(side, label.index);
        loopState().cursorPending = true;
        return true;
    }
    return false;
}

void entryRows(const MouseEvent& m)
{
    takeSideUnder(m);
    PanelState& p = panels[activeSide()];
    if (!p.showing || p.panelType != PANEL_FILES)
        return;
    const int rows = config().panelRows;
    // Row 1 shows the entry at p.top. In brief style each further column adds a full column of
    // entries: with 20 rows and top 0, row 3 of the second column is 0 + 2 + 20 = 22.
    int index = p.top + m.row - 1;
    if (p.style == STYLE_BRIEF) {
        const int left = panelLeft(activeSide());
        const int spacing = briefColumnSpacing(activeSide());
        const int column = std::min(2, std::max(0, m.col - left) / spacing);
        index += column * rows;
    }
    if (index < 0 || index >= p.count)
        return;
    MainLoopState& s = loopState();
    if (index != p.currentIndex()) {
        cursorOff();
        clearQuickSearch(p);
        movePanelCursor(p, index - p.currentIndex());
    }
    s.cursorPending = true;
    switch (m.kind) {
    case 4:
        loopState().line.clear();
        if (enterCommand(panels, activeSide(), "", false) == 1)
            refreshPanel(activeSide());
        s.redrawLevel = std::max(s.redrawLevel, 1);
        break;
    case 1:
        // The toggle comes first, because dragTag is read from its result: the drag then spreads
        // the state this entry has just taken.
        setEntryTag(activeSide(), index, 0);
        s.dragAnchor = index;
        s.dragTag = p.entries[index]->tagged ? 1 : -1;
        break;
    case 3: dragTag(p, index); break;
    default: break;
    }
}

}  // namespace

int mainScreenMouse(const MouseEvent& m)
{
    MainLoopState& s = loopState();
    const int rows = config().panelRows;
    if (m.row == screenRows - 1) {
        const int key = keyBarKey(m);
        if (m.kind == 0 || m.kind == 1) {
            s.keyBarPress = key;
            return 0;
        }
        if (m.kind == 5 || m.kind == 6) {
            const bool same = key == s.keyBarPress;
            s.keyBarPress = 0;
            return same ? key : 0;
        }
        return 0;
    }
    if (m.kind >= 5)
        return 0;
    if (m.row == 0) {
        if (m.kind == sys::MOUSE_LEFT_DOWN && tabNameClicked(m))
            return 0;
        // The right button on the top line, or a left click there, opens the
        // menu bar on the menu under the pointer; the release that follows
        // pulls it down. The left button held down scrolls.
        if (m.kind == sys::MOUSE_RIGHT_DOWN || m.kind == sys::MOUSE_RIGHT_DRAG ||
            (m.kind == sys::MOUSE_LEFT_DOWN && releasedOnTopRow()))
            return runMenu(activeSide(), 0, &m);
        frameLines(m, true);
        return 0;
    }
    if (m.row >= rows + 1 && m.row <= rows + 3) {
        frameLines(m, false);
        return 0;
    }
    if (m.row >= 1 && m.row <= rows)
        entryRows(m);
    return 0;
}
