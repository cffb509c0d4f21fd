// The two panels in a real terminal: frame, listing, status line, moving,
// tagging, sorting, styles, hidden files, the other panel and the quick search.
#include "e2e/vn_session.h"

using e2e::VnSession;

namespace {

// work/ holds a directory and three files with fixed sizes and times.
void makeFixture(VnSession& s)
{
    e2e::fs::create_directories(s.work / "sub");
    e2e::writeFile(s.work / "beta.txt", 200);
    e2e::writeFile(s.work / "alpha.doc", 1000);
    e2e::writeFile(s.work / "gamma.c", 50);
    e2e::writeFile(s.work / ".hidden", 1);
    e2e::setFileTime(s.work / "sub", "2023-05-06 07:08");
    e2e::setFileTime(s.work / "alpha.doc", "2024-01-02 15:04");
    e2e::setFileTime(s.work / "beta.txt", "2024-03-04 09:30");
    e2e::setFileTime(s.work / "gamma.c", "2022-12-31 23:59");
}

class PanelsE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        makeFixture(s);
        ASSERT_TRUE(s.start());
        ASSERT_TRUE(s.waitFor("10Quit"));
    }
    // The name in the status line of the left panel.
    bool statusShows(const std::string& text) { return s.waitRow(21, "\u2551" + text); }

    VnSession s;
};

TEST_F(PanelsE2E, FirstFrameShowsTitleListingStatusPromptAndKeyBar)
{
    const std::string dir = e2e::systemPath(s.work);
    const std::vector<std::string> rows = s.lines();
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_NE(rows[0].find(" " + dir + "\\ "), std::string::npos) << rows[0];
    EXPECT_EQ(rows[0].rfind("\u2554", 0), 0u);
    EXPECT_NE(rows[1].find("\u2551..           \u2502\u25baUP-DIR\u25c4\u2502"), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find("\u2551sub          \u2502\u25baSUBDIR\u25c4\u250205/06/23\u2502 7:08a\u2551"),
              std::string::npos) << rows[2];
    EXPECT_NE(rows[3].find("\u2551alpha.doc    \u2502    1000\u250201/02/24\u2502 3:04p\u2551"), std::string::npos)
        << rows[3];
    EXPECT_NE(rows[4].find("\u2551beta.txt     \u2502     200\u250203/04/24\u2502 9:30a\u2551"), std::string::npos)
        << rows[4];
    EXPECT_NE(rows[5].find("\u2551gamma.c      \u2502      50\u250212/31/22\u250211:59p\u2551"), std::string::npos)
        << rows[5];
    EXPECT_EQ(s.screen().find(".hidden"), std::string::npos);
    EXPECT_NE(rows[21].find("\u2551..  "), std::string::npos) << rows[21];
    EXPECT_EQ(rows[23].rfind(dir + ">", 0), 0u) << rows[23];
    EXPECT_EQ(rows[24].rfind("1Help   2Menu   3View   4Edit   5Copy   6RenMov 7Mkdir  8Delete 9PullDn 10Quit", 0),
              0u) << rows[24];
    EXPECT_EQ(s.display("#{pane_title}"), "ZU/2: " + dir);
}

// A wheel notch is three lines, in both directions; notches queued at once all
// count.
TEST_F(PanelsE2E, WheelNotchMovesThreeEntries)
{
    s.mouse(65, 10, 5, false);
    ASSERT_TRUE(statusShows("beta.txt"));  // "..", sub, alpha.doc, beta.txt
    s.mouse(64, 10, 5, false);
    ASSERT_TRUE(statusShows(".. "));
    s.bytes("\x1b[<65;11;6M\x1b[<65;11;6M\x1b[<64;11;6M");
    ASSERT_TRUE(statusShows("sub "));  // six down stop at gamma.c, three up from there
}

TEST_F(PanelsE2E, CursorMovesAndInsTagsWithTotals)
{
    // One key at a time: the input reader folds queued repeats of a key.
    s.keys({"Down"});
    ASSERT_TRUE(statusShows("sub "));
    s.keys({"Down"});
    ASSERT_TRUE(statusShows("alpha.doc"));
    s.keys({"IC"});
    ASSERT_TRUE(s.waitFor("1,000 bytes in 1 selected file "));
    s.keys({"IC"});  // Ins moved the cursor on to beta.txt
    ASSERT_TRUE(s.waitFor("1,200 bytes in 2 selected files"));
    s.keys({"Up"});
    s.keys({"IC"});
    ASSERT_TRUE(s.waitFor("1,000 bytes in 1 selected file "));
    s.keys({"Home"});
    s.keys({"IC"});  // ".." is never tagged
    s.keys({"End"});
    ASSERT_TRUE(s.waitUntil([&](const std::string&) { return s.display("#{cursor_y}") == "23"; }, "the cursor"));
    EXPECT_TRUE(s.waitFor("1,000 bytes in 1 selected file "));
}

TEST_F(PanelsE2E, CtrlFunctionKeysSortTheActivePanel)
{
    auto order = [&](const std::vector<std::string>& names) {
        return s.waitUntil(
            [&](const std::string&) {
                std::vector<std::string> rows = s.lines();
                for (size_t i = 0; i < names.size(); ++i)
                    if (rows.size() <= i + 3 || rows[i + 3].find("\u2551" + names[i]) != 0)
                        return false;
                return true;
            },
            "order starting " + names[0]);
    };
    s.keys({"C-F6"});  // size: larger first
    EXPECT_TRUE(order({"alpha.doc", "beta.txt", "gamma.c"}));
    s.keys({"C-F5"});  // time: later first
    EXPECT_TRUE(order({"beta.txt", "alpha.doc", "gamma.c"}));
    s.keys({"C-F4"});  // extension
    EXPECT_TRUE(order({"gamma.c", "alpha.doc", "beta.txt"}));
    s.keys({"C-F8"});  // reversed extension, directories still first
    EXPECT_TRUE(order({"beta.txt", "alpha.doc", "gamma.c"}));
    EXPECT_TRUE(s.waitRow(2, "\u2551sub "));
    EXPECT_TRUE(s.waitRow(1, "\u2551.. "));
    s.keys({"C-F3"});
    EXPECT_TRUE(order({"alpha.doc", "beta.txt", "gamma.c"}));
}

