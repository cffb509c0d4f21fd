#pragma once
// F1 in the panels: the help page of the panels and their keys. The help
// viewer reaches the other places that show help through shell/wiring.cpp.
struct Session;

// The command table's handler of F1.
void onHelpKey(Session& session, int code);
