// changeDirectory on real directories: the path walked component by
// component with the letter case of the disk, nothing changed when the walk
// fails; the hand-over of archive members to the archive layer; and
// promptPath. (The walk through real archives is tested with the readers.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/change_directory.h"
#include "panels/dir_entry.h"
#include "panels/listing_source.h"
#include "panels/panel_state.h"
#include "panels/read_panel.h"
#include "panels/temp_tree.h"
#include "screen/screen.h"
#include "foundation/config.h"

namespace {

// An archive seen only through the listing interface: `dirs` are the
// directories inside it; every source made is counted when released.
struct FakeSource : ListingSource {
    std::string shown;
    std::vector<std::string> dirs;
    ListingSource* outer;
    FakeSource(std::string s, std::vector<std::string> d, ListingSource* o)
        : shown(std::move(s)), dirs(std::move(d)), outer(o) {}
    // Releases only itself and not outer. The count therefore shows separately when the nested and
    // when the outer archive are let go.
    ~FakeSource() override { ++released; }
    // A known directory gives 0 and a ".." entry, any other gives 2. The comparison is exact, so a
    // path has to arrive in the same spelling as in dirs.
    unsigned first(const char* dir, uint32_t, DirEntry** out) override {
        for (const std::string& d : dirs)
            if (d == dir) {
                *out = makeDotDotEntry();
                return 0;
            }
        return 2;
    }
    // Never delivers an entry, so each listing ends after the ".." from first.
    unsigned next(DirEntry**) override { return 18; }
    void displayPath(Estring& out) const override { out = shown.c_str(); }
    const char* sourceFile() const override { return shown.c_str(); }
    ListingSource* outerSource() const override { return outer; }
    void totals(uint64_t& size, uint64_t& packed) const override { size = packed = 0; }
    void typeName(Estring& out) const override { out = "FAKE"; }
    static int released;
};
int FakeSource::released = 0;

ListingSource* openFake(const char* file, ListingSource* outer) {
    // The empty string is the root of the archive and "docs" its only subdirectory. The file is
    // not looked at, so it needs only to exist.
    return new FakeSource(file, {"", "docs"}, outer);
}

// Only docs\inner.zip is a member that opens as an archive.
std::vector<std::string> membersAsked;
ListingSource* openFakeMember(ListingSource& outer, const char* member) {
    // Recorded before the decision, so that refused members are seen by the test too.
    membersAsked.push_back(member);
    if (std::string(member) != "docs\\inner.zip") return nullptr;
    Estring shown;
    outer.displayPath(shown);
    // The shown path is the outer path plus the member, and the link to outer is what outerSource
    // returns later.
    return new FakeSource(std::string(shown.c_str()) + "\\" + member, {"", "x"}, &outer);
}

class ChangeDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        // Screen, configuration and panels are shared by all tests of the program, so each test
        // starts by setting them up afresh.
        resetScreenForTest(25, 80);
        resetConfig();
        allocatePanels();
        panels[0].setPath(tree.system.c_str());
        panels[0].showing = true;
    }
    void TearDown() override { releasePanels(); }

    TempTree tree;
};

TEST_F(ChangeDirectory, TakesDirectoriesOnlyWithTheirCaseOnDisk) {
    tree.dir("sub/Deeper");
    tree.file("x.txt", 3);
    PanelState& p = panels[0];
    EXPECT_TRUE(changeDirectory(p, "sub"));
    EXPECT_EQ(std::string(p.path), tree.sysPath("sub"));
    EXPECT_TRUE(changeDirectory(p, "DEEPER"));
    EXPECT_EQ(std::string(p.path), tree.sysPath("sub\\Deeper"))
        << "the letter case comes from the file system";
    // The three refused calls, for a plain file, a missing name and an empty path, must leave the
    // panel in sub\Deeper.
    EXPECT_FALSE(changeDirectory(p, tree.sysPath("x.txt").c_str())) << "a file that is no archive";
    EXPECT_FALSE(changeDirectory(p, tree.sysPath("missing").c_str()));
    EXPECT_FALSE(changeDirectory(p, ""));
    EXPECT_EQ(std::string(p.path), tree.sysPath("sub\\Deeper"));
    // Two steps up from sub\Deeper lead back to the root of the tree.
    EXPECT_TRUE(changeDirectory(p, "..\\.."));
    EXPECT_EQ(std::string(p.path), tree.system);
    EXPECT_TRUE(changeDirectory(p, "C:\\"));
    EXPECT_STREQ(p.path, "C:\\");
}

TEST_F(ChangeDirectory, MembersInsideAnArchiveAreHandedToTheArchiveLayer) {
    tree.file("pack.zip", 10);
    setListingOpener(openFake);
    setMemberOpener(openFakeMember);
    // Counter and list outlive a single test, so they are cleared before use.
    FakeSource::released = 0;
    membersAsked.clear();
    PanelState& p = panels[0];
    const std::string pack = tree.sysPath("pack.zip");

    // The walk opens pack.zip through openFake and finds docs through first. docs\inner.zip is not
    // a directory there, so it goes to openFakeMember, and x is then looked up in the new source.
    ASSERT_TRUE(changeDirectory(p, (pack + "\\docs\\inner.zip\\x").c_str()));
    EXPECT_EQ(std::string(p.path), pack + "\\docs\\inner.zip\\x");
    ASSERT_NE(p.archive, nullptr);
    ASSERT_NE(p.archive->outerSource(), nullptr);
    Estring outerShown;
    p.archive->outerSource()->displayPath(outerShown);
    EXPECT_EQ(std::string(outerShown.c_str()), pack);
    EXPECT_EQ(membersAsked, (std::vector<std::string>{"docs\\inner.zip"}))
        << "directories are not handed over";

    ListingSource* before = p.archive;
    EXPECT_FALSE(changeDirectory(p, (pack + "\\docs\\other.zip").c_str()));
    EXPECT_EQ(p.archive, before) << "a member that does not open leaves the panel as it was";
    // A count of zero shows that the failed walk gave up none of the sources the panel still uses.
    EXPECT_EQ(FakeSource::released, 0);
    EXPECT_TRUE(changeDirectory(p, (pack + "\\docs").c_str()));
    EXPECT_EQ(FakeSource::released, 1) << "the nested archive goes when the path leaves it";
    EXPECT_TRUE(changeDirectory(p, tree.system.c_str()));
    EXPECT_EQ(p.archive, nullptr);
    // Leaving the outer archive adds one to the release of the nested one, so each source was
    // released exactly once.
    EXPECT_EQ(FakeSource::released, 2);
    // The openers are global and would otherwise stay in force for the tests that follow.
    setListingOpener(nullptr);
    setMemberOpener(nullptr);
}

TEST_F(ChangeDirectory, PromptPathIsTheDiskDirectory) {
    PanelState& p = panels[0];
    p.setPath("C:");
    // A bare drive gets the backslash that makes it the root directory; a full path comes back
    // unchanged.
    EXPECT_STREQ(promptPath(p).c_str(), "C:\\");
    p.setPath(tree.system.c_str());
    EXPECT_EQ(std::string(promptPath(p).c_str()), tree.system);
}

}  // namespace
