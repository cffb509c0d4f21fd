// Tab records of a panel, their text form in the tabs file, and where their
// names go on the panel's top border.
#include "panels/panel_tabs.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <cstdio>

#include "foundation/display_text.h"
#include "panels/panel_state.h"
#include "panels/panel_tags.h"
#include "panels/read_panel.h"

// Stores the cursor both by name and by position, so that restoreTabPosition has a row to fall
// back on when the entry is gone. Tags are kept by name because indexes change with the next
// listing.
PanelTab captureTab(const PanelState& p, const char* filter)
{
    PanelTab t;
    t.path = p.path;
    t.style = p.style;
    t.sortOrder = p.sortOrder;
    t.filter = filter ? filter : "";
    if (const DirEntry* e = p.current())
        t.cursorName = e->name;
    t.top = p.top;
    t.cursorRow = p.cursorRow;
    for (int i = 0; i < p.count; ++i)
        if (p.entries[i]->tagged)
            t.tagged.emplace_back(p.entries[i]->name);
    return t;
}

void restoreTabPosition(PanelState& p, const PanelTab& tab)
{
    if (!tab.tagged.empty()) {
        // A set, so that a long listing does not search the whole tag list for each entry.
        const std::set<std::string> names(tab.tagged.begin(), tab.tagged.end());
        for (int i = 0; i < p.count; ++i)
            if (!p.entries[i]->tagged && names.count(p.entries[i]->name))
                setTag(p, i, 1);
    }
    if (p.count == 0)
        return;
    // The listing may have shrunk since the capture: top 90 and row 5 with 40 entries become top
    // 39 and row 0. Clamping top first keeps the upper bound for the row from going negative.
    p.top = std::clamp(tab.top, 0, p.count - 1);
    p.cursorRow = std::clamp(tab.cursorRow, 0, p.count - 1 - p.top);
    if (!tab.cursorName.empty())
        findName(p, tab.cursorName.c_str());
}

