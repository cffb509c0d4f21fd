#pragma once
// The record of one file panel: what it shows, where its cursor is, the listing
// it owns, the volume it was read from, its directory tree and its archive chain.
// Two of them live in one block for the whole run, left first (`panels`).
#include <cstdint>

#include "panels/dir_entry.h"
#include "panels/panel_tabs.h"

class Win;       // screen window
class DirNode;   // directory tree node
class ListingSource;   // an open archive

struct PanelState {
    static constexpr int pathSize = 300;
    static constexpr int initialCapacity = 4096;
    static constexpr int cursorStackSize = 50;

    PanelState();
    ~PanelState();
    PanelState(const PanelState&) = delete;
    PanelState& operator=(const PanelState&) = delete;

    char path[pathSize] = {};           // directory shown; for an archive the file's path and the inner path
    char listedPath[pathSize] = {};     // path of the listing now held
    int32_t savedTop = 0;               // position remembered by the main loop
    int32_t savedCursorRow = 0;
    char previousPath[pathSize] = {};   // directory shown before the last change of directory
    int32_t previousTop = 0;
    int32_t previousCursorRow = 0;
    int32_t cursorRow = 0;              // cursor entry, counted from top
    int32_t top = 0;                    // first visible entry
    bool showing = false;               // panel switched on
    bool readDeferred = false;          // a read was asked for while off or in info mode
    bool redrawPending = false;         // set while a read is in progress
    bool offBeforeToggle = false;       // stays off when both panels are switched on again
    Win* window = nullptr;              // owned; none while off

    int32_t cursorStack[cursorStackSize][2] = {};  // (cursorRow, top) per entered subdirectory
    int16_t cursorDepth = -1;                      // -1: empty

    DirEntry** entries = nullptr;       // owned, each entry too
    int32_t capacity = 0;
    int32_t count = 0;
    int32_t taggedCount = 0;
    uint64_t taggedBytes = 0;

    char quickSearch[256] = {};
    uint8_t sortOrder = SORT_NAME;      // SortOrder
    uint8_t panelType = PANEL_FILES;    // PanelType
    uint8_t style = STYLE_FULL;         // PanelStyle
    int32_t pageSize = 1;               // entries on one page

    char fsName[10] = {};               // file-system name of the drive, at most 9 characters
    uint32_t volumeSerial = 0;          // 0 for remote drives and NFS
    char volumeLabel[80] = {};
    uint32_t readError = 0;             // error that stopped the last read; no read while set

    DirNode* treeRoot = nullptr;        // owned
    int32_t treeNodeCount = 0;
    uint32_t treeSerial = 0;
    bool rescanTree = false;
    bool treeComplete = false;

    ListingSource* archive = nullptr;   // innermost open archive, owned with its outer ones
    int32_t nameScroll = 0;
    int32_t nameScrollIndex = -1;

    uint8_t side = 0;                   // 0 left, 1 right: which filter and which other panel

    DirEntry* current() const {         // the cursor entry, or none
        int i = top + cursorRow;
        return (i >= 0 && i < count) ? entries[i] : nullptr;
    }
    int currentIndex() const { return top + cursorRow; }
    bool isRoot() const;                // the path is a drive root (3 characters or less)
    // Frees every entry and zeroes count and the tag totals; the table keeps its size.
    void clearEntries();
    void setPath(const char* text);     // copies, cut to the buffer
};

// The panels' part of a session: the two panels (left first), the side that
// has the cursor, and what kind of desktop vn runs in.
struct PanelSet {
    PanelState panels[2];
    int activeSide = 0;         // 0 left, 1 right
    bool pmAvailable = false;   // a desktop is running (clipboard, desktop objects, title)
    bool windowedSession = false;  // in a window rather than on a full-screen console
    PanelTabList tabs[2];       // each panel's tabs, by side
    PanelSet();
};

// Makes `set` the panels every panel operation works on (null: none).
void bindPanelSet(PanelSet* set);
// The bound set's two panels; null while none is bound.
extern PanelState* panels;
// Binds a set of this process's own when none is bound (programs and tests
// without a session); releasePanels drops that one again.
void allocatePanels();
void releasePanels();
int& activeSide();
bool& pmAvailable();
bool& windowedSession();
// The tabs of the panel on that side.
PanelTabList& panelTabs(int side);

inline PanelState& otherPanel(PanelState& p) { return panels[p.side ^ 1]; }

// Copies text into a fixed buffer of `size` bytes, cutting it when too long.
void copyText(char* dest, int size, const char* text);
