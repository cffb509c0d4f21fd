// The tree of a real drive: the scan, the data file written and read back,
// the file's damaged and foreign forms, and the node operations that keep the
// tree in step without a rescan.
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>

#include "tree_fixture.h"

#include "panels/read_panel.h"

namespace {

using TreeData = TreeTest;

TEST_F(TreeData, FileNamesFollowTreeDir)
{
    Estring name;
    treeFileName(name, "D:");
    std::string cacheSystem;
    // This test has set no TreeDir yet, so the name falls back to the vn folder of the cache
    // directory, in the form toSystem gives.
    ASSERT_TRUE(sys::toSystem((cache / "vn").string(), cacheSystem));
    EXPECT_EQ(std::string(name.c_str()), cacheSystem + "\\zo2treeD.dat");
    config().TreeDir = "C:\\VN";
    treeFileName(name, "D:");
    EXPECT_STREQ(name.c_str(), "C:\\VN\\zo2treeD.dat");
    // A trailing backslash in the setting must not be doubled in the name.
    config().TreeDir = "C:\\VN\\";
    treeFileName(name, "E:");
    EXPECT_STREQ(name.c_str(), "C:\\VN\\zo2treeE.dat");
}

TEST_F(TreeData, ScanFindsDirectoriesOnlyAndNeverFollowsLinks)
{
    dir("b");
    dir("a/y/z");
    dir("a/x");
    dir(".hid/inner");
    file("a/file.txt", 10);
    // If links were followed, b/loop would bring in a's directories a second time and toRoot the
    // whole file system.
    ASSERT_EQ(symlink((root / "a").c_str(), (root / "b/loop").c_str()), 0);
    ASSERT_EQ(symlink("/", (root / "toRoot").c_str()), 0);
    PanelState& p = panels[0];
    scanDrive(p);
    ASSERT_NE(p.treeRoot, nullptr);
    // The six are T:, a, x, y, z and b. The hidden directory and what lies in it are left out
    // until Hidden is set, which then makes eight.
    EXPECT_EQ(p.treeNodeCount, 6);
    EXPECT_EQ(p.treeSerial, 0x1234ABCDu);
    // The file system hands out directories in no fixed order, so the tree is sorted before its
    // shape is compared.
    sortTree(p.treeRoot);
    EXPECT_EQ(shape(p.treeRoot), "T:\n  a\n    x\n    y\n      z\n  b\n");
    EXPECT_FALSE(std::filesystem::exists(treeFile())) << "a first scan is written only once the tree is complete";

    config().Hidden = 1;
    scanDrive(p);
    EXPECT_EQ(p.treeNodeCount, 8);
    EXPECT_NE(findDirNode(p.treeRoot, "T:\\.hid\\inner", false), nullptr);
}

TEST_F(TreeData, SavedTreeIsSortedHiddenAndLoadsBack)
{
    dir("b");
    dir("a/y/z");
    dir("a/x");
    PanelState& p = panels[0];
    scanComplete(p);
    // The file is the four serial bytes, lowest first, then one line per node with its level in
    // front of the name. A node belongs to the nearest line above it that is one level lower: 3z
    // is below 2y, which is below 1a.
    EXPECT_EQ(treeBytes(), serialBytes(0x1234ABCD) + "0T:\n1a\n2x\n2y\n3z\n1b\n");
    uint32_t attributes = 0;
    std::string name;
    sys::toSystem(treeFile().string(), name);
    // The hidden flag is checked only where the attribute was really stored, since a temporary
    // directory may lie on a file system without user attributes.
    if (pathAttributes(name.c_str(), attributes) == 0 && getxattr(treeFile().c_str(), "user.vn.attrib", nullptr, 0) > 0) {
        EXPECT_TRUE(attributes & 0x02) << "the file is hidden";
    }
    for (const auto& e : std::filesystem::directory_iterator(cache / "vn"))
        EXPECT_EQ(e.path().filename(), treeFile().filename()) << "no temporary file is left behind";

    int32_t count = 0;
    DirNode* loaded = loadTree('T', 0x1234ABCD, count);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(shape(loaded), "T:\n  a\n    x\n    y\n      z\n  b\n");
    // Loading has to restore the parent links as well, which the shape does not show.
    EXPECT_EQ(findDirNode(loaded, "T:\\a\\y", false)->parent, findDirNode(loaded, "T:\\a", false));
    // The loaded tree hangs on no panel, so TearDown would not free it.
    freeSubtree(loaded);
}

// Files that are read into a tree as far as they make sense.
TEST_F(TreeData, LoadTakesWhatTheFileHolds)
{
    // The level is the character's code less that of '0': \x7f is 127 - 48 = 79, past the limit of
    // 63. A jump too deep is pulled up instead, so 3deep after 1a goes to level 2.
    const std::string s = serialBytes(7);
    struct Row {
        const char* what;
        std::string bytes;
        uint32_t serial;
        std::string shape;
    } rows[] = {
        {"no file", "", 7, "T:\n"},
        {"another serial", s + "0T:\n1a\n", 8, "T:\n"},
        {"only the serial", s, 7, "T:\n"},
        {"the root's drive letter is the one asked for", s + "0Q:\n1a\n", 7, "T:\n  a\n"},
        {"a deeper jump is the first child", s + "0T:\n1a\n3deep\n1b\n", 7, "T:\n  a\n    deep\n  b\n"},
        {"after a jump, levels count from where the record went", s + "0T:\n1a\n5b\n3c\n", 7,
         "T:\n  a\n    b\n      c\n"},
        {"a level past 63 ends the reading", s + "0T:\n1a\n\x7f" "bad\n1b\n", 7, "T:\n  a\n"},
        {"a line longer than 300 ends it", s + "0T:\n1a\n1" + std::string(301, 'n') + "\n1b\n", 7, "T:\n  a\n"},
        {"a name holding a NUL ends it", s + "0T:\n1a\n1b" + std::string(1, '\0') + "c\n1d\n", 7, "T:\n  a\n"},
        {"carriage returns are line ends", s + "0T:\r\n1a\r\n2b\r\n", 7, "T:\n  a\n    b\n"},
    };
    for (const Row& r : rows) {
        // Each row starts without a file, so an empty bytes field tests a file that is absent, not
        // one left by the row before.
        std::filesystem::remove(treeFile());
        if (!r.bytes.empty())
            writeTreeFile(r.bytes);
        int32_t count = 0;
        DirNode* loaded = loadTree('T', r.serial, count);
        EXPECT_EQ(shape(loaded), r.shape) << r.what;
        // Every node is one line of the shape, so counting line ends gives the expected node
        // count. It is 1 when only the root is left.
        EXPECT_EQ(count, int32_t(std::count(r.shape.begin(), r.shape.end(), '\n'))) << r.what;
        freeSubtree(loaded);
    }
}

TEST_F(TreeData, RescanOfAnEmptiedDriveWritesTheRootAlone)
{
    dir("a");
    PanelState& p = panels[0];
    scanComplete(p);
    ASSERT_EQ(treeBytes(), serialBytes(0x1234ABCD) + "0T:\n1a\n");
    std::filesystem::remove(root / "a");
    scanDrive(p);
    // No saveTree is called after the second scan. The tree was already complete from the first,
    // so the scan itself replaces the file, even with a lone root.
    EXPECT_EQ(treeBytes(), serialBytes(0x1234ABCD) + "0T:\n");
}

TEST_F(TreeData, NamesTheFileCannotHoldAreLeftOut)
{
    dir("ok");
    PanelState& p = panels[0];
    scanDrive(p);
    p.treeComplete = true;
    addDirNode(p, "T:\\", "two\nlines");
    addDirNode(p, "T:\\two\nlines", "below");
    // A carriage return counts as a line end on loading, so this name would come back shortened.
    addDirNode(p, "T:\\", "ends\r");
    saveTree(p);
    EXPECT_EQ(treeBytes(), serialBytes(0x1234ABCD) + "0T:\n1ok\n");
}

TEST_F(TreeData, EscDuringTheScanLeavesNoTree)
{
    dir("a/b");
    PanelState& p = panels[0];
    // A finished scan of a complete tree writes the file, so its absence below shows that the
    // stopped scan wrote nothing.
    p.treeComplete = true;
    play({key(27)});
    scanDrive(p);
    EXPECT_EQ(p.treeRoot, nullptr);
    EXPECT_EQ(p.treeNodeCount, 0);
    EXPECT_EQ(p.treeSerial, 0u);
    EXPECT_FALSE(std::filesystem::exists(treeFile()));
}

TEST_F(TreeData, AWriteThatFailsSaysSoAndKeepsTheOldFile)
{
    dir("a");
    PanelState& p = panels[0];
    scanComplete(p);
    const std::string before = treeBytes();
    // A regular file used as TreeDir makes the write fail whatever rights the test runs with.
    file("notadir", 1);
    std::string blocked;
    sys::toSystem((root / "notadir").string(), blocked);
    config().TreeDir = blocked.c_str();
    std::string shown;
    // The message waits for a key, so the screen is copied while it is still up, just before Enter
    // closes it.
    play({key(13)}, [&](int) { shown = screenText(0, 0, 79, 24); });
    saveTree(p);
    EXPECT_NE(shown.find("Error writing tree data file:"), std::string::npos) << shown;
    EXPECT_EQ(treeBytes(), before);
}

TEST_F(TreeData, PathsAreFoundExactlyOrByName)
{
    dir("Alpha/Beta/Gamma");
    dir("Other/Gamma");
    PanelState& p = panels[0];
    scanDrive(p);
    sortTree(p.treeRoot);
    EXPECT_NE(findDirNode(p.treeRoot, "T:\\Alpha\\Beta\\", false), nullptr);
    EXPECT_EQ(findDirNode(p.treeRoot, "T:\\alpha\\beta", false), nullptr);
    // The last argument chooses whether case is ignored.
    EXPECT_NE(findDirNode(p.treeRoot, "T:\\alpha\\beta", true), nullptr);
    EXPECT_EQ(findDirNode(p.treeRoot, "T:\\", false), p.treeRoot);
    Estring full;
    // The text may be several names joined by backslashes, and the match may start at any depth.
    ASSERT_TRUE(findInTree(p.treeRoot, "beta\\gamma", full, true));
    EXPECT_STREQ(full.c_str(), "T:\\Alpha\\Beta\\Gamma");
    ASSERT_TRUE(findInTree(p.treeRoot, "Gamma", full, false));
    EXPECT_STREQ(full.c_str(), "T:\\Alpha\\Beta\\Gamma") << "depth first: the first match wins";
    // Both names are in the tree, but Beta is not a child of Other, and the names must follow each
    // other as parent and child.
    EXPECT_FALSE(findInTree(p.treeRoot, "Other\\Beta", full, true));
}

TEST_F(TreeData, NodesFollowMadeRemovedAndMovedDirectories)
{
    dir("a/inner");
    dir("b");
    PanelState& p = panels[0];
    scanDrive(p);
    sortTree(p.treeRoot);
    // Four nodes: T:, a, inner and b. The add below a missing parent must leave the count alone,
    // so it becomes five.
    const int32_t start = p.treeNodeCount;
    ASSERT_NE(addDirNode(p, "T:\\b", "new"), nullptr);
    EXPECT_EQ(addDirNode(p, "T:\\missing", "x"), nullptr);
    EXPECT_EQ(p.treeNodeCount, start + 1);

    // Relative names in moveTreeNode are taken from the panel's path, so it has to be set first.
    // With T:\a set further down, c and .. mean T:\a\c and T:\.
    p.setPath("T:\\");
    moveTreeNode("b", "c", 0);  // a rename; the node goes first in its list
    EXPECT_EQ(shape(p.treeRoot), "T:\n  c\n    new\n  a\n    inner\n");
    moveTreeNode("c", "a", 0);  // into an existing directory, first there
    EXPECT_EQ(shape(p.treeRoot), "T:\n  a\n    c\n      new\n    inner\n");
    p.setPath("T:\\a");
    moveTreeNode("c", "..", 0);  // back up
    EXPECT_EQ(shape(p.treeRoot), "T:\n  c\n    new\n  a\n    inner\n");
    // The target matches the directory itself when case is ignored. It must be taken as a new
    // spelling, not as a move of the directory into itself.
    moveTreeNode("T:\\c", "\\C", 0);  // a change of case only
    EXPECT_EQ(findDirNode(p.treeRoot, "T:\\C\\new", false)->name, Estring("new"));
    moveTreeNode("T:\\a", "T:\\a\\inner", 0);
    EXPECT_NE(findDirNode(p.treeRoot, "T:\\a\\inner", false), nullptr) << "never below itself";

    // The node is now spelled C, so the name is matched without regard to case.
    EXPECT_TRUE(removeDirNode(p, "T:\\", "c"));
    // C goes together with its child new: 5 - 2 = 3, one fewer than at the start.
    EXPECT_EQ(p.treeNodeCount, start - 1);
    EXPECT_FALSE(removeDirNode(p, "T:\\", "c"));
}

TEST_F(TreeData, AListingBringsItsNodeInLine)
{
    dir("keep");
    dir("gone/deep");
    PanelState& p = panels[0];
    readPanel(p);
    ASSERT_NE(p.treeRoot, nullptr) << "the listing loads the drive's tree";
    scanComplete(p);
    ASSERT_EQ(p.treeNodeCount, 4);
    std::filesystem::remove_all(root / "gone");
    dir("made");
    readPanel(p);
    EXPECT_EQ(shape(p.treeRoot), "T:\n  keep\n  made\n");
    // Listing the root drops gone along with deep and adds made: 4 - 2 + 1 = 3.
    EXPECT_EQ(p.treeNodeCount, 3);
    EXPECT_EQ(treeBytes(), serialBytes(p.volumeSerial) + "0T:\n1keep\n1made\n") << "the change is written at once";
}

}  // namespace
