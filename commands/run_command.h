#pragma once
// Running what the user asks for at the bottom of the screen: the command
// line, Enter on a file, and user commands with their macros.
#include <string>

struct PanelState;

// Enter: 0 nothing done, 1 a directory was entered, 2 something was run or
// opened. A non-empty command line is run (with the Background prefix when
// background is set); an empty one opens the cursor entry: a directory is
// entered, a file runs its association, or itself when it is a program, or
// is opened as an archive.
int enterCommand(PanelState* both, int side, const std::string& commandLine, bool background);

// A user command with macros for the panel of `side`: the prompts asked once,
// then run once, or once per tagged file when it uses the target macro (the
// display text shown for the first run only). Mode 1 (MACRO_FILE) for the
// cursor file: a command without a macro gets its name appended. The result
// of the last run; -1 when a prompt was cancelled.
int runWithMacros(const std::string& command, int side, const std::string& display, int mode);

// The prompt text shown above a command: "C:\DIR>command" (the directory
// shortened to half the screen) with PathPrompt on, else "C:>command".
std::string commandPromptText(const PanelState& p, const std::string& command);

// Test seam: when set, a typed command goes here instead of being run.
struct EnterHooks {
    int (*runCommand)(PanelState* both, int side, const std::string& command) = nullptr;
};
extern EnterHooks enterHooks;
