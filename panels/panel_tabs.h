#pragma once
// Tabs of a panel: several places one panel can show, each remembered as a
// small record (directory, style, sort order, filter, cursor entry, first
// visible entry and tagged names). The active tab lives in the PanelState
// itself; its record is brought up to date when the panel leaves it.
#include <functional>
#include <string>
#include <vector>

struct PanelState;

struct PanelTab {
    std::string path;            // the panel's path (an archive's path runs through the archive file)
    int style = 0;               // PanelStyle
    int sortOrder = 0;           // SortOrder
    std::string filter;          // the side's filter expression
    std::string cursorName;      // the cursor entry's name
    int top = 0;                 // first visible entry
    int cursorRow = 0;           // cursor row, counted from top
    std::vector<std::string> tagged;
};

// A panel's tabs; empty while the panel has only the one it shows.
struct PanelTabList {
    std::vector<PanelTab> tabs;
    int active = 0;
    bool several() const { return tabs.size() > 1; }
};

// The record of what a panel shows now (filter: the side's expression).
PanelTab captureTab(const PanelState& p, const char* filter);
// After a tab's directory has been read: the cursor back on its entry by
// name (else on its row) and the tags back on the names still there.
void restoreTabPosition(PanelState& p, const PanelTab& tab);

// The tab lists in the text of the tabs file, and back. Each panel is a line
// "panel <side> <active>", each tab a line "tab <style> <sort> <top> <row>"
// followed by "path=", "filter=", "cursor=" and one "tag=" line per name.
std::string formatTabLists(const PanelTabList lists[2]);
void parseTabLists(const std::string& text, PanelTabList lists[2]);

// One tab's place on a panel's top border.
struct TabLabel {
    int x = 0;           // first column in the panel window
    std::string text;    // " name ", as drawn
    int index = -1;      // the tab; -1 for the mark of tabs cut off
};
// Where the tab names go on a border `width` columns wide: the active tab
// shows its title (the path, made to fit the columns it is given), the
// others the last part of their directory; those that do not fit are cut
// off with a mark. `reserved` columns at the right stay free (the clock).
std::vector<TabLabel> layoutTabLabels(const PanelTabList& list,
                                      const std::function<std::string(int cells)>& activeTitle, int width,
                                      int reserved);
