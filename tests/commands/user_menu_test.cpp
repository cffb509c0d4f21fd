// The menu file, the menu's run of an entry, and the choice of the View and
// Edit commands from the associations and the settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "commands/command_hooks.h"
#include "commands/user_menu.h"
#include "panels/associations.h"
#include "foundation/os_services.h"
#include "panels/panel_state.h"
#include "panels/panel_tags.h"
#include "panels/read_panel.h"
#include "panels/temp_tree.h"
#include "foundation/config.h"
#include "platform/codepage.h"

namespace {

// Gives an empty string when the file can't be opened.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A title line starts in the first column and needs a known key before its colon: F13, `ab` and
// the line without a colon make no entry. Indented lines belong to the title above them.
TEST(MenuFile, TitleLinesMakeEntriesWithTheirKeys) {
    buildCaseTables();
    const std::string text =
        "x: Lower x\r\n  echo one\r\n\r\n  echo two  \r\n"
        "F11 : Eleven\r\n\tcd sub\r\n"
        "F2:Two\r\n"
        "F13: no such key\r\n  ignored\r\n"
        "ab: two letters\r\n"
        "no colon here\r\n"
        "  orphan command\r\n"
        "F12: Twelve";
    MenuStore entries;
    // The result is the width of the widest title, counted with the blank after the colon: ` Lower
    // x` takes 8 cells, ` Eleven` and ` Twelve` take 7.
    EXPECT_EQ(parseMenu(text, entries), 8);
    ASSERT_EQ(entries.count, 4);
    struct Want { uint16_t key; const char* keyText; const char* title; };
    const Want want[] = {{'X', "X", " Lower x"}, {1133, "F11", " Eleven"}, {1060, "F2", "Two"}, {1134, "F12", " Twelve"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(entries.at(i)->key, want[i].key) << i;
        EXPECT_STREQ(entries.at(i)->keyText.c_str(), want[i].keyText) << i;
        EXPECT_STREQ(entries.at(i)->title.c_str(), want[i].title) << i;
    }
    // Command lines lose their surrounding blanks, and the empty line between them is dropped.
    EXPECT_EQ(menuCommandLines(text, entries.at(0)->position), (std::vector<std::string>{"echo one", "echo two"}));
    EXPECT_EQ(menuCommandLines(text, entries.at(1)->position), (std::vector<std::string>{"cd sub"}));
    // This entry has no commands: the F13 line right after it ends it even though that line is no
    // valid entry, so `ignored` isn't taken over.
    EXPECT_TRUE(menuCommandLines(text, entries.at(2)->position).empty());
    EXPECT_TRUE(menuCommandLines(text, entries.at(3)->position).empty());
}

// The menu is as wide as its longest title in cells: under UTF-8 a title's
// bytes are more than its cells.
TEST(MenuFile, TitlesAreMeasuredInCells) {
    buildCaseTables();
    const std::string text =
        "x: \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\r\ny: \xD0\x9F\xD1\x80\xD0\xB8\r\n";  // 日本語, При
    // The blank and three double-width characters make 1 + 6 = 7 cells under 1208. Under 437 each
    // of the 9 bytes is a cell, which gives 10.
    for (unsigned cp : {1208u, 437u}) {
        sys::setCodePageSetting(cp);
        MenuStore entries;
        EXPECT_EQ(parseMenu(text, entries), cp == 1208 ? 7 : 10) << cp;
    }
    // The setting outlives the test, so the loop's last value, 437, must not stay in force.
    sys::setCodePageSetting(0);
}

class MenuRunTest : public testing::Test {
protected:
    void SetUp() override {
        resetConfig();
        buildCaseTables();
        allocatePanels();
        PanelState& p = panels[0];
        p.setPath(tree.system.c_str());
        copyText(p.listedPath, PanelState::pathSize, p.path);
        p.showing = true;
        p.pageSize = 20;
    }
    void TearDown() override {
        viewerAssociations().clear();
        editorAssociations().clear();
        releasePanels();
    }
    TempTree tree;
};

TEST_F(MenuRunTest, CdLineMovesTheFollowingLinesAndThePanel) {
    tree.dir("sub");
    readPanel(panels[0]);
    // The directory change has to happen in the program itself, since a child shell's cd would be
    // lost before the next line runs.
    runMenuEntry({"cd sub", "echo here > made.txt"}, 0);
    EXPECT_EQ(slurp(tree.host / "sub" / "made.txt"), "here\n");
    EXPECT_EQ(std::string(panels[0].path), tree.sysPath("sub"));
}

TEST_F(MenuRunTest, TargetLinesRunPerTaggedFileAndAFailureEndsOnlyThatLine) {
    for (const char* n : {"a", "b", "c"}) tree.file(n);
    readPanel(panels[0]);
    PanelState& p = panels[0];
    for (int i = 0; i < p.count; ++i) setTag(p, i, 1);
    // !! is a literal exclamation mark, so the second part becomes `test a != b`. For a it
    // succeeds, for b it fails after b was logged, c is never tried, and the next menu line still
    // runs.
    runMenuEntry({"echo !t >> log; test !t !!= b", "echo after >> log"}, 0);
    EXPECT_EQ(slurp(tree.host / "log"), "a\nb\nafter\n");
}

TEST_F(MenuRunTest, MenuInTheDirectoryOrAParentHidesTheMainOne) {
    tree.dir("one/two");
    const Estring main = programFile(MENU_FILE_KIND);
    const int slash = main.findLast('\\');
    // The local menu must have the main menu's file name, so the part after the last backslash is
    // taken from there.
    const std::string leaf = main.mid(static_cast<unsigned>(slash + 1)).c_str();
    std::ofstream(tree.host / "one" / leaf) << "x: local\r\n";
    panels[0].setPath(tree.sysPath("one/two").c_str());
    // The search starts in `one/two`, finds nothing there and goes up to `one`.
    EXPECT_EQ(std::string(findMenuFile(0, false).c_str()), tree.sysPath("one/" + leaf));
    EXPECT_STREQ(findMenuFile(0, true).c_str(), main.c_str()) << "Shift-F2 takes the main menu";
}

TEST_F(MenuRunTest, ViewAndEditCommandsFromAssociationsThenSettings) {
    config().Viewer = "less";
    config().Viewer2 = "most";
    config().Editor = "";
    config().Editor2 = "nano";
    viewerAssociations().addPair("*.md|*.txt", "glow");
    editorAssociations().addPair("*.c", "vim");
    // 1061 and 1062 try the associations first, then Viewer or Editor; 1106 and 1107 go straight
    // to Viewer2 or Editor2. So `main.c` gives `vim` with 1062 but `nano` with 1107.
    EXPECT_STREQ(pickCommand(1061, "read.md", 0).c_str(), "glow");
    EXPECT_STREQ(pickCommand(1061, "x.bin", 0).c_str(), "less");
    EXPECT_STREQ(pickCommand(1106, "read.md", 0).c_str(), "most") << "Alt-F3 takes Viewer2 directly";
    EXPECT_STREQ(pickCommand(1062, "main.c", 0).c_str(), "vim");
    EXPECT_STREQ(pickCommand(1062, "main.h", 0).c_str(), "") << "the internal editor";
    EXPECT_STREQ(pickCommand(1107, "main.c", 0).c_str(), "nano");
}

}  // namespace
