#pragma once
// What the command line, the launcher and the user menu need from the parts
// built above them (the archive operations, the shell's redraw). The shell fills the table at start-up; an empty entry means the
// service is absent.
#include "foundation/estring.h"

struct PanelState;

struct CommandHooks {
    // A member of the archive the panel shows, taken out to the temporary
    // directory: 0 with the copy's full system path in `out`, else not 0.
    int (*extractMember)(PanelState& p, const char* name, Estring& out) = nullptr;
    // A program ran: both panels are to be re-read and the screen redrawn.
    void (*programRan)() = nullptr;
    // A program stopped (Ctrl-Z) or failed: its job line or what became of
    // it (code page), for the user to see on the command row when the panels
    // are back.
    void (*programLine)(const char* line) = nullptr;
    // The internal viewer and editor on a file (system path).
    void (*viewFile)(const char* name) = nullptr;
    void (*editFile)(const char* name) = nullptr;
    // The session title back to what the shell shows.
    void (*restoreTitle)() = nullptr;
};
CommandHooks& commandHooks();