TEST_F(PanelsE2E, AltShiftFunctionKeysChangeTheStyle)
{
    s.keys({"M-S-F1"});  // brief: columns of names 13 apart, the status line in the full layout
    ASSERT_TRUE(s.waitRow(3, "\u2551alpha.doc   \u2502            \u2502            \u2551"));
    EXPECT_TRUE(s.waitRow(21, "\u2551..           \u2502\u25baUP-DIR\u25c4\u2502"));
    s.keys({"M-S-F3"});  // wide: size and name
    ASSERT_TRUE(s.waitRow(3, "\u2551    1000\u2502alpha.doc"));
    s.keys({"M-S-F2"});
    ASSERT_TRUE(s.waitRow(3, "\u2551alpha.doc    \u2502    1000\u2502"));
}

TEST_F(PanelsE2E, CtrlHShowsAndHidesHiddenFiles)
{
    s.keys({"C-h"});
    ASSERT_TRUE(s.waitFor(".hidden"));
    EXPECT_TRUE(s.waitRow(3, "\u2551.hidden     \u2591\u2502       1\u2502"));  // hidden files before the others
    s.keys({"C-h"});
    ASSERT_TRUE(s.waitGone(".hidden"));
}

TEST_F(PanelsE2E, AltLetterQuickSearchMovesTheCursor)
{
    s.keys({"M-g"});
    ASSERT_TRUE(s.waitFor("Search: g"));
    s.keys({"Escape"});
    ASSERT_TRUE(statusShows("gamma.c"));
    s.keys({"M-b"});
    ASSERT_TRUE(s.waitFor("Search: b"));
    s.literal("e");  // the search keeps the keyboard and goes on
    ASSERT_TRUE(s.waitFor("Search: be"));
    s.keys({"Down"});  // ends it and moves on
    ASSERT_TRUE(statusShows("gamma.c"));
}

TEST_F(PanelsE2E, EnterAndCtrlPgUpWalkDirectories)
{
    const std::string dir = e2e::systemPath(s.work);
    s.keys({"Down", "Enter"});
    ASSERT_TRUE(s.waitFor(" " + dir + "\\sub\\ "));
    EXPECT_TRUE(s.waitFor(dir + "\\sub>"));
    s.keys({"C-PPage"});
    ASSERT_TRUE(s.waitFor(" " + dir + "\\ "));
    EXPECT_TRUE(statusShows("sub "));
    s.keys({"C-_"});  // back to where we were
    ASSERT_TRUE(s.waitFor(" " + dir + "\\sub\\ "));
}

TEST_F(PanelsE2E, TabMakesTheOtherPanelActive)
{
    const std::string dir = e2e::systemPath(s.work);
    s.keys({"Down", "Enter"});
    ASSERT_TRUE(s.waitFor(dir + "\\sub>"));
    s.keys({"Tab"});
    ASSERT_TRUE(s.waitFor("\n" + dir + ">"));
    s.keys({"BTab"});
    ASSERT_TRUE(s.waitFor(dir + "\\sub>"));
}

TEST_F(PanelsE2E, MouseClickMovesTheCursorAndDoubleClickOpens)
{
    s.click(5, 4);
    ASSERT_TRUE(statusShows("beta.txt"));
    s.click(5, 2);
    s.click(5, 2);
    ASSERT_TRUE(s.waitFor(" " + e2e::systemPath(s.work) + "\\sub\\ "));
}

TEST_F(PanelsE2E, KeyBarClickRunsTheFunctionKey)
{
    s.mouse(0, 75, 24, false);
    s.mouse(0, 75, 24, true);
    ASSERT_TRUE(s.waitFor("Are you sure you want to exit ZU/2 ?"));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone("Are you sure"));
    s.mouse(0, 75, 24, false);  // pressed on one label, released on another
    s.mouse(0, 5, 24, true);
    s.keys({"Down"});
    ASSERT_TRUE(statusShows("sub "));
    EXPECT_EQ(s.screen().find("Are you sure"), std::string::npos);
}

TEST_F(PanelsE2E, CommandLineTakesTextAndItsKeys)
{
    const std::string dir = e2e::systemPath(s.work);
    s.literal("echo one two");
    ASSERT_TRUE(s.waitFor(dir + ">echo one two"));
    s.keys({"C-w"});  // no command: nothing happens
    s.keys({"BSpace"});
    ASSERT_TRUE(s.waitFor(dir + ">echo one tw\n"));
    s.keys({"C-Left"});
    s.keys({"Left"});
    ASSERT_TRUE(s.waitUntil([&](const std::string&) { return s.display("#{cursor_x}") == std::to_string(dir.size() + 9); },
                            "the cursor before \"tw\""));
    s.keys({"C-BSpace"});  // the byte of Ctrl-H edits while there is text: Ctrl-Backspace
    ASSERT_TRUE(s.waitFor(dir + ">echo  tw\n"));
    s.keys({"DC"});
    ASSERT_TRUE(s.waitFor(dir + ">echo tw\n"));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitFor(dir + ">\n"));
}

}  // namespace
