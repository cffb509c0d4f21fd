/*
 * Draws a file panel as a frame, rows of entries in one of four styles, a separator and a status
 * line, and keeps cursor and page in step with the listing. A Geometry worked out from the panel
 * width feeds the separators, blank lines and entry rows, so that their columns meet. The current
 * entry is number top + cursorRow, so code that changes one of the two has to correct the other.
 * redrawPanel repaints everything or passes to drawInfo, movePanelCursor scrolls or calls
 * redrawPanel, drawCursor paints the highlight, and activateSide re-reads a listing whose disk was
 * changed.
 */
#include "panels/panel_display.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dialogs/message_lines.h"
#include "foundation/display_text.h"
#include "foundation/os_services.h"
#include "panels/number_format.h"
#include "panels/panel_hooks.h"
#include "panels/read_panel.h"
#include "platform/codepage.h"
#include "platform/text_cells.h"
#include "screen/cell_row.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "foundation/config.h"
#include "panels/associations.h"
#include "panels/info_panel.h"
#include "panels/listing_source.h"
#include "panels/unix_details.h"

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

// Column geometry of a panel `width` cells wide (frame included). At 40 and 66
// it is the text-screen layout; wider panels give the room to the names.
struct Geometry {
    int width, inner;
    bool wideSize;   // the size column is 10 wide rather than 8
    int sizeWidth;
    int fullName;    // name column of the full style
    int spacing;     // from one brief column to the next
    int briefName;
    int wideName;    // name column of the wide style
};

// At 40 cells: inner 38, size 8, full name 38 - 8 - 17 = 13, brief columns every 13 with names of
// 12, wide name 29. At 66: inner 64, size 10, full name 37, brief columns every 22, wide name 53.
Geometry geometryOf(int width) {
    Geometry g;
    g.width = width;
    g.inner = width - 2;
    g.wideSize = width >= 66;
    g.sizeWidth = g.wideSize ? 10 : 8;
    g.fullName = g.inner - g.sizeWidth - 17;  // size, date 8, time 6 and three bars
    g.spacing = width / 3;
    // The third brief column ends at the frame and may be narrower than the first two: at 66 cells
    // 64 - 2 * 22 = 20 is left against 21, and one width has to serve all three.
    g.briefName = std::min(g.spacing - 1, g.inner - 2 * g.spacing);
    g.wideName = g.inner - g.sizeWidth - 1;
    return g;
}

Separators separatorsOf(int style, const Geometry& g) {
    switch (style) {
        case STYLE_FULL:
            return Separators{3, {g.fullName + 1, g.fullName + g.sizeWidth + 2, g.fullName + g.sizeWidth + 11}};
        case STYLE_BRIEF: return Separators{2, {g.spacing, 2 * g.spacing, 0}};
        case STYLE_WIDE: return Separators{1, {g.sizeWidth + 1, 0, 0}};
        default: return Separators{0, {0, 0, 0}};
    }
}

int nameWidth(int style, const Geometry& g) {
    switch (style) {
        case STYLE_FULL: return g.fullName;
        case STYLE_BRIEF: return g.briefName;
        case STYLE_WIDE: return g.wideName;
        default: return g.inner;
    }
}

const Geometry& geometryOf(const PanelState& p) {
    static thread_local Geometry cached[2];
    // Kept per side and thread, and worked out again when the panel width changes. It starts
    // zeroed, so the first call fills it. The reference points into this store, so a later call
    // for the same side can change what it shows.
    Geometry& g = cached[p.side & 1];
    const int width = panelWidthOf(p.side & 1);
    if (g.width != width) g = geometryOf(width);
    return g;
}

bool codePage437() {
    const unsigned cp = sys::processCodePage();
    return cp == 437 || cp == 1208;  // UTF-8 draws its lines as 437 does
}

// Text cut and padded to exactly `cells` cells.
Estring fitted(const char* text, int cells) { return Estring(padCells(text, cells).c_str()); }

