// changeDirectory through a real ZIP archive made by zip: archives opened on
// the way and released when left, nothing changed when the walk fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "archives/archive.h"
#include "foundation/config.h"
#include "panels/change_directory.h"
#include "panels/listing_source.h"
#include "panels/panel_state.h"
#include "panels/read_panel.h"
#include "panels/temp_tree.h"
#include "screen/screen.h"

namespace {

// Opens a file as an archive for the directory walk and gives null when it is not a readable one,
// after deleting the object that failed. The cast holds because this opener makes the listing
// sources in these tests, so outer is null or an Archive.
ListingSource* openArchive(const char* file, ListingSource* outer)
{
    Archive* a = new Archive(file, static_cast<Archive*>(outer));
    if (a->status == 0)
        return a;
    delete a;
    return nullptr;
}

class ChangeDirectoryArchive : public ::testing::Test {
protected:
    // The opener has to be installed before the first changeDirectory, since the walk enters
    // pack.zip through it.
    void SetUp() override
    {
        resetScreenForTest(25, 80);
        resetConfig();
        setListingOpener(openArchive);
        allocatePanels();
        panels[0].setPath(tree.system.c_str());
        panels[0].showing = true;
    }
    void TearDown() override
    {
        releasePanels();
        setListingOpener(nullptr);
    }

    // As a member of the fixture the tree is destroyed after TearDown, so its files outlast the
    // panels that have archives in it open.
    TempTree tree;
};

TEST_F(ChangeDirectoryArchive, OpensTheArchivesOnTheWayAndReleasesThemWhenLeft)
{
    if (std::system("command -v zip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "zip is not installed";
    tree.file("src/docs/read.me", 10);
    tree.dir("dl");
    // zip runs inside src so that the stored names begin with docs; run from elsewhere with a
    // longer path, the archive would have other directories at its top.
    const std::string cmd = "cd '" + (tree.host / "src").string() + "' && zip -qr '" +
                            (tree.host / "dl/pack.zip").string() + "' docs";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    PanelState& p = panels[0];
    ASSERT_TRUE(changeDirectory(p, tree.sysPath("dl\\pack.zip\\docs").c_str()));
    ASSERT_NE(p.archive, nullptr);
    EXPECT_EQ(std::string(p.path), tree.sysPath("dl\\pack.zip\\docs"));
    readPanel(p);
    bool listed = false;
    for (int i = 0; i < p.count; ++i)
        listed |= std::string(p.entries[i]->name) == "read.me";
    EXPECT_TRUE(listed);

    // Comparing pointers shows that the same open archive is kept, not closed and opened again,
    // both after the failed walk and after "..".
    ListingSource* before = p.archive;
    EXPECT_FALSE(changeDirectory(p, tree.sysPath("dl\\pack.zip\\nothing").c_str()));
    EXPECT_EQ(p.archive, before) << "a failed walk leaves the panel as it was";
    EXPECT_TRUE(changeDirectory(p, ".."));
    EXPECT_EQ(std::string(p.path), tree.sysPath("dl\\pack.zip"));
    EXPECT_EQ(p.archive, before) << "still inside the archive";
    EXPECT_TRUE(changeDirectory(p, tree.sysPath("dl").c_str()));
    EXPECT_EQ(p.archive, nullptr) << "released when left";
}

// Inside an archive a component typed in another letter case takes the
// archive's spelling, as one on disk takes the file system's; with two
// spellings stored, the exact one wins.
TEST_F(ChangeDirectoryArchive, ComponentsInsideTheArchiveTakeTheArchivesSpelling)
{
    if (std::system("command -v zip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "zip is not installed";
    tree.file("src/docs/read.me", 10);
    tree.file("src/docs/Deep/note.txt", 3);
    // Twin and TWIN are separate directories only on a file system that tells letter case apart;
    // the different files in them show which one was reached.
    tree.file("src/Twin/lower.txt", 1);
    tree.file("src/TWIN/upper.txt", 1);
    tree.dir("dl");
    const std::string cmd = "cd '" + (tree.host / "src").string() + "' && zip -qr '" +
                            (tree.host / "dl/pack.zip").string() + "' docs Twin TWIN";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // In the first row the disk supplies the spelling of dl and pack.zip and the archive that of
    // docs. The last two rows differ in letter case only and must reach different directories.
    const struct {
        const char* typed;
        const char* reached;
        const char* listed;
    } cases[] = {
        {"DL/PACK.ZIP/DOCS", "dl/pack.zip/docs", "Deep read.me"},
        {"dl/pack.zip/dOcS/deep", "dl/pack.zip/docs/Deep", "note.txt"},
        {"dl/pack.zip/TWIN", "dl/pack.zip/TWIN", "upper.txt"},
        {"dl/pack.zip/Twin", "dl/pack.zip/Twin", "lower.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        PanelState& p = panels[0];
        // Going back to the top of the tree leaves the archive of the row before, so each walk
        // starts on disk and opens the archive anew.
        ASSERT_TRUE(changeDirectory(p, tree.sysPath("").c_str()));
        ASSERT_TRUE(changeDirectory(p, tree.sysPath(c.typed).c_str()));
        EXPECT_EQ(std::string(p.path), tree.sysPath(c.reached));
        readPanel(p);
        std::string names;
        for (int i = 0; i < p.count; ++i)
            names += std::string(p.entries[i]->name) + " ";
        // The names are joined in panel order, so this checks the order too: ".." first, then the
        // directory Deep ahead of read.me.
        EXPECT_EQ(names, std::string(".. ") + c.listed + " ");
    }
}

}  // namespace
