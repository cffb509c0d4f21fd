/*
 * Renders file panels and compares the result with literal pictures, first as strings from the
 * line and number formatters, then as cells read back from the screen buffer. The configuration,
 * country settings, screen and panels are globals, so the fixture rebuilds them before a test
 * runs. A drawing test appends entries to a panel, makes its window, redraws it and then reads
 * text or colour attributes by row and column. Entries that are merely formatted are freed by the
 * test, while appended ones are left to the panel. Expected widths follow from the screen width,
 * so a change in geometry shows up in many of the pictures at once.
 */
#include "panels/panel_display.h"

#include <gtest/gtest.h>

#include <string>

#include "../screen/screen_picture.h"
#include "panels/number_format.h"
#include "panels/read_panel.h"
#include "platform/codepage.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "foundation/config.h"
#include "panels/country_settings.h"
#include "panels/associations.h"
#include "shell/startup.h"

namespace {

// Hours start at bit 11 and minutes at bit 5, with the low five bits left zero. 15:05 gives
// 15*2048 + 5*32 = 30880. Nothing is range checked, so a minute of 64 would carry into the hour.
uint16_t packedTime(int h, int m) { return static_cast<uint16_t>((h << 11) | (m << 5)); }
// The year counts from 1980 and starts at bit 9, the month at bit 5, the day at bit 0. 2024-03-09
// gives 44*512 + 3*32 + 9 = 22633.
uint16_t packedDate(int y, int mo, int d) { return static_cast<uint16_t>(((y - 1980) << 9) | (mo << 5) | d); }

// The fixed stamp is what makes the expected rows end in 03/09/24 and 3:05p. The caller owns the
// result until it is freed or appended to a panel. Attribute 0x10 makes a directory, 0x02 a hidden
// file.
DirEntry* entry(const char* name, uint64_t size, uint16_t attributes = 0x20) {
    DirEntry* e = allocateDirEntry(name);
    e->size = size;
    e->attributes = attributes;
    e->date = packedDate(2024, 3, 9);
    e->time = packedTime(15, 5);
    e->sortGroup = sortGroupOf(attributes);
    return e;
}

// Turns the bytes of a line into UTF-8 so that expectations can be written with real box
// characters. The cast matters where char is signed: a bar is byte 0xB3 and would otherwise index
// the table with a negative number.
std::string cp437(const Estring& s) {
    std::string out;
    for (int i = 0; i < s.length(); ++i) out += pictureGlyphs()[static_cast<uint8_t>(s[i])].view();
    return out;
}

class PanelDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        resetConfig();
        config().TimeMode = 12;
        // One byte is one cell here; the UTF-8 tests switch to 1208 themselves.
        sys::setCodePageSetting(437);
        countrySettings() = CountrySettings{};
        resetScreenForTest(25, 80);
        config().panelRows = computePanelRows(25, true);
        allocatePanels();
        for (int s = 0; s < 2; ++s) {
            panels[s].side = static_cast<uint8_t>(s);
            panels[s].showing = true;
            panels[s].setPath(s == 0 ? "C:\\WORK" : "C:\\");
        }
        // The left panel is the active one, which is why its title is expected in the highlight
        // colour further down.
        activeSide() = 0;
    }
    void TearDown() override {
        // Windows go before releasePanels, because destroyPanelWindow still needs the panel it is
        // given.
        for (int s = 0; s < 2; ++s) destroyPanelWindow(panels[s]);
        releasePanels();
        // A pair left in this list would recolour matching files in the tests that follow.
        colourAssociations().clear();
        sys::setCodePageSetting(0);
    }
    PanelState& left() { return panels[0]; }
};

}  // namespace

