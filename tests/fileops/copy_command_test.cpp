// The copy and move commands over a real panel: the entries that were done
// are untagged and marked, the others stay tagged; a stop ends the command.
#include "fileops_fixture.h"

#include "fileops/copy_command.h"
#include "fileops/copy_engine.h"
#include "panels/panel_state.h"
#include "panels/panel_tags.h"
#include "panels/read_panel.h"

namespace {

// The helpers drive a real panel against files on disk: listed() reads a directory into panels[0],
// selectAll tags its entries, and copyMoveCommand gets both panels with index 0. The tests then
// compare the tags left on the entries with the files found at the target.
class CopyCommandTest : public FileOpsTest {
protected:
    void SetUp() override {
        FileOpsTest::SetUp();
        allocatePanels();
        // The panels are globals that outlive a test, so both sides are emptied here and again in
        // TearDown.
        for (int side = 0; side < 2; ++side) {
            panels[side].clearEntries();
            panels[side].listedPath[0] = 0;
            panels[side].showing = true;
        }
    }
    void TearDown() override {
        for (int side = 0; side < 2; ++side) panels[side].clearEntries();
        FileOpsTest::TearDown();
    }
    PanelState& listed(const char* path) {
        PanelState& p = panels[0];
        p.setPath(path);
        p.listedPath[0] = 0;
        readPanel(p);
        return p;
    }
    // The match is exact and case-sensitive. It returns null for a name the panel lacks, and
    // callers dereference the result directly, so ask only for names the test has made.
    DirEntry* entry(PanelState& p, const char* name) {
        for (int i = 0; i < p.count; ++i)
            if (std::string(p.entries[i]->name) == name) return p.entries[i];
        return nullptr;
    }
};

TEST_F(CopyCommandTest, DoneEntriesAreUntaggedAndTheSkippedOneStaysTagged) {
    makeFile("src/a", "a");
    makeFile("src/b", "b");
    makeFile("src/c", "c");
    makeFile("dst/b", "existing");
    PanelState& p = listed("T:\\src");
    selectAll(p, 1, 0);
    ASSERT_EQ(p.taggedCount, 3);
    // One answer is enough: only dst/b exists, so a and c raise no question. The tag count falls
    // from 3 to 1.
    script().answers = {'s'};  // keep dst\b
    Estring newName;
    copyMoveCommand(panels, 0, 0, "T:\\dst\\", newName);
    EXPECT_EQ(p.taggedCount, 1);
    EXPECT_EQ(entry(p, "a")->tagged, 0);
    EXPECT_EQ(entry(p, "a")->previouslyTagged, 1);
    EXPECT_EQ(entry(p, "b")->tagged, 1);
    EXPECT_EQ(entry(p, "c")->tagged, 0);
    EXPECT_EQ(readFile("dst/b"), "existing");
    EXPECT_EQ(readFile("dst/c"), "c");
}

TEST_F(CopyCommandTest, WildcardDestinationRenamesEveryTaggedEntry) {
    makeFile("src/a.txt", "a");
    makeFile("src/b.txt", "b");
    PanelState& p = listed("T:\\src");
    selectAll(p, 1, 0);
    Estring newName;
    // The pattern names no directory, so the results land in the panel's own. Each entry gets its
    // own target name: a.txt gives a.bak.
    copyMoveCommand(panels, 0, 0, "*.bak", newName);
    EXPECT_EQ(readFile("src/a.bak"), "a");
    EXPECT_EQ(readFile("src/b.bak"), "b");
    EXPECT_EQ(p.taggedCount, 0);
}

TEST_F(CopyCommandTest, AMissingDestinationDirectoryEndsTheCommandWithAMessage) {
    makeFile("src/a", "a");
    PanelState& p = listed("T:\\src");
    selectAll(p, 1, 0);
    Estring newName;
    copyMoveCommand(panels, 0, 0, "T:\\nowhere\\", newName);
    EXPECT_TRUE(askedFor("Directory does not exist|T:\\nowhere"));
    EXPECT_EQ(p.taggedCount, 1);
}

TEST_F(CopyCommandTest, EscStopsTheCommandAndLeavesTheRestTagged) {
    makeFile("src/a", std::string(20u << 20, 'a'));
    makeFile("src/b", "b");
    PanelState& p = listed("T:\\src");
    selectAll(p, 1, 0);
    // Without dst the command would end with the missing-directory message, and the tags would
    // stay for the wrong reason.
    fs::create_directories(root / "dst");
    script().escAfter = 0;
    Estring newName;
    copyMoveCommand(panels, 0, 0, "T:\\dst\\", newName);
    EXPECT_FALSE(exists("dst/a"));
    EXPECT_FALSE(exists("dst/b"));
    EXPECT_EQ(p.taggedCount, 2);
}

TEST_F(CopyCommandTest, RenameInItsOwnDirectoryGivesTheNewNameForTheCursor) {
    makeFile("src/old.txt", "o");
    PanelState& p = listed("T:\\src");
    ASSERT_TRUE(findName(p, "old.txt"));
    Estring newName;
    // Nothing is tagged, so the command works on the entry that findName found.
    copyMoveCommand(panels, 0, COPY_MODE_MOVE, "new.txt", newName);
    EXPECT_STREQ(newName.c_str(), "new.txt");
    EXPECT_EQ(readFile("src/new.txt"), "o");
}

}  // namespace
