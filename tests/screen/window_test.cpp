/*
 * Opens windows over a known background and compares the screen before, during and after. A window
 * saves the cells it covers, shadow included, when it is constructed and puts them back when it is
 * destroyed, so many tests give it a scope of its own and compare snapshots around that scope.
 * Windows that overlap must therefore go in the reverse order of their creation, which nested
 * scopes ensure. Coordinates given to the drawing methods count from the client area, inside the
 * border if there is one.
 */
#include "screen/window.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "screen/screen.h"
#include "screen_picture.h"
#include "foundation/config.h"

namespace {

class WinTest : public ::testing::Test {
protected:
    void SetUp() override { reset(8, 20); }
    // Tests call this again when they need another size. Every cell gets a dot in 1F, which
    // differs from the window colours and from 07, the colour such a cell takes in a shadow.
    void reset(int rows, int cols) {
        resetConfig();
        resetScreenForTest(rows, cols);
        for (int r = 0; r < rows; ++r) videoBuffer().fill(r, 0, cols, sys::Cell{'.', 0x1F});
    }
    // Copies all cells row by row, so comparing two snapshots covers characters and attributes of
    // the whole screen.
    static std::vector<sys::Cell> snapshot() {
        std::vector<sys::Cell> cells;
        for (int r = 0; r < screenRows; ++r)
            for (int c = 0; c < screenCols; ++c) cells.push_back(videoBuffer().at(r, c));
        return cells;
    }
};

TEST_F(WinTest, BorderedWindowWithShadow) {
    Win w(2, 1, 9, 4, 0x70, 0x70);
    w.print(0, 0, "Hi");
    EXPECT_EQ(screenText(0, 0, 12, 5),
              ".............\n"
              "..╔══════╗...\n"
              "..║Hi    ║...\n"
              "..║      ║...\n"
              "..╚══════╝...\n"
              ".............");
    // The shadow lies two columns to the right and one row down: columns 10 and 11 of rows 2 to 4,
    // and columns 4 to 11 of row 5. It changes attributes only; the dots stay.
    EXPECT_EQ(screenAttrs(0, 1, 12, 5),
              "1F 1F 70 70 70 70 70 70 70 70 1F 1F 1F\n"
              "1F 1F 70 70 70 70 70 70 70 70 07 07 1F\n"
              "1F 1F 70 70 70 70 70 70 70 70 07 07 1F\n"
              "1F 1F 70 70 70 70 70 70 70 70 07 07 1F\n"
              "1F 1F 1F 1F 07 07 07 07 07 07 07 07 1F");
    EXPECT_TRUE(w.hasShadow);
    EXPECT_TRUE(w.hasBorder);
    EXPECT_EQ(w.originX, 3);
    EXPECT_EQ(w.originY, 2);
    // Saved cells: the window itself (8 * 4), the strip at its right (2 * 3) and the row under it
    // (8), 46 in all.
    EXPECT_EQ(w.savedSize, 8 * 4 + 2 * 3 + 8);
    EXPECT_EQ(w.curX, 2);
    int col, row;
    getCursorPos(col, row);
    EXPECT_EQ(col, 3);  // where the text began
    EXPECT_EQ(row, 2);
}

TEST_F(WinTest, PlacementByWidthAndHeight) {
    reset(25, 80);
    struct Row { int y, h, top, bottom; };
    // A negative y divides the spare rows, here 25 - 5 = 20: -2 gives top 20 / 2 = 10, -3 gives 6
    // and -4 gives 5, and h is then a height. With y = 3 the 9 is the bottom row instead. In the
    // same way -1 for the column makes 40 a width, centred at (80 - 40) / 2 = 20.
    for (Row r : {Row{-2, 5, 10, 14}, Row{-3, 5, 6, 10}, Row{-4, 5, 5, 9}, Row{3, 9, 3, 9}}) {
        Win w(-1, r.y, 40, r.h, 0x70);
        EXPECT_EQ(w.left, 20);
        EXPECT_EQ(w.right, 59);
        EXPECT_EQ(w.top, r.top) << "y " << r.y;
        EXPECT_EQ(w.bottom, r.bottom) << "y " << r.y;
    }
}

TEST_F(WinTest, ShadowOnlyWhereItFits) {
    struct Row { int left, top, right, bottom, border; bool noShadow, shadowsOption, expect; };
    const Row rows[] = {
        {2, 1, 17, 6, 0x70, false, true, true},    // right + 2 = 19, bottom + 1 = 7: both on screen
        {2, 1, 18, 5, 0x70, false, true, false},   // second-to-last column
        {2, 1, 10, 7, 0x70, false, true, false},   // last row
        {2, 1, 10, 5, -1, false, true, false},     // no border
        {2, 1, 10, 5, 0x70, true, true, false},    // asked for none
        {2, 1, 10, 5, 0x70, false, false, false},  // "Shadows" off
    };
    for (const Row& r : rows) {
        // Must be set before the window is built, as the constructor decides on the shadow.
        config().Shadows = r.shadowsOption;
        std::vector<sys::Cell> before = snapshot();
        {
            Win w(r.left, r.top, r.right, r.bottom, 0x70, r.border, r.noShadow);
            EXPECT_EQ(bool(w.hasShadow), r.expect) << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
            int shadowed = 0;
            // The window is drawn in 70 on 1F, so only shadow cells can have 07. For the first row
            // that is 16 under the window and 2 * 5 beside it, 26 in all.
            for (sys::Cell c : snapshot()) shadowed += c.attr == 0x07;
            EXPECT_EQ(shadowed, r.expect ? (r.right - r.left + 1) + 2 * (r.bottom - r.top) : 0);
        }
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(WinTest, DarkeningKeepsCharacters) {
    videoBuffer().writeText(5, 5, "AB", 2, 0x17);
    videoBuffer().writeText(5, 7, "C", 1, 0x4E);
    Win w(1, 1, 8, 4, 0x70, 0x70);
    EXPECT_EQ(screenText(3, 5, 7, 5), "..ABC");
    // The background turns black. A bright foreground loses its intensity (F to 7, E to 6), while
    // plain 7 becomes 8, so that it still gets darker.
    EXPECT_EQ(screenAttrs(3, 5, 7, 5), "07 07 08 08 06");
}

TEST_F(WinTest, OverlappingWindowsRestoreInReverseOrder) {
    reset(20, 50);
    // A fixed seed makes the picture the same in every run, and random cells make a cell restored
    // to the wrong place very likely to show.
    std::mt19937 rng(7);
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 50; ++c) videoBuffer().fill(r, c, 1, sys::Cell{uint8_t(rng()), uint8_t(rng())});
    const std::vector<sys::Cell> original = snapshot();
    {
        Win a(3, 2, 30, 12, 0x70, 0x7F);
        a.print(1, 1, "first window");
        const std::vector<sys::Cell> withA = snapshot();
        {
            Win b(20, 8, 45, 16, 0x1F, 0x1E);  // covers a's right edge and its shadow
            b.printCentred(2, "second");
            {
                Win c(-1, -2, 10, 3, -1, -1);  // no colour, no border: draws nothing itself
                c.print(0, 0, "x");
            }
        }
        // b had saved the part of a that it covered, including a's shadow, so its end brings back
        // a and not the original background.
        EXPECT_EQ(snapshot(), withA);
    }
    EXPECT_EQ(snapshot(), original);
}

TEST_F(WinTest, HidingShowsWhatIsUnderAndShowingPutsTheWindowBack) {
    const std::vector<sys::Cell> original = snapshot();
    Win a(1, 1, 10, 5, 0x70, 0x70);
    a.print(0, 0, "A");
    const std::vector<sys::Cell> withA = snapshot();
    {
        Win b(6, 2, 15, 6, 0x1F, 0x1F);
        b.print(0, 0, "B");
        const std::vector<sys::Cell> withB = snapshot();
        b.setHidden(true);
        EXPECT_EQ(snapshot(), withA);
        // Hiding exchanges the window with what lies under it, so doing it twice without this
        // check would bring the window back.
        b.setHidden(true);  // no change: nothing happens
        EXPECT_EQ(snapshot(), withA);
        b.setHidden(false);
        EXPECT_EQ(snapshot(), withB);
    }
    EXPECT_EQ(snapshot(), withA);
    a.setHidden(true);
    EXPECT_EQ(snapshot(), original);
    // A hidden window restores nothing when it goes; the screen stays as it is.
}

TEST_F(WinTest, HotKeyAttribute) {
    struct Row { uint8_t a, hot; };
    // The background is kept. On 7 the hot key is 1, on 1 and 3 it is E; when the text already has
    // that foreground, the other of the pair is used (71 to 70, 1E to 1F).
    for (Row r : {Row{0x70, 0x71}, Row{0x71, 0x70}, Row{0x1F, 0x1E}, Row{0x1E, 0x1F}, Row{0x30, 0x3E}})
        EXPECT_EQ(Win::hotAttribute(r.a), r.hot) << std::hex << int(r.a);
}

TEST_F(WinTest, PrintHotMarksFirstOccurrenceUpperCaseFirst) {
    Win w(0, 0, 19, 4, 0x70, 0x70);
    w.printHot(0, 0, "Copy ok", "o");   // no 'O': the lower case 'o' of "Copy"
    w.printHot(0, 1, "Move", "q");      // absent: unchanged
    // Only the first match is marked: cell 0 becomes 71, and the 'a' in "cat" stays 70.
    w.printHot(0, 2, "a cat", "A");     // upper case tried first, then 'a'
    EXPECT_EQ(screenAttrs(1, 1, 7, 3),
              "70 71 70 70 70 70 70\n"
              "70 70 70 70 70 70 70\n"
              "71 70 70 70 70 70 70");
    EXPECT_EQ(screenText(1, 1, 7, 1), "Copy ok");
}

TEST_F(WinTest, PrintWrappedCutsAtSpacesOrInsideLongWords) {
    reset(10, 20);
    Win w(0, 0, 11, 6, 0x07, 0x07, true);  // usable width 12 - 1 - 2 = 9
    // "one two" is cut at the last space that fits. The remaining "three four" has 10 characters
    // and is still printed whole, so a rest one longer than the usable width is not cut; the 16
    // letters below are, after 9.
    w.printWrapped(0, 0, "one two three four");
    w.printWrapped(0, 3, "abcdefghijklmnop");
    EXPECT_EQ(screenText(1, 1, 10, 4),
              "one two   \n"
              "three four\n"
              "          \n"
              "abcdefghi ");
    EXPECT_EQ(screenText(1, 5, 10, 5), "jklmnop   ");
}

TEST_F(WinTest, ClearScrollAndCells) {
    Win w(0, 0, 9, 4, 0x70, -1);  // no border: the client area is the whole window
    w.print(0, 0, "row0");
    w.print(0, 1, "row1");
    w.print(0, 2, "row2");
    // A positive count moves the rows up and a negative one down; blank rows come in at the open
    // end.
    w.scroll(0, 0, 5, 3, 1);
    EXPECT_EQ(screenText(0, 0, 4, 2), "row1 \nrow2 \n     ");
    w.scroll(0, 0, 5, 3, -2);
    EXPECT_EQ(screenText(0, 0, 4, 2), "     \n     \nrow1 ");
    // Pairs of character and attribute, ended by a zero where the next character would be.
    const uint8_t cells[] = {'X', 0x4E, 'Y', 0x2F, 0};
    w.putCells(1, 4, cells);
    EXPECT_EQ(screenText(1, 4, 2, 4), "XY");
    EXPECT_EQ(screenAttrs(1, 4, 2, 4), "4E 2F");
    w.moveCursor(2, 4);
    w.clearToEol();
    // 'X' in column 1 lies before the cursor and stays, 'Y' is cleared, and the dot in column 10
    // is outside the window.
    EXPECT_EQ(screenText(0, 4, 10, 4), " X        .");
    w.clearRows(1, 1);
    // Row 2 still held "row1" after the scroll and is blank now, so the second argument of
    // clearRows is not the last row to clear.
    EXPECT_EQ(screenText(0, 1, 9, 3), "          \n          \n          ");
}

TEST_F(WinTest, ContainsMakesEventsWindowRelative) {
    struct Ev { int col, row; };
    Win w(4, 2, 10, 6, 0x70, 0x70);
    Ev in{4, 6}, out{11, 3};
    // The border counts as inside, so column 4 becomes 4 - 5 = -1.
    EXPECT_TRUE(w.contains(in));
    EXPECT_EQ(in.col, -1);
    EXPECT_EQ(in.row, 3);
    EXPECT_FALSE(w.contains(out));
    // The event is rewritten even when the answer is false (11 - 5 = 6), so a caller that goes on
    // to ask another window needs a fresh copy.
    EXPECT_EQ(out.col, 6);
}

}  // namespace