// A line is 38 cells, the 40 columns less the two frame sides: 13 for the name, 8 size, 8 date, 6
// time and three bars. The last name cell carries a mark, the arrow for a cut name or the shade
// for a hidden file.
TEST_F(PanelDisplay, EntryLinesInFullStyleOf40Columns) {
    struct Case {
        DirEntry* e;
        const char* want;
    };
    DirEntry* dir = entry("src", 0, 0x10);
    DirEntry* up = makeDotDotEntry();
    DirEntry* counted = entry("docs", 4096, 0x10);
    // With its size known, a directory shows the number in place of the SUBDIR text.
    counted->sizeKnown = 1;
    // A size too wide for eight cells moves to a larger unit and is truncated. 2000000000 has ten
    // digits, so it becomes 1953125K; 123456789012 would still need nine digits in K, so it
    // becomes 117737M, though the exact quotient is nearer 117737.57.
    Case cases[] = {
        {entry("averyveryverylongname.txt", 10), "averyveryver►│      10│03/09/24│ 3:05p"},
        {entry(".profile", 7, 0x02), ".profile    ░│       7│03/09/24│ 3:05p"},
        {dir, "src          │►SUBDIR◄│03/09/24│ 3:05p"},
        {counted, "docs         │    4096│03/09/24│ 3:05p"},
        {entry("big.iso", 123456789012ULL), "big.iso      │ 117737M│03/09/24│ 3:05p"},
        {entry("mid.bin", 2000000000ULL), "mid.bin      │1953125K│03/09/24│ 3:05p"},
    };
    // makeDotDotEntry does not go through the helper above, so the stamp is set by hand. Half past
    // midnight checks that hour 0 prints as 12 with an a, and as 0 on the 24-hour clock.
    up->date = packedDate(2024, 3, 9);
    up->time = packedTime(0, 30);
    EXPECT_EQ(cp437(entryLine(*up, STYLE_FULL, -1)), "..           │►UP-DIR◄│03/09/24│12:30a");
    for (auto& c : cases) {
        EXPECT_EQ(cp437(entryLine(*c.e, STYLE_FULL, -1)), c.want) << c.e->name;
        freeDirEntry(c.e);
    }
    config().TimeMode = 24;
    EXPECT_EQ(cp437(entryLine(*up, STYLE_FULL, -1)), "..           │►UP-DIR◄│03/09/24│  0:30");
    freeDirEntry(up);
}

TEST_F(PanelDisplay, SizesWithThousandSeparatorsAndUnits) {
    // The separators count towards the width: 1,234,567 needs nine cells, so it is shown as 1205
    // K, while 999,999 needs seven and stays in bytes. The count below differs, as 1,000 comes
    // back whole although it is wider than the four asked for.
    EXPECT_STREQ(formatSize(1234567, 8), "1,205K");
    EXPECT_STREQ(formatSize(999999, 8), "999,999");
    EXPECT_STREQ(formatSize(5ULL << 40, 8), "5,120G");
    EXPECT_STREQ(formatCount(1000, 4), "1,000");
    EXPECT_STREQ(insertSeparators("1234567"), "1,234,567");
    EXPECT_STREQ(insertSeparators("123"), "123");
    countrySettings().thousandsSeparator = '.';
    EXPECT_STREQ(insertSeparators("123456"), "123.456");
    // Entry lines use separators once this option is set, and they take the character from the
    // country settings, here the full stop set above.
    config().ThousandSep = 1;
    DirEntry* e = entry("f", 1234567);
    EXPECT_EQ(cp437(entryLine(*e, STYLE_FULL, -1)), "f            │  1.205K│03/09/24│ 3:05p");
    freeDirEntry(e);
    int hour = 0;
    // Starts as true so that the check proves to12Hour writes the flag for hour 0 and doesn't just
    // leave it as it was.
    bool pm = true;
    to12Hour(hour, pm);
    EXPECT_EQ(hour, 12);
    EXPECT_FALSE(pm);
}

TEST_F(PanelDisplay, NameScrollShowsTheNameFromItsOffset) {
    DirEntry* e = entry("averyveryverylongname.txt", 1);
    // The brief field is 12 cells. Skipping five characters leaves 20, so 11 are shown and the
    // arrow takes the last cell.
    EXPECT_EQ(cp437(entryLine(*e, STYLE_BRIEF, 5)), "veryverylon►");
    // The offset is lowered while the rest would be shorter than the field.
    EXPECT_EQ(cp437(entryLine(*e, STYLE_BRIEF, 20)), "longname.txt");
    freeDirEntry(e);
}

