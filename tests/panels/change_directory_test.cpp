// changeDirectory on real directories: the path walked component by
// component with the letter case of the disk, nothing changed when the walk
// fails; and promptPath. (The walk through archives is tested with the
// archive readers.)
#include <gtest/gtest.h>

#include <string>

#include "panels/change_directory.h"
#include "panels/panel_state.h"
#include "panels/read_panel.h"
#include "panels/temp_tree.h"
#include "screen/screen.h"
#include "foundation/config.h"

namespace {

class ChangeDirectory : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetScreenForTest(25, 80);
        resetConfig();
        allocatePanels();
        panels[0].setPath(tree.system.c_str());
        panels[0].showing = true;
    }
    void TearDown() override { releasePanels(); }

    TempTree tree;
};

TEST_F(ChangeDirectory, TakesDirectoriesOnlyWithTheirCaseOnDisk)
{
    tree.dir("sub/Deeper");
    tree.file("x.txt", 3);
    PanelState& p = panels[0];
    EXPECT_TRUE(changeDirectory(p, "sub"));
    EXPECT_EQ(std::string(p.path), tree.sysPath("sub"));
    EXPECT_TRUE(changeDirectory(p, "DEEPER"));
    EXPECT_EQ(std::string(p.path), tree.sysPath("sub\\Deeper")) << "the letter case comes from the file system";
    EXPECT_FALSE(changeDirectory(p, tree.sysPath("x.txt").c_str())) << "a file that is no archive";
    EXPECT_FALSE(changeDirectory(p, tree.sysPath("missing").c_str()));
    EXPECT_FALSE(changeDirectory(p, ""));
    EXPECT_EQ(std::string(p.path), tree.sysPath("sub\\Deeper"));
    EXPECT_TRUE(changeDirectory(p, "..\\.."));
    EXPECT_EQ(std::string(p.path), tree.system);
    EXPECT_TRUE(changeDirectory(p, "C:\\"));
    EXPECT_STREQ(p.path, "C:\\");
}

TEST_F(ChangeDirectory, PromptPathIsTheDiskDirectory)
{
    PanelState& p = panels[0];
    p.setPath("C:");
    EXPECT_STREQ(promptPath(p).c_str(), "C:\\");
    p.setPath(tree.system.c_str());
    EXPECT_EQ(std::string(promptPath(p).c_str()), tree.system);
}

}  // namespace
