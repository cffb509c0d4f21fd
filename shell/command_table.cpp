// (the pull-down menu, file operations, viewer, editor, tools) reach the
// Alt-letter rule of the loop and otherwise do nothing.
#include "archives/archive_operations.h"
#include "shell/command_table.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "commands/enter_command.h"
#include "commands/job_commands.h"
#include "commands/jobs.h"
#include "commands/macros.h"
#include "commands/run_command.h"
#include "panels/change_dir.h"
#include "dialogs/message_box.h"
#include "panels/change_directory.h"
#include "panels/drive_dialog.h"
#include "panels/panel_display.h"
#include "panels/panel_state.h"
#include "panels/quick_search.h"
#include "platform/clipboard.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "shell/clock.h"
#include "foundation/config.h"
#include "foundation/display_text.h"
#include "shell/ini_file.h"
#include "shell/launcher_commands.h"
#include "shell/main_loop.h"
#include "shell/panel_commands.h"
#include "shell/startup.h"
#include "shell/tab_commands.h"
#include "shell/file_commands.h"
#include "shell/help_command.h"
#include "shell/file_operation_commands.h"
#include "shell/tool_commands.h"
#include "shell/tree_commands.h"
#include "tree/tree_view.h"
#include "tree/histories.h"
#include "commands/history_lists.h"

