#pragma once
// Changing a panel's directory: entering a subdirectory or the parent with the
// directory history and the cursor stack, and Enter on the command line when it
// is empty (the cursor entry is opened).
#include <string>

struct PanelState;

// Enters `name` below the panel's path, the parent for "..", or re-reads the
// panel for an empty name. cursor >= 0 puts the cursor at (top, cursor)
// afterwards. The directory left goes into the directory history.
void changePanelDir(PanelState* both, int side, const char* name, bool keepTags = false, int cursor = -1,
                    int top = 0);

// Enter: 0 nothing done, 1 a directory was entered, 2 something was run or opened.
int enterCommand(PanelState* both, int side, const std::string& commandLine, bool background);

// The change of a panel's path to a directory on disk (relative to the panel,
// or full); the listing is not read. False, with the path unchanged, when the
// path cannot be resolved or is no directory.
bool changePanelPath(PanelState& p, const char* path);

// The cursor entry, a file, opened as an archive and shown in the panel.
// False, with the panel unchanged, when it is no archive it can read (or lies
// inside an archive: that needs the member taken out first).
bool openArchiveEntry(PanelState* both, int side);

// What Enter hands on to the parts that run programs and open files; empty
// entries do nothing. Results as enterCommand's.
struct EnterHooks {
    int (*runCommand)(PanelState* both, int side, const std::string& command) = nullptr;
    int (*openFile)(PanelState* both, int side) = nullptr;
};
extern EnterHooks enterHooks;
