// The mouse wheel in the real program: three lines per notch in the viewer and
// in a list, a page with Ctrl, and notches queued at once all count. The
// panels are in panels_e2e_test.cpp.
#include <fstream>

#include "e2e/vn_session.h"

using e2e::VnSession;
namespace fs = std::filesystem;

namespace {

TEST(WheelE2E, ViewerScrollsThreeLinesPerNotch)
{
    VnSession s;
    {
        std::ofstream out(s.work / "lines.txt", std::ios::binary);
        for (int i = 1; i <= 300; ++i)
            out << "line " << i << "\n";
    }
    ASSERT_TRUE(s.start(80, 25, {"/v", e2e::systemPath(s.work / "lines.txt")}));
    // The first line shown, below the title row.
    auto top = [&](const std::string& line) {
        return s.waitUntil([&](const std::string&) { return s.row(1) == line; }, "\"" + line + "\" at the top");
    };
    ASSERT_TRUE(top("line 1"));
    s.mouse(65, 10, 5, false);
    ASSERT_TRUE(top("line 4"));
    s.bytes("\x1b[<65;11;6M\x1b[<65;11;6M");
    ASSERT_TRUE(top("line 10"));
    s.mouse(64, 10, 5, false);
    ASSERT_TRUE(top("line 7"));
    s.mouse(81, 10, 5, false);  // Ctrl+wheel: a page
    ASSERT_TRUE(top("line 29"));  // the 23 rows less one
}

// The user menu's list: two notches down and one up leave the cursor on the
// fourth entry, which Enter runs.
TEST(WheelE2E, ListMovesThreeEntriesPerNotch)
{
    VnSession s;
    {
        e2e::fs::create_directories(s.configDir());
        std::ofstream menu(s.configDir() / "vn.mnu", std::ios::binary);
        for (char k = 'a'; k <= 'j'; ++k)
            menu << k << ": Entry " << k << "\r\n  echo " << k << " > " << k << ".out\r\n";
    }
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("1Help"));
    s.keys({"F2"});
    ASSERT_TRUE(s.waitFor("Entry j"));
    s.bytes("\x1b[<65;40;8M\x1b[<65;40;8M\x1b[<64;40;8M");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitUntil([&](const std::string&) { return fs::exists(s.work / "d.out"); }, "d.out written"));
    for (char k : {'a', 'b', 'c', 'e', 'g', 'j'}) EXPECT_FALSE(fs::exists(s.work / (std::string(1, k) + ".out"))) << k;
}

}  // namespace

namespace {

// The top row of the panels: a left click opens the menu bar with the menu
// under the pointer pulled down, as a right click does; the left button held
// there scrolls the list up instead.
TEST(TopRowMouseE2E, ClicksOpenTheMenuUnderThePointerAndAHeldButtonScrolls)
{
    VnSession s;
    for (int i = 0; i < 5; ++i)
        e2e::writeFile(s.work / ("f" + std::to_string(i) + ".txt"), 1);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));

    s.click(19, 0);  // over "Commands"
    EXPECT_TRUE(s.waitFor("Tree                 Alt-F10")) << s.screen();
    s.keys({"Escape"});
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone("Alt-F10"));

    s.mouse(2, 44, 0, false);  // the right button over "Right"
    s.mouse(2, 44, 0, true);
    EXPECT_TRUE(s.waitUntil(
                    [&](const std::string&) {
                        const size_t at = s.row(2).find("Brief       AlSh-F1");
                        return at != std::string::npos && at > 40;
                    },
                    "the Right menu pulled down"))
        << s.screen();
    s.keys({"Escape"});
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone("AlSh-F1"));

    // Held: the cursor climbs to "..", and no menu opens.
    ASSERT_TRUE(s.stepUntilRow(21, "f3.txt", "Down", 6));
    s.mouse(0, 10, 0, false);
    EXPECT_TRUE(s.waitRow(21, "\u2551.."));
    s.mouse(0, 10, 0, true);
    EXPECT_EQ(s.screen().find("Alt-F10"), std::string::npos) << s.screen();
}

}  // namespace