TEST_F(PanelDisplay, FramedPanelWithTitleColumnsAndStatus) {
    appendEntry(left(), entry("alpha.txt", 100));
    appendEntry(left(), entry("beta.txt", 200));
    makePanelWindow(left());
    redrawPanel(left());
    EXPECT_EQ(screenText(0, 0, 39, 2),
              "╔═════════════╤ C:\\WORK\\ ═══════╤══════╗\n"
              "║alpha.txt    │     100│03/09/24│ 3:05p║\n"
              "║beta.txt     │     200│03/09/24│ 3:05p║");
    // Entries fill screen rows 1 to this number. Below them come the separator, the status line
    // and the bottom frame, at rows + 1, + 2 and + 3.
    const int rows = config().panelRows;
    EXPECT_EQ(screenText(0, rows + 1, 39, rows + 3),
              "╟─────────────┴────────┴────────┴──────╢\n"
              "║alpha.txt                             ║\n"
              "╚══════════════════════════════════════╝");
    // Title in the active colour, rows in the panel colour.
    EXPECT_EQ(videoBuffer().at(0, 20).attr, colour(COLOUR_HIGHLIGHT));
    EXPECT_EQ(videoBuffer().at(1, 3).attr, colour(COLOUR_PANEL));

    left().style = STYLE_BRIEF;
    redrawPanel(left());
    EXPECT_EQ(screenText(0, 1, 39, 2),
              "║alpha.txt   │            │            ║\n"
              "║beta.txt    │            │            ║");
    // Brief columns hide size and date, so the status line shows them. The separator then joins
    // two grids: the name columns end at 13 and 26, the status columns begin at 14, 23 and 32.
    EXPECT_EQ(screenText(0, rows + 1, 39, rows + 3),
              "╟────────────┴┬────────┬──┴─────┬──────╢\n"
              "║alpha.txt    │     100│03/09/24│ 3:05p║\n"
              "╚═════════════╧════════╧════════╧══════╝");
}

TEST_F(PanelDisplay, StatusLineTexts) {
    const int rows = config().panelRows;
    makePanelWindow(left());
    redrawPanel(left());
    EXPECT_EQ(screenText(1, rows + 2, 38, rows + 2), "Directory is empty                    ");
    DirEntry* a = entry("a", 100);
    DirEntry* b = entry("b", 200);
    appendEntry(left(), a);
    appendEntry(left(), b);
    // The marks are set directly, not through setTag, so the count and byte total must be set by
    // hand to match.
    a->tagged = b->tagged = 1;
    left().taggedCount = 2;
    left().taggedBytes = 300;
    drawStatus(left());
    EXPECT_EQ(screenText(1, rows + 2, 38, rows + 2), "    300 bytes in 2 selected files     ");
    b->tagged = 0;
    left().taggedCount = 1;
    left().taggedBytes = 100;
    drawStatus(left());
    EXPECT_EQ(screenText(1, rows + 2, 38, rows + 2), "    100 bytes in 1 selected file      ");
    EXPECT_EQ(videoBuffer().at(rows + 2, 5).attr, colour(COLOUR_TAGGED));
    // The tag from above is still set, so this shows that a search text is preferred to the tag
    // totals. The read error below is preferred to both in turn.
    std::snprintf(left().quickSearch, sizeof left().quickSearch, "be");
    drawStatus(left());
    EXPECT_EQ(screenText(1, rows + 2, 12, rows + 2), "Search: be  ");
    left().readError = 21;
    drawStatus(left());
    EXPECT_EQ(screenText(1, rows + 2, 18, rows + 2), " No disk in drive ");
}

