#include "panels/panel_display.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dialogs/message_lines.h"
#include "foundation/os_services.h"
#include "panels/number_format.h"
#include "panels/panel_hooks.h"
#include "panels/read_panel.h"
#include "platform/codepage.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "foundation/config.h"
#include "panels/associations.h"
#include "panels/info_panel.h"
#include "panels/listing_source.h"

PanelViewHooks panelViewHooks;

namespace {

// Code page 437 box characters.
constexpr char kTopLeft = '\xC9', kTopRight = '\xBB', kBottomLeft = '\xC8', kBottomRight = '\xBC';
constexpr char kDouble = '\xCD', kVertical = '\xBA', kBar = '\xB3', kLine = '\xC4';
constexpr char kLineUp = '\xC1', kLineDown = '\xC2', kTopJoint = '\xD1', kBottomJoint = '\xCF';
constexpr char kLeftJoint = '\xC7', kRightJoint = '\xB6';
constexpr char kMore = '\x10', kLess = '\x11', kShade = '\xB0';

struct Separators {
    int count;
    int at[3];
};

bool wide() { return panelWidth() == 66; }

Separators separatorsOf(int style) {
    const bool w = wide();
    switch (style) {
        case STYLE_FULL: return w ? Separators{3, {38, 49, 58}} : Separators{3, {14, 23, 32}};
        case STYLE_BRIEF: return w ? Separators{2, {22, 44, 0}} : Separators{2, {13, 26, 0}};
        case STYLE_WIDE: return w ? Separators{1, {11, 0, 0}} : Separators{1, {9, 0, 0}};
        default: return Separators{0, {0, 0, 0}};
    }
}

int nameWidth(int style) {
    const bool w = wide();
    switch (style) {
        case STYLE_FULL: return w ? 37 : 13;
        case STYLE_BRIEF: return w ? 20 : 12;
        case STYLE_WIDE: return w ? 53 : 29;
        default: return panelWidth() - 2;
    }
}

int briefSpacing() { return wide() ? 22 : 13; }
int innerWidth() { return panelWidth() - 2; }
bool codePage437() { return sys::processCodePage() == 437; }

Estring nameField(const DirEntry& e, int width, int offset, bool markHidden) {
    const char* name = e.name;
    int len = static_cast<int>(std::strlen(name));
    if (offset > 0) {
        while (offset > 0 && len - offset < width) --offset;
        name += offset;
        len -= offset;
    }
    Estring field;
    if (len > width) {
        field = Estring(name).left(width - 1);
        field += kMore;
    } else {
        field = Estring(name).padRight(static_cast<unsigned>(width));
    }
    if (markHidden && (e.attributes & 0x06) && width > 0) field[width - 1] = kShade;
    return field;
}

Estring sizeField(const DirEntry& e) {
    const bool w = wide();
    if (e.isDirectory() && !e.sizeKnown) {
        const char* word = e.isDotDot() ? "UP-DIR" : "SUBDIR";
        Estring text;
        text += kMore;
        if (w) text += ' ';
        text += word;
        if (w) text += ' ';
        text += kLess;
        return text;
    }
    if (config().ThousandSep) return formatSize(e.size, w ? 10 : 8);
    const uint64_t plainLimit = w ? 10000000000ULL : 100000000ULL;
    const uint64_t kiloLimit = w ? 1000000000ULL : 10000000ULL;
    char buf[32];
    if (e.size < plainLimit) {
        std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(e.size));
    } else if (e.size / 1024 < kiloLimit) {
        std::snprintf(buf, sizeof buf, "%*lluK", w ? 9 : 7, static_cast<unsigned long long>(e.size / 1024));
    } else {
        std::snprintf(buf, sizeof buf, "%*lluM", w ? 9 : 7, static_cast<unsigned long long>(e.size / 1048576));
    }
    return Estring(buf);
}

