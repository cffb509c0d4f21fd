#include "shell/main_loop.h"

#include "foundation/display_text.h"

#include <algorithm>
#include <cstring>

#include "commands/enter_command.h"
#include "commands/macros.h"
#include "fileops/property_commands.h"
#include "panels/change_dir.h"
#include "shell/menus.h"
#include "dialogs/message_lines.h"
#include "panels/info_panel.h"
#include "panels/panel_display.h"
#include "panels/panel_state.h"
#include "panels/panel_tags.h"
#include "panels/read_panel.h"
#include "screen/input.h"
#include "screen/window.h"
#include "screen/screen.h"
#include "shell/clock.h"
#include "shell/command_table.h"
#include "foundation/config.h"
#include "shell/file_commands.h"
#include "shell/ini_file.h"
#include "shell/key_bar.h"
#include "shell/mouse_dispatch.h"
#include "shell/panel_commands.h"
#include "shell/screen_setup.h"
#include "shell/startup.h"
#include "tree/history_file.h"
#include "panels/change_directory.h"
#include "platform/input_event.h"

namespace {

MainLoopState state;

bool printable(int code) { return code >= 32 && code <= 255 && code != 127; }

// Keys that leave the cursor bar drawn: they edit the command line or scroll
// the cursor entry's name.
bool keepsCursorBar(int code)
{
    switch (code) {
    case KEY_DEL:
    case KEY_ALT_LEFT:
    case KEY_ALT_RIGHT:
    case KEY_CTRL_LEFT:
    case KEY_CTRL_RIGHT:
    case KEY_CTRL_S:
    case KEY_CTRL_D:
    case KEY_SHIFT_CHANGE:
    case KEY_MOUSE:
        return true;
    case KEY_BACKSPACE_CODE:
        // The code alone does not settle it: without the Backspace key's own scan code it counts
        // as another key, and the bar comes off.
        return state.scan == kBackspaceScan;
    case KEY_LEFT:
    case KEY_RIGHT:
        return panels[activeSide()].style != STYLE_BRIEF;
    default:
        return false;
    }
}

int clampedPanelRows(int rows)
{
    // At least one row, however small the screen.
    return std::max(1, computePanelRows(rows, config().FullScreen != 0));
}

void showPanels()
{
    for (int side = 0; side < 2; ++side) {
        PanelState& p = panels[side];
        if (!p.showing)
            continue;
        if (!p.window) {
            makePanelWindow(p);
            // A read that was put off happens before the drawing, so the new window shows the
            // fresh listing.
            if (p.readDeferred)
                readPanel(p);
            redrawPanel(p);
            state.cursorPending = true;
            resetActivatedSide();
        } else if (p.readDeferred) {
            readPanel(p);
            redrawPanel(p);
            state.cursorPending = true;
        } else if (p.window->hidden) {
            p.window->setHidden(false);
            redrawPanel(p);
            state.cursorPending = true;
        }
    }
}

void applyResize()
{
    // Cleared first: prepareScreen below calls this function again while the flag is set, and the
    // two would never end.
    state.resizePending = false;
    // The new size must be in place before rebuildScreen, which derives the panel rows from it.
    adoptTerminalSize();
    rebuildScreen();
    prepareScreen();
}

void onResize(int, int)
{
    if (!state.running) {
        // Outside the main loop (the viewer or editor run alone) the screen
        // adopts the size as it would without a handler.
        adoptTerminalSize();
        repaintScreen();
        return;
    }
    // Also while a modal loop (a dialog, the viewer, the editor) owns the
    // screen: the main screen behind it is rebuilt at the new size now, and the
    // loop's own windows, told afterwards, lay themselves out again on top.
    applyResize();
}

// Alt + a key that has no command of its own: the character on the key
// starts or continues the quick search. On the info panel, Alt-L changes the
// label of the drive the info panel describes, the other panel's.
void altLetter(int code)
{
    const int ch = altKeyChar(code, state.shift);
    if (ch < 1 || ch > 255)
        return;
    PanelState& p = panels[activeSide()];
    if (!state.panelsOff && p.showing && p.panelType == PANEL_INFO && ch == 'l') {
        labelCommand(otherPanel(p));
        drawInfo(p);
        return;
    }
    if (state.panelsOff || !p.showing || p.panelType != PANEL_FILES)
        return;
    PendingEvent handed = quickSearch(panels, activeSide(), ch, 1);
    if (handed.valid)
        state.pending = handed;
}

}  // namespace

MainLoopState& loopState() { return state; }

void resetMainLoop()
{
    // The session outlives the reset, since dispatchKey runs no command handler without one.
    Session* session = state.session;
    state = MainLoopState{};
    state.session = session;
    forgetKeyBar();
}

void cursorOff()
{
    drawCursor(panels, activeSide(), false);
    state.cursorPending = true;
}

