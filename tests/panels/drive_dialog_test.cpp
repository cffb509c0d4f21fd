/*
 * Runs the drive dialog and the drive change behind it with scripted keys and mouse events on a
 * test screen. A test queues its script with play and then calls the dialog, which takes its input
 * from there; a callback can copy the screen while the window is still open. The drives are
 * directories mapped through VN_DRIVES, one of them missing on purpose. Later tests follow the
 * choice into the panel: its path, its reset state, its entries and what is drawn.
 */
#include "panels/drive_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../dialogs/dialog_fixture.h"
#include "panels/panel_display.h"
#include "panels/read_panel.h"
#include "shell/startup.h"

namespace {

class DriveDialog : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The working directory belongs to the whole process, so it is kept here and put back in
        // TearDown for the tests that follow.
        savedCwd_ = std::filesystem::current_path();
        root_ = historyDir_ / "drives";
        std::filesystem::create_directories(root_ / "d" / "sub");
        std::filesystem::create_directories(root_ / "e");
        std::filesystem::create_directories(root_ / "d" / "sub" / "inner");
        // F points to a directory that is never created, which makes it a drive with a letter that
        // cannot be read.
        setenv("VN_DRIVES",
               ("D=" + (root_ / "d").string() + ";E=" + (root_ / "e").string() + ";F=" + (root_ / "gone").string())
                   .c_str(),
               1);
        // The drive table is reset after each change of VN_DRIVES, here and in TearDown, so that
        // no earlier mapping stays in use.
        sys::resetDrives();
        config().panelRows = computePanelRows(25, true);
        allocatePanels();
        for (int s = 0; s < 2; ++s) {
            panels[s].side = static_cast<uint8_t>(s);
            panels[s].setPath("E:\\");
        }
        activeSide() = 0;
    }
    void TearDown() override {
        // Comes first, while the panels and the drive mapping are still there.
        waitForDriveLabels();
        for (int s = 0; s < 2; ++s) destroyPanelWindow(panels[s]);
        releasePanels();
        std::filesystem::current_path(savedCwd_);
        unsetenv("VN_DRIVES");
        sys::resetDrives();
        DialogTest::TearDown();
    }
    std::filesystem::path root_;
    std::filesystem::path savedCwd_;
};

// Drives C, D, E, F: the letter line " C  D  E  F  " in a window 22 wide at
// columns 9 to 30 over the left panel; letters on screen row 9.
constexpr int kLetterRow = 9;
// Counts from 0 for C, so the letters stand in columns 14, 17, 20 and 23, and index 2 is E.
int letterColumn(int i) { return 14 + 3 * i; }

}  // namespace

