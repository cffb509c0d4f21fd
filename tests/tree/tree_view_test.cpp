// Tree listings and the " Directory Tree " window on real trees.
#include "tree_fixture.h"

#include "panels/panel_display.h"
#include "platform/codepage.h"

namespace {

using TreeView = TreeTest;

std::string linesOf(const PanelState& listing)
{
    std::string out;
    for (int i = 0; i < listing.count; ++i)
        out += std::string(treeEntryLine(*listing.entries[i], 12).trimRight().c_str()) + "\n";
    return out;
}

// In code page 437: |- is C3 C4, `- is C0 C4, | is B3.
TEST_F(TreeView, ListingDrawsTheBranchesAndNamesEachLinesPath)
{
    dir("a/x");
    dir("a/y/z");
    dir("b");
    PanelState& holder = panels[0];
    scanComplete(holder);
    PanelState listing;
    ASSERT_EQ(buildTreeListing(listing, holder), 6);
    EXPECT_EQ(linesOf(listing), "T:\n\xC3\xC4" "a\n\xB3 \xC3\xC4x\n\xB3 \xC0\xC4y\n\xB3   \xC0\xC4z\n\xC0\xC4" "b\n");
    EXPECT_STREQ(treeLinePath(listing, 0).c_str(), "T:\\");
    EXPECT_STREQ(treeLinePath(listing, 4).c_str(), "T:\\a\\y\\z");
    EXPECT_STREQ(treeLinePath(listing, 5).c_str(), "T:\\b");
    EXPECT_EQ(treeLineOf(listing, holder, "T:\\a\\y"), 3);
    EXPECT_EQ(treeLineOf(listing, holder, "T:\\missing"), -1);

    // Alt-Up/Alt-Down: the same level, not past the parent's boundary.
    EXPECT_EQ(sameLevelLine(listing, 2, 1), 3);
    EXPECT_EQ(sameLevelLine(listing, 3, 1), 3) << "the last child stays";
    EXPECT_EQ(sameLevelLine(listing, 1, 1), 5);
    EXPECT_EQ(sameLevelLine(listing, 5, -1), 1);
    EXPECT_EQ(sameLevelLine(listing, 2, -1), 2);
}

TEST_F(TreeView, SelectingALineScrollsItToTheMiddle)
{
    for (int i = 0; i < 29; ++i)
        dir("d" + std::to_string(100 + i));
    PanelState& holder = panels[0];
    scanComplete(holder);
    PanelState listing;
    ASSERT_EQ(buildTreeListing(listing, holder), 30);
    struct Row {
        int line, top;
    } rows[] = {{3, 0}, {4, 0}, {5, 1}, {12, 8}, {28, 20}, {29, 20}};
    for (const Row& r : rows) {
        selectTreeLine(listing, r.line, 10);
        EXPECT_EQ(listing.top, r.top) << r.line;
        EXPECT_EQ(listing.top + listing.cursorRow, r.line);
        EXPECT_EQ(listing.entries[r.line]->tagged, 1);
        int tagged = 0;
        for (int i = 0; i < listing.count; ++i)
            tagged += listing.entries[i]->tagged;
        EXPECT_EQ(tagged, 1) << "the line is marked alone";
    }
}

class TreeWindowTest : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        for (const char* d : {"alpha", "Program", "pro2", "proj", "zeta"})
            dir(d);
        scanComplete(panels[0]);
        panels[0].setPath("T:\\zeta");
    }
    // The search row of the 70-wide window on an 80 x 25 screen.
    static std::string searchRow() { return screenText(6, 20, 74, 20); }
};

TEST_F(TreeWindowTest, TypedLettersFindNamesInAnyCaseAndWrapOnce)
{
    std::string atEnter;
    const auto steps = text("prox") + std::vector<Step>{key(13)};
    play(steps, [&](int n) {
        if (n == 4)
            atEnter = searchRow();
    });
    Estring out;
    EXPECT_EQ(treeWindow(panels[0], out, 70), 0);
    EXPECT_STREQ(out.c_str(), "T:\\Program");
    EXPECT_EQ(atEnter.rfind("Search: pro ", 0), 0u) << "a letter that matches nothing is not taken: " << atEnter;
    EXPECT_NE(atEnter.find("Ctrl-Enter for next match"), std::string::npos);
}

// Under UTF-8 the search text and its cursor are in cells, and the branch
// lines stay glyphs before a name that starts with a combining mark.
TEST_F(TreeWindowTest, Utf8NamesAndSearchTextTakeTheirCells) {
    sys::setCodePageSetting(1208);
    resetScreenForTest(25, 80);
    const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本
    dir(nihon);
    dir("\xCC\x81mark");
    scanComplete(panels[0]);
    std::string row, tree;
    int col = -1, line = -1;
    play(text("\xE6\x97\xA5") + std::vector<Step>{key(13)}, [&](int n) {
        if (n != 3) return;
        row = searchRow();
        getCursorPos(col, line);
        tree = screenText(6, 3, 74, 19);
    });
    Estring out;
    EXPECT_EQ(treeWindow(panels[0], out, 70), 0);
    EXPECT_EQ(std::string(out.c_str()), "T:\\" + nihon);
    EXPECT_EQ(row.rfind("Search: \xE6\x97\xA5 ", 0), 0u) << row;
    EXPECT_EQ(col, 5 + 9 + 2) << "behind the two cells of the character";
    EXPECT_NE(tree.find("\xE2\x94\x9C\xE2\x94\x80 \xCC\x81mark"), std::string::npos)
        << tree;  // ├─, the mark on a blank
    sys::setCodePageSetting(0);
}

