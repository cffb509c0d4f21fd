/*
 * Tests the screen layer from drawing calls down to terminal bytes. Drawing changes a buffer, an
 * attribute and a cursor that the whole process shares; flushScreen turns the changes into bytes,
 * which the fixture reads from a string instead of a terminal. Cells are checked through
 * screenText and screenAttrs, and the bytes by replaying them into a VtModel. Size tests first set
 * what the terminal will report and then let the screen adopt it.
 */
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "../platform/vt_model.h"
#include "screen/window.h"
#include "screen_picture.h"
#include "foundation/config.h"

namespace {

class ScreenTest : public ::testing::Test {
protected:
    // Configuration and screen outlive a test, and tests here change colours and sizes, so both
    // are put back before the next one.
    void SetUp() override {
        resetConfig();
        resetScreenForTest(25, 80);
    }
    // A reference to the string the flushes write to. Tests clear it just before the flush they
    // want to look at.
    std::string& sink = screenTestOutput();
};

TEST_F(ScreenTest, KeyBarLayoutAt80And132Columns) {
    const char* labels[10] = {"1Help", "2Menu", "3View", "4Edit", "5Copy",
                              "6RenMov", "7Mkdir", "8Delete", "9PullDn", "10Quit"};
    drawKeyBar(labels);
    EXPECT_EQ(screenText(0, 24, 79, 24),
              "1Help   2Menu   3View   4Edit   5Copy   6RenMov 7Mkdir  8Delete 9PullDn 10Quit  ");
    // Number areas in Command Line (07), the rest in Menu Bar (30).
    EXPECT_EQ(screenAttrs(0, 24, 9, 24), "07 30 30 30 30 30 30 07 07 30");
    // The tenth field starts at column 72, so its two digits fill 72 and 73; the blank before them
    // at 71 has the number colour too.
    EXPECT_EQ(screenAttrs(70, 24, 75, 24), "30 07 07 07 30 30");

    resetScreenForTest(30, 132);
    drawKeyBar(labels);
    EXPECT_EQ(screenText(13, 29, 14, 29), "2M");  // w = 13
    EXPECT_EQ(screenAttrs(12, 29, 14, 29), "07 07 30");
    // The tenth field starts at 9 x 13 = 117; columns 117 and 118 hold its digits and 119 begins
    // the label.
    EXPECT_EQ(screenAttrs(116, 29, 119, 29), "07 07 07 30");

    // Below 80 columns (w = 6) each label is cut to its own field and the
    // blank before the next number stays.
    resetScreenForTest(25, 60);
    drawKeyBar(labels);
    // Fields are 60 / 10 = 6 wide, so "6RenMov" keeps five characters and a blank. "10Quit" has no
    // number after it and may fill all six.
    EXPECT_EQ(screenText(0, 24, 59, 24), "1Help 2Menu 3View 4Edit 5Copy 6RenM 7Mkdi 8Dele 9Pull 10Quit");
    EXPECT_EQ(screenAttrs(35, 24, 37, 24), "07 07 30");
}

// The ExactColours setting with what COLORTERM says: the panel colour (bright
// cyan on blue) as the writer sends it.
TEST_F(ScreenTest, ExactColoursByTheSettingAndTheTerminal) {
    const char* saved = std::getenv("COLORTERM");
    // Copied because setenv may invalidate the pointer getenv gave. An empty optional keeps
    // "unset" apart from "set to nothing".
    const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
    const std::string exact = "38;2;85;255;255;48;2;0;0;170m", palette = "96;44m";
    struct Case { int setting; const char* colorterm; const std::string& sent; };
    const Case cases[] = {
        {EXACT_COLOURS_OFF, "truecolor", palette}, {EXACT_COLOURS_ON, nullptr, exact},
        {EXACT_COLOURS_ON, "", exact},             {EXACT_COLOURS_AUTO, "truecolor", exact},
        {EXACT_COLOURS_AUTO, "24bit", exact},      {EXACT_COLOURS_AUTO, nullptr, palette},
        {EXACT_COLOURS_AUTO, "256color", palette}, {EXACT_COLOURS_AUTO, "yes", palette},
    };
    // Checks inside the loop use EXPECT, so a failure still reaches the lines below that restore
    // COLORTERM for later tests.
    for (const Case& c : cases) {
        if (c.colorterm) setenv("COLORTERM", c.colorterm, 1);
        else unsetenv("COLORTERM");
        resetScreenForTest(25, 80);
        setExactColours(c.setting);
        setAttribute(0x1B);
        putText(0, 0, "x");
        flushScreen();
        EXPECT_NE(sink.find(c.sent + "x"), std::string::npos)
            << "setting " << c.setting << ", COLORTERM " << (c.colorterm ? c.colorterm : "unset") << ": " << sink;
        // Turning it off again repaints in the palette.
        sink.clear();
        // The cell has not changed since the last flush, so "x" can come out again only through a
        // repaint. This is expected even where the palette was already in use.
        setExactColours(EXACT_COLOURS_OFF);
        flushScreen();
        EXPECT_NE(sink.find(palette + "x"), std::string::npos) << sink;
    }
    if (before) setenv("COLORTERM", before->c_str(), 1);
    else unsetenv("COLORTERM");
}

TEST_F(ScreenTest, PrimitivesAndConsoleState) {
    setAttribute(0x4F);
    putText(3, 2, "abc");
    int col, row;
    getCursorPos(col, row);
    EXPECT_EQ(col, 6);
    EXPECT_EQ(row, 2);
    setAttribute(0x1E);
    // Clears from the cursor at column 6 to column 79 in the current attribute. The "bc" at
    // columns 4 and 5 keeps 4F, and the cursor stays where it was.
    clearToLineEnd();
    EXPECT_EQ(screenAttrs(4, 2, 7, 2), "4F 4F 1E 1E");
    EXPECT_EQ(videoBuffer().at(2, 79).attr, 0x1E);

    setCursorSize(50);
    // One 32-bit value carries attribute, cursor position and cursor size; all three are changed
    // below to prove that they come back.
    uint32_t saved = saveConsoleState();
    setAttribute(0x07);
    setCursorPos(0, 0);
    setCursorSize(0);
    restoreConsoleState(saved);
    EXPECT_EQ(getAttribute(), 0x1E);
    EXPECT_EQ(consoleState().cursorSize, 50);
    getCursorPos(col, row);
    EXPECT_EQ(col, 6);

    clearScreen();
    EXPECT_EQ(screenText(0, 0, 3, 0), "    ");
    EXPECT_EQ(videoBuffer().at(24, 79).attr, 0x1E);
}

TEST_F(ScreenTest, FlushSendsTheScreenAndPlacesTheCursor) {
    setAttribute(0x1F);
    clearScreen();
    Win w(-1, -2, 30, 6, 0x70, 0x70);
    w.printCentred(1, "Delete file?");
    w.moveCursor(3, 2);
    setCursorSize(10);
    sink.clear();
    flushScreen();
    VtModel model(25, 80);
    ASSERT_TRUE(model.feed(sink)) << model.error;
    // The writer draws in the locale's charset (box lines as + - | without UTF-8).
    EXPECT_EQ(model.differs(videoBuffer(), sys::glyphs()), "");
    // The window's origin is read from the window, so the test does not depend on how the negative
    // coordinates in its constructor were placed.
    EXPECT_EQ(model.row, w.originY + 2);
    EXPECT_EQ(model.col, w.originX + 3);
    EXPECT_TRUE(model.cursorVisible);
    sink.clear();
    flushScreen();
    EXPECT_EQ(sink, "");  // nothing changed: no bytes
    repaintScreen();
    flushScreen();
    // A repaint sends all 25 x 80 = 2000 cells at one byte or more each, plus control sequences.
    EXPECT_GT(sink.size(), 2000u);
}

TEST_F(ScreenTest, ScreenLinesAdoptWhatTheTerminalGives) {
    setTestTerminalSize(50, 80);  // a terminal that grants the request
    putText(0, 0, "kept");
    setScreenLines(50);
    EXPECT_EQ(screenRows, 50);
    EXPECT_EQ(screenCols, 80);
    EXPECT_EQ(screenRows, 50);
    EXPECT_EQ(getAttribute(), colour(COLOUR_COMMAND_LINE));
    EXPECT_EQ(screenText(0, 0, 3, 0), "    ");  // rows grew: cleared

    // The reported size stays at 50 while 60 is requested, so attribute and text must survive,
    // unlike after the growth above.
    setTestTerminalSize(50, 80);  // refuses: nothing changes
    setAttribute(0x4F);
    putText(0, 0, "kept");
    setScreenLines(60);
    EXPECT_EQ(screenRows, 50);
    EXPECT_EQ(getAttribute(), 0x4F);
    EXPECT_EQ(screenText(0, 0, 3, 0), "kept");

    setTestTerminalSize(40, 80);  // fewer rows, same columns: not cleared
    setScreenLines(10);           // raised to 25 and asked; the terminal gives 40
    EXPECT_EQ(screenRows, 40);
    EXPECT_EQ(screenText(0, 0, 3, 0), "kept");
}

TEST_F(ScreenTest, ResizeKeepsCellsThatFitAndRepaints) {
    putText(0, 0, "top");
    flushScreen();
    EXPECT_FALSE(adoptTerminalSize());
    setTestTerminalSize(30, 100);
    EXPECT_TRUE(adoptTerminalSize());
    EXPECT_EQ(screenRows, 30);
    EXPECT_EQ(screenCols, 100);
    EXPECT_EQ(screenText(0, 0, 2, 0), "top");
    sink.clear();
    flushScreen();
    // A new model has none of the earlier output, so the flush after a resize must carry the full
    // picture.
    VtModel model(30, 100);
    ASSERT_TRUE(model.feed(sink)) << model.error;
    EXPECT_EQ(model.differs(videoBuffer(), sys::glyphs()), "");
}

TEST_F(ScreenTest, NamedColoursFollowTheConfiguration) {
    EXPECT_EQ(colour(COLOUR_COMMAND_LINE), 0x07);
    EXPECT_EQ(colour(COLOUR_SCREEN_SAVER), 0x03);
    EXPECT_EQ(colour(COLOUR_MENU_BAR), 0x30);
    config().Colours[COLOUR_MENU_BAR] = 0x4E;
    // The plain index 12 also pins the value of COLOUR_MENU_BAR, and the new colour shows that the
    // configuration is read at the call.
    EXPECT_EQ(colour(12), 0x4E);
}

}  // namespace
