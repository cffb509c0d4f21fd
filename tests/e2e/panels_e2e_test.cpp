// The two panels in a real terminal: frame, listing, status line, moving,
// tagging, sorting, styles, hidden files, the other panel, the quick search
// and the info panel.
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

// A terminal's bracketed paste is typed on the command line, the first line
// only and cut at the line's 511 bytes; a paste whose end marker never comes
// ends after a second of silence, and keys work again.
TEST_F(PanelsE2E, TerminalPastesReachTheCommandLineAndEndWithoutTheirMarker)
{
    const std::string dir = e2e::systemPath(s.work);
    const std::string pasted = "echo " + std::string(500, 'a') + "XYZ" + std::string(100, 'c');
    s.bytes("\x1b[200~" + pasted + "\nsecond line\x1b[201~");
    // 511 bytes kept: "echo ", the a's, XYZ and three c's; the line shows its end.
    ASSERT_TRUE(s.waitUntil([&](const std::string&) {
        std::string r = s.row(23);
        while (!r.empty() && r.back() == ' ') r.pop_back();
        return r.size() > 10 && r.compare(r.size() - 10, 10, "aaaaXYZccc") == 0;
    }, "the cut paste at the end of the command line"));
    EXPECT_EQ(s.screen().find("second"), std::string::npos);
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitFor(dir + ">\n"));

    s.bytes("\x1b[200~xyz");  // no end marker
    ASSERT_TRUE(s.waitFor(dir + ">xyz", 4000));
    s.keys({"F10"});
    ASSERT_TRUE(s.waitFor("Are you sure you want to exit ZU/2 ?"));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone("Are you sure"));
}

// With "Ctrl-R Drv Change" on, Ctrl-R chooses the active side's drive.
TEST(DrivesE2E, CtrlRChoosesADriveWhenTheOptionIsOn)
{
    VnSession s;
    e2e::writeFile(s.root / "d" / "on-d.txt", 5);
    s.extraEnvironment = {"VN_DRIVES=D=" + (s.root / "d").string()};
    s.writeIni("CtrlRDriveChng=on\r\n");
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.keys({"C-r"});
    ASSERT_TRUE(s.waitFor("Choose left drive:"));
    s.keys({"d"});
    ASSERT_TRUE(s.waitRow(23, "D:\\>"));
    EXPECT_TRUE(s.waitFor("\u2551on-d.txt"));
}

// Choosing a drive shows its listing, title and prompt at once: from the
// drive dialog (Alt-F1, Alt-F2, also to an empty directory) and from a letter
// typed into the "Error reading drive" prompt.
TEST(DrivesE2E, AChosenDriveIsShownAtOnce)
{
    VnSession s;
    e2e::writeFile(s.work / "old-entry.txt", 5);
    e2e::writeFile(s.root / "d" / "on-d.txt", 5);
    e2e::fs::create_directories(s.root / "e");
    s.extraEnvironment = {"VN_DRIVES=D=" + (s.root / "d").string() + ";E=" + (s.root / "e").string() +
                          ";F=" + (s.root / "gone").string()};
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    ASSERT_TRUE(s.waitRow(2, "\u2551old-entry.txt"));
    // The left half (panel) and the right half of row r.
    auto half = [&](int r, bool right) {
        const std::string row = s.row(r);
        size_t at = 0;  // the byte where column 40 starts (UTF-8: one column per character)
        for (int col = 0; at < row.size(); ++at)
            if ((static_cast<unsigned char>(row[at]) & 0xC0) != 0x80 && col++ == 40)
                break;
        return right ? row.substr(at) : row.substr(0, at);
    };

    s.keys({"M-F1"});
    ASSERT_TRUE(s.waitFor("Choose left drive:"));
    s.keys({"d"});
    ASSERT_TRUE(s.waitRow(23, "D:\\>"));
    EXPECT_NE(half(0, false).find(" D:\\ "), std::string::npos) << s.screen();
    EXPECT_NE(half(1, false).find("\u2551on-d.txt"), std::string::npos) << s.screen();
    EXPECT_EQ(half(2, false).find("old-entry"), std::string::npos) << s.screen();

    s.keys({"M-F2"});
    ASSERT_TRUE(s.waitFor("Choose right drive:"));
    s.keys({"e"});
    ASSERT_TRUE(s.waitGone("old-entry"));
    EXPECT_NE(half(0, true).find(" E:\\ "), std::string::npos) << s.screen();
    EXPECT_NE(half(21, true).find("Directory is empty"), std::string::npos) << s.screen();

    s.keys({"M-F2"});
    ASSERT_TRUE(s.waitFor("Choose right drive:"));
    s.keys({"f"});
    ASSERT_TRUE(s.waitFor("Error reading drive. Press ENTER to retry,"));
    s.keys({"d"});
    ASSERT_TRUE(s.waitGone("Error reading drive."));
    EXPECT_TRUE(s.waitUntil([&](const std::string&) { return half(1, true).find("\u2551on-d.txt") != std::string::npos; },
                            "D: listed in the right panel"));
    EXPECT_NE(half(0, true).find(" D:\\ "), std::string::npos) << s.screen();
    EXPECT_TRUE(s.waitRow(23, "D:\\>"));  // the left panel is still the active one
}

}  // namespace

namespace {

// The right half of a screen row (from column 40), for the info panel.
std::string rightHalf(const std::string& row)
{
    size_t at = 0;  // UTF-8: one column per character
    for (int col = 0; at < row.size(); ++at)
        if ((static_cast<unsigned char>(row[at]) & 0xC0) != 0x80 && col++ == 40)
            break;
    return row.substr(at);
}

// A read of the left panel that fails also redraws the info page about it on
// the right: the drive's figures go and the reason is shown, with no key
// pressed in the info panel.
TEST(InfoPanelE2E, AFailedReadRedrawsTheOtherPanelsInfoPage)
{
    VnSession s;
    e2e::writeFile(s.root / "t" / "one.txt", 3);
    s.extraEnvironment = {"VN_DRIVES=T=" + (s.root / "t").string()};
    ASSERT_TRUE(s.start(80, 25, {"/l", "T:\\"}));
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.keys({"C-l"});
    ASSERT_TRUE(s.waitFor("bytes free on drive T:"));
    e2e::fs::remove_all(s.root / "t");
    s.keys({"C-r"});
    ASSERT_TRUE(s.waitFor("No disk in drive"));
    EXPECT_TRUE(s.waitUntil([&](const std::string&) {
        for (const std::string& l : s.lines())
            if (rightHalf(l).find("The drive is not ready.") != std::string::npos)
                return true;
        return false;
    }, "the reason on the info page"));
    EXPECT_EQ(s.screen().find("bytes free on drive T:"), std::string::npos) << s.screen();
}

// Alt-L on the info panel opens the label dialog for the drive it describes;
// the host refuses a new label, and says why.
TEST(InfoPanelE2E, AltLOnTheInfoPanelChangesTheDiskLabel)
{
    VnSession s;
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.keys({"C-l"});
    ASSERT_TRUE(s.waitFor("Information on the left panel"));
    s.keys({"Tab"});  // the info panel becomes the active one
    s.keys({"M-l"});
    ASSERT_TRUE(s.waitFor(" Change Disk Label "));
    s.literal("NEWLABEL");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("Error setting disk label: Access is denied."));
    EXPECT_EQ(s.screen().find(" Change Disk Label "), std::string::npos) << "the dialog went first";
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone("Error setting disk label"));
    EXPECT_TRUE(s.waitFor("Information on the left panel"));
}

}  // namespace