Estring treeLine(const DirEntry& e, int width) {
    const int level = e.sizeKnown;
    const uint32_t branches = static_cast<uint32_t>(e.size & 0xFFFFFFFFu);
    Estring line;
    if (level > 0) {
        for (int k = 1; k < level; ++k) line += (k < 32 && (branches & (1u << k))) ? "\xB3 " : "  ";
        line += (level < 32 && (branches & (1u << level))) ? "\xC3\xC4" : "\xC0\xC4";
    }
    line += e.name;
    return line.left(width).padRight(static_cast<unsigned>(width));
}

Estring emptyLine(int style) {
    Estring line = Estring(innerWidth(), ' ');
    Separators s = separatorsOf(style);
    for (int i = 0; i < s.count; ++i) line[s.at[i] - 1] = kBar;
    return line;
}

uint8_t panelColour() { return colour(colourPanel); }

}  // namespace

int panelWidth() { return screenCols > 131 ? 66 : 40; }
int panelRowsNow() { return config().panelRows; }

void makePanelWindow(PanelState& p) {
    if (p.window) return;
    const int x = p.side == 0 ? 0 : panelWidth();
    p.window = new Win(x, 0, x + panelWidth() - 1, panelRowsNow() + 3, panelColour(), -1, true);
    p.window->setOrigin(0, 0);
}

void destroyPanelWindow(PanelState& p) {
    delete p.window;
    p.window = nullptr;
}

Estring treeEntryLine(const DirEntry& e, int width) { return treeLine(e, width); }

Estring entryLine(const DirEntry& e, int style, int nameOffset) {
    if (style == STYLE_TREE) return treeLine(e, nameWidth(style));
    Estring name = nameField(e, nameWidth(style), nameOffset, true);
    if (style == STYLE_BRIEF) return name;
    Estring size = sizeField(e);
    char buf[160];
    if (style == STYLE_WIDE) {
        std::snprintf(buf, sizeof buf, wide() ? "%10s\xB3%-53s" : "%8s\xB3%-29s", size.c_str(), name.c_str());
    } else {
        Estring date = formatPackedDate(e.date), time = formatPackedTime(e.time);
        std::snprintf(buf, sizeof buf, wide() ? "%-37s\xB3%10s\xB3%s\xB3%s" : "%-13s\xB3%8s\xB3%s\xB3%s",
                      name.c_str(), size.c_str(), date.c_str(), time.c_str());
    }
    return Estring(buf).left(innerWidth());
}

uint8_t entryColour(const PanelState&, const DirEntry& e) {
    if (e.tagged) return colour(colourTagged);
    uint8_t c = e.isDirectory() ? colour(colourDirectories) : panelColour();
    Estring phrase;
    if (colourAssociations().lookupEntry(e, phrase)) c = parseColour(phrase, c);
    return c;
}

void drawEntry(Win& w, const DirEntry& e, int style, uint8_t colourArg, int nameOffset) {
    uint8_t c = colourArg;
    if (c == 0) {
        c = e.tagged ? colour(colourTagged) : e.isDirectory() ? colour(colourDirectories) : panelColour();
        Estring phrase;
        if (!e.tagged && colourAssociations().lookupEntry(e, phrase)) c = parseColour(phrase, c);
    }
    w.printAtCursor(entryLine(e, style, nameOffset), c);
}

