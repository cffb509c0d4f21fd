/*
 * Drives the pop-up lists for commands, directories and stored paths with scripted keys, and
 * checks the drawn text, the return value and the effect on the panel or command line. play()
 * queues the keys; its callback gets the index of the key about to be read, which lets a test
 * capture the screen while a list or message is open. Commands go to a recorder instead of being
 * run. Extended keys are written as 1000 plus the scan code, so 1072 is Up and 1080 is Down.
 */
#include "commands/enter_command.h"
#include "panels/change_dir.h"
#include "dialogs/field_histories.h"
#include "tree/history_fixture.h"
#include "panels/panel_state.h"
#include "commands/history_lists.h"
#include "platform/codepage.h"

namespace {

// Lives outside the fixture because recordCommand is a free function; SetUp empties it for each
// test.
std::vector<std::string> ranCommands;
int recordCommand(PanelState*, int, const std::string& command) {
    ranCommands.push_back(command);
    // The command list passes this 2 on as its own result, which is how the tests tell a run from
    // a copy (1) and from Esc (0).
    return 2;
}

class HistoryListTest : public HistoryTest {
protected:
    void SetUp() override {
        HistoryTest::SetUp();
        config().panelRows = 5;
        allocatePanels();
        ranCommands.clear();
        enterHooks.runCommand = recordCommand;
    }
    void TearDown() override {
        // The hook is global, so it is taken out again before the next test.
        enterHooks.runCommand = nullptr;
        releasePanels();
        HistoryTest::TearDown();
    }
    // Entries are given oldest first; the last one is the newest, is drawn at the bottom and
    // starts out selected.
    void commands(std::initializer_list<const char*> list) {
        for (const char* c : list) addCommandHistory(c, true);
    }
    // Creates the directory and points panel 0 at it without reading it; the path tests compare
    // against this starting point.
    void startPanelIn(const std::string& rel) {
        std::filesystem::create_directories(host / rel);
        PanelState& p = panels[0];
        p.setPath(sysPath(rel).c_str());
        copyText(p.listedPath, PanelState::pathSize, p.path);
        p.showing = true;
        p.pageSize = 5;
    }
    std::string line;
};

TEST_F(HistoryListTest, HistoryListPictureAndEsc) {
    commands({"dir", "copy a.txt b.txt", "cls"});
    std::string picture, attrs;
    play(keys({27}), [&](int) {
        // The arguments are left, top, right and bottom. The box is 20 columns by 5 rows, so on an
        // 80 by 25 screen it starts at column (80 - 20) / 2 = 30 and row (25 - 5) / 2 = 10.
        picture = screenText(30, 10, 49, 14);
        attrs = screenAttrs(31, 11, 31, 13);
    });
    EXPECT_EQ(commandHistoryList(panels, 0, line), 0);
    // Longest entry 16, even, plus 2: 18 columns inside; three rows; centred.
    EXPECT_EQ(picture,
              "╔════ History ═════╗\n"
              "║ dir              ║\n"
              "║ copy a.txt b.txt ║\n"
              "║ cls              ║\n"
              "╚══════════════════╝");
    const uint8_t menu = colour(COLOUR_MENU), high = colour(COLOUR_MENU_HIGHLIGHT);
    char expect[16];
    // One hexadecimal attribute per row, top to bottom, for the first column inside the border.
    std::snprintf(expect, sizeof expect, "%02X\n%02X\n%02X", menu, menu, high);
    EXPECT_EQ(attrs, expect) << "the newest entry is selected";
    EXPECT_TRUE(line.empty());
    EXPECT_TRUE(ranCommands.empty());
}

TEST_F(HistoryListTest, EmptyHistoryShowsNothing) {
    // A known background makes any stray drawing show up in the later comparison.
    fillPattern(0x07);
    const std::string before = screenText(0, 0, 79, 24);
    play(keys({13}));
    EXPECT_EQ(commandHistoryList(panels, 0, line), 0);
    EXPECT_EQ(source_->remaining(), 1u) << "no key was read";
    EXPECT_FALSE(directoryHistoryList(panels, 0));
    EXPECT_EQ(screenText(0, 0, 79, 24), before);
}

TEST_F(HistoryListTest, EnterRunsCtrlEnterCopiesAltEnterRunsInTheBackground) {
    commands({"make", "ls -l", "cls"});
    // The selection starts on "cls", so one Up reaches "ls -l"; 10 is Ctrl+Enter, which copies the
    // entry and runs nothing.
    play(keys({1072, 10}));
    EXPECT_EQ(commandHistoryList(panels, 0, line), 1);
    EXPECT_EQ(line, "ls -l");
    EXPECT_TRUE(ranCommands.empty());

    play(keys({1072, 1072, 13}));
    EXPECT_EQ(commandHistoryList(panels, 0, line), 2);
    ASSERT_EQ(ranCommands, (std::vector<std::string>{"make"}));

    resetHistories();
    commands({"make", "ls -l"});
    config().Background = "detach";
    // With two entries one Up reaches "make". 1028 is Alt+Enter, which puts the Background text
    // and a blank in front. The recorder still holds the earlier run, so this one is at index 1.
    play(keys({1072, 1028}));
    EXPECT_EQ(commandHistoryList(panels, 0, line), 2);
    ASSERT_EQ(ranCommands.size(), 2u);
    EXPECT_EQ(ranCommands[1], "detach make");

    // The command run is the newest entry now (without its prefix).
    play(keys({10}));
    EXPECT_EQ(commandHistoryList(panels, 0, line, 3), 1);
    EXPECT_EQ(line, "mak") << "cut to the command line's length";
}

// Under UTF-8 the list is as wide as its longest entry in cells, a row longer
// than the list is cut between characters, and Ctrl+Enter cuts the command at
// the line's length without splitting a character.
TEST_F(HistoryListTest, Utf8EntriesAreMeasuredInCells) {
    // The code page is global: it is set before the screen is rebuilt and put back to 0 at the
    // end, or later tests would run under UTF-8.
    sys::setCodePageSetting(1208);
    resetScreenForTest(25, 80);
    const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 日本語: 6 cells, 9 bytes
    const std::string privet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // Привет
    commands({("echo " + nihon).c_str(), privet.c_str()});
    std::string picture;
    // 16 columns and 4 rows, centred: column (80 - 16) / 2 = 32 and row (25 - 4) / 2 = 10. Each
    // Japanese character takes two cells, so "echo " and three of them make 5 + 6 = 11.
    play(keys({27}), [&](int) { picture = screenText(32, 10, 47, 13); });
    commandHistoryList(panels, 0, line);
    // Longest entry 11 cells, even 12, plus 2: 14 inside.
    EXPECT_EQ(picture,
              "╔══ History ═══╗\n"
              "║ echo 日本語  ║\n"
              "║ Привет       ║\n"
              "╚══════════════╝");

    resetHistories();
    std::string wide;
    for (int i = 0; i < 40; ++i) wide += "\xE6\x97\xA5";  // 日 x 40: 80 cells
    commands({wide.c_str()});
    std::string row;
    // The box is three rows high from row 11, so its only entry is on row 12. After the margin 73
    // cells are left: 36 characters fill 72, and half a character cannot be drawn in the last one.
    play(keys({27}), [&](int) { row = screenText(3, 12, 76, 12); });
    commandHistoryList(panels, 0, line);
    // 74 cells: the margin, 36 characters and a blank where the 37th would not fit.
    std::string expected = " ";
    for (int i = 0; i < 36; ++i) expected += "\xE6\x97\xA5";
    EXPECT_EQ(row, expected + " ");

    resetHistories();
    commands({privet.c_str()});
    for (int room : {3, 4}) {
        play(keys({10}));
        EXPECT_EQ(commandHistoryList(panels, 0, line, room), 1);
        // Each Cyrillic letter takes two bytes. Room for 3 holds one whole letter, 2 bytes; room
        // for 4 holds two.
        EXPECT_EQ(line, privet.substr(0, room == 3 ? 2 : 4)) << room;
    }
    sys::setCodePageSetting(0);
}

TEST_F(HistoryListTest, SearchesWalkOlderAndNewer) {
    commands({"cd a", "x", "cd b", "y", "CD C"});
    // F7 "cd": from the selected entry (inclusive) towards older ones.
    play(keys({1065}) + text("cd") + keys({13, 10}));
    EXPECT_EQ(commandHistoryList(panels, 0, line), 1);
    EXPECT_EQ(line, "CD C");
    EXPECT_EQ(entries(*fieldHistory(0)), (std::vector<std::string>{"cd"}));

    struct Row {
        std::vector<Step> steps;
        const char* chosen;
    } rows[] = {
        {keys({1065, 13, 1090, 10}), "cd b"},               // Shift+F7: older than the selected one
        {keys({1065, 13, 1090, 1090, 10}), "cd a"},
        {keys({1065, 13, 2090, 2090, 1110, 10}), "cd b"},   // Alt+F7: newer
        {keys({1072, 1072, 1072, 1110, 10}), "cd b"},       // from "x": the next newer match
    };
    for (const Row& r : rows) {
        line.clear();
        play(r.steps);
        EXPECT_EQ(commandHistoryList(panels, 0, line), 1);
        EXPECT_EQ(line, r.chosen);
    }
}

TEST_F(HistoryListTest, SearchWithoutMatchSaysSo) {
    commands({"one", "two"});
    std::string box;
    play(keys({1065}) + text("zzz") + keys({13, 13, 10}), [&](int n) {
        // Key 5 is the Enter that closes the message: F7 is 0, the three letters are 1 to 3, and
        // the Enter that starts the search is 4.
        if (n == 5) box = screenText(0, 0, 79, 24);
    });
    EXPECT_EQ(commandHistoryList(panels, 0, line), 1);
    EXPECT_NE(box.find("String not found"), std::string::npos);
    EXPECT_EQ(line, "two") << "the selection stays";
}

TEST_F(HistoryListTest, ListSizeIsLimitedByTheScreen) {
    // Both limits are exceeded: 30 entries against 19 rows, and entry 3 has 201 characters against
    // 74 columns.
    for (int i = 0; i < 30; ++i) addCommandHistory((std::string(i == 3 ? 200 : 4, 'a') + std::to_string(i)).c_str(), true);
    uint8_t corners[4] = {};
    play(keys({27}), [&](int) {
        // Unlike screenText, at() takes the row first and then the column. The four values
        // expected are the double-line corners ╔ ╗ ╚ ╝ of the PC code page.
        corners[0] = videoBuffer().at(2, 2).ch;
        corners[1] = videoBuffer().at(2, 77).ch;
        corners[2] = videoBuffer().at(22, 2).ch;
        corners[3] = videoBuffer().at(22, 77).ch;
    });
    commandHistoryList(panels, 0, line);
    // 74 columns inside (80 - 6) and 19 rows (25 - 6): columns 2 ... 77, rows 2 ... 22.
    EXPECT_EQ(corners[0], 0xC9);
    EXPECT_EQ(corners[1], 0xBB);
    EXPECT_EQ(corners[2], 0xC8);
    EXPECT_EQ(corners[3], 0xBC);
}

TEST_F(HistoryListTest, DirectoryHistoryPictureAndChange) {
    startPanelIn("start");
    std::filesystem::create_directories(host / "one");
    std::filesystem::create_directories(host / "two");
    addDirectoryHistory(sysPath("one").c_str());
    addDirectoryHistory(sysPath("two").c_str());
    const std::string one = sysPath("one"), two = sysPath("two");
    // The title takes 19 columns, and the box is at least 21 wide inside. Longer paths widen it,
    // so the expected picture is computed from where the temporary directory happens to be. Both
    // names have three letters, so either path gives the same width.
    const int w = std::max(21, static_cast<int>(one.size()));
    std::string picture;
    const int left = (80 - (w + 2)) / 2;
    // The selection starts on "two", the newest; Up moves to "one" and Enter changes to it.
    play(keys({1072, 13}), [&](int n) {
        if (n == 0) picture = screenText(left, 10, left + w + 1, 13);
    });
    ASSERT_TRUE(directoryHistoryList(panels, 0));
    std::string title = " Directory History ";
    std::string border;
    // An odd remainder goes to the right: for w = 22 there is 1 line character before the title
    // and 2 after it.
    const int before = (w - static_cast<int>(title.size())) / 2;
    for (int i = 0; i < before; ++i) border += "═";
    border += title;
    for (int i = before + static_cast<int>(title.size()); i < w; ++i) border += "═";
    EXPECT_EQ(picture, "╔" + border + "╗\n║" + one + std::string(w - one.size(), ' ') + "║\n║" + two +
                           std::string(w - two.size(), ' ') + "║\n╚" + [&] {
                               std::string s;
                               for (int i = 0; i < w; ++i) s += "═";
                               return s;
                           }() + "╝");
    EXPECT_EQ(std::string(panels[0].path), one);
    EXPECT_EQ(std::string(panels[0].listedPath), one);
    // The history is rebuilt with just the deleted directory, so the first Enter picks it and the
    // second closes the message, which is on the screen at key 1. The panel must stay where it
    // was.
    std::filesystem::remove(host / "two");
    resetHistories();
    addDirectoryHistory(two.c_str());
    std::string box;
    play(keys({13, 13}), [&](int n) {
        if (n == 1) box = screenText(0, 0, 79, 24);
    });
    EXPECT_FALSE(directoryHistoryList(panels, 0));
    EXPECT_NE(box.find("Invalid directory"), std::string::npos);
    EXPECT_EQ(std::string(panels[0].path), one);
}

TEST_F(HistoryListTest, StoredPathsPicture) {
    storedDirectory(0) = "C:\\OS2";
    storedDirectory(2) = "D:\\work\\project";
    std::string picture;
    // The longest path has 15 characters, made even to 16. The whole box is 24 by 12, which puts
    // it at column (80 - 24) / 2 = 28 and row (25 - 12) / 2 = 6.
    play(keys({27}), [&](int) { picture = screenText(28, 6, 51, 17); });
    EXPECT_FALSE(storedPathsList(panels[0]));
    // Text width 16 + 6 = 22, 12 lines with the border, centred.
    EXPECT_EQ(picture,
              "╔════ Stored Paths ════╗\n"
              "║ 0 - C:\\OS2           ║\n"
              "║ 1 - Empty            ║\n"
              "║ 2 - D:\\work\\project  ║\n"
              "║ 3 - Empty            ║\n"
              "║ 4 - Empty            ║\n"
              "║ 5 - Empty            ║\n"
              "║ 6 - Empty            ║\n"
              "║ 7 - Empty            ║\n"
              "║ 8 - Empty            ║\n"
              "║ 9 - Empty            ║\n"
              "╚══════════════════════╝");
}

TEST_F(HistoryListTest, StoredPathsDigitsInsDelAndCaseOfTheDisk) {
    startPanelIn("here");
    std::filesystem::create_directories(host / "OS2" / "Apps");
    // Stored in lower case on purpose: the panel must end up with the spelling found on disk,
    // "OS2/Apps".
    storedDirectory(5) = sysPath("os2/apps").c_str();

    // The list stays open after a digit for an empty slot, so Esc is needed to leave it.
    play(keys({'3', 27}));  // empty slot: nothing happens
    EXPECT_FALSE(storedPathsList(panels[0]));
    EXPECT_EQ(std::string(panels[0].path), sysPath("here"));

    // Ins stores the panel's current directory in the selected slot. Two times Down from slot 0
    // gives slot 2, and one more gives slot 3, which Del empties again.
    play(keys({1080, 1080, 1082, 1080, 1082, 1083, 27}));  // Ins on 2 and 3, then Del on 3
    EXPECT_FALSE(storedPathsList(panels[0]));
    EXPECT_STREQ(storedDirectory(2), sysPath("here").c_str());
    EXPECT_TRUE(storedDirectory(3).empty());

    // A digit chooses its slot at once, with no Enter after it.
    play(keys({'5'}));
    ASSERT_TRUE(storedPathsList(panels[0]));
    EXPECT_EQ(std::string(panels[0].path), sysPath("OS2/Apps"));

    // The list opens on slot 0 again, so two times Down reach the directory that Ins stored above.
    play(keys({1080, 1080, 13}));  // Enter on slot 2
    ASSERT_TRUE(storedPathsList(panels[0]));
    EXPECT_EQ(std::string(panels[0].path), sysPath("here"));
}

TEST_F(HistoryListTest, AStoredPathThatIsGoneIsReported) {
    startPanelIn("here");
    storedDirectory(1) = sysPath("here/missing").c_str();
    std::string first, second;
    // Two messages follow the digit, and each takes one Enter: the first is on the screen at key
    // 1, the second at key 2.
    play(keys({'1', 13, 13}), [&](int n) {
        if (n == 1) first = screenText(0, 0, 79, 24);
        if (n == 2) second = screenText(0, 0, 79, 24);
    });
    EXPECT_FALSE(storedPathsList(panels[0]));
    EXPECT_NE(first.find("missing"), std::string::npos) << "the path searched";
    EXPECT_NE(second.find("Invalid directory"), std::string::npos);
    EXPECT_EQ(std::string(panels[0].path), sysPath("here"));
}

TEST_F(HistoryListTest, ExactPathSpellsComponentsAsOnDisk) {
    std::filesystem::create_directories(host / "OS2" / "Apps");
    std::ofstream(host / "OS2" / "file.txt") << "x";
    Estring path = sysPath("os2\\APPS\\").c_str();
    // Setting bit 0x20 makes the drive letter lower case, so "C" (0x43) becomes "c" (0x63).
    // exactPath must raise it again, correct both names and drop the trailing backslash.
    path[0] = static_cast<char>(path[0] | 0x20);
    EXPECT_EQ(exactPath(path), 0u);
    EXPECT_STREQ(path, sysPath("OS2\\Apps").c_str());

    struct Row {
        std::string rel;
    } failing[] = {{"OS2\\nothing"}, {"OS2\\file.txt"}, {"OS2\\*"}, {"O?2"}};
    // A missing name, a plain file and wildcards must all give an error and leave the argument as
    // it was. An Enter is queued for each row in case a message asks for one.
    for (const Row& r : failing) {
        Estring p = sysPath(r.rel).c_str();
        play(keys({13}));
        EXPECT_NE(exactPath(p), 0u) << r.rel;
        EXPECT_STREQ(p, sysPath(r.rel).c_str()) << "left unchanged";
    }
    // A root keeps its backslash, unlike the longer path above; just the drive letter changes.
    Estring root = "c:\\";
    EXPECT_EQ(exactPath(root), 0u);
    EXPECT_STREQ(root, "C:\\");
}

}  // namespace
