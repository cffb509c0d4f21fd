/*
 * Draws, in one panel's window, a page about the panel on the opposite side: memory, drive or
 * archive totals, path, volume lines and the entry under that panel's cursor. The two commands at
 * the end settle which side changes and go through showInfo or showFiles, which set panelType, see
 * to the window and call redrawPanel; that comes back to drawInfo for an info page. drawInfo notes
 * in cursorEntryRow where the cursor entry went, and drawInfoCursorEntry relies on it. onForInfo
 * remembers that a side was off before, so that leaving the page switches it off again.
 */
#include "panels/info_panel.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "panels/listing_source.h"
#include "dialogs/message_lines.h"
#include "foundation/display_text.h"
#include "foundation/os_services.h"
#include "panels/number_format.h"
#include "panels/panel_display.h"
#include "panels/panel_hooks.h"
#include "panels/read_panel.h"
#include "panels/unix_details.h"
#include "platform/drive_attachment.h"
#include "platform/memory_info.h"
#include "screen/window.h"
#include "foundation/config.h"


namespace {

constexpr char kLine = '\xC4', kVertical = '\xBA', kDouble = '\xCD';
constexpr char kBottomLeft = '\xC8', kBottomRight = '\xBC';

// Sides switched on only to show the info panel; they go off again with it.
bool onForInfo[2] = {false, false};
// Where each side's page shows the other panel's cursor entry (-1: nowhere),
// so that a cursor move redraws only those rows.
int cursorEntryRow[2] = {-1, -1};
constexpr int kCursorEntryRows = 2;

// Places on the page, in rows and columns inside the frame.
struct InfoPage {
    Win& w;
    int width;      // 38 or 64
    int numberEnd;  // numbers end just before this column, captions start on it
    int lastRow;    // rows below this one belong to the frame

