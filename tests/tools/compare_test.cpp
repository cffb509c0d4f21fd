// Directory compare on pairs of real directories read into the two panels.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "foundation/config.h"
#include "foundation/user_prompt.h"
#include "panels/panel_state.h"
#include "panels/read_panel.h"
#include "panels/temp_tree.h"
#include "screen/screen.h"
#include "tools/directory_compare.h"

namespace fs = std::filesystem;

namespace {

std::string prompts;
uint8_t recordPrompt(const char* message, const char*, int) {
    prompts += message;
    prompts += "\n";
    return 121;
}

class ComparePair : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so both trees start out fresh and a
    // test puts in just the files it compares.
    TempTree left, right;
    // The start of a minute, well in the past: the packed times count two
    // seconds as one unit only within a minute.
    fs::file_time_type base = [] {
        // The cast drops fractions of a second, and subtracting the clock's seconds within the
        // minute lands on a full minute. At 12:34:56 this gives 12:33:00 two days earlier. With an
        // odd or fractional start, an offset of 2 or 4 seconds could come out as a different
        // number of two-second units.
        auto t = std::chrono::time_point_cast<std::chrono::seconds>(fs::file_time_type::clock::now()) -
                 std::chrono::hours(48);
        return t - std::chrono::seconds(std::chrono::duration_cast<std::chrono::seconds>(
                                            std::chrono::system_clock::now().time_since_epoch()).count() % 60) -
               std::chrono::minutes(1);
    }();

    void SetUp() override {
        resetConfig();
        resetScreenForTest(25, 80);
        allocatePanels();
        prompts.clear();
        // Questions are answered by the recorder from here on, so a test does not wait for a key.
        // TearDown takes it out again before the panels are released.
        setUserPrompt(recordPrompt);
    }
    void TearDown() override {
        setUserPrompt(nullptr);
        releasePanels();
    }
    void put(TempTree& t, const std::string& name, const std::string& text, int secondsLater = 0) {
        std::ofstream(t.host / name, std::ios::binary) << text;
        // The temporary stream above is closed at the end of its statement, so no later flush can
        // overwrite the time set here. Binary mode keeps the file size equal to the text length,
        // which the size tests count on.
        fs::last_write_time(t.host / name, base + std::chrono::seconds(secondsLater));
    }
    // Reads both panels, compares, and gives the tagged names as "L:name" and "R:name".
    std::set<std::string> compare() {
        // Both directories are read anew on each call, so a test can change one setting and
        // compare again. The expectations rely on tags of the preceding call being gone: the last
        // comparison in DateAndTime must come out empty although the one before it tagged two
        // files.
        TempTree* trees[2] = {&left, &right};
        for (int side = 0; side < 2; ++side) {
            PanelState& p = panels[side];
            p.setPath(trees[side]->system.c_str());
            p.showing = true;
            p.pageSize = 10;
            readPanel(p);
        }
        compareTagPanels(panels[0], panels[1]);
        std::set<std::string> out;
        // The side prefix keeps the same name apart in the two panels, so "L:a.c" and "R:a.c" can
        // both be in the set. Being a set, the result does not depend on the sort order of the
        // panels.
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < panels[side].count; ++i)
                if (panels[side].entries[i]->tagged) out.insert((side ? "R:" : "L:") + std::string(panels[side].entries[i]->name));
        return out;
    }
};

// The right file is later by 0 seconds for same.txt, by 2 for two.txt and by 4 for four.txt, which
// is 0, 1 and 2 units; for old.txt the left file is 5 units later. One unit still counts as equal,
// two do not.
TEST_F(ComparePair, DateAndTime) {
    put(left, "same.txt", "a");
    put(right, "same.txt", "a");
    put(left, "two.txt", "a");
    put(right, "two.txt", "a", 2);   // one unit: neither
    put(left, "four.txt", "a");
    put(right, "four.txt", "a", 4);  // right newer
    put(left, "old.txt", "a", 10);
    put(right, "old.txt", "a");      // left newer
    TCONFIG& c = config();
    c.CMPUnmatched = 0;
    c.CMPTime = 1;
    EXPECT_EQ(compare(), (std::set<std::string>{"R:four.txt", "L:old.txt"}));
    // Value 1 tagged the newer file of a pair; value 2 tags the older one, so the same two pairs
    // give the opposite sides.
    c.CMPTime = 2;
    EXPECT_EQ(compare(), (std::set<std::string>{"L:four.txt", "R:old.txt"}));
    // "Tag Different" wants more than two units (four seconds) apart.
    c.CMPTime = 3;
    // The limit is exclusive: four.txt is exactly two units apart and stays untagged, while
    // old.txt with its five units is tagged on both sides.
    EXPECT_EQ(compare(), (std::set<std::string>{"L:old.txt", "R:old.txt"}));
    c.CMPTime = 0;
    EXPECT_EQ(compare(), (std::set<std::string>{}));
}

