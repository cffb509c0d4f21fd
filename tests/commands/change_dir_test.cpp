/*
 * Changes directories in a panel over real temporary trees and checks where the path, cursor,
 * histories and read error end up. A test builds its tree, reads panel 0 and then goes through
 * changePanelDir or enterCommand. The fixture supplies global configuration, panels and histories,
 * and clears the histories on both sides of a test so that entries do not carry over.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "commands/enter_command.h"
#include "panels/change_dir.h"
#include "foundation/os_services.h"
#include "panels/panel_state.h"
#include "panels/read_panel.h"
#include "panels/temp_tree.h"
#include "screen/event_source.h"
#include "screen/screen.h"
#include "foundation/config.h"
#include "tree/histories.h"

namespace {

class ChangeDirTest : public testing::Test {
protected:
    void SetUp() override
    {
        resetConfig();
        config().panelRows = 5;
        allocatePanels();
        // Commands run here go to a history file of their own, not beside the program.
        setIniFileOverride((historyDir.system + "\\vn.ini").c_str());
        resetHistories();
        // Directories left are handed to addDirectoryHistory through this hook; the history test
        // depends on it.
        setDirectoryLeftKeeper(addDirectoryHistory);
        PanelState& p = panels[0];
        p.setPath(tree.system.c_str());
        // Both paths start out equal, as they are again after a finished change.
        copyText(p.listedPath, PanelState::pathSize, p.path);
        p.showing = true;
        p.pageSize = 5;
    }
    void TearDown() override
    {
        releasePanels();
        resetHistories();
        setIniFileOverride("");
    }

    // Ten directories d0..d9 at every level, `levels` deep along d7.
    void deepTree(int levels)
    {
        // With levels = 2 this makes d0..d9 and d7/d0..d7/d9; the deepest d7 stays empty.
        std::string rel;
        for (int l = 0; l < levels; ++l) {
            for (int i = 0; i < 10; ++i)
                tree.dir(rel + "d" + std::to_string(i));
            rel += "d7/";
        }
    }
    // An empty panel yields an empty name, so a comparison fails instead of following a null
    // entry.
    std::string cursorName() { return panels[0].current() ? panels[0].current()->name : ""; }

    TempTree historyDir;
    TempTree tree;
};

TEST_F(ChangeDirTest, GoingUpRestoresEachLevelsPosition)
{
    deepTree(4);
    PanelState& p = panels[0];
    readPanel(p);
    for (int level = 0; level < 3; ++level) {
        ASSERT_TRUE(findName(p, "d7"));
        changePanelDir(panels, 0, "d7");
        EXPECT_EQ(p.currentIndex(), 0) << "a new directory starts at the top";
    }
    EXPECT_EQ(std::string(p.path), tree.sysPath("d7/d7/d7"));
    for (int level = 0; level < 3; ++level) {
        changePanelDir(panels, 0, "..");
        EXPECT_EQ(cursorName(), "d7");
        // Top 4 plus row 4 is entry 8: ".." is 0, d0 is 1 and d7 is 8.
        EXPECT_EQ(p.top, 4) << "d7 was shown on the last row of the page";
        EXPECT_EQ(p.cursorRow, 4);
    }
    EXPECT_EQ(std::string(p.path), tree.system);
    EXPECT_EQ(std::string(p.listedPath), tree.system);
}

TEST_F(ChangeDirTest, TheDirectoryLeftGoesIntoTheHistoryAndPreviousPath)
{
    deepTree(2);
    PanelState& p = panels[0];
    readPanel(p);
    // Two different numbers, so that mixing up top and row on the way to the previous position
    // would show.
    p.savedTop = 2;
    p.savedCursorRow = 3;
    changePanelDir(panels, 0, "d3");
    EXPECT_EQ(std::string(p.previousPath), tree.system);
    EXPECT_EQ(p.previousTop, 2);
    EXPECT_EQ(p.previousCursorRow, 3);
    changePanelDir(panels, 0, "..");
    const EstringStore& left = histories().directories;
    // Oldest first: going into d3 left the tree's root, and going up again left d3.
    ASSERT_EQ(left.count, 2);
    EXPECT_EQ(historyEntry(left, 0), tree.system);
    EXPECT_EQ(historyEntry(left, 1), tree.sysPath("d3"));
    changePanelDir(panels, 0, "");  // a plain re-read is no change
    EXPECT_EQ(left.count, 2);
}

TEST_F(ChangeDirTest, AVanishedDirectoryClimbsToTheNearestThatExists)
{
    deepTree(3);
    PanelState& p = panels[0];
    p.setPath(tree.sysPath("d7/d7").c_str());
    copyText(p.listedPath, PanelState::pathSize, p.path);
    readPanel(p);
    // Removes both d7 levels of the panel's path, so the re-read has to climb two steps. The other
    // nine directories remain and keep the count above 1.
    std::filesystem::remove_all(tree.host / "d7");
    changePanelDir(panels, 0, "");
    EXPECT_EQ(std::string(p.path), tree.system);
    EXPECT_EQ(p.readError, 0u);
    EXPECT_GT(p.count, 1);
}

TEST_F(ChangeDirTest, EnterOpensDirectoriesAndLeavesFilesToTheLauncher)
{
    tree.dir("sub");
    tree.file("x.txt", 3);
    PanelState& p = panels[0];
    readPanel(p);
    ASSERT_TRUE(findName(p, "x.txt"));
    // With an empty command line the entry under the cursor decides: 0 for a file, 1 for a
    // directory that was opened. A typed command gives 2, whatever the cursor is on.
    EXPECT_EQ(enterCommand(panels, 0, "", false), 0);
    ASSERT_TRUE(findName(p, "sub"));
    EXPECT_EQ(enterCommand(panels, 0, "", false), 1);
    EXPECT_EQ(std::string(p.path), tree.sysPath("sub"));
    // The blanks around the command are dropped before it is stored, while the one inside stays.
    EXPECT_EQ(enterCommand(panels, 0, "  dir /w  ", false), 2);
    const EstringStore& commands = histories().commands;
    ASSERT_EQ(commands.count, 1);
    EXPECT_STREQ(historyEntry(commands, 0), "dir /w");
    // Binary mode keeps the CR LF line end visible to the comparison.
    std::ifstream file(historyDir.host / "vn.hst", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "dir /w\r\n") << "the command reaches the history file at once";
    EXPECT_EQ(enterCommand(panels, 0, "   ", false), 0) << "a line of blanks does nothing";
}

}  // namespace

namespace {

TEST_F(ChangeDirTest, AnUnreadableDirectoryIsLeftAgainWithTheCursorOnIt)
{
    tree.dir("a");
    tree.dir("locked");
    std::filesystem::permissions(tree.host / "locked", std::filesystem::perms::none);
    std::error_code ec;
    // Permissions do not stop a privileged user such as root, so a trial read finds out whether
    // the test can work here. Access is given back before skipping, so that the tree can be
    // deleted.
    std::filesystem::directory_iterator probe(tree.host / "locked", ec);
    if (!ec) {
        std::filesystem::permissions(tree.host / "locked", std::filesystem::perms::owner_all);
        GTEST_SKIP() << "this user can read any directory";
    }
    resetScreenForTest(25, 80);
    // The error message waits for a key, and this script supplies it. The source is a local
    // object, so it is detached again before the test returns.
    ScriptedEventSource answers({ScriptedEventSource::key(13, 0x1C)});  // OK on the message
    setEventSource(&answers);
    PanelState& p = panels[0];
    readPanel(p);
    ASSERT_TRUE(findName(p, "locked"));
    changePanelDir(panels, 0, "locked");
    setEventSource(nullptr);
    EXPECT_NE(screenTestOutput().find("locked"), std::string::npos) << "the message names the directory";
    EXPECT_EQ(std::string(p.path), tree.system);
    EXPECT_EQ(cursorName(), "locked");
    EXPECT_EQ(p.readError, 0u);
    // Restores access so that the temporary tree can be removed.
    std::filesystem::permissions(tree.host / "locked", std::filesystem::perms::owner_all);
}

}  // namespace