TEST(DriveLetterLine, SpacingFollowsTheNumberOfDrives) {
    struct Case {
        // Bit 0 stands for A: 0b1101 has bits 0, 2 and 3 set and gives A, C and D. The cases go
        // from 12 to 13 drives, where the spacing drops from 3 to 2, and on to 20 drives, where it
        // is 1.
        uint32_t map;
        const char* line;
        int spacing;
    };
    const Case cases[] = {
        {0b1101, " A  C  D  ", 3},
        {0xFFF, " A  B  C  D  E  F  G  H  I  J  K  L  ", 3},
        {0x1FFF, " A B C D E F G H I J K L M ", 2},
        {0x3FFFF, " A B C D E F G H I J K L M N O P Q R ", 2},
        {0xFFFFF, " ABCDEFGHIJKLMNOPQRST", 1},
        {0x3FFFFFF, " ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1},
    };
    for (const Case& c : cases) {
        int spacing = 0;
        // Room for 26 letters and a closing zero.
        char letters[27];
        EXPECT_STREQ(driveLetterLine(c.map, spacing, letters).c_str(), c.line);
        EXPECT_EQ(spacing, c.spacing) << c.line;
    }
}

TEST_F(DriveDialog, LayoutAndKeys) {
    std::string shown;
    // The picture has to be taken from the callback, since the window is gone once driveDialog
    // returns.
    play(keys({KEY_ENTER}), [&](int) { shown = screenText(9, 5, 30, 11); });
    EXPECT_EQ(driveDialog(0, 'd'), 'D');
    EXPECT_EQ(shown.substr(0, shown.find('\n')), "╔════════════════════╗");
    EXPECT_NE(shown.find("║ Choose left drive: ║"), std::string::npos) << shown;
    EXPECT_NE(shown.find("║    C  D  E  F      ║"), std::string::npos) << shown;

    struct Case {
        std::vector<Step> script;
        char start;
        char want;
    };
    // The start letter may be in either case, while the result is a capital letter, or 0 after
    // ESC. In the END and HOME case the highlight goes from E to F, then to C, and RIGHT ends on
    // D.
    const Case cases[] = {
        {keys({'e'}), 'c', 'E'},                              // a letter chooses at once
        {keys({'x', 'b', KEY_ENTER}), 'c', 'C'},              // missing drives are ignored
        {keys({KEY_RIGHT, KEY_ENTER}), 'c', 'D'},
        {keys({KEY_LEFT, KEY_ENTER}), 'c', 'F'},              // wraps at the start
        {keys({KEY_RIGHT, KEY_ENTER}), 'F', 'C'},             // and at the end
        {keys({KEY_END, KEY_HOME, KEY_RIGHT, KEY_ENTER}), 'e', 'D'},
        {keys({KEY_RIGHT, KEY_ESC}), 'c', 0},
    };
    for (const Case& c : cases) {
        play(c.script);
        EXPECT_EQ(driveDialog(0, c.start), c.want) << "from " << c.start;
    }
    EXPECT_EQ(screenText(9, 5, 30, 5), std::string(22, ' ')) << "the window is gone";
}

TEST_F(DriveDialog, MouseChoosesCancelsOrTakesTheHighlight) {
    play({mouse(sys::MOUSE_LEFT_DOWN, letterColumn(2), kLetterRow), mouse(sys::MOUSE_LEFT_UP, letterColumn(2), kLetterRow)});
    EXPECT_EQ(driveDialog(0, 'c'), 'E');
    // The right button takes the highlighted drive wherever the pointer is, while a left click
    // outside the window, as below, cancels.
    play({mouse(sys::MOUSE_RIGHT_DOWN, 0, 0), mouse(sys::MOUSE_RIGHT_UP, 0, 0)});
    EXPECT_EQ(driveDialog(0, 'd'), 'D');
    play({mouse(sys::MOUSE_LEFT_DOWN, 60, 20), mouse(sys::MOUSE_LEFT_UP, 60, 20)});
    EXPECT_EQ(driveDialog(0, 'd'), 0);
}

TEST_F(DriveDialog, RightSideTitle) {
    std::string shown;
    play(keys({KEY_ESC}), [&](int) { shown = screenText(40, 7, 79, 7); });
    EXPECT_EQ(driveDialog(1, 'c'), 0);
    EXPECT_NE(shown.find("Choose right drive:"), std::string::npos) << shown;
}

TEST_F(DriveDialog, SelectDriveShowsTheDrivesCurrentDirectory) {
    ASSERT_EQ(setCurrentPath(Estring("D:\\SUB")), 0u);
    // Drive E becomes current again, so D:\sub can only come from the directory remembered for D.
    // The name was given as SUB and returns as it is spelled on disk.
    ASSERT_EQ(setCurrentPath(Estring("E:\\")), 0u);
    PanelState& p = panels[0];
    p.style = STYLE_TREE;
    panels[1].style = STYLE_BRIEF;
    // These values stand for an old listing. The drive change has to clear them, or the tags and
    // scroll position would apply to entries of another drive.
    p.taggedCount = 3;
    p.top = 4;
    p.cursorDepth = 2;
    // Drives are numbered from 1 for A, so 4 is D and, in the next test, 6 is F.
    EXPECT_EQ(selectDrive(0, 4, 2), 0);
    EXPECT_STREQ(p.path, "D:\\sub");
    EXPECT_EQ(p.taggedCount, 0);
    EXPECT_EQ(p.top, 0);
    EXPECT_EQ(p.style, STYLE_BRIEF);
    EXPECT_EQ(p.cursorDepth, -1);
    EXPECT_EQ(p.count, 0) << "mode 2 reads nothing";

    EXPECT_EQ(selectDrive(0, 4, 0), 0);
    EXPECT_TRUE(p.showing);
    // At least two entries are expected, and the loop looks for "inner" at any place because its
    // position depends on the sort order.
    ASSERT_GE(p.count, 2);
    bool inner = false;
    for (int i = 0; i < p.count; ++i) inner = inner || std::string(p.entries[i]->name) == "inner";
    EXPECT_TRUE(inner);
}

TEST_F(DriveDialog, UnreadableDriveRetriesOrGivesUp) {
    PanelState& p = panels[0];
    std::string prompt;
    play(keys({KEY_ESC}), [&](int) { prompt = screenText(16, 11, 63, 12); });
    // Giving up returns -1 and the panel keeps its old path.
    EXPECT_EQ(selectDrive(0, 6, 2), -1);
    EXPECT_STREQ(p.path, "E:\\");
    EXPECT_NE(prompt.find("Error reading drive. Press ENTER to retry,"), std::string::npos) << prompt;
    EXPECT_NE(prompt.find("ESC to abort or a new drive letter: F"), std::string::npos) << prompt;

    // ENTER tries F once more, which fails and brings the prompt back; only then is the letter d
    // read.
    play(keys({KEY_ENTER, 'd'}));  // the same drive again, then D instead
    EXPECT_EQ(selectDrive(0, 6, 2), 0);
    EXPECT_EQ(p.path[0], 'D');
}

TEST_F(DriveDialog, ChooseDriveSwitchesThePanel) {
    play(keys({'d'}));
    chooseDrive(0);
    EXPECT_EQ(panels[0].path[0], 'D');
    play(keys({KEY_ESC}));
    chooseDrive(0);
    EXPECT_EQ(panels[0].path[0], 'D');
}

// The chosen drive's listing replaces the old one on the screen at once:
// title and entries, without waiting for a full redraw.
TEST_F(DriveDialog, ChosenDriveIsReadAndDrawn) {
    std::ofstream((root_ / "e" / "only-in-e.txt").string()) << "x";
    PanelState& p = panels[0];
    p.showing = true;
    p.pageSize = config().panelRows;
    makePanelWindow(p);
    readPanel(p);
    redrawPanel(p);
    // The marker file must be on the screen first, otherwise its absence after the change would
    // prove nothing.
    ASSERT_NE(screenText(0, 0, 39, 22).find("only-in-e"), std::string::npos);
    play(keys({'d'}));
    chooseDrive(0);
    const std::string shown = screenText(0, 0, 39, 22);
    EXPECT_EQ(p.path[0], 'D');
    EXPECT_EQ(shown.find("only-in-e"), std::string::npos) << shown;
    EXPECT_NE(shown.find("sub"), std::string::npos) << shown;
    EXPECT_NE(screenText(0, 0, 39, 0).find("D:\\"), std::string::npos) << shown;
}