// CMPSize 1 tags the larger file of a pair, 2 the smaller one and 3 both. Besides the pair
// grow.txt, the trees hold names that exist on one side; of these the two plain files are tagged,
// but descript.ion and the directories dir and rdir are not.
TEST_F(ComparePair, SizeAndUnmatched) {
    put(left, "grow.txt", "ab");
    put(right, "grow.txt", "abcd");
    put(left, "only-left.txt", "x");
    put(right, "only-right.txt", "x");
    put(left, "descript.ion", "x");
    fs::create_directory(left.host / "dir");
    fs::create_directory(right.host / "rdir");
    TCONFIG& c = config();
    c.CMPTime = 0;
    c.CMPSize = 1;
    c.CMPUnmatched = 1;
    EXPECT_EQ(compare(), (std::set<std::string>{"R:grow.txt", "L:only-left.txt", "R:only-right.txt"}));
    c.CMPSize = 2;
    c.CMPUnmatched = 0;
    EXPECT_EQ(compare(), (std::set<std::string>{"L:grow.txt"}));
    c.CMPSize = 3;
    EXPECT_EQ(compare(), (std::set<std::string>{"L:grow.txt", "R:grow.txt"}));
    // The totals of the panel must follow the tags. Each side has just grow.txt tagged, and the
    // right one holds the 4 bytes "abcd".
    EXPECT_EQ(panels[0].taggedCount, 1);
    EXPECT_EQ(panels[1].taggedBytes, 4u);
}

TEST_F(ComparePair, ContentsAndMask) {
    put(left, "a.c", "hello world");
    put(right, "a.c", "hello World");  // same size, one byte differs
    put(left, "b.c", "same");
    put(right, "b.c", "same");
    put(left, "c.h", "one");
    put(right, "c.h", "two");
    // The two big files have equal sizes and differ in the single byte at 650000, so a comparison
    // that stopped after the beginning of the file would miss it.
    std::string big(700000, 'z');
    put(left, "big.c", big);
    big[650000] = 'y';
    put(right, "big.c", big);
    TCONFIG& c = config();
    c.CMPTime = 0;
    c.CMPSize = 0;
    c.CMPUnmatched = 0;
    c.CMPContents = 1;
    c.CMPMask = "*.c";
    // The pair c.h differs as well but lies outside the mask "*.c", and b.c is equal, so neither
    // shows up.
    EXPECT_EQ(compare(), (std::set<std::string>{"L:a.c", "R:a.c", "L:big.c", "R:big.c"}));
    c.CMPMask = "";
    EXPECT_EQ(compare(), (std::set<std::string>{"L:a.c", "R:a.c", "L:big.c", "R:big.c", "L:c.h", "R:c.h"}));
}

TEST_F(ComparePair, ContentsOfAnUnreadableFileCountAsNoDifference) {
    put(left, "a.c", "hello");
    put(right, "a.c", "hellO");
    fs::permissions(right.host / "a.c", fs::perms::none);
    // Root may read a file whatever its permission bits say, so the test gives up that identity
    // for the comparison. The trees are opened to everybody first, because the other user must
    // still be able to enter them.
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        fs::permissions(left.host, fs::perms::all);
        fs::permissions(right.host, fs::perms::all);
        if (seteuid(65534) != 0) GTEST_SKIP() << "cannot take the identity of an ordinary user";
    }
    TCONFIG& c = config();
    c.CMPTime = 0;
    c.CMPContents = 1;
    const std::set<std::string> tagged = compare();
    // Root comes back before the result is checked and before the trees are removed. This works
    // because seteuid changes just the effective id and leaves the saved one in place.
    if (asRoot) {
        EXPECT_EQ(seteuid(0), 0);
    }
    // Both files have 5 bytes and differ in the last one, so they would be tagged if the right one
    // could be read. A failed read must not pass for a difference.
    EXPECT_EQ(tagged, (std::set<std::string>{}));
}

// The three results are 0 for equal contents, 1 for different ones and -1 when a file cannot be
// opened. "abc" against "abcd" gives 1: a common beginning is not enough when one file goes on.
TEST_F(ComparePair, CompareContentsResults) {
    put(left, "x", "abc");
    put(right, "x", "abc");
    put(right, "y", "abd");
    put(right, "longer", "abcd");
    const std::string l = left.sysPath("x");
    EXPECT_EQ(compareContents(l.c_str(), right.sysPath("x").c_str()), 0);
    EXPECT_EQ(compareContents(l.c_str(), right.sysPath("y").c_str()), 1);
    EXPECT_EQ(compareContents(l.c_str(), right.sysPath("longer").c_str()), 1);
    EXPECT_EQ(compareContents(l.c_str(), right.sysPath("missing").c_str()), -1);
}

}  // namespace