TEST_F(PanelDisplay, CursorMovesScrollByOneLineOrAPage) {
    // Numbering from 100 keeps the names equally long, so the entry at index i is simply f
    // followed by 100 + i.
    for (int i = 0; i < 60; ++i) appendEntry(left(), entry(("f" + std::to_string(100 + i)).c_str(), 1));
    makePanelWindow(left());
    redrawPanel(left());
    const int rows = config().panelRows;
    movePanelCursor(left(), rows - 1);
    EXPECT_EQ(left().top, 0);
    movePanelCursor(left(), 1);                  // off the page by one: scrolls one line
    EXPECT_EQ(left().top, 1);
    EXPECT_EQ(left().cursorRow, rows - 1);
    // The last entry row shows index top + rows - 1, which is index rows now that top is 1.
    EXPECT_EQ(screenText(1, rows, 13, rows), "f" + std::to_string(100 + rows) + "         ");
    EXPECT_EQ(screenText(1, 1, 13, 1), "f101         ");
    movePanelCursor(left(), 1000);               // past the end: the last entry
    EXPECT_EQ(left().top + left().cursorRow, 59);
    // The last page stays full: the top stops where entry 59 lands on the bottom row.
    EXPECT_EQ(left().top, 60 - rows);
    movePanelCursor(left(), -1000);
    EXPECT_EQ(left().top, 0);
    EXPECT_EQ(left().cursorRow, 0);
}

TEST_F(PanelDisplay, CursorBarColoursAndColourList) {
    DirEntry* d = entry("dir", 0, 0x10);
    DirEntry* f = entry("notes.txt", 5);
    appendEntry(left(), d);
    appendEntry(left(), f);
    colourAssociations().addPair("*.txt", "bright red");
    makePanelWindow(left());
    redrawPanel(left());
    // A colour pair replaces the foreground and keeps the panel's background, hence the high four
    // bits here and 0x0C for bright red.
    const uint8_t panelBg = colour(COLOUR_PANEL) & 0xF0;
    EXPECT_EQ(videoBuffer().at(2, 1).attr, panelBg | 0x0C);
    drawCursor(panels, 0, true);
    EXPECT_EQ(videoBuffer().at(1, 1).attr, colour(COLOUR_DIRECTORY_HIGH));
    // Taking the bar away must bring back the directory colour, not the plain panel colour.
    drawCursor(panels, 0, false);
    EXPECT_EQ(videoBuffer().at(1, 1).attr, colour(COLOUR_DIRECTORIES));
    // This file also matches the colour list, but under the cursor the tagged highlight is used.
    f->tagged = 1;
    left().cursorRow = 1;
    drawCursor(panels, 0, true);
    EXPECT_EQ(videoBuffer().at(2, 1).attr, colour(COLOUR_HIGHLIGHT_TAGGED));
}

// Panels fill the terminal: half each (the left the smaller half), the names
// taking the room; 132 columns keep the 66-column layout.
TEST_F(PanelDisplay, PanelsFillAnyWidth) {
    struct Case {
        int cols, leftWidth, rightWidth;
        const char* line;  // the left panel's first entry row
    };
    // The name gets what the fixed columns leave. A 50-column panel has 48 inside, less 8 + 8 + 6
    // and three bars, so 23 for the name. In the wider panels the size column grows to 10, giving
    // 64 - 27 = 37 and 98 - 27 = 71.
    const Case cases[] = {
        {100, 50, 50, "║alpha.txt              │     100│03/09/24│ 3:05p║"},
        {101, 50, 51, "║alpha.txt              │     100│03/09/24│ 3:05p║"},
        {132, 66, 66, "║alpha.txt                            │       100│03/09/24│ 3:05p║"},
        {200, 100, 100,
         "║alpha.txt                                                              │       100│03/09/24│ 3:05p║"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cols);
        for (int s = 0; s < 2; ++s) destroyPanelWindow(panels[s]);
        resetScreenForTest(25, c.cols);
        EXPECT_EQ(panelWidthOf(0), c.leftWidth);
        EXPECT_EQ(panelWidthOf(1), c.rightWidth);
        // The panel outlives a round of the loop, so without this the entries of earlier widths
        // would pile up.
        left().clearEntries();
        appendEntry(left(), entry("alpha.txt", 100));
        for (int s = 0; s < 2; ++s) {
            makePanelWindow(panels[s]);
            redrawPanel(panels[s]);
        }
        EXPECT_EQ(screenText(0, 1, c.leftWidth - 1, 1), c.line);
        EXPECT_EQ(screenText(c.leftWidth, 0, c.leftWidth, 0), "╔");
        EXPECT_EQ(screenText(c.cols - 1, 0, c.cols - 1, 0), "╗");
        // Brief columns grow with the panel.
        left().style = STYLE_BRIEF;
        redrawPanel(left());
        // Three columns share the width: 50 puts the bars at 16 and 32, 66 at 22 and 44, 100 at 33
        // and 66.
        const int spacing = c.leftWidth / 3;
        EXPECT_EQ(screenText(spacing, 1, spacing, 1), "│");
        EXPECT_EQ(screenText(2 * spacing, 1, 2 * spacing, 1), "│");
        // The next width compares a full-style row again.
        left().style = STYLE_FULL;
    }
    // The written geometry on request: 40 columns below 132.
    config().FixedPanels = 1;
    resetScreenForTest(25, 100);
    EXPECT_EQ(panelWidthOf(0), 40);
    EXPECT_EQ(panelWidthOf(1), 40);
    EXPECT_EQ(panelLeft(1), 40);
}

