#pragma once
// The main loop: draws what is dirty (panels, cursor bar, command line, key
// bar), reads one event, turns mouse events into cursor moves, tags and keys,
// maps the side-dependent keys and dispatches the code through the command
// table. Handlers talk back through the redraw level, the cursor-pending flag
// and the pending event of the quick search.
#include <cstdint>
#include <string>

#include "panels/quick_search.h"
#include "shell/command_line_editor.h"

struct Session;

struct MainLoopState {
    CommandLineEditor line;
    int redrawLevel = 2;          // 0 nothing, 1 command line, 2 also key bar and title
    bool cursorPending = true;    // draw the cursor bar before the next read
    PendingEvent pending;         // handed back by the quick search
    int dragAnchor = 0;
    int dragTag = 1;
    int keyBarPress = 0;          // F-key under the mouse when a button went down on the bar
    bool exit = false;
    bool panelsOff = false;
    // The event being dispatched.
    uint8_t scan = 0;
    uint16_t shift = 0;
    bool ambiguous = false;
    int linesBeforeToggle = 0;    // Alt-F9: the rows to return to (0: none remembered)
    bool waiting = false;         // inside the loop's readEvent
    bool running = false;         // the main loop owns the screen
    Session* session = nullptr;   // handed to every command
    bool resizePending = false;   // the terminal changed size while a modal loop ran
    std::string notice;           // shown on the command line's row until the next event
};

MainLoopState& loopState();

// Part of start-up: returns when the exit flag is set.
void runMainLoop();
// One round of the loop (tests).
void mainLoopIteration();

// Before each wait for a key: panels made visible, cursor bar, command line and
// key bar drawn, screen cursor into the command line.
void prepareScreen();
// Carries out one key code: the side-dependent keys mapped, the menu bar for
// F9, then the command table.
void dispatchKey(int code);

// insertIntoCommandLine of the main loop: a host path or name put in at the
// cursor as the command's shell will read it (commandLineWord); nothing when
// it cannot be quoted there or the line would pass its length.
void insertIntoCommandLine(const std::string& hostWord);
// The prompt of the command line ("C:\WORK>").
std::string commandPrompt();

// After a change of the screen size or mode: panelRows derived again, the
// panel windows made again and everything redrawn.
void rebuildScreen();

// A line for the user (a program stopped) on the command line's row, in place
// of the prompt, until the next key.
void showNotice(const char* text);

// The cursor bar off now, drawn again before the next read.
void cursorOff();
// A panel re-read or changed: redraw it, the cursor bar and the prompt.
void refreshPanel(int side);

// What start-up and the screen hand to the main loop (filled in by the wiring).
// A new terminal size: applied at once while the loop waits for a key, after
// the modal loop that owns the screen otherwise; outside the loop the screen
// simply adopts it.
void mainLoopResized(int rows, int cols);
void readConfigurationAtStart();
void writeConfigurationAtExit();
// The start directory of a panel from the command line or the settings.
bool changeStartDirectory(int side, const char* path);
// The screen mode of the Lines and Use132 settings.
void setScreenMode(int rows, bool wide);

// Tests: the loop state back to its start.
void resetMainLoop();