namespace {

void drawEntryAt(PanelState& p, int index, int row, int column) {
    Win& w = *p.window;
    w.moveCursor(1 + column * briefSpacing(), 1 + row);
    if (index < p.count) drawEntry(w, *p.entries[index], p.style, 0, -1);
    else w.printAtCursor(Estring(nameWidth(STYLE_BRIEF), ' '), panelColour());
}

// The entry (or blank) that belongs on one visible row of one brief column.
void drawVisibleRow(PanelState& p, int row) {
    const int rows = panelRowsNow();
    if (p.style == STYLE_BRIEF) {
        for (int col = 0; col < 3; ++col) drawEntryAt(p, p.top + col * rows + row, row, col);
        return;
    }
    Win& w = *p.window;
    const int index = p.top + row;
    w.moveCursor(1, 1 + row);
    if (index < p.count) drawEntry(w, *p.entries[index], p.style, 0, -1);
    else w.printGlyphs(w.curX, w.curY, emptyLine(p.style), panelColour());
}

void drawSeparatorAndBottom(PanelState& p) {
    Win& w = *p.window;
    const int width = panelWidth();
    const bool cp437 = codePage437();
    const int rows = panelRowsNow();
    Estring line(width, kLine);
    line[0] = cp437 ? kLeftJoint : kVertical;
    line[width - 1] = cp437 ? kRightJoint : kVertical;
    Separators s = separatorsOf(p.style);
    const bool fullStatus = p.style == STYLE_BRIEF || p.style == STYLE_WIDE;
    if (fullStatus) {
        Separators f = separatorsOf(STYLE_FULL);
        for (int i = 0; i < f.count; ++i) line[f.at[i]] = kLineDown;
    }
    for (int i = 0; i < s.count; ++i) line[s.at[i]] = kLineUp;
    w.printGlyphs(0, rows + 1, line, panelColour());
    w.printGlyphs(0, rows + 2, Estring(1, kVertical), panelColour());
    w.printGlyphs(width - 1, rows + 2, Estring(1, kVertical), panelColour());
    Estring bottom(width, kDouble);
    bottom[0] = kBottomLeft;
    bottom[width - 1] = kBottomRight;
    if (fullStatus && cp437) {
        Separators f = separatorsOf(STYLE_FULL);
        for (int i = 0; i < f.count; ++i) bottom[f.at[i]] = kBottomJoint;
    }
    w.printGlyphs(0, rows + 3, bottom, panelColour());
}

}  // namespace

void redrawPanel(PanelState& p) {
    if (!p.showing || !p.window || p.window->hidden) return;
    if (p.panelType == PANEL_INFO) {
        drawInfo(p);
        return;
    }
    const int rows = panelRowsNow();
    p.pageSize = p.style == STYLE_BRIEF ? rows * 3 : rows;
    if (p.cursorRow >= p.pageSize) {
        p.top += p.cursorRow - (p.pageSize - 1);
        p.cursorRow = p.pageSize - 1;
    }
    Win& w = *p.window;
    for (int row = 0; row < rows; ++row) {
        w.printGlyphs(0, 1 + row, Estring(1, kVertical), panelColour());
        w.printGlyphs(panelWidth() - 1, 1 + row, Estring(1, kVertical), panelColour());
        if (p.style == STYLE_BRIEF) {
            w.printGlyphs(1, 1 + row, emptyLine(STYLE_BRIEF), panelColour());
            for (int col = 0; col < 3; ++col)
                if (p.top + col * rows + row < p.count) drawEntryAt(p, p.top + col * rows + row, row, col);
        } else {
            drawVisibleRow(p, row);
        }
    }
    drawSeparatorAndBottom(p);
    if (p.count > 0 && p.top + p.cursorRow >= p.count) movePanelCursor(p, p.count - 1 - (p.top + p.cursorRow));
    drawStatus(p);
    drawFrame(p, &p == &panels[activeSide()], config().Clock != 0);
}

