// The directory size count on real trees: totals, links, tags, the sizes kept
// in the tree and shown again by later listings.
#include <unistd.h>

#include "tree_fixture.h"

#include "panels/read_panel.h"

namespace {

// Each test starts from the same small tree, and the expected sums are written out as literals, so
// a size changed here must be changed in the tests too. The regular files below top come to 7 +
// 100 + 250 + 3 = 360 bytes; outside, other and loose.txt lie beside it to show what must stay out
// of its sum.
class SizeCount : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        file("top/f0", 7);
        file("top/a/f1", 100);
        file("top/b/c/f2", 250);
        file("top/b/c/.hidden", 3);
        dir("top/empty");
        file("outside/big", 5000);
        file("other/g", 40);
        file("loose.txt", 11);
        // Links count as themselves: neither the file nor the directory they
        // point at is counted.
        linkTarget = (root / "outside/big").string();
        symlink(linkTarget.c_str(), (root / "top/link").c_str());
        symlink((root / "outside").c_str(), (root / "top/b/dirlink").c_str());
        // A link's own size is the length of its target text. The temporary directory's path
        // varies from run to run, so the sum has to be worked out here.
        linkBytes = linkTarget.size() + (root / "outside").string().size();
    }
    PanelState& listRoot()
    {
        PanelState& p = panels[0];
        readPanel(p);
        return p;
    }
    // A successful search leaves the cursor on the entry. Tests depend on that, because
    // computeDirectorySizes(p, false) works on the cursor entry.
    DirEntry* entry(PanelState& p, const char* name)
    {
        return findName(p, name) ? p.current() : nullptr;
    }

    std::string linkTarget;
    uint64_t linkBytes = 0;
};

TEST_F(SizeCount, TheCursorDirectoryGetsTheSumOfEverythingBelow)
{
    PanelState& p = listRoot();
    scanComplete(p);
    DirEntry* top = entry(p, "top");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(computeDirectorySizes(p, false), 1);
    top = entry(p, "top");
    EXPECT_EQ(top->sizeKnown, 1);
    EXPECT_EQ(top->size, 7u + 100 + 250 + 3 + linkBytes);
    EXPECT_EQ(findDirNode(p.treeRoot, "T:\\top\\b", false)->size, int64_t(250 + 3 + (root / "outside").string().size()));
    // Counted and empty gives 0, which must stay distinct from the -1 of a directory not counted
    // yet.
    EXPECT_EQ(findDirNode(p.treeRoot, "T:\\top\\empty", false)->size, 0);
    EXPECT_EQ(findDirNode(p.treeRoot, "T:\\outside", false)->size, -1) << "not counted";

    // With RetainCount a later listing shows the kept size.
    config().RetainCount = 1;
    readPanel(p);
    top = entry(p, "top");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->sizeKnown, 1);
    EXPECT_EQ(top->size, 7u + 100 + 250 + 3 + linkBytes);
}

TEST_F(SizeCount, TaggedDirectoriesAreCountedAndTheTagTotalFollows)
{
    PanelState& p = listRoot();
    for (const char* name : {"top", "other", "loose.txt"}) {
        DirEntry* e = entry(p, name);
        ASSERT_NE(e, nullptr) << name;
        // Tagging by hand has to change the flag, the count and the byte total together, because
        // the count later corrects taggedBytes.
        e->tagged = 1;
        ++p.taggedCount;
        p.taggedBytes += e->size;
    }
    // Three entries are tagged but loose.txt is a file, so two are counted; its 11 bytes stay in
    // the total.
    EXPECT_EQ(computeDirectorySizes(p, true), 2);
    EXPECT_EQ(entry(p, "other")->size, 40u);
    EXPECT_EQ(p.taggedBytes, 11u + 40 + 7 + 100 + 250 + 3 + linkBytes);
}

TEST_F(SizeCount, NothingForFilesOrTheParentEntry)
{
    PanelState& p = listRoot();
    ASSERT_NE(entry(p, "loose.txt"), nullptr);
    EXPECT_EQ(computeDirectorySizes(p, false), 0);
    // The root has no parent entry, so the panel moves one level down to get one.
    p.setPath("T:\\top");
    readPanel(p);
    ASSERT_NE(entry(p, ".."), nullptr);
    EXPECT_EQ(computeDirectorySizes(p, false), 0);
}

TEST_F(SizeCount, EscStopsTheCount)
{
    PanelState& p = listRoot();
    ASSERT_NE(entry(p, "top"), nullptr);
    play({key(27)});
    // Stopped is -1, unlike the 0 for nothing to count.
    EXPECT_EQ(computeDirectorySizes(p, false), -1);
    EXPECT_EQ(entry(p, "top")->sizeKnown, 0);
}

TEST_F(SizeCount, DirectoriesNewToTheTreeAreAddedAndWritten)
{
    PanelState& p = listRoot();
    scanComplete(p);
    const int32_t before = p.treeNodeCount;
    dir("top/a/madeOutside");
    ASSERT_NE(entry(p, "top"), nullptr);
    computeDirectorySizes(p, false);
    EXPECT_EQ(p.treeNodeCount, before + 1);
    // The leading 3 is the level: T: is 0, top 1, a 2.
    EXPECT_NE(treeBytes().find("3madeOutside\n"), std::string::npos);
}

TEST_F(SizeCount, AListingKeepsAKnownSizeCurrent)
{
    PanelState& p = listRoot();
    scanComplete(p);
    ASSERT_NE(entry(p, "top"), nullptr);
    computeDirectorySizes(p, false);
    DirNode* a = findDirNode(p.treeRoot, "T:\\top\\a", false);
    ASSERT_EQ(a->size, 100);
    file("top/a/more", 23);
    p.setPath("T:\\top\\a");
    readPanel(p);
    // The node is updated in place: 100 + 23 = 123.
    EXPECT_EQ(a->size, 123) << "the listing's file bytes plus its counted subdirectories";
    dir("top/a/sub");
    readPanel(p);
    EXPECT_EQ(findDirNode(p.treeRoot, "T:\\top\\a", false)->size, -1) << "a subdirectory never counted makes it unknown";
}

}  // namespace
