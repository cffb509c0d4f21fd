#pragma once
// Enter: a typed command line is run; with an empty line the cursor entry is
// opened (a directory entered, a file run or opened).
#include <string>

struct PanelState;

// Enter: 0 nothing done, 1 a directory was entered, 2 something was run or opened.
int enterCommand(PanelState* both, int side, const std::string& commandLine, bool background);

// What Enter hands on to the parts that run programs and open files; empty
// entries do nothing. Results as enterCommand's.
struct EnterHooks {
    int (*runCommand)(PanelState* both, int side, const std::string& command) = nullptr;
    int (*openFile)(PanelState* both, int side) = nullptr;
};
extern EnterHooks enterHooks;
