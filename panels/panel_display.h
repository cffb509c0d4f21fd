#pragma once
#include <vector>
// Drawing a file panel into its window: frame and title, entry lines in the
// full, brief, wide and tree styles, the cursor bar, the status line, and the
// cursor movement with scrolling.
//
// The window of a panel has no border of its own: the frame, the column joints
// and the separator line are drawn here, at window coordinates where (0, 0) is
// the top-left corner of the frame.
#include <cstdint>

#include "foundation/estring.h"
#include "panels/panel_state.h"

class Win;

// A panel takes half the screen (the left one the smaller half), never less
// than 40; with FixedPanels 66 on screens wider than 131 columns, else 40.
int panelWidthOf(int side);
int panelWidth();  // the left panel's
int panelLeft(int side);
// From one brief-style column to the next.
int briefColumnSpacing(int side);
int panelRowsNow();

// Creates the panel's window on its side (none while the panel is off).
void makePanelWindow(PanelState& p);
void destroyPanelWindow(PanelState& p);

// Recomputes pageSize, keeps the cursor on the page, draws every row and the frame.
void redrawPanel(PanelState& p);
// One entry line at the window's current position. colour 0 picks the entry's
// own colour; nameOffset < 0 shows the name from its start.
void drawEntry(Win& w, const DirEntry& e, int style, uint8_t colour, int nameOffset);
// The text of an entry line (without colour), as drawEntry shows it.
// width: of the panel, frame included (-1: the left panel's).
Estring entryLine(const DirEntry& e, int style, int nameOffset, int width = -1);
// A tree line (tree lines and name) cut or padded to `width`.
Estring treeEntryLine(const DirEntry& e, int width);
// The same drawn at (x, y) of a window.
void drawTreeEntry(Win& w, int x, int y, const DirEntry& e, int width, uint8_t attribute);
// The colour an entry is drawn in when it is not under the cursor.
uint8_t entryColour(const PanelState& p, const DirEntry& e);
void drawCursor(PanelState* both, int side, bool on);
void movePanelCursor(PanelState& p, int delta);
// After the page changed size (a resize): pageSize for the style, and the top
// entry recomputed so that the cursor keeps its entry, the page shows no empty
// rows while entries above it are hidden, and the cursor is on the page.
void fitPanelPage(PanelState& p);
void drawStatus(PanelState& p);
void drawFrame(PanelState& p, bool active, bool clockShown);
// Where the tab names stand on the panel's top border; none with a single tab.
std::vector<TabLabel> panelTabLabels(const PanelState& p);
void activateSide(PanelState* both, int side);
// Forgets the side last activated, so that the next activateSide does its work.
void resetActivatedSide();

// The directory on disk a panel stands in: its path, or for an archive the
// directory that holds the outermost archive file.
Estring panelDiskDirectory(const PanelState& p);
// The path shown in the title and the prompt: the panel path, for an archive
// the archive's display path and inner directory.
Estring panelShownPath(const PanelState& p);

// panelRows for a screen height: rows - 6 with full-height panels, else
// rows - rows / 2 - 2.
int computePanelRows(int screenRows, bool fullScreen);

// What the display needs of the session above it.
struct PanelViewHooks {
    // The session title, cut to 50 characters by the caller.
    void (*setTitle)(const char* text) = nullptr;
    // The full path of a line of a tree panel.
    Estring (*treeLinePath)(const PanelState& p, int index) = nullptr;
};
extern PanelViewHooks panelViewHooks;
