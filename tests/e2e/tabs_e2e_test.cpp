// Panel tabs in a real terminal: opening, switching and closing them (each
// keeps its directory, cursor and tags), a copy into the other panel's tab,
// the swap of panels with their tabs, a click on a tab's name, and the tabs
// kept over a restart unless SaveTabs is off.
#include "e2e/vn_session.h"

#include <chrono>
#include <fstream>
#include <thread>

using e2e::VnSession;

namespace {

class TabsE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        e2e::writeFile(s.work / "one" / "a1", 10);
        e2e::writeFile(s.work / "one" / "a2", 20);
        e2e::writeFile(s.work / "two" / "b1", 30);
    }
    // Wide enough for the whole paths beside the tab names.
    void startVn()
    {
        ASSERT_TRUE(s.start(160, 25));
        ASSERT_TRUE(s.waitFor("10Quit"));
    }
    // A second run in the same directories, once the first one's server is gone.
    void restartVn()
    {
        s.tmux({"kill-server"});
        bool started = false;
        for (int attempt = 0; attempt < 20 && !started; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            started = s.start(160, 25);
        }
        ASSERT_TRUE(started);
        ASSERT_TRUE(s.waitFor("10Quit"));
    }
    // The active panel changes to `dir` by the command line.
    void cd(const e2e::fs::path& dir)
    {
        s.literal("cd " + e2e::systemPath(dir));
        s.keys({"Enter"});
        ASSERT_TRUE(s.waitRow(0, e2e::systemPath(dir) + "\\ "));
    }
    // The left panel's top border and status line.
    std::string leftTop() { return s.row(0).substr(0, s.row(0).find("\u2557") + 3); }
    bool leftStatus(const std::string& text) { return s.waitRow(21, "\u2551" + text); }

    VnSession s;
};

TEST_F(TabsE2E, EachTabKeepsItsDirectoryCursorAndTags)
{
    startVn();
    cd(s.work / "one");
    const std::string single = leftTop();
    EXPECT_EQ(single.find(" one "), std::string::npos) << single;
    s.keys({"Down", "Insert"});  // a1 tagged, the cursor on a2
    ASSERT_TRUE(s.waitFor("10 bytes in 1 selected file"));

    s.keys({"M-F12"});  // a new tab on the same directory, without the tags
    ASSERT_TRUE(s.waitRow(0, " one \u2550 " + e2e::systemPath(s.work / "one") + "\\ "));
    ASSERT_TRUE(leftStatus("a2 "));
    EXPECT_EQ(s.screen().find("selected file"), std::string::npos) << s.screen();
    cd(s.work / "two");
    ASSERT_TRUE(s.waitRow(0, " one \u2550 " + e2e::systemPath(s.work / "two") + "\\ "));

    s.keys({"C-F11"});  // back to the first tab
    ASSERT_TRUE(s.waitRow(0, "\u2554 " + e2e::systemPath(s.work / "one") + "\\ \u2550 two "));
    ASSERT_TRUE(s.waitFor("10 bytes in 1 selected file"));
    s.keys({"Insert"});  // the cursor came back on a2, which gets tagged
    ASSERT_TRUE(s.waitFor("30 bytes in 2 selected files"));

    s.keys({"C-F12"});
    ASSERT_TRUE(s.waitRow(0, " one \u2550 " + e2e::systemPath(s.work / "two") + "\\ "));
    ASSERT_TRUE(leftStatus(".. "));
    EXPECT_EQ(s.screen().find("selected file"), std::string::npos) << s.screen();

    s.keys({"M-F11"});  // closing the second tab leaves the first, as a single tab
    ASSERT_TRUE(s.waitFor("30 bytes in 2 selected files"));
    EXPECT_EQ(leftTop(), single);
}