void drawStatus(PanelState& p) {
    if (!p.showing || !p.window || p.window->hidden || p.panelType == PANEL_INFO) return;
    const int n = innerWidth();
    const int row = panelRowsNow() + 2;
    Win& w = *p.window;
    w.moveCursor(1, row);
    if (p.readError) {
        Estring text(p.readError == 21 ? " No disk in drive" : " Error reading drive");
        w.printAtCursor(text.padRight(static_cast<unsigned>(n)), colour(colourTagged));
        return;
    }
    if (p.quickSearch[0]) {
        Estring search(p.quickSearch);
        if (search.length() > n - 8) search = search.right(static_cast<unsigned>(n - 8));
        w.printAtCursor(("Search: " + search).padRight(static_cast<unsigned>(n)), colour(colourTagged));
        return;
    }
    if (p.taggedCount == 0) {
        const DirEntry* e = p.current();
        if (!e) {
            w.printAtCursor(Estring("Directory is empty").padRight(static_cast<unsigned>(n)), panelColour());
        } else if (p.style == STYLE_BRIEF || p.style == STYLE_WIDE) {
            w.printAtCursor(entryLine(*e, STYLE_FULL, -1).padRight(static_cast<unsigned>(n)), panelColour());
        } else if (p.style == STYLE_TREE) {
            Estring path = panelViewHooks.treeLinePath ? panelViewHooks.treeLinePath(p, p.currentIndex())
                                                       : Estring(p.path).withBackslash() + e->name;
            w.printAtCursor(shortenPath(path, n).padRight(static_cast<unsigned>(n)), panelColour());
        } else {
            w.printAtCursor(Estring(e->name).left(n).padRight(static_cast<unsigned>(n)), panelColour());
        }
        return;
    }
    Estring count = Estring::fromNumber(p.taggedCount);
    const int sizeWidth = (screenCols <= 80 ? 11 : 31) - count.length();
    char buf[200];
    std::snprintf(buf, sizeof buf, "%s bytes in %s selected file%c", formatSize(p.taggedBytes, sizeWidth).c_str(),
                  count.c_str(), p.taggedCount >= 2 ? 's' : ' ');
    Estring text(buf);
    text = text.left(n);
    const int pad = (n - text.length()) / 2;
    Estring line = Estring(pad, ' ') + text;
    w.printAtCursor(line.padRight(static_cast<unsigned>(n)), colour(colourTagged));
}

int computePanelRows(int rows, bool fullScreen)
{
    return fullScreen ? rows - 6 : rows - rows / 2 - 2;
}

Estring panelShownPath(const PanelState& p) { return Estring(p.path); }

Estring panelDiskDirectory(const PanelState& p) {
    if (!p.archive) return Estring(p.path);
    const ListingSource* outer = p.archive;
    while (outer->outerSource()) outer = outer->outerSource();
    Estring file(outer->sourceFile());
    const int slash = file.findLast('\\');
    if (slash < 0) return Estring(p.path);
    return slash <= 2 ? file.left(3) : file.left(slash);
}

void drawFrame(PanelState& p, bool active, bool clockShown) {
    if (!p.showing || !p.window || p.window->hidden) return;
    Win& w = *p.window;
    const int width = panelWidth();
    Estring top(width, kDouble);
    top[0] = kTopLeft;
    top[width - 1] = kTopRight;
    if (codePage437() && p.panelType == PANEL_FILES) {
        Separators s = separatorsOf(p.style);
        for (int i = 0; i < s.count; ++i) top[s.at[i]] = kTopJoint;
    }
    w.printGlyphs(0, 0, top, panelColour());

    const int clockWidth = (clockShown && p.side == 1) ? (config().TimeMode == 12 ? 6 : 5) : 0;
    Estring title;
    if (p.panelType == PANEL_INFO) {
        title = " INFO ";
    } else if (p.style == STYLE_TREE) {
        title = " TREE ";
    } else {
        Estring path = panelShownPath(p).withBackslash();
        const Estring& filter = p.side == 0 ? config().LeftFilter : config().RightFilter;
        if (!filter.empty() && filter != "*") path += '?';
        title = " " + shortenPath(path, width - clockWidth - 4) + " ";
    }
    int x = (width - title.length()) / 2;
    if (clockWidth && x + title.length() > width - clockWidth - 1) x = width - clockWidth - 1 - title.length();
    if (x < 1) x = 1;
    uint8_t c;
    if (p.archive) c = active ? colour(colourHighlightTagged) : colour(colourTagged);
    else c = active ? colour(colourHighlight) : panelColour();
    w.print(x, 0, title, c);
}