// UTF-8 names: measured in cells, cut with the arrow without splitting a
// character, the columns after them in place.
TEST_F(PanelDisplay, Utf8NamesTakeTheirCells) {
    sys::setCodePageSetting(1208);
    resetScreenForTest(25, 80);
    // Sixteen bytes but ten cells, so three blanks must follow; padding by bytes would pull the
    // bar to the left.
    appendEntry(left(), entry("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt", 1));  // Привет.txt
    // After the a and five wide characters, 11 cells are used. A sixth would need cells 12 and 13,
    // and 13 belongs to the arrow, so cell 12 stays blank.
    appendEntry(left(), entry("a\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", 2));
    appendEntry(left(), entry("emoji\xF0\x9F\x98\x80.txt", 3));
    // The combining accent adds no cell and the precomposed letter takes one, so ten bytes fill
    // seven cells.
    appendEntry(left(), entry("e\xCC\x81t\xC3\xA9.txt", 4));
    makePanelWindow(left());
    redrawPanel(left());
    EXPECT_EQ(screenText(0, 1, 39, 4),
              "║Привет.txt   │       1│03/09/24│ 3:05p║\n"
              "║a日本語日本 ►│       2│03/09/24│ 3:05p║\n"  // a, five wide characters, a blank, then ►
              "║emoji😀.txt  │       3│03/09/24│ 3:05p║\n"
              "║e\xCC\x81t\xC3\xA9.txt      │       4│03/09/24│ 3:05p║");
    // The bar after the names stays in column 14 of the screen.
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(videoBuffer().at(r, 14).ch, 0xB3u) << r;
}

// A name that starts with a combining mark, after the bar of the wide style
// and after the branch of a tree line: the glyph keeps its cell, the mark
// stands on a blank of its own, and the row keeps its width.
TEST_F(PanelDisplay, NameStartingWithAMarkKeepsTheGlyphBeforeIt) {
    sys::setCodePageSetting(1208);
    resetScreenForTest(25, 80);
    appendEntry(left(), entry("\xCC\x81x.txt", 5));
    left().style = STYLE_WIDE;
    makePanelWindow(left());
    redrawPanel(left());
    // Inside the frame: 8 cells of size, the bar, a blank carrying the mark, 5 for the rest of the
    // name and 23 blanks, together 38.
    EXPECT_EQ(screenText(0, 1, 39, 1), "║       5│ \xCC\x81x.txt" + std::string(23, ' ') + "║");
    EXPECT_EQ(videoBuffer().at(1, 9).ch, 0xB3u);
    EXPECT_EQ(videoBuffer().at(1, 39).ch, 0xBAu);

    DirEntry* branch = entry("\xCC\x81y", 0, 0x10);
    branch->sizeKnown = 1;
    branch->size = 0;
    // Six cells: two branch glyphs, the blank with the mark, the y and two blanks. The glyphs stay
    // single bytes even though the name is UTF-8.
    EXPECT_EQ(treeEntryLine(*branch, 6), "\xC0\xC4 \xCC\x81y  ");
    freeDirEntry(branch);
}
