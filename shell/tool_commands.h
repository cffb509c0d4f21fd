#pragma once
// Commands of the command table that reach the search tools and the settings
// dialogs: file find (Alt-F7, Alt-Shift-F7, menu 1110), directory compare
// (Ctrl-K, menu 2017) and the Options menu's Configuration, Colours and
// Confirmations (2300, 2301, 2309).
struct Session;

void onFileFind(Session& session, int code);
void onCompareDirectories(Session& session, int code);
void onConfiguration(Session& session, int code);
void onColours(Session& session, int code);
void onConfirmations(Session& session, int code);