    void text(int col, int row, const Estring& s, uint8_t c) const {
        // Rows past the page are dropped and text is cut to the cells left before the frame, so
        // callers may run their row counter over the end without checking.
        if (row < lastRow) w.print(col + 1, row + 1, s.left(static_cast<unsigned>(fitCells(s.c_str(), width - col))), c);
    }
    int centreColumn(int length) const { return length < width ? (width - length) / 2 : 0; }
    void centred(int row, const Estring& s, uint8_t c) const { text(centreColumn(displayWidth(s.c_str())), row, s, c); }
    void figure(int row, const Estring& number, const char* caption) const {
        // The number ends right before numberEnd: with numberEnd 12, nine characters start in
        // column 3. A number longer than numberEnd would start left of the page, which is why
        // sizes are formatted to at most numberEnd - 1.
        text(numberEnd - number.length(), row, number, colour(COLOUR_TAGGED));
        text(numberEnd, row, Estring(caption), colour(COLOUR_PANEL));
    }
    void line(int row) const {
        if (row < lastRow) w.printGlyphs(1, row + 1, Estring(width, kLine), colour(COLOUR_PANEL));
    }
};

void drawBorders(PanelState& p) {
    Win& w = *p.window;
    const int outer = panelWidthOf(p.side);
    const int rows = panelRowsNow();
    const uint8_t c = colour(COLOUR_PANEL);
    for (int y = 1; y <= rows + 2; ++y) {
        w.printGlyphs(0, y, Estring(1, kVertical), c);
        w.printGlyphs(outer - 1, y, Estring(1, kVertical), c);
    }
    Estring bottom(outer, kDouble);
    bottom[0] = kBottomLeft;
    bottom[outer - 1] = kBottomRight;
    w.printGlyphs(0, rows + 3, bottom, c);
    drawFrame(p, &p == &panels[activeSide()], config().Clock != 0);
}

Estring lastComponent(const Estring& path) {
    const int slash = path.findLast('\\');
    return slash < 0 ? path : path.mid(static_cast<unsigned>(slash + 1));
}

// The room the listing takes on the drive: every file rounded up to whole
// clusters, an empty file one cluster.
uint64_t roomUsed(const PanelState& o, uint32_t clusterSize) {
    // A cluster size of 0 becomes 1, which keeps the division valid. With clusters of 4096, a file
    // of 5000 bytes counts (5000 + 4095) / 4096 = 2 clusters, 8192 bytes.
    const uint64_t cluster = clusterSize ? clusterSize : 1;
    uint64_t sum = 0;
    for (int i = 0; i < o.count; ++i) {
        const DirEntry& e = *o.entries[i];
        if (e.isDirectory()) continue;
        sum += e.size ? (e.size + cluster - 1) / cluster * cluster : cluster;
    }
    return sum;
}

void drawArchiveTotals(const InfoPage& page, const ListingSource& a) {
    uint64_t size = 0, packed = 0;
    a.totals(size, packed);
    const int w = page.numberEnd - 1;
    page.figure(8, formatSize(size, w), " total uncompressed");
    page.figure(9, formatSize(packed, w), " total compressed");
    char ratio[32];
    if (size == 0) {
        std::snprintf(ratio, sizeof ratio, "0%%");
    } else {
        // Signed, because packing can make an archive larger than its contents: 1000 packed to
        // 1100 gives -100 tenths, -10.0%. The division drops the rest: 3000 packed to 1000 gives
        // 666, shown as 66.6%.
        const int64_t tenths = (static_cast<int64_t>(size) - static_cast<int64_t>(packed)) * 1000 /
                               static_cast<int64_t>(size);
        std::snprintf(ratio, sizeof ratio, "%.1f%%", static_cast<double>(tenths) / 10.0);
    }
    page.figure(10, Estring(ratio), " total compression");
}

void drawDriveTotals(const InfoPage& page, const PanelState& o, char drive, uint64_t total, uint64_t free,
                     uint32_t clusterSize) {
    const int w = page.numberEnd - 1;
    char caption[64];
    std::snprintf(caption, sizeof caption, " total bytes on drive %c:", drive);
    page.figure(8, formatSize(total, w), caption);
    std::snprintf(caption, sizeof caption, " bytes free on drive %c:", drive);
    page.figure(9, formatSize(free, w), caption);

    const Estring count = Estring::fromNumber(o.count);
    const Estring sum = formatSize(roomUsed(o, clusterSize), 7);
    // 20 is the length of the fixed words: 11 for " files use " (" file uses " is as long) and 9
    // for " bytes in". The sentence is completed by the path, which drawInfo puts on row 11.
    int col = (page.width - count.length() - sum.length() - 20) / 2;
    if (col < 0) col = 0;
    const uint8_t tagged = colour(COLOUR_TAGGED), plain = colour(COLOUR_PANEL);
    page.text(col, 10, count, tagged);
    col += count.length();
    const Estring words(o.count == 1 ? " file uses " : " files use ");
    page.text(col, 10, words, plain);
    col += words.length();
    page.text(col, 10, sum, tagged);
    col += sum.length();
    page.text(col, 10, Estring(" bytes in"), plain);
}

// The label, file-system and serial lines of a disk, or the name and type of
// an archive.
std::vector<Estring> volumeBlock(const PanelState& o) {
    std::vector<Estring> lines;
    if (o.archive) {
        Estring shown, type;
        o.archive->displayPath(shown);
        o.archive->typeName(type);
        lines.push_back("Archive : " + shortenPath(lastComponent(shown).c_str(), 25));
        lines.push_back("Type    : " + type);
        return lines;
    }
    lines.push_back("Label       : " + Estring(o.volumeLabel).left(static_cast<int>(fitCells(o.volumeLabel, 38))));
    lines.push_back("File System : " + Estring(o.fsName));
    if (o.volumeSerial) {
        char serial[32];
        std::snprintf(serial, sizeof serial, "Serial No   : %X", static_cast<unsigned>(o.volumeSerial));
        lines.push_back(Estring(serial));
    }
    return lines;
}

// The other panel's cursor entry from `row` on: its name ("name -> target"
// for a symbolic link), then its mode as ls -l writes it, owner and group.
void drawCursorEntry(const InfoPage& page, const PanelState& o, int row) {
    const uint8_t plain = colour(COLOUR_PANEL);
    // Both rows are blanked first, so a shorter name leaves no rest of the last one, and they stay
    // blank when the other panel shows no files or the entry has no details.
    for (int r = row; r < row + kCursorEntryRows; ++r) page.text(0, r, Estring(page.width, ' '), plain);
    const DirEntry* e = o.panelType == PANEL_FILES ? o.current() : nullptr;
    sys::UnixEntry u;
    if (!e || !entryUnixDetails(o, *e, u)) return;
    Estring name(e->name);
    if (u.link != sys::LINK_NONE) name += (" -> " + u.target).c_str();
    page.centred(row, shortenPath(name.c_str(), page.width), plain);
    const Estring owner = (sys::modeText(u.mode) + "  " + u.owner + " " + u.group).c_str();
    page.centred(row + 1, Estring(owner).left(static_cast<unsigned>(fitCells(owner.c_str(), page.width))), plain);
}

InfoPage pageOf(PanelState& p) {
    const int width = panelWidthOf(p.side) - 2;
    // From 64 columns on the figures move 13 to the right: numberEnd is 12 on the narrow page and
    // 25 on the wide one. With 17 entry rows lastRow is 19, so the lowest text row, 18, goes to
    // window row 19, just above the bottom border.
    const int k = width >= 64 ? 13 : 0;
    return InfoPage{*p.window, width, k + 12, panelRowsNow() + 2};
}

}  // namespace

void drawInfoCursorEntry(PanelState& p) {
    if (!p.showing || !p.window || p.window->hidden || p.panelType != PANEL_INFO) return;
    const int row = cursorEntryRow[p.side & 1];
    if (row >= 0) drawCursorEntry(pageOf(p), otherPanel(p), row);
}