namespace {

// Key and menu codes only this table uses; menu 1111 is the Alt-F8 code.
constexpr int
    KEY_CTRL_K = 11, KEY_CTRL_Z = 26, KEY_ALT_F5 = 1108, KEY_ALT_F7 = 1110, KEY_ALT_F8 = 1111,
    CMD_COMPARE_DIRECTORIES = 2017, CMD_DIRECTORY_HISTORY = 2201, CMD_CONFIGURATION = 2300, CMD_COLOURS = 2301, CMD_CONFIRMATIONS = 2309;

bool shiftHeld() { return (loopState().shift & 0x03) != 0; }
bool ctrlHeld() { return (loopState().shift & 0x04) != 0; }
CommandLineEditor& line() { return loopState().line; }
// Asks for at least level 1 and leaves a higher level that is already requested as it is.
void lineChanged() { loopState().redrawLevel = std::max(loopState().redrawLevel, 1); }

PanelState& active() { return panels[activeSide()]; }
// The guard of the handlers that work on a file list: the active panel must be visible and of the
// files type.
bool filesPanel()
{
    const PanelState& p = active();
    return p.showing && p.panelType == PANEL_FILES;
}

// Moving the cursor ends a quick search, and it is cleared before the move. Handlers that call
// movePanelCursor themselves have to clear it on their own.
void moveCursorBy(int delta)
{
    PanelState& p = active();
    clearQuickSearch(p);
    movePanelCursor(p, delta);
}

void moveCursorTo(int index)
{
    // The target is absolute and becomes a distance: from entry 12 to entry 0 is a move by -12.
    moveCursorBy(index - active().currentIndex());
}

// Up, Down, Home, End
void onVertical(Session&, int code)
{
    // Without panels the four keys belong to the command line: Up and Down walk the command
    // history, Home and End move its cursor.
    if (loopState().panelsOff) {
        switch (code) {
        case KEY_UP: line().historyBack(histories().commands); break;
        case KEY_DOWN: line().historyForward(histories().commands); break;
        case KEY_HOME: line().home(); break;
        default: line().end(); break;
        }
        lineChanged();
        return;
    }
    if (!filesPanel())
        return;
    PanelState& p = active();
    switch (code) {
    case KEY_UP: moveCursorBy(-1); break;
    case KEY_DOWN: moveCursorBy(1); break;
    case KEY_HOME: moveCursorTo(0); break;
    default: moveCursorTo(p.count - 1); break;
    }
}

// Moves the view by one page and then chooses a row for the cursor, so that top and cursorRow fit
// together again before the panel is drawn. At either end of the list there is no page left to
// turn, and the cursor goes to the first or last entry instead.
void onPage(Session&, int code)
{
    if (!filesPanel())
        return;
    PanelState& p = active();
    clearQuickSearch(p);
    if (p.count == 0)
        return;
    // Has to be read before top changes, because the entry under the cursor follows from top and
    // cursorRow.
    const int index = p.currentIndex();
    const bool centred = scrollLockOn;
    if (code == KEY_PGUP) {
        if (p.top == 0) {
            moveCursorTo(0);
            return;
        }
        const int newTop = std::max(0, p.top - p.pageSize);
        // With pages of 20, top 30 and the cursor on entry 35, the new top is 10 and row 25 is cut
        // to 19, which is entry 29. With top 5 and entry 10 the new top is 0 and the cursor stays
        // on entry 10.
        p.cursorRow = std::min(index - newTop, p.pageSize - 1);
        p.top = newTop;
    } else {
        if (p.top + p.pageSize >= p.count) {
            moveCursorTo(p.count - 1);
            return;
        }
        // The last page is kept full: with 50 entries, pages of 20 and top 20, the new top is 30,
        // not 40. A cursor on entry 35 is still in view and stays there on row 5; one on entry 25
        // is not, and goes to row 0, entry 30.
        const int newTop = std::min(p.top + p.pageSize, p.count - p.pageSize);
        p.cursorRow = (index >= newTop && index < newTop + p.pageSize) ? index - newTop : 0;
        p.top = newTop;
    }
    // With Scroll Lock on, the cursor goes to the middle row, or to the last entry when the page
    // is not filled that far.
    if (centred)
        p.cursorRow = std::min(p.pageSize / 2, p.count - 1 - p.top);
    refreshPanel(activeSide());
}

// Ctrl-S, Alt-Left, and Left outside the brief style; the same to the right.
void lineLeft()
{
    // With nothing to edit, the key shifts the display of the name under the cursor instead, down
    // to a shift of 0.
    if (line().empty()) {
        PanelState& p = active();
        if (p.nameScroll > 0) {
            --p.nameScroll;
            loopState().cursorPending = true;
        }
        return;
    }
    if (line().left())
        lineChanged();
}

void lineRight()
{
    if (line().empty()) {
        PanelState& p = active();
        if (const DirEntry* e = p.current()) {
            // The shift stops at the length of the name. The index is noted with it, as the shift
            // belongs to this one entry.
            if (p.nameScroll < static_cast<int>(std::char_traits<char>::length(e->name)))
                ++p.nameScroll;
            p.nameScrollIndex = p.currentIndex();
            loopState().cursorPending = true;
        }
        return;
    }
    if (line().right())
        lineChanged();
}

void onLeftRight(Session&, int code)
{
    PanelState& p = active();
    // Only a visible file list in the brief style uses the arrows itself; in the other cases they
    // go to the command line.
    if (!(filesPanel() && p.style == STYLE_BRIEF) || loopState().panelsOff) {
        if (code == KEY_LEFT)
            lineLeft();
        else
            lineRight();
        return;
    }
    clearQuickSearch(p);
    // The brief style has three columns of this many rows, so one column sideways is a distance of
    // rows entries.
    const int rows = config().panelRows;
    if (code == KEY_LEFT) {
        // In the first column with at least a column of entries above, the view moves and the
        // cursor keeps its row: with 20 rows, top 40 and row 5, the cursor goes from entry 45 to
        // entry 25.
        if (p.cursorRow < rows && p.top >= rows) {
            p.top -= rows;
            refreshPanel(activeSide());
        } else {
            movePanelCursor(p, -rows);
        }
    } else {
        // The mirror case in the third column. With 20 rows, 70 entries, top 0 and row 55, top
        // becomes 20 and the cursor would be on entry 75; the row is cut to 49, which is entry 69,
        // the last one.
        if (p.cursorRow >= 2 * rows && p.top + 3 * rows < p.count) {
            p.top += rows;
            if (p.currentIndex() >= p.count)
                p.cursorRow = p.count - 1 - p.top;
            refreshPanel(activeSide());
        } else {
            movePanelCursor(p, rows);
        }
    }
}

void onLineKey(Session&, int code);

// Del edits the command line; Shift-Del deletes for good, past the trash.
void onDel(Session& s, int code)
{
    // With the panels off there is no selection in sight to delete, so Shift-Del edits the line
    // like Del.
    if (shiftHeld() && !loopState().panelsOff) {
        if (CommandHandler h = findFileOperationCommand(CMD_DELETE_PERMANENTLY)) h(s, CMD_DELETE_PERMANENTLY);
        return;
    }
    onLineKey(s, code);
}

void onLineKey(Session&, int code)
{
    CommandLineEditor& l = line();
    // The option only changes where a step to the right stops, so it matters for Ctrl-Right and
    // Ctrl-Del.
    const bool brief = config().BriefWordRight != 0;
    switch (code) {
    case KEY_DEL: l.deleteAtCursor(); break;
    case KEY_CTRL_BACKSPACE: l.deleteWordBefore(); break;
    case KEY_CTRL_LEFT: l.wordLeft(); break;
    case KEY_CTRL_RIGHT: l.wordRight(brief); break;
    case KEY_CTRL_DEL: l.deleteWordAfter(brief); break;
    case KEY_CTRL_HOME: l.home(); break;
    case KEY_CTRL_END: l.end(); break;
    case KEY_CTRL_S:
    // Returns at once, because lineLeft and lineRight ask for the redraw themselves when the line
    // has changed.
    case KEY_ALT_LEFT: lineLeft(); return;
    case KEY_CTRL_D:
    case KEY_ALT_RIGHT: lineRight(); return;
    case KEY_CTRL_E:
    case KEY_CTRL_UP: l.historyBack(histories().commands); break;
    case KEY_CTRL_X:
    case KEY_CTRL_DOWN: l.historyForward(histories().commands); break;
    default: return;
    }
    lineChanged();
}

// Code 8 is the Backspace key (its scan code) and Ctrl-H. A terminal sends the
// same byte for Ctrl-H and Ctrl-Backspace; while there is text to edit, that
// byte edits it.
void onBackspaceOrCtrlH(Session&, int)
{
    MainLoopState& s = loopState();
    if (s.scan == kBackspaceScan) {
        line().backspace();
        lineChanged();
        return;
    }
    if (s.ambiguous && !line().empty()) {
        line().deleteWordBefore();
        lineChanged();
        return;
    }
    // Reached by Ctrl-H that can be told apart, and by the shared byte when the command line is
    // empty.
    toggleHiddenFiles();
}

void onTab(Session&, int)
{
    // The sides are 0 and 1, so ^ 1 gives the opposite one. A hidden panel cannot become active by
    // this key.
    const int other = activeSide() ^ 1;
    if (!panels[other].showing)
        return;
    // The cursor and the quick search are dealt with while the old side is still the active one;
    // after activateSide, active() means the other panel.
    cursorOff();
    clearQuickSearch(active());
    activateSide(panels, other);
    loopState().cursorPending = true;
    loopState().redrawLevel = 2;
    drawStatus(panels[other ^ 1]);
}

// The keys have three meanings, tested in this order: the next match of a running quick search,
// the next line of the same level in a tree, and otherwise the nearest tagged entry.
void onAltUpDown(Session&, int code)
{
    if (!filesPanel())
        return;
    PanelState& p = active();
    const int direction = code == KEY_ALT_UP ? -1 : 1;
    if (p.quickSearch[0]) {
        // The search can hand back an event, which is left for the main loop to handle.
        PendingEvent handed = quickSearch(panels, activeSide(), 0, direction);
        if (handed.valid)
            loopState().pending = handed;
        return;
    }
    if (p.style == STYLE_TREE) {
        moveCursorTo(sameLevelLine(p, p.currentIndex(), direction));
        return;
    }
    // Starts beside the cursor and does not wrap; when no tagged entry lies that way, the cursor
    // stays.
    for (int i = p.currentIndex() + direction; i >= 0 && i < p.count; i += direction)
        if (p.entries[i]->tagged) {
            moveCursorTo(i);
            return;
        }
}

void onAltBackspace(Session&, int)
{
    PanelState& p = active();
    quickSearchBackspace(p);
    drawStatus(p);
}

void pasteClipboard()
{
    std::string text;
    // Text pasted through the terminal comes before the clipboard, which is only asked when there
    // is none.
    if (!takePastedText(text))
        text = sys::getClipboardText();
    // Typed at the cursor: the first line only (a line end must never run a
    // command), cut where the command line is full.
    text.resize(std::min(text.size(), text.find_first_of("\r\n")));
    CommandLineEditor& l = line();
    // The comparison keeps the unsigned subtraction from wrapping when the line is already longer
    // than its limit.
    const size_t room = l.text.size() < size_t(l.maxLength) ? size_t(l.maxLength) - l.text.size() : 0;
    // insertText refuses a text that is too long as a whole, so it is cut to the room first, and
    // between characters.
    text.resize(wholeCharsWithin(text, room));
    if (!text.empty() && l.insertText(text))
        lineChanged();
}

void onIns(Session&, int)
{
    if (shiftHeld()) {
        pasteClipboard();
        return;
    }
    if (!filesPanel())
        return;
    PanelState& p = active();
    if (!p.current())
        return;
    clearQuickSearch(p);
    // The index is read before the cursor moves on, so pressing the key repeatedly works down the
    // list.
    setEntryTag(activeSide(), p.currentIndex(), 0);
    movePanelCursor(p, 1);
}

void onCtrlIns(Session&, int) { sys::putClipboardText(line().text); }

void onEnter(Session&, int)
{
    MainLoopState& s = loopState();
    // A copy, so the command does not depend on the line, which is emptied below.
    const std::string text = s.line.text;
    const int result = enterCommand(panels, activeSide(), text, false);
    s.line.clear();
    s.line.historyPos = 0;
    if (result != 0)
        refreshPanel(activeSide());
    // A result of 0 still asks for level 1, because the line was just cleared.
    s.redrawLevel = std::max(result, 1);
    s.cursorPending = true;
}

void onCtrlPgDn(Session&, int)
{
    if (!filesPanel())
        return;
    const DirEntry* e = active().current();
    if (!e)
        return;
    // A file can only be entered as an archive; if that does not succeed, nothing is redrawn.
    if (!e->isDirectory()) {
        if (openArchiveEntry(panels, activeSide()))
            refreshPanel(activeSide());
        return;
    }
    // The entry belongs to the listing that is about to be left, so its name is copied out before
    // the change.
    const std::string name(e->name);
    changePanelDir(panels, activeSide(), name.c_str());
    refreshPanel(activeSide());
}

void onCtrlPgUp(Session&, int)
{
    if (!filesPanel() || active().isRoot())
        return;
    changePanelDir(panels, activeSide(), "..");
    refreshPanel(activeSide());
}

void changeToOtherPanel()
{
    PanelState& p = active();
    // The active panel goes to the directory of the opposite one and is read again only if the
    // change succeeded.
    if (changeDirectory(p, promptPath(panels[activeSide() ^ 1])))
        rereadPanel(activeSide());
}

void onCtrlBackslash(Session&, int)
{
    if (loopState().panelsOff)
        return;
    if (shiftHeld()) {
        changeToOtherPanel();
        return;
    }
    PanelState& p = active();
    // Cutting the path after three characters leaves the root of the drive: "C:\WORK\SRC" becomes
    // "C:\". A path that short already is the root and is only read again.
    if (std::char_traits<char>::length(p.path) > 3)
        p.path[3] = 0;
    // The old position belongs to the old listing, so the panel starts again at its first entry.
    p.top = 0;
    p.cursorRow = 0;
    p.cursorDepth = -1;
    rereadPanel(activeSide());
}

void showDirectoryHistory()
{
    if (directoryHistoryList(panels, activeSide()))
        refreshPanel(activeSide());
}

// Alt-\ and menu 2201; with Shift, Alt-\ takes the other panel's directory.
void onAltBackslash(Session&, int code)
{
    // The code is tested as well, so the menu command shows the list even while Shift is down.
    if (code == KEY_ALT_BACKSLASH && shiftHeld()) {
        if (!loopState().panelsOff)
            changeToOtherPanel();
        return;
    }
    showDirectoryHistory();
}

// Alt-F8 and menu 1111: the command history list; Alt-Shift-F8 is the
// directory history.
void onAltF8(Session&, int)
{
    if (shiftHeld()) {
        showDirectoryHistory();
        return;
    }
    MainLoopState& s = loopState();
    std::string chosen;
    // The result does double duty: 1 puts the chosen command on the line without running it, 2
    // ends the walk through the history, and either number is also the redraw level asked for.
    const int result = commandHistoryList(panels, activeSide(), chosen, CommandLineEditor::maxLength);
    if (result == 1) {
        s.line.text = chosen;
        s.line.end();
    }
    if (result == 2)
        s.line.historyPos = 0;
    s.redrawLevel = std::max(s.redrawLevel, result);
}

void onAltF5(Session&, int)
{
    PanelState& p = active();
    // Without a choice from the list the panel keeps its directory and its position.
    if (!storedPathsList(p))
        return;
    p.top = 0;
    p.cursorRow = 0;
    p.cursorDepth = -1;
    rereadPanel(activeSide());
}

void onBack(Session&, int)
{
    PanelState& p = active();
    if (!p.previousPath[0] || loopState().panelsOff)
        return;
    // Path, top and row are copied before changeDirectory gets the panel, since that call can
    // alter the fields they come from.
    const std::string back(p.previousPath);
    const int top = p.previousTop, row = p.previousCursorRow;
    if (!changeDirectory(p, back.c_str())) {
        messageBox("Invalid Directory", back.c_str(), MB_OK);
        loopState().redrawLevel = 2;
        return;
    }
    p.top = 0;
    p.cursorRow = 0;
    p.cursorDepth = -1;
    // Done only after the change has succeeded; a failed one returns above and leaves the history
    // alone.
    dropNewestDirectoryHistory(back.c_str());
    // Handing on the remembered row and top brings the listing back at the place where it was
    // left.
    changePanelDir(panels, activeSide(), "", false, row, top);
    refreshPanel(activeSide());
}

void onReread(Session&, int code)
{
    if (code == KEY_CTRL_R) {
        // The option makes Ctrl-R the drive choice of the active side.
        if (config().CtrlRDriveChng) {
            chooseDrive(activeSide());
            lineChanged();
            return;
        }
        if (loopState().panelsOff)
            return;
        // The mark has to be set before rereadPanel, so that the tree is scanned anew in that
        // call.
        if (active().style == STYLE_TREE)
            active().rescanTree = true;
        // An archive is read again from its file.
        if (active().archive)
            reopenArchive(active());
        rereadPanel(activeSide());
        return;
    }
    // The menu codes name their side, so they work on that panel whichever one is active.
    const int side = code == CMD_REREAD_LEFT ? 0 : 1;
    if (!panels[side].showing)
        return;
    if (panels[side].style == STYLE_TREE)
        panels[side].rescanTree = true;
    rereadPanel(side);
}

void onEsc(Session&, int)
{
    MainLoopState& s = loopState();
    // Ctrl-[ arrives as the same code as Esc and is told apart by the Ctrl state. It inserts the
    // left panel's path, as Ctrl-] does for the right one.
    if (ctrlHeld()) {
        insertIntoCommandLine(hostPathWord(Estring(panels[0].path).withBackslash()));
        return;
    }
    // The panels are switched only from an empty line: with text on it, the first Esc clears the
    // text and the second switches.
    if (s.line.empty() && config().EscPanelSwitch) {
        togglePanels();
        return;
    }
    s.line.clear();
    s.line.historyPos = 0;
    lineChanged();
}

void onCtrlRBracket(Session&, int) { insertIntoCommandLine(hostPathWord(Estring(panels[1].path).withBackslash())); }

void onCtrlF(Session&, int)
{
    if (!filesPanel() || loopState().panelsOff)
        return;
    const DirEntry* e = active().current();
    if (!e)
        return;
    Estring full = active().style == STYLE_TREE ? treeLinePath(active(), active().currentIndex())
                                                : Estring(active().path).withBackslash() + e->name;
    // The clipboard gets the path as the panel has it; the command line gets it converted by
    // hostPathWord.
    if (shiftHeld())
        sys::putClipboardText(full.c_str());
    else
        insertIntoCommandLine(hostPathWord(full));
}

void onCtrlEnter(Session&, int)
{
    CommandLineEditor& l = line();
    // Behind a letter or digit the key completes, otherwise it inserts the name: "cop" looks for a
    // command in the history, "copy " gets the file name. The test for 0 comes first because it
    // protects the index cursor - 1.
    const bool insertName = shiftHeld() || l.cursor == 0 ||
                            !std::isalnum(static_cast<unsigned char>(l.text[static_cast<size_t>(l.cursor - 1)]));
    if (!insertName) {
        if (l.complete(histories().commands))
            lineChanged();
        return;
    }
    if (loopState().panelsOff || !filesPanel())
        return;
    const DirEntry* e = active().current();
    if (!e)
        return;
    if (shiftHeld())
        sys::putClipboardText(e->name);
    else
        insertIntoCommandLine(hostNameWord(active(), e->name));
}

void onPanelOnOff(Session&, int code)
{
    if (code == KEY_CTRL_F1)
        togglePanel(0);
    else if (code == KEY_CTRL_F2)
        togglePanel(1);
    else if (code == KEY_CTRL_P)
        togglePanel(activeSide() ^ 1);
    else
        togglePanels();
}

// Ctrl-U: the records change sides and the active side flips with them, so
// the same listing stays active.
void onSwap(Session&, int)
{
    // The contents and the active side have to change together; the refresh comes after both, so
    // each visible panel is drawn with its new state.
    swapPanels();
    activeSide() ^= 1;
    for (int side = 0; side < 2; ++side)
        if (panels[side].showing)
            refreshPanel(side);
    resetActivatedSide();
    MainLoopState& s = loopState();
    s.cursorPending = true;
    s.redrawLevel = 2;
}

// Alt-Shift-F1..F3; Alt-F1 and Alt-F2 alone choose a drive.
void onAltShiftStyle(Session&, int code)
{
    if (!shiftHeld()) {
        // Alt-F1 and Alt-F2 without Shift choose the drive of the left or right panel.
        if (code != KEY_ALT_F3) {
            chooseDrive(code == KEY_ALT_F1 ? 0 : 1);
            lineChanged();  // the prompt shows the new directory
        }
        return;
    }
    static const int styles[3] = {STYLE_BRIEF, STYLE_FULL, STYLE_WIDE};
    // The subtraction needs the codes of Alt-F1 to Alt-F3 to follow one another: Alt-F3 gives
    // index 2, the wide style.
    setPanelStyle(activeSide(), styles[code - KEY_ALT_F1]);
}

void onMenuStyle(Session&, int code)
{
    switch (code) {
    case CMD_BRIEF_LEFT: setPanelStyle(0, STYLE_BRIEF); break;
    case CMD_BRIEF_RIGHT: setPanelStyle(1, STYLE_BRIEF); break;
    case CMD_FULL_LEFT: setPanelStyle(0, STYLE_FULL); break;
    case CMD_FULL_RIGHT: setPanelStyle(1, STYLE_FULL); break;
    case CMD_WIDE_LEFT: setPanelStyle(0, STYLE_WIDE); break;
    default: setPanelStyle(1, STYLE_WIDE); break;
    }
}

void onSort(Session&, int code)
{
    const int side = code < CMD_SORT_RIGHT ? 0 : 1;
    // The distance from the side's first code is the menu item: 5 reverses the present order, a
    // smaller number selects an order.
    const int which = code - (side == 0 ? CMD_SORT_LEFT : CMD_SORT_RIGHT);
    if (which == 5)
        reversePanelSort(side);
    else
        setPanelSort(side, which);
}

void onHidden(Session&, int) { toggleHiddenFiles(); }

void onAltF9(Session&, int)
{
    if (shiftHeld())
        toggleWideScreen();
    else
        toggleScreenLines();
}

// Each option is followed by just the work that makes it visible: the prompt redraws the line, the
// separator redraws the panels, while the retained count needs them read again. TagDirs changes
// nothing on the screen.
void onOptionToggle(Session&, int code)
{
    TCONFIG& c = config();
    switch (code) {
    case CMD_PATH_PROMPT:
        c.PathPrompt = !c.PathPrompt;
        lineChanged();
        return;
    case CMD_TAG_DIRS: c.TagDirs = !c.TagDirs; return;
    case CMD_THOUSAND_SEP:
        c.ThousandSep = !c.ThousandSep;
        refreshPanel(0);
        refreshPanel(1);
        return;
    case CMD_RETAIN_COUNT:
        c.RetainCount = !c.RetainCount;
        rereadPanel(0);
        rereadPanel(1);
        return;
    case CMD_FULL_SCREEN:
        c.FullScreen = !c.FullScreen;
        rebuildScreen();
        return;
    case CMD_CLOCK:
        c.Clock = !c.Clock;
        if (c.Clock) {
            drawClock();
        } else {
            // The blanks are written in the command line's colour over the top row, so a visible
            // right panel is drawn again after them.
            eraseClock();
            if (panels[1].showing)
                refreshPanel(1);
        }
        refreshPanel(1);
        return;
    default: return;
    }
}

void onSaveSetup(Session&, int) { saveConfig(); }

// Ctrl+Z: the program stopped last continues, as fg continues it.
void onContinueJob(Session&, int)
{
    const PanelState& p = active();
    // The whole screen state is only marked for redrawing when a program was in fact continued.
    if (continueCurrentJob(commandPromptText(p, "fg")))
        loopState().redrawLevel = 2;
}

// Quitting with programs stopped asks first, whatever the confirmation
// settings say: they end with vn (as a shell's stopped jobs end with it).
bool stoppedProgramsMayEnd()
{
    // Needs at least one stopped program, which onQuit checks before the call, because back()
    // below has no meaning on an empty list.
    const std::vector<StoppedJob>& jobs = jobTable().stopped;
    const char* message = jobs.size() == 1 ? "A program is stopped. Quit and end it?"
                                           : "Programs are stopped. Quit and end them?";
    Estring detail(jobs.back().command.c_str());
    const uint8_t answer = messageBox(message, detail, MB_OK_CANCEL);
    loopState().redrawLevel = std::max(loopState().redrawLevel, 1);
    // Only y, Y or Enter agrees; any other answer leaves the programs stopped and vn running.
    if (answer != 'y' && answer != 'Y' && answer != KEY_ENTER_CODE)
        return false;
    endStoppedJobs();
    return true;
}

void onQuit(Session&, int)
{
    MainLoopState& s = loopState();
    // Programs that have ended meanwhile are dropped first, so that they do not cause the question
    // about stopped ones.
    forgetEndedJobs();
    if (!jobTable().stopped.empty()) {
        // The answer about the stopped programs settles the matter, and no second question
        // follows.
        s.exit = stoppedProgramsMayEnd();
        return;
    }
    if (config().Confirmations & CONFIRM_QUIT) {
        s.exit = true;
        return;
    }
    // A confirmation of the user's own request: the Errors colour.
    const uint8_t answer = messageBox("Are you sure you want to exit ZU/2 ?", "", MB_OK_CANCEL);
    if (answer == 'y' || answer == 'Y' || answer == KEY_ENTER_CODE)
        s.exit = true;
    s.redrawLevel = std::max(s.redrawLevel, 1);
}

// Searched from the top, so the first entry for a code wins. One handler may serve several codes
// and receives the code to tell them apart; a code added here also has to be handled in its
// switch, as several of them treat the last code as the default.
constexpr CommandEntry table[] = {
    {KEY_F1, onHelpKey},
    {KEY_CTRL_D, onLineKey},
    {KEY_CTRL_E, onLineKey},
    {KEY_CTRL_F, onCtrlF},
    {KEY_BACKSPACE_CODE, onBackspaceOrCtrlH},
    {KEY_TAB_CODE, onTab},
    {KEY_CTRL_ENTER, onCtrlEnter},
    {KEY_ENTER_CODE, onEnter},
    {KEY_CTRL_O, onPanelOnOff},
    {KEY_CTRL_P, onPanelOnOff},
    {KEY_CTRL_R, onReread},
    {KEY_CTRL_S, onLineKey},
    {KEY_CTRL_U, onSwap},
    {KEY_CTRL_X, onLineKey},
    {KEY_ESC_CODE, onEsc},
    {KEY_CTRL_BACKSLASH, onCtrlBackslash},
    {KEY_CTRL_RBRACKET, onCtrlRBracket},
    {KEY_CTRL_UNDERSCORE, onBack},
    {KEY_CTRL_BACKSPACE, onLineKey},
    {KEY_ALT_BACKSPACE, onAltBackspace},
    {KEY_SHIFT_TAB, onTab},
    {KEY_ALT_BACKSLASH, onAltBackslash},
    {KEY_ALT_F5, onAltF5},
    {KEY_ALT_F8, onAltF8},
    {CMD_DIRECTORY_HISTORY, onAltBackslash},
    {KEY_F10, onQuit},
    {KEY_CTRL_Z, onContinueJob},
    {KEY_HOME, onVertical},
    {KEY_UP, onVertical},
    {KEY_PGUP, onPage},
    {KEY_LEFT, onLeftRight},
    {KEY_RIGHT, onLeftRight},
    {KEY_END, onVertical},
    {KEY_DOWN, onVertical},
    {KEY_PGDN, onPage},
    {KEY_INS, onIns},
    {KEY_DEL, onDel},
    {KEY_SHIFT_F9, onSaveSetup},
    {KEY_CTRL_F1, onPanelOnOff},
    {KEY_CTRL_F2, onPanelOnOff},
    {KEY_ALT_F1, onAltShiftStyle},
    {KEY_ALT_F2, onAltShiftStyle},
    {KEY_ALT_F3, onAltShiftStyle},
    {KEY_ALT_F9, onAltF9},
    {KEY_CTRL_LEFT, onLineKey},
    {KEY_CTRL_RIGHT, onLineKey},
    {KEY_CTRL_END, onLineKey},
    {KEY_CTRL_PGDN, onCtrlPgDn},
    {KEY_CTRL_HOME, onLineKey},
    {KEY_CTRL_PGUP, onCtrlPgUp},
    {KEY_CTRL_UP, onLineKey},
    {KEY_CTRL_DOWN, onLineKey},
    {KEY_CTRL_INS, onCtrlIns},
    {KEY_CTRL_DEL, onLineKey},
    {KEY_ALT_UP, onAltUpDown},
    {KEY_ALT_LEFT, onLineKey},
    {KEY_ALT_RIGHT, onLineKey},
    {KEY_ALT_DOWN, onAltUpDown},
    {2001, onSort}, {2002, onSort}, {2003, onSort}, {2004, onSort}, {2005, onSort}, {2006, onSort},
    {2007, onSort}, {2008, onSort}, {2009, onSort}, {2010, onSort}, {2011, onSort}, {2012, onSort},
    {CMD_BRIEF_LEFT, onMenuStyle},
    {CMD_BRIEF_RIGHT, onMenuStyle},
    {CMD_FULL_LEFT, onMenuStyle},
    {CMD_FULL_RIGHT, onMenuStyle},
    {CMD_REREAD_LEFT, onReread},
    {CMD_WIDE_LEFT, onMenuStyle},
    {CMD_WIDE_RIGHT, onMenuStyle},
    {CMD_HIDDEN, onHidden},
    {CMD_PATH_PROMPT, onOptionToggle},
    {CMD_FULL_SCREEN, onOptionToggle},
    {CMD_CLOCK, onOptionToggle},
    {CMD_TAG_DIRS, onOptionToggle},
    {CMD_SAVE_SETUP, onSaveSetup},
    {CMD_THOUSAND_SEP, onOptionToggle},
    {CMD_RETAIN_COUNT, onOptionToggle},
    {CMD_REREAD_RIGHT, onReread},
    {KEY_CTRL_K, onCompareDirectories},
    {KEY_ALT_F7, onFileFind},
    {CMD_COMPARE_DIRECTORIES, onCompareDirectories},
    {CMD_CONFIGURATION, onConfiguration},
    {CMD_COLOURS, onColours},
    {CMD_CONFIRMATIONS, onConfirmations},
};

}  // namespace

CommandHandler findCommand(int code)
{
    // The order of the searches sets the precedence: a launcher command hides a built-in one with
    // the same code, and this table comes before the file operation, file, tab and tree commands.
    if (CommandHandler launcher = findLauncherCommand(code))
        return launcher;
    for (const CommandEntry& e : table)
        if (e.code == code)
            return e.handler;
    if (CommandHandler h = findFileOperationCommand(code))
        return h;
    if (CommandHandler h = findFileCommand(code))
        return h;
    if (CommandHandler h = findTabCommand(code))
        return h;
    return findTreeCommand(code);
}
