#pragma once
// Start-up and shutdown of vn, and the process-wide state they set up.
#include "foundation/estring.h"
#include "shell/command_line.h"

extern int activeSide;          // panel with the cursor: 0 left, 1 right
extern bool pmAvailable;        // a desktop is running (clipboard, desktop objects, title)
extern bool windowedSession;    // running in a window rather than on a full-screen console

// The parts that start-up hands over to once they exist. An empty entry is
// skipped: without a screen, a normal start reads both panels and ends.
struct StartupHooks {
    void (*setUpScreen)() = nullptr;               // screen, keyboard, mouse
    void (*restoreScreen)() = nullptr;             // shutdown steps 3 to 6
    void (*readConfiguration)() = nullptr;         // first reading of the ini file
    void (*writeConfiguration)() = nullptr;        // AutoSave at exit
    void (*loadHelp)() = nullptr;
    void (*loadHistory)() = nullptr;
    int (*viewFile)(const char* name) = nullptr;   // internal viewer
    int (*editFile)(const char* name) = nullptr;   // internal editor
    // The change of a panel's directory to a path; true when the panel is now there.
    bool (*changeDirectory)(int side, const char* path) = nullptr;
    void (*mainLoop)() = nullptr;                  // returns at F10 / Quit
};
extern StartupHooks startupHooks;

// panelRows for a screen height: rows - 6 with full-height panels, else
// rows - rows / 2 - 2.
int computePanelRows(int screenRows, bool fullScreen);

// The whole run of vn; the result is the exit code.
int runVn(int argc, const char* const* argv);

// Steps of the run, for tests and for the parts that call them again.
void setUpPanels(const CommandLine& cl);   // start-up steps 11 to 13
void shutDown(const CommandLine& cl);      // shutdown steps 1 to 7