void drawInfo(PanelState& p) {
    if (!p.showing || !p.window || p.window->hidden) return;
    const PanelState& o = otherPanel(p);
    Win& win = *p.window;
    win.clear();
    drawBorders(p);
    // Cleared before the early returns below, or a cursor move in the other panel would write its
    // entry over an error page.
    cursorEntryRow[p.side & 1] = -1;

    const int width = panelWidthOf(p.side) - 2;
    const int k = width >= 64 ? 13 : 0;
    const InfoPage page = pageOf(p);
    const uint8_t plain = colour(COLOUR_PANEL);

    page.centred(0, Estring("Dudoro/2, Version 2.12"), plain);
    page.centred(2, Estring(p.side == 0 ? "Information on the right panel" : "Information on the left panel"),
                 plain);
    page.line(4);

    if (o.readError) {
        Estring message;
        systemMessage(message, o.readError);
        int row = 7;
        for (const Estring& l : breakMessageLines(message.c_str(), width)) page.text(0, row++, l, plain);
        return;
    }

    const Estring diskDir = panelDiskDirectory(o);
    // Clearing bit 0x20 makes a lower-case letter upper case ('c' 0x63 becomes 'C' 0x43). An empty
    // directory gives 0, which is reported as an unreadable drive without asking diskSpace.
    const char drive = static_cast<char>(diskDir.length() ? (diskDir[0] & ~0x20) : 0);
    uint64_t total = 0, free = 0;
    uint32_t clusterSize = 0;
    if (!drive || diskSpace(drive, total, free, clusterSize)) {
        page.centred(7, Estring("Cannot read drive"), plain);
        return;
    }

    uint64_t memory = 0, available = 0;
    sys::physicalMemory(memory, available);
    page.figure(5, formatSize(memory, k + 11), " total physical memory");
    page.figure(6, formatSize(available, k + 11), " free physical memory");

    if (o.archive) drawArchiveTotals(page, *o.archive);
    else drawDriveTotals(page, o, drive, total, free, clusterSize);

    int row = 11;
    page.centred(row, shortenPath(panelShownPath(o).c_str(), width - 2), plain);
    row += 2;

    const std::vector<Estring> block = volumeBlock(o);
    // All lines start in the column that centres the longest one, so their colons stay aligned.
    // With lines of 17 and 24 cells on a page of 38 the columns are 10 and 7, and both start in 7.
    int start = width;
    for (const Estring& l : block) start = std::min(start, page.centreColumn(displayWidth(l.c_str())));
    for (const Estring& l : block) page.text(start, row++, l, plain);

    ++row;
    if (!o.archive && row < page.lastRow) {
        std::string resource;
        if (sys::attachedResource(drive, resource) == 0 && !resource.empty()) {
            page.centred(row, shortenPath(resource.c_str(), width), plain);
            ++row;
        }
    }
    // The two entry rows and the blank row after them have to fit. The row is recorded even when
    // the present entry shows nothing, since the next cursor move may reach one with details.
    if ((!o.archive || o.archive->keepsMemberDetails()) && row + kCursorEntryRows < page.lastRow) {
        cursorEntryRow[p.side & 1] = row;
        drawCursorEntry(page, o, row);
        row += kCursorEntryRows + 1;
    }
    page.line(row);
}

namespace {

void showInfo(PanelState& p) {
    if (!p.showing) {
        p.showing = true;
        p.offBeforeToggle = false;
        onForInfo[p.side] = true;
    } else {
        onForInfo[p.side] = false;
    }
    p.panelType = PANEL_INFO;
    makePanelWindow(p);
    redrawPanel(p);
}

void showFiles(PanelState& p) {
    p.panelType = PANEL_FILES;
    // This side was off before the info page: its window goes and nothing is drawn.
    if (onForInfo[p.side]) {
        onForInfo[p.side] = false;
        destroyPanelWindow(p);
        p.showing = false;
        return;
    }
    if (!p.showing) return;
    makePanelWindow(p);
    if (p.readDeferred) readPanel(p);
    redrawPanel(p);
}

void switchInfo(PanelState& p) {
    if (p.panelType == PANEL_INFO) showFiles(p);
    else showInfo(p);
}

}  // namespace

void toggleInfoPanel(PanelState* both, int active) {
    PanelState& a = both[active];
    if (a.panelType == PANEL_INFO) showFiles(a);
    else switchInfo(both[active ^ 1]);
    // Forgets the last activated side, so that the next activateSide does its full work even for
    // the same side.
    resetActivatedSide();
}

void infoPanelCommand(PanelState* both, int side) {
    PanelState& opposite = both[side ^ 1];
    // Done first, so that the two pages do not end up describing each other; an opposite panel
    // that was on only for its page goes off here.
    if (opposite.panelType == PANEL_INFO) showFiles(opposite);
    switchInfo(both[side]);
    resetActivatedSide();
}
