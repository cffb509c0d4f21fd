// The directory tree in a real terminal: the tree panel of the Right menu, the
// " Directory Tree " window of Alt-F10 and the size count of Ctrl-Q. The work
// directory is drive T:, so that a scan covers the test's tree only.
#include "e2e/vn_session.h"

using e2e::VnSession;

namespace {

// Sorted, the tree fills fixed screen rows that the tests rely on: the root in row 1, alpha 2, one
// 3, two 4, beta 5, gamma 6 and proj 7. Another directory here would shift them.
class TreeE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Together with the 234 bytes below this gives alpha the 1234 that the Ctrl-Q test
        // expects.
        e2e::writeFile(s.work / "alpha/one/f", 1000);
        e2e::writeFile(s.work / "alpha/two/g", 234);
        e2e::fs::create_directories(s.work / "beta");
        e2e::fs::create_directories(s.work / "gamma/proj");
        // Has to be set before start(), which launches the program with it.
        s.extraEnvironment = {"VN_DRIVES=T=" + s.work.string()};
        ASSERT_TRUE(s.start());
        ASSERT_TRUE(s.waitFor("10Quit"));
        ASSERT_TRUE(s.waitRow(0, " T:\\ "));
    }
    VnSession s;
};

TEST_F(TreeE2E, TreePanelShowsTheDriveAndEnterChangesTheOtherPanel)
{
    s.keys({"F9"});
    ASSERT_TRUE(s.waitFor("Left"));
    s.keys({"r"});
    ASSERT_TRUE(s.waitFor("Drive       Alt-F2"));
    s.keys({"t"});
    ASSERT_TRUE(s.waitFor(" TREE "));
    ASSERT_TRUE(s.waitRow(3, "\u2502 \u251c\u2500one"));
    EXPECT_TRUE(s.waitRow(4, "\u2502 \u2514\u2500two"));
    EXPECT_TRUE(s.waitRow(7, "  \u2514\u2500proj"));
    EXPECT_TRUE(e2e::fs::exists(s.cacheDir() / "zo2treeT.dat")) << "the scanned tree is written";
    s.keys({"Tab"});
    // From the root, where the cursor starts, down to alpha.
    s.keys({"Down"});
    ASSERT_TRUE(s.waitRow(21, "T:\\alpha"));
    // From alpha this passes over its children one and two.
    s.keys({"M-Down"});  // the next directory of the same level
    ASSERT_TRUE(s.waitRow(21, "T:\\beta"));
    s.keys({"Enter"});
    EXPECT_TRUE(s.waitRow(0, " T:\\beta\\ "));

    // Made outside: Ctrl-R in the tree panel scans the drive again.
    e2e::fs::create_directories(s.work / "delta");
    s.keys({"C-r"});
    // delta sorts between beta (row 5) and gamma, so it takes row 6 and pushes gamma down.
    EXPECT_TRUE(s.waitRow(6, "\u251c\u2500delta"));
    EXPECT_TRUE(s.waitRow(21, "T:\\beta")) << "the cursor stays on the other panel's directory";
}

TEST_F(TreeE2E, AltF10PicksADirectoryByName)
{
    s.keys({"M-F10"});
    ASSERT_TRUE(s.waitFor(" Directory Tree "));
    // Typing waits until the tree is drawn, since the letters search its names; only proj starts
    // with "pro".
    ASSERT_TRUE(s.waitFor("\u2514\u2500proj"));
    s.literal("pro");
    ASSERT_TRUE(s.waitFor("T:\\gamma\\proj"));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone(" Directory Tree "));
    EXPECT_TRUE(s.waitRow(0, " T:\\gamma\\proj\\ "));
}

TEST_F(TreeE2E, F10InTheCopyDialogPicksTheDestination)
{
    e2e::writeFile(s.work / "note.txt", 42);
    // The file was made after the program started, so the panel must be read again to list it.
    s.keys({"C-r"});
    // note.txt sorts after the three directories, so End lands on it.
    s.keys({"End"});
    ASSERT_TRUE(s.waitRow(21, "note.txt"));
    s.keys({"F5"});
    ASSERT_TRUE(s.waitFor("Copy \"note.txt\" to"));
    s.keys({"F10"});
    ASSERT_TRUE(s.waitFor(" Directory Tree "));
    s.literal("pro");
    ASSERT_TRUE(s.waitFor("T:\\gamma\\proj"));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone(" Directory Tree "));
    ASSERT_TRUE(s.waitFor("Copy \"note.txt\" to")) << "back in the dialog";
    EXPECT_NE(s.screen().find("T:\\gamma\\proj"), std::string::npos) << s.screen();
    // The first Enter only put the chosen path into the dialog; this one starts the copy.
    s.keys({"Enter"});
    // Polls the disk for up to 400 × 50 ms, about 20 seconds.
    for (int i = 0; i < 400 && !e2e::fs::exists(s.work / "gamma/proj/note.txt"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(e2e::fs::exists(s.work / "gamma/proj/note.txt"));
    EXPECT_EQ(e2e::fs::file_size(s.work / "gamma/proj/note.txt"), 42u);
}

TEST_F(TreeE2E, CtrlQCountsTheDirectoryUnderTheCursor)
{
    // The panel is at the drive's root, where alpha is the first entry, so its count appears in
    // row 1.
    s.keys({"Home"});
    ASSERT_TRUE(s.waitRow(21, "alpha"));
    s.keys({"C-q"});
    EXPECT_TRUE(s.waitRow(1, "\u2551alpha        \u2502    1234\u2502"));
}

}  // namespace