namespace {

// Line breaks cannot be kept in a line of their own: such a name is left out.
bool oneLine(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

// The name a tab shows for its directory: "C:\work\src\" gives "src". Paths of three characters or
// less come back whole, so "C:\" keeps its backslash.
std::string lastPart(const std::string& path)
{
    std::string s = path;
    while (s.size() > 3 && s.back() == '\\')
        s.pop_back();
    const size_t slash = s.find_last_of('\\');
    if (slash == std::string::npos || s.size() <= 3)
        return s;
    return s.substr(slash + 1);
}

}  // namespace

std::string formatTabLists(const PanelTabList lists[2])
{
    std::ostringstream out;
    for (int side = 0; side < 2; ++side) {
        const PanelTabList& l = lists[side];
        if (l.tabs.empty())
            continue;
        out << "panel " << side << ' ' << l.active << '\n';
        for (const PanelTab& t : l.tabs) {
            if (!oneLine(t.path))
                continue;
            out << "tab " << t.style << ' ' << t.sortOrder << ' ' << t.top << ' ' << t.cursorRow << '\n';
            out << "path=" << t.path << '\n';
            // A filter or cursor name with a line break is written empty, which keeps the tab
            // itself; only an unusable path drops the whole tab.
            out << "filter=" << (oneLine(t.filter) ? t.filter : "") << '\n';
            out << "cursor=" << (oneLine(t.cursorName) ? t.cursorName : "") << '\n';
            for (const std::string& name : t.tagged)
                if (oneLine(name))
                    out << "tag=" << name << '\n';
        }
    }
    return out.str();
}

// Reads line by line with two pieces of state: the list chosen by the last "panel" line and the
// last tab in it, which the key lines fill in. Both lists are reset first, so a side the text does
// not name ends up empty.
void parseTabLists(const std::string& text, PanelTabList lists[2])
{
    for (int side = 0; side < 2; ++side)
        lists[side] = PanelTabList();
    std::istringstream in(text);
    std::string line;
    PanelTabList* list = nullptr;
    while (std::getline(in, line)) {
        // getline splits at the line feed only, so text with CR LF endings would leave a carriage
        // return at the end of each path and name.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Returns a pointer into line, good only until the next getline; the callers copy it into
        // a string at once.
        auto value = [&](const char* key) -> const char* {
            const size_t n = std::char_traits<char>::length(key);
            return line.compare(0, n, key) == 0 ? line.c_str() + n : nullptr;
        };
        int a = 0, b = 0, c = 0, d = 0;
        if (std::sscanf(line.c_str(), "panel %d %d", &a, &b) == 2) {
            // A side other than 0 or 1 leaves no list, and its tab lines are ignored up to the
            // next "panel" line.
            list = (a == 0 || a == 1) ? &lists[a] : nullptr;
            if (list)
                list->active = b;
        } else if (list && std::sscanf(line.c_str(), "tab %d %d %d %d", &a, &b, &c, &d) == 4) {
            PanelTab t;
            // The numbers come from a file, so they are forced into range here; the upper limits
            // of top and row depend on the listing and are applied in restoreTabPosition.
            t.style = std::clamp(a, 0, static_cast<int>(STYLE_TREE));
            t.sortOrder = std::clamp(b, 0, 9);
            t.top = std::max(c, 0);
            t.cursorRow = std::max(d, 0);
            list->tabs.push_back(t);
        } else if (!list || list->tabs.empty()) {
            continue;
        } else if (const char* path = value("path=")) {
            list->tabs.back().path = path;
        } else if (const char* filter = value("filter=")) {
            list->tabs.back().filter = filter;
        } else if (const char* cursor = value("cursor=")) {
            list->tabs.back().cursorName = cursor;
        } else if (const char* tag = value("tag=")) {
            list->tabs.back().tagged.emplace_back(tag);
        }
    }
    for (int side = 0; side < 2; ++side) {
        PanelTabList& l = lists[side];
        // Tabs without a path cannot be shown and go first, since the count that is left decides
        // the rest. A single tab is represented by an empty list, and active must index a
        // remaining tab: 5 with three tabs becomes 2.
        l.tabs.erase(std::remove_if(l.tabs.begin(), l.tabs.end(), [](const PanelTab& t) { return t.path.empty(); }),
                     l.tabs.end());
        if (l.tabs.size() < 2)
            l = PanelTabList();
        else
            l.active = std::clamp(l.active, 0, static_cast<int>(l.tabs.size()) - 1);
    }
}

// Tries the strip from the first tab on, then from each later one, until the active tab is
// visible. If no start shows it, the labels of the last attempt stand. Widths are counted in
// screen cells, not bytes.
std::vector<TabLabel> layoutTabLabels(const PanelTabList& list,
                                      const std::function<std::string(int cells)>& activeTitle, int width,
                                      int reserved)
{
    std::vector<TabLabel> out;
    const int end = width - 1 - reserved;  // first column the labels may not use
    static const std::string mark = "\xC2\xBB";  // », the tabs cut off
    const int n = static_cast<int>(list.tabs.size());
    // The active tab's title gets what the other names leave, but at least a
    // little; names that do not fit then are cut off with the mark.
    int others = 0;
    for (int i = 0; i < n; ++i)
        if (i != list.active)
            others += displayWidth(lastPart(list.tabs[i].path)) + 3;
    // With width 40, nothing reserved and two other names of 5 cells, end is 39, others 16 and the
    // title gets 39 - 1 - 16 - 2 = 20 cells, which fills the border exactly. The lower limit is 16
    // cells, or end - 5 on a narrow panel.
    const int activeRoom = std::max(end - 1 - others - 2, std::min(16, end - 1 - 2 - 2));
    // From the first tab on; when that leaves the active one out, the strip
    // starts later, after a mark for the tabs before it.
    for (int first = 0; first <= std::max(list.active, 0); ++first) {
        out.clear();
        // Column 0 holds the corner of the frame.
        int x = 1;
        if (first > 0) {
            out.push_back({x, "\xC2\xAB", -1});  // «
            x += 2;
        }
        bool activeShown = false;
        for (int i = first; i < n; ++i) {
            const std::string name = i == list.active ? activeTitle(activeRoom) : lastPart(list.tabs[i].path);
            const std::string text = " " + name + " ";
            const int w = displayWidth(text);
            // Room for the mark stays while more tabs follow.
            if (x + w > end - (i + 1 < n ? 2 : 0)) {
                if (x + 1 <= end)
                    out.push_back({x, mark, -1});
                break;
            }
            out.push_back({x, text, i});
            activeShown = activeShown || i == list.active;
            x += w + 1;
        }
        if (activeShown)
            break;
    }
    return out;
}