// A name as shown under UTF-8: bytes that are not UTF-8 become '?', so that
// the glyph bytes drawn after it stay glyphs.
const char* shownName(const char* name, std::string& scratch) {
    // The result is either name itself or the text in scratch, so both have to outlive its use.
    // Pure ASCII names are returned without a copy.
    if (!utf8Display()) return name;
    bool plain = true;
    for (const char* c = name; *c && plain; ++c) plain = static_cast<unsigned char>(*c) < 0x80;
    if (plain) return name;
    const auto* b = reinterpret_cast<const unsigned char*>(name);
    const size_t size = std::strlen(name);
    scratch.clear();
    for (size_t i = 0; i < size;) {
        const size_t at = i;
        if (sys::decodeUtf8(b, size, i) < 0) scratch += '?';
        else scratch.append(name + at, i - at);
    }
    return scratch.c_str();
}

// A name scrolled by `offset` cells in exactly `width` cells.
Estring nameField(const DirEntry& e, int width, int offset, bool markHidden) {
    std::string scratch;
    const char* name = shownName(e.name, scratch);
    int len = displayWidth(name);
    // A link's mark takes the last cell, so the name has one cell less.
    const char mark = linkMark(e);
    const int room = mark && width > 1 ? width - 1 : width;
    // The offset is lowered until the rest of the name fills the field, so scrolling stops at its
    // end: a name of 30 cells in a room of 12 with offset 25 starts at 18. Zero or -1 means not
    // scrolled.
    if (offset > 0) {
        while (offset > 0 && len - offset < room) --offset;
        const size_t skip = byteAtCell(name, offset);
        len -= cellsBefore(name, skip);
        name += skip;
    }
    Estring field;
    if (len > room) {
        field = fitted(name, room - 1);
        field += kMore;
    } else {
        field = fitted(name, room);
    }
    if (room < width) {
        field += mark;
    } else if (markHidden && (e.attributes & 0x06) && width > 0) {
        // The shade takes the last cell.
        field = fitted(field, width - 1);
        field += kShade;
    }
    return field;
}

