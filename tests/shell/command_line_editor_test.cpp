/*
 * Tests the command line's editing logic, the key bar rows and the clock. The editor tests need no
 * screen: they set or type text, call one operation and compare the text, cursor and scroll
 * fields. History is a list filled oldest first, which the editor walks from its end. The last
 * test draws the clock into the screen buffer and so has to reset configuration and screen first.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "foundation/estring.h"
#include "foundation/ptr_list.h"
#include "shell/clock.h"
#include "shell/command_line_editor.h"
#include "shell/key_bar.h"

namespace {

// A history list holding the items, oldest first.
void historyOf(EstringStore& h, std::initializer_list<const char*> items)
{
    for (const char* i : items)
        h.add(new Estring(i));
}

TEST(CommandLineEditorTest, WordKeysAndDeletion)
{
    struct Case {
        const char* text;
        int cursor;
        void (*act)(CommandLineEditor&);
        const char* wantText;
        int wantCursor;
    };
    // A dot ends a word as a blank does. In "copy a.txt b" the words start at 0, 5, 7 and 11, so
    // wordLeft from 11 gives 7. wordRight(true) goes to the start of the next word, 0 to 5, and
    // wordRight(false) to the end of a word, 0 to 4 and then 4 to 6. Deleting after position 5
    // takes "a." with the dot. The "copy" rows show that deleting at either end of the text does
    // nothing.
    const Case cases[] = {
        {"copy a.txt b", 12, [](CommandLineEditor& e) { e.wordLeft(); }, "copy a.txt b", 11},
        {"copy a.txt b", 11, [](CommandLineEditor& e) { e.wordLeft(); }, "copy a.txt b", 7},
        {"copy a.txt b", 0, [](CommandLineEditor& e) { e.wordRight(true); }, "copy a.txt b", 5},
        {"copy a.txt b", 0, [](CommandLineEditor& e) { e.wordRight(false); }, "copy a.txt b", 4},
        {"copy a.txt b", 4, [](CommandLineEditor& e) { e.wordRight(false); }, "copy a.txt b", 6},
        {"copy a.txt b", 10, [](CommandLineEditor& e) { e.deleteWordBefore(); }, "copy a. b", 7},
        {"copy a.txt b", 5, [](CommandLineEditor& e) { e.deleteWordAfter(true); }, "copy txt b", 5},
        {"copy", 0, [](CommandLineEditor& e) { e.backspace(); }, "copy", 0},
        {"copy", 4, [](CommandLineEditor& e) { e.deleteAtCursor(); }, "copy", 4},
        {"copy", 2, [](CommandLineEditor& e) { e.backspace(); }, "cpy", 1},
    };
    for (const Case& c : cases) {
        CommandLineEditor e;
        e.text = c.text;
        e.cursor = c.cursor;
        c.act(e);
        EXPECT_EQ(e.text, c.wantText) << c.text << " at " << c.cursor;
        EXPECT_EQ(e.cursor, c.wantCursor) << c.text << " at " << c.cursor;
    }
}

TEST(CommandLineEditorTest, NothingIsInsertedPast511Characters)
{
    CommandLineEditor e;
    for (int i = 0; i < 600; ++i)
        e.insertChar('x');
    EXPECT_EQ(e.text.size(), 511u);
    EXPECT_FALSE(e.insertChar('y'));
    // Leaves room for two characters. The text is cut directly, so the cursor has to be moved by
    // hand or it would stand past the end.
    e.text.resize(509);
    e.cursor = 509;
    EXPECT_FALSE(e.insertText("abc"));  // all or nothing
    EXPECT_EQ(e.text.size(), 509u);
    EXPECT_TRUE(e.insertText("ab"));
}

TEST(CommandLineEditorTest, HistoryWalksNewestFirstAndWraps)
{
    EstringStore h;
    historyOf(h, {"one", "two", "three"});
    CommandLineEditor e;
    e.historyBack(h);
    EXPECT_EQ(e.text, "three");
    e.historyBack(h);
    e.historyBack(h);
    EXPECT_EQ(e.text, "one");
    // Going back from the oldest item wraps to the newest; the forward step after it wraps the
    // other way, from "three" to "one".
    e.historyBack(h);
    EXPECT_EQ(e.text, "three");
    e.historyForward(h);
    EXPECT_EQ(e.text, "one");
    e.historyForward(h);
    EXPECT_EQ(e.text, "two");
}

TEST(CommandLineEditorTest, CtrlEnterCompletesFromTheHistoryAgainAndAgain)
{
    EstringStore h;
    historyOf(h, {"copy x", "dir", "COMP a b", "cd .."});
    CommandLineEditor e;
    // "co" matches "COMP a b" and "copy x" without regard to case, the newer one first, and "cd
    // .." not at all. The cursor stays at 2, behind the typed part, so repeated calls go on with
    // the same prefix and wrap after the oldest match.
    e.insertText("co");
    ASSERT_TRUE(e.complete(h));
    EXPECT_EQ(e.text, "COMP a b");
    EXPECT_EQ(e.cursor, 2);
    ASSERT_TRUE(e.complete(h));
    EXPECT_EQ(e.text, "copy x");
    ASSERT_TRUE(e.complete(h));
    EXPECT_EQ(e.text, "COMP a b");
    e.clear();
    e.insertText("zz");
    EXPECT_FALSE(e.complete(h));
    EXPECT_EQ(e.text, "zz");
}

TEST(CommandLineEditorTest, ScrollKeepsTheCursorVisible)
{
    CommandLineEditor e;
    e.text = std::string(200, 'a');
    e.cursor = 200;
    e.fitScroll(10, 80);
    // The text starts at column 10, so the cursor appears at 10 + cursor - scroll. With the cursor
    // at 200 the scroll must exceed 130; the limit of 160 below keeps the cursor at column 50 or
    // further right.
    EXPECT_LT(10 + e.cursor - e.scroll, 80);
    EXPECT_LE(e.scroll, 160);
    e.cursor = 0;
    e.fitScroll(10, 80);
    EXPECT_EQ(e.scroll, 0);
    e.fitScroll(15, 20);  // narrow screen: visibility wins
    e.cursor = 100;
    e.fitScroll(15, 20);
    // Five columns are left for the text, so the scroll must be above 95 to show position 100.
    EXPECT_LT(15 + e.cursor - e.scroll, 20);
}

TEST(KeyBarTest, RowFollowsTheShiftKeys)
{
    EXPECT_EQ(keyBarRow(0), 0);
    EXPECT_EQ(keyBarRow(0x08), 1);
    EXPECT_EQ(keyBarRow(0x04), 2);
    EXPECT_EQ(keyBarRow(0x01), 4);
    // Either shift bit, 0x01 or 0x02, counts 4 and is added to the row of the other key: 4 + 1 =
    // 5.
    EXPECT_EQ(keyBarRow(0x02 | 0x08), 5);
    EXPECT_EQ(keyBarRow(0x30), 0);  // lock states do not count
    // Labels are indexed from 0, so [2] belongs to key 3, and "9132Col" is key 9 with the label
    // "132Col".
    EXPECT_STREQ(keyBarLabels(2)[2], "3Name");
    EXPECT_STREQ(keyBarLabels(5)[8], "9132Col");
    EXPECT_STREQ(keyBarLabels(4)[9], "10MenuRe");
}

TEST(ClockTest, TwelveAndTwentyFourHourForms)
{
    // The third argument decides the separator: a colon for even values, a blank for odd ones. In
    // the twelve-hour form hours 0 and 12 both show as 12, told apart by a and p.
    EXPECT_EQ(clockText(15, 5, 0, true), " 3:05p");
    EXPECT_EQ(clockText(0, 30, 1, true), "12 30a");
    EXPECT_EQ(clockText(12, 0, 2, true), "12:00p");
    EXPECT_EQ(clockText(0, 30, 0, false), " 0:30");
    EXPECT_EQ(clockText(23, 59, 3, false), "23 59");
}

}  // namespace

#include "platform/video_buffer.h"
#include "screen/screen.h"
#include "foundation/config.h"

namespace {

TEST(ClockTest, DrawnInTheTopRightCornerKeepingTheCursor)
{
    resetConfig();
    resetScreenForTest(25, 80);
    config().Clock = 1;
    config().TimeMode = 24;
    setCursorPos(7, 23);
    drawClock();
    std::string corner;
    // The 24-hour form is five characters wide and so fills columns 75 to 79.
    for (int c = 75; c < 80; ++c) {
        sys::Cell cell;
        videoBuffer().read(0, c, &cell, 1);
        corner += static_cast<char>(cell.ch);
    }
    // The time drawn is not known to the test, so it checks the form: a digit at the end and a
    // colon or blank in the middle.
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(corner[4]))) << corner;
    EXPECT_TRUE(corner[2] == ':' || corner[2] == ' ') << corner;
    int col = 0, row = 0;
    getCursorPos(col, row);
    EXPECT_EQ(col, 7);
    EXPECT_EQ(row, 23);
}

}  // namespace
