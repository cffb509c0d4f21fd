/*
 * Tags and untags entries of a panel that holds a file listing. Every change made here ends in
 * changeTag, which moves the flag and the panel's two totals together. The group and select-all
 * loops go through setTag, which also redraws the visible lines, and draw the status once at the
 * end. Restoring goes straight to changeTag and redraws the whole panel instead. The last accepted
 * group expression is kept in one static string shared by both panels.
 */
#include "panels/panel_tags.h"

#include <cstdio>

#include "dialogs/controls.h"
#include "dialogs/dialog.h"
#include "panels/filter.h"
#include "panels/panel_display.h"
#include "screen/window.h"
#include "foundation/config.h"

namespace {

constexpr int GROUP_HISTORY = 4;
constexpr int GROUP_FIELD_WIDTH = 30;
constexpr int KEY_ALT_D = 1032;

bool holdsFiles(const PanelState& p) { return p.panelType == PANEL_FILES && p.style != STYLE_TREE; }

// 255 is how the command codes carry -1.
int normalValue(int value) { return value == 255 || value < 0 ? -1 : value > 0 ? 1 : 0; }

bool shiftHeld(uint16_t shift) { return (shift & 3) != 0; }

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (asciiLower(*a) != asciiLower(*b)) return false;
    // Both strings must end together, so a mere prefix of a system name does not match.
    return *a == *b;
}

void redrawEntryLine(PanelState& p, int index) {
    const int onPage = index - p.top;
    if (onPage < 0 || onPage >= p.pageSize || !p.window || p.window->hidden || !p.showing) return;
    const int rows = panelRowsNow();
    int row = onPage, column = 0;
    if (p.style == STYLE_BRIEF) {
        // Brief style fills column by column: with 20 rows, position 45 on the page is row 5 of
        // column 2.
        row = onPage % rows;
        column = onPage / rows;
    }
    p.window->moveCursor(1 + column * briefColumnSpacing(p.side), 1 + row);
    drawEntry(*p.window, *p.entries[index], p.style, 0, -1);
}

// The first line of the group dialog.
Estring groupTitle(bool tagging, bool dirs) {
    char line[40];
    // Padding to 12, the length of "/directories", keeps the title's length the same when Alt-D
    // switches it.
    std::snprintf(line, sizeof line, "%s the files%-12s", tagging ? "Select" : "Unselect", dirs ? "/directories" : "");
    return Estring(line);
}

// Asks for the expression; false on Esc. `dirs` may be toggled with Alt-D.
bool askGroup(bool tagging, bool& dirs, Estring& pattern) {
    Dialog dialog(-1, 7, 34, 7 + 5 - 1, colour(COLOUR_MESSAGES));
    const int title = dialog.addStaticText(1, 0, groupTitle(tagging, dirs).c_str());
    dialog.addEstringField(1, 1, true, pattern, GROUP_FIELD_WIDTH, GROUP_HISTORY);
    dialog.addStaticText(34 - 2 - 12, 2, " Alt-D=Dirs ");
    dialog.addExitKey(KEY_ALT_D);
    for (;;) {
        const int key = dialog.run();
        if (key == KEY_ENTER) return true;
        if (key != KEY_ALT_D) return false;
        dirs = !dirs;
        static_cast<StaticText*>(dialog.control(title))->text = groupTitle(tagging, dirs);
    }
}

}  // namespace

Estring& groupPattern() {
    static Estring pattern("*");
    return pattern;
}

bool isSystemName(const char* name) {
    return sameNoCase(name, "descript.ion") || sameNoCase(name, "EA DATA. SF") || sameNoCase(name, "WP ROOT. SF");
}

namespace {

// Sets one entry's tag and keeps the panel's totals; true when it changed.
bool changeTag(PanelState& p, DirEntry& e, bool want) {
    // An entry already in the wanted state must not be counted a second time.
    if (want == (e.tagged != 0)) return false;
    e.tagged = want ? 1 : 0;
    if (want) {
        ++p.taggedCount;
        p.taggedBytes += e.size;
    } else {
        --p.taggedCount;
        // Right only while e.size is still what was added on tagging; code that changes a tagged
        // entry's size has to correct the total too.
        p.taggedBytes -= e.size;
    }
    return true;
}

}  // namespace

void setTag(PanelState& p, int index, int value) {
    if (!holdsFiles(p) || index < 0 || index >= p.count) return;
    DirEntry& e = *p.entries[index];
    if (e.isDotDot()) return;
    const int v = normalValue(value);
    if (changeTag(p, e, v == 0 ? !e.tagged : v > 0)) redrawEntryLine(p, index);
}

bool selectGroup(PanelState& p, int value, uint16_t shift) {
    if (!holdsFiles(p)) return false;
    const bool tagging = normalValue(value) > 0;
    bool dirs = !tagging || config().TagDirs || shiftHeld(shift);
    // A copy is edited, so that Esc leaves the remembered expression as it was.
    Estring pattern = groupPattern();
    if (!askGroup(tagging, dirs, pattern)) return false;
    groupPattern() = pattern;
    for (int i = 0; i < p.count; ++i) {
        const DirEntry& e = *p.entries[i];
        if (e.isDirectory() && !dirs) continue;
        if (tagging && isSystemName(e.name)) continue;
        if (evaluateFilter(pattern.c_str(), e)) setTag(p, i, tagging ? 1 : -1);
    }
    drawStatus(p);
    return true;
}

void selectAll(PanelState& p, int value, uint16_t shift) {
    if (!p.showing || !holdsFiles(p)) return;
    const int v = normalValue(value);
    // Shift reverses TagDirs here, while in selectGroup it can only add directories: with TagDirs
    // on and Shift held, directories are skipped. Untagging includes them in either case.
    const bool dirs = v < 0 || shiftHeld(shift) != (config().TagDirs != 0);
    for (int i = 0; i < p.count; ++i) {
        const DirEntry& e = *p.entries[i];
        if (e.isDirectory() && !dirs) continue;
        // Inverting skips these names too, so a system file that is already tagged stays tagged.
        if (v >= 0 && isSystemName(e.name)) continue;
        setTag(p, i, v);
    }
    drawStatus(p);
}

void restoreSelection(PanelState& p) {
    if (!holdsFiles(p)) return;
    for (int i = 0; i < p.count; ++i) {
        DirEntry& e = *p.entries[i];
        // previouslyTagged is only read, so a second call changes no further tags.
        changeTag(p, e, e.previouslyTagged != 0);
    }
    redrawPanel(p);
}