void showNotice(const char* text)
{
    state.notice = text ? text : "";
    state.redrawLevel = std::max(state.redrawLevel, 1);
}

void refreshPanel(int side)
{
    redrawPanel(panels[side]);
    state.cursorPending = true;
    // Raises the level to 1 but never lowers a 2 that is already waiting.
    state.redrawLevel = std::max(state.redrawLevel, 1);
}

std::string commandPrompt()
{
    const PanelState& a = panels[activeSide()];
    // When the active panel shows information or a tree, the prompt takes its directory from the
    // other panel.
    const PanelState& shown = (a.panelType == PANEL_INFO || a.style == STYLE_TREE) ? panels[activeSide() ^ 1] : a;
    Estring dir = panelDiskDirectory(shown);
    // A bare "C:" becomes "C:\"; with PathPrompt off, the cut below leaves just the drive, "C:".
    if (dir.length() == 2 && dir[1] == ':')
        dir += '\\';
    if (!config().PathPrompt)
        dir = dir.left(2);
    // On 80 columns the directory gets 80 / 2 - 1 = 39, which leaves room for typing.
    dir = shortenPath(dir, screenCols / 2 - 1);
    return std::string(dir.c_str()) + ">";
}

void insertIntoCommandLine(const std::string& hostWord)
{
    CommandLineEditor& l = state.line;
    l.cursor = std::clamp(l.cursor, 0, static_cast<int>(l.text.size()));
    std::string typed;
    if (commandLineWord(l.text.substr(0, static_cast<size_t>(l.cursor)), hostWord, typed) && l.insertText(typed))
        state.redrawLevel = std::max(state.redrawLevel, 1);
}

void rebuildScreen()
{
    // The windows are only removed here. The next showPanels finds none and makes them at the new
    // size.
    destroyPanelWindow(panels[1]);
    destroyPanelWindow(panels[0]);
    config().panelRows = clampedPanelRows(screenRows);
    setAttribute(colour(COLOUR_COMMAND_LINE));
    clearScreen();
    for (int side = 0; side < 2; ++side)
        fitPanelPage(panels[side]);
    resetActivatedSide();
    forgetKeyBar();
    state.redrawLevel = 2;
    state.cursorPending = true;
    repaintScreen();
}

void prepareScreen()
{
    if (state.resizePending)
        applyResize();
    showPanels();
    state.panelsOff = !panels[0].showing && !panels[1].showing;
    PanelState& a = panels[activeSide()];
    if (state.panelsOff || a.showing) {
        if (state.redrawLevel != 0)
            activateSide(panels, activeSide());
    } else if (panels[activeSide() ^ 1].showing) {
        activateSide(panels, activeSide() ^ 1);
        state.cursorPending = true;
        state.redrawLevel = 2;
    }
    PanelState& p = panels[activeSide()];
    if (p.nameScrollIndex != p.currentIndex()) {
        p.nameScroll = 0;
        p.nameScrollIndex = p.currentIndex();
    }
    if (state.cursorPending) {
        drawCursor(panels, activeSide(), true);
        drawStatus(panels[activeSide() ^ 1]);
        state.cursorPending = false;
    }
    if (keyBarRowShown() != keyBarRow(currentShiftState()))
        state.redrawLevel = 2;
    const std::string prompt = commandPrompt();
    if (state.redrawLevel != 0) {
        if (state.notice.empty()) {
            state.line.draw(prompt, screenRows - 2, screenCols, colour(COLOUR_COMMAND_LINE));
        } else {
            const std::string row = padCells(state.notice, screenCols);
            setAttribute(colour(COLOUR_COMMAND_LINE));
            putText(0, screenRows - 2, row.c_str(), static_cast<int>(row.size()));
        }
        if (state.redrawLevel == 2) {
            drawFunctionKeyBar(currentShiftState());
            setTitle(Estring(panelShownPath(p)).left(50));
        }
        state.redrawLevel = 0;
    }
    // Frames drawn since the last tick cover the clock; it comes back at once.
    if (config().Clock)
        drawClock();
    p.savedTop = p.top;
    p.savedCursorRow = p.cursorRow;
    if (state.notice.empty())
        state.line.placeScreenCursor(displayWidth(prompt), screenRows - 2);
    else
        setCursorPos(std::min(displayWidth(state.notice), screenCols - 1), screenRows - 2);
}