TEST_F(TabsE2E, AClickOnATabsNameChoosesIt)
{
    startVn();
    cd(s.work / "one");
    s.keys({"M-F12"});
    ASSERT_TRUE(s.waitRow(0, " one \u2550 "));
    cd(s.work / "two");
    // " one " starts in column 1.
    s.click(3, 0);
    ASSERT_TRUE(s.waitRow(0, "\u2554 " + e2e::systemPath(s.work / "one") + "\\ \u2550 two "));
    EXPECT_EQ(s.screen().find("Left"), std::string::npos) << "no menu bar: " << s.screen();
}

TEST_F(TabsE2E, F5CopiesIntoTheOtherPanelsTabAndCtrlUSwapsTheTabs)
{
    startVn();
    s.keys({"Tab"});  // the right panel gets a second tab on two/
    s.keys({"M-F12"});
    ASSERT_TRUE(s.waitFor(" work \u2550 "));
    cd(s.work / "two");
    s.keys({"Tab"});
    cd(s.work / "one");
    s.keys({"Down"});
    ASSERT_TRUE(leftStatus("a1 "));
    s.keys({"F5"});
    ASSERT_TRUE(s.waitFor("Copy \"a1\" to"));
    EXPECT_NE(s.screen().find(e2e::systemPath(s.work / "two")), std::string::npos) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone("Copy \"a1\" to"));
    ASSERT_TRUE(e2e::fs::exists(s.work / "two" / "a1"));
    EXPECT_FALSE(e2e::fs::exists(s.work / "a1"));

    // Ctrl-U: the right panel's tabs come to the left, and stay with it.
    s.keys({"C-u"});
    ASSERT_TRUE(s.waitRow(0, "\u2554 work \u2550 " + e2e::systemPath(s.work / "two") + "\\ "));
    s.keys({"Tab", "C-F11"});  // the left panel is active again after the swap
    ASSERT_TRUE(s.waitRow(0, "\u2554 " + e2e::systemPath(s.work) + "\\ \u2550 two "));
}

TEST_F(TabsE2E, TabsComeBackAfterARestartUnlessSaveTabsIsOff)
{
    startVn();
    cd(s.work / "one");
    s.keys({"Down", "Insert"});
    ASSERT_TRUE(s.waitFor("1 selected file"));
    s.keys({"M-F12"});
    ASSERT_TRUE(s.waitRow(0, " one \u2550 "));
    cd(s.work / "two");
    s.keys({"F10"});
    ASSERT_TRUE(s.waitFor("Are you sure"));
    s.keys({"y"});
    ASSERT_EQ(s.waitExit(), 0);
    ASSERT_TRUE(e2e::fs::exists(s.stateDir() / "vn.tab"));

    restartVn();
    ASSERT_TRUE(s.waitRow(0, " one \u2550 " + e2e::systemPath(s.work / "two") + "\\ "));
    s.keys({"C-F11"});
    ASSERT_TRUE(s.waitRow(0, "\u2554 " + e2e::systemPath(s.work / "one") + "\\ \u2550 two "));
    ASSERT_TRUE(s.waitFor("10 bytes in 1 selected file"));
    s.keys({"Insert"});  // the cursor came back on a2
    ASSERT_TRUE(s.waitFor("30 bytes in 2 selected files"));
    s.keys({"F10"});
    ASSERT_TRUE(s.waitFor("Are you sure"));
    s.keys({"y"});
    ASSERT_EQ(s.waitExit(), 0);

    // With the setting off the saved tabs are not read, and none are written.
    e2e::fs::create_directories(s.configDir());
    std::ofstream(s.configDir() / "vn.ini", std::ios::binary) << "[General Options]\r\nSaveTabs=0\r\n";
    restartVn();
    EXPECT_EQ(s.row(0).find(" two "), std::string::npos) << s.row(0);
    EXPECT_EQ(s.row(0).find(" one "), std::string::npos) << s.row(0);
    s.keys({"F10"});
    ASSERT_TRUE(s.waitFor("Are you sure"));
    s.keys({"y"});
    ASSERT_EQ(s.waitExit(), 0);
    EXPECT_FALSE(e2e::fs::exists(s.stateDir() / "vn.tab"));
}

}  // namespace