// Typed one byte per key, the search text takes whole characters up to 20
// cells, and Backspace takes a whole character back.
TEST_F(TreeWindowTest, Utf8SearchTextStopsAtTwentyCellsBetweenCharacters) {
    sys::setCodePageSetting(1208);
    resetScreenForTest(25, 80);
    std::string name;
    for (int i = 0; i < 12; ++i) name += "\xE6\x97\xA5";  // 日, two cells each
    dir(name);
    scanComplete(panels[0]);
    std::string full, afterBackspace;
    const auto steps = text(name.c_str()) + std::vector<Step>{key(8), key(13)};
    const int typed = static_cast<int>(name.size());
    play(steps, [&](int n) {
        if (n == typed) full = searchRow();
        if (n == typed + 1) afterBackspace = searchRow();
    });
    Estring out;
    EXPECT_EQ(treeWindow(panels[0], out, 70), 0);
    EXPECT_EQ(std::string(out.c_str()), "T:\\" + name);
    EXPECT_EQ(full.rfind("Search: " + name.substr(0, 30) + " ", 0), 0u) << full;
    EXPECT_EQ(afterBackspace.rfind("Search: " + name.substr(0, 27) + "   ", 0), 0u) << afterBackspace;
    sys::setCodePageSetting(0);
}

TEST_F(TreeWindowTest, CtrlEnterFindsTheNextMatch)
{
    play(text("pro") + std::vector<Step>{key(10), key(13)});
    Estring out;
    EXPECT_EQ(treeWindow(panels[0], out, 70), 0);
    EXPECT_STREQ(out.c_str(), "T:\\pro2");
}

TEST_F(TreeWindowTest, KeysMoveAndEscGivesNothing)
{
    play(keys({1071, 1080, 1080, 1160, 13}));  // Home, Down, Down, Alt-Down, Enter
    Estring out;
    EXPECT_EQ(treeWindow(panels[0], out, 70), 0);
    EXPECT_STREQ(out.c_str(), "T:\\pro2");
    play({key(27)});
    out = "kept";
    EXPECT_EQ(treeWindow(panels[0], out, 70), -1);
    EXPECT_STREQ(out.c_str(), "kept");
}

TEST_F(TreeWindowTest, CtrlRScansAgain)
{
    // The scan looks for Esc between directories: the idle steps are what it sees.
    play({key(18), Step(), Step(), Step(), Step(), key(1079), key(13)}, [&](int n) {
        if (n == 0)
            dir("zz/inner");
    });
    Estring out;
    EXPECT_EQ(treeWindow(panels[0], out, 38), 0);
    EXPECT_STREQ(out.c_str(), "T:\\zz\\inner");
    EXPECT_NE(treeBytes().find("1zz\n2inner\n"), std::string::npos) << "the new scan is written";
}

TEST_F(TreeWindowTest, ADoubleClickChoosesTheRow)
{
    // Columns 4 to 75, rows 2 to 21; the tree rows start at screen row 3.
    play({mouse(4, 20, 3 + 2)});
    Estring out;
    EXPECT_EQ(treeWindow(panels[0], out, 70), 0);
    EXPECT_STREQ(out.c_str(), "T:\\alpha");
    play({mouse(0, 20, 3 + 1), mouse(6, 20, 3 + 1)});  // press, then the right button's release
    EXPECT_EQ(treeWindow(panels[0], out, 70), 0);
    EXPECT_STREQ(out.c_str(), "T:\\Program");
    play({mouse(5, 1, 1)});  // a left release outside
    EXPECT_EQ(treeWindow(panels[0], out, 70), -1);
}

TEST_F(TreeView, TheFirstWindowScansAndEscThereLeavesIt)
{
    dir("a/b");
    PanelState& p = panels[0];
    // The scan looks for Esc between directories and takes any key it finds;
    // the idle steps are what it sees.
    play({Step(), Step(), Step(), Step(), Step(), key(13)});
    Estring out;
    EXPECT_EQ(treeWindow(p, out, 38), 0) << "scanned, then Enter on the current line";
    EXPECT_STREQ(out.c_str(), "T:\\");
    EXPECT_TRUE(p.treeComplete);
    EXPECT_FALSE(treeBytes().empty()) << "the scanned tree is written";

    freeSubtree(p.treeRoot);
    p.treeRoot = nullptr;
    p.treeComplete = false;
    play({key(27)});
    EXPECT_EQ(treeWindow(p, out, 38), -1);
    EXPECT_EQ(p.treeRoot, nullptr);
}

TEST_F(TreeView, ATreePanelShowsTheOtherPanelsTreeAtItsDirectory)
{
    dir("a/x");
    dir("b");
    PanelState& files = panels[0];
    PanelState& tree = panels[1];
    files.setPath("T:\\a\\x");
    tree.style = STYLE_TREE;
    showTreeInPanel(tree);
    ASSERT_EQ(tree.count, 4);
    EXPECT_TRUE(files.treeComplete) << "a scanned tree of more than its root is complete";
    EXPECT_STREQ(treeLinePath(tree, tree.currentIndex()).c_str(), "T:\\a\\x");

    // Enter on a line changes the other panel there.
    tree.cursorRow = 3;
    tree.top = 0;
    ASSERT_TRUE(enterTreeLine(tree));
    EXPECT_STREQ(files.path, "T:\\b");
}

}  // namespace