void drawCursor(PanelState* both, int side, bool on) {
    PanelState& p = both[side];
    if (!p.showing || !p.window || p.window->hidden || p.panelType != PANEL_FILES || p.count == 0) return;
    DirEntry* e = p.current();
    if (!e) return;
    const int rows = panelRowsNow();
    int row = p.cursorRow, column = 0;
    if (p.style == STYLE_BRIEF) {
        row = p.cursorRow % rows;
        column = p.cursorRow / rows;
    }
    p.window->moveCursor(1 + column * briefSpacing(), 1 + row);
    uint8_t c = 0;
    int offset = -1;
    if (on) {
        c = e->tagged ? colour(colourHighlightTagged) : e->isDirectory() ? colour(colourDirectoryHigh)
                                                                       : colour(colourHighlight);
        offset = p.nameScroll;
    }
    drawEntry(*p.window, *e, p.style, c, offset);
    drawStatus(p);
}

void fitPanelPage(PanelState& p) {
    p.pageSize = p.style == STYLE_BRIEF ? config().panelRows * 3 : config().panelRows;
    const int cursor = p.top + p.cursorRow;
    int top = std::min(p.top, std::max(0, p.count - p.pageSize));
    if (cursor - top >= p.pageSize) top = cursor - (p.pageSize - 1);
    if (cursor < top) top = cursor;
    p.top = std::max(0, top);
    p.cursorRow = cursor - p.top;
}

void movePanelCursor(PanelState& p, int delta) {
    if (!p.showing || p.panelType != PANEL_FILES) return;
    if (p.count == 0) {
        p.top = p.cursorRow = 0;
        return;
    }
    p.cursorRow += delta;
    if (p.top + p.cursorRow > p.count - 1) p.cursorRow = p.count - 1 - p.top;
    // Scroll Lock on: the cursor stays in the middle and the listing scrolls.
    const bool centred = scrollLockOn;
    if (p.cursorRow >= 0 && p.cursorRow < p.pageSize && !centred) return;
    if (p.top + p.cursorRow < 0) p.cursorRow = -p.top;
    int d;
    if (centred) {
        d = p.cursorRow - p.pageSize / 2;
        if (p.top + d > p.count - p.pageSize) d = p.count - p.pageSize - p.top;
        if (p.top + d < 0) d = -p.top;
    } else if (p.cursorRow >= p.pageSize) {
        d = p.cursorRow + 1 - p.pageSize;
    } else if (p.cursorRow < 0) {
        d = p.cursorRow;
    } else {
        d = 0;
    }
    if (d == 0) return;
    const bool visible = p.window && !p.window->hidden;
    if ((d == 1 || d == -1) && visible) {
        const int rows = panelRowsNow();
        p.window->scroll(1, 1, innerWidth(), rows, d);
        p.top += d;
        p.cursorRow -= d;
        drawVisibleRow(p, d == 1 ? rows - 1 : 0);
        return;
    }
    int newTop = p.top + d;
    if (newTop < 0) newTop = 0;
    p.cursorRow += p.top - newTop;
    p.top = newTop;
    redrawPanel(p);
}

namespace {
int lastActivated = -1;
}

void resetActivatedSide() { lastActivated = -1; }

void activateSide(PanelState* both, int side) {
    if (side == lastActivated) return;
    lastActivated = side;
    activeSide() = side;
    drawFrame(both[0], side == 0, config().Clock != 0);
    drawFrame(both[1], side == 1, config().Clock != 0);
    PanelState& p = both[side];
    if (panelViewHooks.setTitle && pmAvailable()) panelViewHooks.setTitle(panelShownPath(p).left(50));
    PanelState& examined = (p.panelType == PANEL_INFO || p.style == STYLE_TREE) ? both[side ^ 1] : p;
    if (examined.panelType == PANEL_FILES && examined.showing && !examined.readError && examined.path[0]) {
        uint32_t serial = 0;
        Estring label;
        unsigned rc = driveSerialAndLabel(examined.path[0], serial, label);
        if (rc == 21) {
            examined.readError = 21;
            readPanel(examined);
            redrawPanel(examined);
            examined.volumeSerial = static_cast<uint32_t>(-1);
        } else if (rc == 0 && (serial != examined.volumeSerial || label != examined.volumeLabel)) {
            readPanel(examined);
            redrawPanel(examined);
        }
    }
    setCurrentPath(panelDiskDirectory(p));
    config().StartupSide = side == 1 ? 'R' : 'L';
}