// The size column's text into out (room for 32), returning its length.
int sizeChars(const DirEntry& e, const Geometry& g, char* out) {
    const bool w = g.wideSize;
    int n = 0;
    if (e.isDirectory() && !e.sizeKnown) {
        // Each word has six letters, so with the arrows the text is 8 long, and 10 with the two
        // blanks: exactly the column.
        const char* word = e.isDotDot() ? "UP-DIR" : e.isLink() ? "DIRLNK" : "SUBDIR";
        out[n++] = kMore;
        if (w) out[n++] = ' ';
        for (const char* c = word; *c; ++c) out[n++] = *c;
        if (w) out[n++] = ' ';
        out[n++] = kLess;
        return n;
    }
    if (config().ThousandSep) {
        const Estring text = formatSize(e.size, w ? 10 : 8);
        n = std::min(static_cast<int>(text.length()), 31);
        std::memcpy(out, text.c_str(), static_cast<size_t>(n));
        return n;
    }
    // The limits are the first values too long for the column: in the narrow one nine digits, or
    // eight digits plus the letter. There 123456789 becomes 120563K, while 20000000000 gives
    // 19531250 in K, still too long, and so 19073M.
    const uint64_t plainLimit = w ? 10000000000ULL : 100000000ULL;
    const uint64_t kiloLimit = w ? 1000000000ULL : 10000000ULL;
    uint64_t value = e.size;
    char unit = 0;
    if (value >= plainLimit) {
        value /= 1024;
        unit = 'K';
        if (value >= kiloLimit) value /= 1024, unit = 'M';
    }
    char digits[24];
    int d = 0;
    do {
        digits[d++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    // With a unit the number is right-aligned in the column less the letter.
    for (int pad = unit ? (w ? 9 : 7) - d : 0; pad > 0; --pad) out[n++] = ' ';
    while (d) out[n++] = digits[--d];
    if (unit) out[n++] = unit;
    return n;
}

void treeCells(CellRow& row, const DirEntry& e, int width) {
    const int start = row.size();
    // Tree entries use two fields differently: sizeKnown holds the depth, and size holds one bit
    // per level that is set where the branch goes on below. Depth 2 with bit 1 set and bit 2 clear
    // draws a bar for level 1 and a corner for level 2.
    const int level = e.sizeKnown;
    const uint32_t branches = static_cast<uint32_t>(e.size & 0xFFFFFFFFu);
    if (level > 0) {
        // Shifting a 32-bit value by 32 or more is undefined, hence the test of k; deeper levels
        // get blanks.
        for (int k = 1; k < level; ++k) row.glyphs((k < 32 && (branches & (1u << k))) ? "\xB3 " : "  ", 2);
        row.glyphs((level < 32 && (branches & (1u << level))) ? "\xC3\xC4" : "\xC0\xC4", 2);
    }
    row.name(e.name, start + width - row.size());
    row.fit(start + width);
}

// A name field of `width` cells from the name's start: cut with the arrow
// where it is longer, the shade in the last cell of a hidden entry's, a
// link's mark in the last cell of a link's (the mark wins over the shade).
void nameCells(CellRow& row, const DirEntry& e, int width, int offset) {
    if (width <= 0) return;
    // Only a scrolled name takes the way through nameField; other names are built straight into
    // the row and have to follow the same rules for arrow, mark and shade.
    if (offset > 0) {
        const Estring field = nameField(e, width, offset, true);
        row.text(field.c_str(), field.length());
        return;
    }
    const char mark = linkMark(e);
    const int room = mark && width > 1 ? width - 1 : width;
    const int start = row.size();
    if (!row.name(e.name, room)) {
        // The name did not fit: its last cell makes way for the arrow, and blanks fill up if the
        // cut ends short of it.
        row.cut(start + room - 1);
        row.blanks(start + room - 1 - row.size());
        row.glyph(kMore);
    } else {
        row.blanks(start + room - row.size());
    }
    if (room < width) {
        row.glyph(mark);
    } else if (e.attributes & 0x06) {
        row.cut(start + width - 1);
        row.glyph(kShade);
    }
}

void entryCells(CellRow& row, const DirEntry& e, int style, int nameOffset, const Geometry& g) {
    if (style == STYLE_TREE) return treeCells(row, e, nameWidth(style, g));
    if (style == STYLE_BRIEF) return nameCells(row, e, g.briefName, nameOffset);
    const int start = row.size();
    char size[32];
    const int sizeLength = sizeChars(e, g, size);
    if (style == STYLE_WIDE) {
        row.blanks(g.sizeWidth - sizeLength);
        row.glyphs(size, static_cast<size_t>(sizeLength));
        row.glyph(kBar);
        nameCells(row, e, g.wideName, nameOffset);
    } else {
        char date[12], time[8];
        nameCells(row, e, g.fullName, nameOffset);
        row.glyph(kBar);
        row.blanks(g.sizeWidth - sizeLength);
        row.glyphs(size, static_cast<size_t>(sizeLength));
        row.glyph(kBar);
        // packedDateChars fills the buffer while the arguments are evaluated, before glyphs runs,
        // so the text is there whichever argument comes first. The time works the same way.
        row.glyphs(date, static_cast<size_t>(packedDateChars(e.date, date)));
        row.glyph(kBar);
        row.glyphs(time, static_cast<size_t>(packedTimeChars(e.time, time)));
    }
    row.fit(start + g.inner);
}

Estring emptyLine(int style, const Geometry& g) {
    Estring line = Estring(g.inner, ' ');
    Separators s = separatorsOf(style, g);
    // The positions are window columns with the frame at 0, while this line starts behind the
    // frame. At 40 cells the first bar of the full style is at column 14, index 13 here, right
    // behind the 13 cells of the name.
    for (int i = 0; i < s.count; ++i) line[s.at[i] - 1] = kBar;
    return line;
}

uint8_t panelColour() { return colour(COLOUR_PANEL); }

// Before the [Colours] list: links, then directories, then the rest.
uint8_t untaggedColour(const DirEntry& e) {
    // Links are tested first because a link can also count as a directory; sizeChars shows DIRLNK
    // for such an entry.
    if (e.isLink()) return colour(COLOUR_LINKS);
    return e.isDirectory() ? colour(COLOUR_DIRECTORIES) : panelColour();
}

}  // namespace

int panelWidthOf(int side) {
    if (config().FixedPanels) return screenCols > 131 ? 66 : 40;
    // An odd column goes to the right panel: 101 columns give 50 and 51. Neither side gets less
    // than 40.
    return std::max(side == 0 ? screenCols / 2 : screenCols - screenCols / 2, 40);
}
int panelWidth() { return panelWidthOf(0); }
int panelLeft(int side) { return side == 0 ? 0 : panelWidthOf(0); }
int briefColumnSpacing(int side) { return geometryOf(panelWidthOf(side)).spacing; }
int panelRowsNow() { return config().panelRows; }

void makePanelWindow(PanelState& p) {
    if (p.window) return;
    const int x = panelLeft(p.side);
    // Four rows are added to the entries: top border, separator, status line and bottom border.
    // With 17 entry rows the window covers rows 0 to 20.
    p.window = new Win(x, 0, x + panelWidthOf(p.side) - 1, panelRowsNow() + 3, panelColour(), -1, true);
    p.window->setOrigin(0, 0);
}

void destroyPanelWindow(PanelState& p) {
    delete p.window;
    p.window = nullptr;
}

Estring treeEntryLine(const DirEntry& e, int width) {
    CellRow row;
    treeCells(row, e, width);
    return Estring(row.text().c_str());
}

void drawTreeEntry(Win& w, int x, int y, const DirEntry& e, int width, uint8_t attribute) {
    thread_local CellRow row;
    row.start(attribute);
    treeCells(row, e, width);
    w.writeCells(x, y, row.data(), row.size());
}

Estring entryLine(const DirEntry& e, int style, int nameOffset, int width) {
    CellRow row;
    entryCells(row, e, style, nameOffset, geometryOf(width < 0 ? panelWidthOf(0) : width));
    return Estring(row.text().c_str());
}

uint8_t entryColour(const PanelState&, const DirEntry& e) {
    if (e.tagged) return colour(COLOUR_TAGGED);
    uint8_t c = untaggedColour(e);
    Estring phrase;
    if (colourAssociations().lookupEntry(e, phrase)) c = parseColour(phrase, c);
    return c;
}

void drawEntry(Win& w, const DirEntry& e, int style, uint8_t colourArg, int nameOffset) {
    uint8_t c = colourArg;
    // 0 asks for the entry's own colour, found in the same order as in entryColour: tagged, then
    // the association list, then the kind of entry. The text goes to the window's cursor position,
    // so callers move the cursor first.
    if (c == 0) {
        c = e.tagged ? colour(COLOUR_TAGGED) : untaggedColour(e);
        Estring phrase;
        if (!e.tagged && colourAssociations().lookupEntry(e, phrase)) c = parseColour(phrase, c);
    }
    thread_local CellRow row;
    row.start(c);
    const int width = w.right - w.left + 1;
    entryCells(row, e, style, nameOffset, geometryOf(width));
    w.writeCells(w.curX, w.curY, row.data(), row.size());
}

namespace {

void drawEntryAt(PanelState& p, int index, int row, int column) {
    Win& w = *p.window;
    const Geometry& g = geometryOf(p);
    w.moveCursor(1 + column * g.spacing, 1 + row);
    if (index < p.count) drawEntry(w, *p.entries[index], p.style, 0, -1);
    else w.printAtCursor(Estring(nameWidth(STYLE_BRIEF, g), ' '), panelColour());
}

// The entry (or blank) that belongs on one visible row of one brief column.
void drawVisibleRow(PanelState& p, int row) {
    const int rows = panelRowsNow();
    if (p.style == STYLE_BRIEF) {
        // Brief columns are filled downwards: with 17 rows, row 2 of column 1 shows entry top +
        // 19. Places past the end come out as blanks, which clears what scrolling left there.
        for (int col = 0; col < 3; ++col) drawEntryAt(p, p.top + col * rows + row, row, col);
        return;
    }
    Win& w = *p.window;
    const int index = p.top + row;
    w.moveCursor(1, 1 + row);
    if (index < p.count) drawEntry(w, *p.entries[index], p.style, 0, -1);
    else w.printGlyphs(w.curX, w.curY, emptyLine(p.style, geometryOf(p)), panelColour());
}

void drawSeparatorAndBottom(PanelState& p) {
    Win& w = *p.window;
    const Geometry& g = geometryOf(p);
    const int width = g.width;
    const bool cp437 = codePage437();
    const int rows = panelRowsNow();
    Estring line(width, kLine);
    line[0] = cp437 ? kLeftJoint : kVertical;
    line[width - 1] = cp437 ? kRightJoint : kVertical;
    Separators s = separatorsOf(p.style, g);
    // In these styles the status line shows the entry in the full style, so the separator gets
    // joints for the full style's bars below as well as for the listing's above.
    const bool fullStatus = p.style == STYLE_BRIEF || p.style == STYLE_WIDE;
    if (fullStatus) {
        Separators f = separatorsOf(STYLE_FULL, g);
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
        Separators f = separatorsOf(STYLE_FULL, g);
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
    // A page that became smaller: top takes over the rows the cursor loses, so the current entry
    // stays the same. With cursorRow 20 and a page of 17, top grows by 4 and cursorRow becomes 16.
    if (p.cursorRow >= p.pageSize) {
        p.top += p.cursorRow - (p.pageSize - 1);
        p.cursorRow = p.pageSize - 1;
    }
    Win& w = *p.window;
    const Geometry& g = geometryOf(p);
    for (int row = 0; row < rows; ++row) {
        w.printGlyphs(0, 1 + row, Estring(1, kVertical), panelColour());
        w.printGlyphs(g.width - 1, 1 + row, Estring(1, kVertical), panelColour());
        if (p.style == STYLE_BRIEF) {
            w.printGlyphs(1, 1 + row, emptyLine(STYLE_BRIEF, g), panelColour());
            for (int col = 0; col < 3; ++col)
                if (p.top + col * rows + row < p.count) drawEntryAt(p, p.top + col * rows + row, row, col);
        } else {
            drawVisibleRow(p, row);
        }
    }
    drawSeparatorAndBottom(p);
    // The listing may have become shorter than the cursor position. This comes before drawStatus,
    // which reads the current entry; a further redrawPanel from movePanelCursor does not come here
    // again, as the cursor is then on the last entry.
    if (p.count > 0 && p.top + p.cursorRow >= p.count) movePanelCursor(p, p.count - 1 - (p.top + p.cursorRow));
    drawStatus(p);
    drawFrame(p, &p == &panels[activeSide()], config().Clock != 0);
}

void drawStatus(PanelState& p) {
    if (!p.showing || !p.window || p.window->hidden || p.panelType == PANEL_INFO) return;
    const int n = geometryOf(p).inner;
    const int row = panelRowsNow() + 2;
    Win& w = *p.window;
    w.moveCursor(1, row);
    if (p.readError) {
        Estring text(p.readError == 21 ? " No disk in drive" : " Error reading drive");
        w.printAtCursor(fitted(text, n), colour(COLOUR_TAGGED));
        return;
    }
    if (p.quickSearch[0]) {
        const char* search = p.quickSearch;
        search += tailForCells(search, n - 8);
        w.printAtCursor(fitted("Search: " + Estring(search), n), colour(COLOUR_TAGGED));
        return;
    }
    if (p.taggedCount == 0) {
        const DirEntry* e = p.current();
        if (!e) {
            w.printAtCursor(fitted("Directory is empty", n), panelColour());
        } else if (p.style == STYLE_BRIEF || p.style == STYLE_WIDE) {
            thread_local CellRow cells;
            cells.start(panelColour());
            // n is the inner width, so adding the two frame columns gives the panel's own
            // geometry, and the bars meet the joints of the separator above.
            entryCells(cells, *e, STYLE_FULL, -1, geometryOf(n + 2));
            w.writeCells(w.curX, w.curY, cells.data(), cells.size());
        } else if (p.style == STYLE_TREE) {
            Estring path = panelViewHooks.treeLinePath ? panelViewHooks.treeLinePath(p, p.currentIndex())
                                                       : Estring(p.path).withBackslash() + e->name;
            w.printAtCursor(fitted(shortenPath(path, n), n), panelColour());
        } else {
            std::string scratch;
            const Estring name = e->isLink() ? nameWithTarget(p, *e) : Estring(e->name);
            w.printAtCursor(fitted(shownName(name.c_str(), scratch), n), panelColour());
        }
        return;
    }
    Estring count = Estring::fromNumber(p.taggedCount);
    // The wide form from a 66-column panel on (on a text screen: 132 columns).
    const int sizeWidth = (n >= 64 ? 31 : 11) - count.length();
    char buf[200];
    // The fixed words take 25 cells, while the size and the count share 11, or 31 in the wide
    // form, so the text takes at most 36 of 38 or 56 of 64 cells.
    std::snprintf(buf, sizeof buf, "%s bytes in %s selected file%c", formatSize(p.taggedBytes, sizeWidth).c_str(),
                  count.c_str(), p.taggedCount >= 2 ? 's' : ' ');
    Estring text = fitted(buf, std::min(n, displayWidth(buf)));
    const int pad = (n - displayWidth(text.c_str())) / 2;
    Estring line = Estring(pad, ' ') + text;
    w.printAtCursor(fitted(line, n), colour(COLOUR_TAGGED));
}

int computePanelRows(int rows, bool fullScreen)
{
    return fullScreen ? rows - 6 : rows - rows / 2 - 2;
}

Estring panelShownPath(const PanelState& p) { return Estring(p.path); }

Estring panelDiskDirectory(const PanelState& p) {
    if (!p.archive) return Estring(p.path);
    // Members inside archives have no directory on the disk, so the chain is followed out to the
    // file that lies there.
    const ListingSource* outer = p.archive;
    while (outer->outerSource()) outer = outer->outerSource();
    Estring file(outer->sourceFile());
    const int slash = file.findLast('\\');
    if (slash < 0) return Estring(p.path);
    // The root keeps its backslash: C:\a.zip gives C:\, while C:\dir\a.zip gives C:\dir.
    return slash <= 2 ? file.left(3) : file.left(slash);
}

namespace {

int frameClockWidth(const PanelState& p, bool clockShown)
{
    return (clockShown && p.side == 1) ? (config().TimeMode == 12 ? 6 : 5) : 0;
}

// The title of the top border: " INFO ", " TREE " or the path, with "?" when a filter is set.
Estring frameTitle(const PanelState& p, int width, int clockWidth)
{
    if (p.panelType == PANEL_INFO) return " INFO ";
    if (p.style == STYLE_TREE) return " TREE ";
    Estring path = panelShownPath(p).withBackslash();
    const Estring& filter = p.side == 0 ? config().LeftFilter : config().RightFilter;
    if (!filter.empty() && filter != "*") path += '?';
    // 4 covers the two corners and the blank on either side of the path; clockWidth is 0 except on
    // the right panel with the clock on.
    return " " + shortenPath(path, width - clockWidth - 4) + " ";
}

}  // namespace

std::vector<TabLabel> panelTabLabels(const PanelState& p)
{
    if (!p.window || !panelTabs(p.side).several()) return {};
    const int width = geometryOf(p).width;
    const int clockWidth = frameClockWidth(p, config().Clock != 0);
    auto title = [&](int cells) {
        // Adds what frameTitle takes off again, so the path is shortened to the cells asked for;
        // the next line removes the blanks around it.
        const Estring t = frameTitle(p, cells + 4 + clockWidth, clockWidth);
        return std::string(t.c_str() + 1, t.length() - 2);
    };
    return layoutTabLabels(panelTabs(p.side), title, width, clockWidth ? clockWidth + 1 : 0);
}

void drawFrame(PanelState& p, bool active, bool clockShown) {
    if (!p.showing || !p.window || p.window->hidden) return;
    Win& w = *p.window;
    const Geometry& g = geometryOf(p);
    const int width = g.width;
    Estring top(width, kDouble);
    top[0] = kTopLeft;
    top[width - 1] = kTopRight;
    if (codePage437() && p.panelType == PANEL_FILES) {
        Separators s = separatorsOf(p.style, g);
        for (int i = 0; i < s.count; ++i) top[s.at[i]] = kTopJoint;
    }
    w.printGlyphs(0, 0, top, panelColour());

    const int clockWidth = frameClockWidth(p, clockShown);
    const Estring title = frameTitle(p, width, clockWidth);
    uint8_t c;
    if (p.archive) c = active ? colour(COLOUR_HIGHLIGHT_TAGGED) : colour(COLOUR_TAGGED);
    else c = active ? colour(COLOUR_HIGHLIGHT) : panelColour();
    const PanelTabList& tabs = panelTabs(p.side);
    if (tabs.several()) {
        // The tab names take the place of the title, the active one showing it.
        for (const TabLabel& label : panelTabLabels(p))
            w.print(label.x, 0, Estring(label.text.c_str()), label.index == tabs.active ? c : panelColour());
        return;
    }
    const int titleWidth = displayWidth(title.c_str());
    int x = (width - titleWidth) / 2;
    // Moves a centred title clear of the clock. Width 40, clock 5, title 33: from column 3 it
    // would end at 36, past 34, so it starts in 40 - 5 - 1 - 33 = 1.
    if (clockWidth && x + titleWidth > width - clockWidth - 1) x = width - clockWidth - 1 - titleWidth;
    if (x < 1) x = 1;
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
        // In the brief style cursorRow counts down one column and on into the next: with 17 rows,
        // 20 is row 3 of column 1.
        row = p.cursorRow % rows;
        column = p.cursorRow / rows;
    }
    p.window->moveCursor(1 + column * geometryOf(p).spacing, 1 + row);
    uint8_t c = 0;
    int offset = -1;
    if (on) {
        c = e->tagged ? colour(COLOUR_HIGHLIGHT_TAGGED) : e->isDirectory() ? colour(COLOUR_DIRECTORY_HIGH)
                                                                       : colour(COLOUR_HIGHLIGHT);
        offset = p.nameScroll;
    }
    drawEntry(*p.window, *e, p.style, c, offset);
    drawStatus(p);
    if (on) drawInfoCursorEntry(both[side ^ 1]);
}

void fitPanelPage(PanelState& p) {
    p.pageSize = p.style == STYLE_BRIEF ? config().panelRows * 3 : config().panelRows;
    const int cursor = p.top + p.cursorRow;
    // top is pulled back so that no needless blank rows follow the last entry, then moved if the
    // cursor would leave the page. 50 entries, page 17, top 40, cursorRow 5: top becomes 33 and
    // cursorRow 12, still entry 45.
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
        // The end is tested before the start, so a listing shorter than a page settles at top 0.
        // Page 17, 50 entries, top 31, cursorRow 12: d is 4, but top 35 is past 33, so d becomes
        // 2.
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
        p.window->scroll(1, 1, geometryOf(p).inner, rows, d);
        // Changed before drawVisibleRow, which works out its entries from top; the opposite change
        // of cursorRow keeps the current entry.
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
    // A second call for the same side does nothing, neither the disk check nor setting the current
    // path, until resetActivatedSide puts -1 here.
    if (side == lastActivated) return;
    lastActivated = side;
    activeSide() = side;
    drawFrame(both[0], side == 0, config().Clock != 0);
    drawFrame(both[1], side == 1, config().Clock != 0);
    PanelState& p = both[side];
    if (panelViewHooks.setTitle && pmAvailable()) panelViewHooks.setTitle(panelShownPath(p).left(50));
    // An info page or a tree is no file listing of its own, so the opposite panel's disk is
    // checked instead, provided that panel shows files.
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
            // Another serial number or label means that the disk was exchanged, so the old listing
            // no longer holds.
            readPanel(examined);
            redrawPanel(examined);
        }
    }
    // For an archive this is the directory of the outermost archive file, as a path inside an
    // archive cannot be a current directory.
    setCurrentPath(panelDiskDirectory(p));
    config().StartupSide = side == 1 ? 'R' : 'L';
}
