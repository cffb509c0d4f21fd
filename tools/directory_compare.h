#pragma once
// Directory compare (Ctrl-K): the tags of both panels are set to show how the
// two listed directories differ, by date and time, by size and, when asked,
// by contents; files without a partner of the same name may be tagged too.
// The options are the CMP settings and keep their values between runs.
struct PanelState;

// The command; nothing unless both panels show file listings (not the info
// panel, not the tree).
void directoryCompareCommand(PanelState* both);

// The " Directory Compare " options dialog; false when left with Cancel.
// "Compare Contents" is offered only when contentsOffered.
bool compareOptions(bool contentsOffered);

// Compares two files byte by byte, showing "Comparing" with a progress bar:
// 0 the same contents, 1 different, -1 a file could not be opened or read.
int compareContents(const char* leftPath, const char* rightPath);

// The tagging by the current CMP settings, without the dialog and the
// message; the panels are not redrawn. True when any entry ended tagged.
bool compareTagPanels(PanelState& left, PanelState& right);