// Keypad plus, minus and star in a files panel that is on select,
// unselect and invert the tags. Terminals that cannot tell them from the main
// keys send plain characters: those count as the keypad's while the command
// line is empty.
static bool keypadGroupKey(int code)
{
    static constexpr uint8_t kPlusScan = 0x4E, kMinusScan = 0x4A, kStarScan = 0x37;
    if (code != '+' && code != '-' && code != '*')
        return false;
    const bool keypad = state.scan == kPlusScan || state.scan == kMinusScan || state.scan == kStarScan;
    // On an ambiguous terminal "+" tags files while the line is empty, but is typed once the line
    // holds text.
    if (!keypad && !(state.ambiguous && state.line.text.empty()))
        return false;
    PanelState& p = panels[activeSide()];
    if (!p.showing || p.panelType != PANEL_FILES)
        return false;
    // False sends the star on to the command line as an ordinary character.
    if (code == '*' && config().DisableInvert)
        return false;
    cursorOff();
    if (code == '+')
        selectGroup(p, 1, currentShiftState());
    else if (code == '-')
        selectGroup(p, 255, currentShiftState());
    else
        selectAll(p, 0, currentShiftState());
    return true;
}

void dispatchKey(int code)
{
    if (code == 0)
        code = 1000 + state.scan;
    // The pull-down menu's command code takes the place of the key.
    if (code == KEY_F9 || code == KEY_CTRL_N || code == KEY_SHIFT_F10) {
        code = runMenu(activeSide(), code == KEY_SHIFT_F10);
        state.cursorPending = true;
        if (code == 0)
            return;
    }
    if (code >= KEY_CTRL_KEYPAD && code <= KEY_CTRL_KEYPAD + 9) {
        goStoredDirectory(code - KEY_CTRL_KEYPAD);
        return;
    }
    if (code >= KEY_CTRL_SHIFT_KEYPAD && code <= KEY_CTRL_SHIFT_KEYPAD + 9) {
        storeDirectory(code - KEY_CTRL_SHIFT_KEYPAD);
        return;
    }
    if (code >= KEY_CTRL_F3 && code <= KEY_CTRL_F8 && !(state.shift & 0x03))
        code = (activeSide() == 0 ? CMD_SORT_LEFT : CMD_SORT_RIGHT) + code - KEY_CTRL_F3;
    if (keypadGroupKey(code))
        return;
    // A character beyond ASCII has no Alt scan code: its bytes arrive as
    // characters with Alt held, and search as Alt with a letter does.
    if (code >= 0x80 && printable(code) && (state.shift & sys::SHIFT_ALT)) {
        altLetter(code);
        return;
    }
    if (printable(code)) {
        if (state.line.insertChar(static_cast<char>(code)))
            state.redrawLevel = std::max(state.redrawLevel, 1);
        return;
    }
    if (code == KEY_SHIFT_CHANGE || code == KEY_MOUSE)
        return;
    if (!keepsCursorBar(code))
        cursorOff();
    if (CommandHandler handler = findCommand(code)) {
        if (state.session)
            handler(*state.session, code);
        return;
    }
    if (code > 1000)
        altLetter(code);
}

void mainLoopIteration()
{
    prepareScreen();
    MouseEvent mouse;
    int code;
    if (state.pending.valid) {
        code = state.pending.code;
        state.scan = state.pending.scan;
        mouse = state.pending.mouse;
        state.pending = PendingEvent{};
    } else {
        setCursorSize(10);
        state.waiting = true;
        code = readEvent(&state.scan, &mouse);
        state.waiting = false;
        setCursorSize(0);
    }
    state.shift = mouse.shift;
    state.ambiguous = lastKeyAmbiguous();
    // The notice has been seen: the command line comes back for this key.
    if (!state.notice.empty() && code != KEY_SHIFT_CHANGE) {
        state.notice.clear();
        state.redrawLevel = std::max(state.redrawLevel, 1);
    }
    if (code == KEY_MOUSE) {
        code = mainScreenMouse(mouse);
        if (code == 0)
            return;
        state.scan = static_cast<uint8_t>(code - 1000);
    }
    dispatchKey(code);
}

void mainLoopResized(int rows, int cols) { onResize(rows, cols); }

void runMainLoop()
{
    if (!screenReady() || !panels)
        return;
    state.running = true;
    setTitle(nullptr);
    config().panelRows = clampedPanelRows(screenRows);
    state.redrawLevel = 2;
    state.cursorPending = true;
    resetActivatedSide();
    while (!state.exit)
        mainLoopIteration();
    state.running = false;
}

void readConfigurationAtStart() { loadConfig(false); }
void writeConfigurationAtExit() { saveConfig(); }

bool changeStartDirectory(int side, const char* path)
{
    PanelState& p = panels[side];
    const bool ok = changeDirectory(p, path);
    // Done whether or not the change worked, so the listed path agrees with the panel's path
    // either way.
    copyText(p.listedPath, PanelState::pathSize, p.path);
    return ok;
}

void setScreenMode(int rows, bool wide)
{
    // Only the rows are passed on; the width goes into the settings before the mode is set.
    config().Use132 = wide ? 1 : 0;
    setScreenLines(rows);
}

