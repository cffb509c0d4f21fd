#pragma once
// Start-up and shutdown of vn, and the process-wide state they set up.
#include "foundation/estring.h"
#include "shell/command_line.h"


// The parts that start-up hands over to once they exist. An empty entry is
// skipped: without a screen, a normal start reads both panels and ends.
struct StartupHooks {
    void (*setUpScreen)() = nullptr;               // screen, keyboard, mouse
    void (*restoreScreen)() = nullptr;             // the screen handed back at exit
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


// The whole run of vn; the result is the exit code.
int runVn(int argc, const char* const* argv);

// Steps of the run, for tests and for the parts that call them again.
void setUpPanels(const CommandLine& cl);   // both panels set up and read
void shutDown(const CommandLine& cl);      // settings saved, archives released, screen and exit file
