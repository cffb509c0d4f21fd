/*
 * Drives the menu bar and the filter dialog with scripted keys and mouse events, and checks both
 * the command code that comes back and the picture on the screen. The steps are queued first with
 * play(), then runMenu(), runMenuBar() or filterDialog() reads them until it returns. A callback
 * given to play() receives the number of steps already taken, which lets a test capture the screen
 * while a menu is still open. Menu marks, the remembered menu state and the settings are shared by
 * the whole program, so the tests set what they depend on before they run the menu.
 */
#include "dialogs/dialog_fixture.h"

#include <string>

#include "panels/filter_dialog.h"
#include "shell/menus.h"
#include "panels/dir_entry.h"
#include "panels/panel_state.h"
#include "platform/codepage.h"

namespace {

// Keys without a character are 1000 plus their scan code: Home is scan code 71, hence 1071.
// Several menu items return the code of their shortcut key in the same numbering, such as 1068 for
// Quit, which is F10 with scan code 68.
constexpr int ENTER = 13, ESC = 27, F1 = 1059, HOME = 1071, UP = 1072, LEFT = 1075, RIGHT = 1077, END = 1079, DOWN = 1080;
enum : uint8_t { LEFT_DOWN = 0, RIGHT_DOWN = 1, LEFT_DRAG = 2, RIGHT_DRAG = 3, LEFT_UP = 5, RIGHT_UP = 6 };

class MenuBarTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The expected pictures need the check mark of code page 437. The setting is global, so
        // TearDown puts it back to 0.
        sys::setCodePageSetting(437);
        menuHooks() = MenuHooks();
    }
    void TearDown() override {
        menuHooks() = MenuHooks();
        sys::setCodePageSetting(0);
        DialogTest::TearDown();
    }
    // The code runMenu returns on these events, starting afresh on `side`.
    int choose(int side, std::vector<Step> steps) {
        // The second argument of runMenu() is keepState. With 0 the state left by the previous
        // case is forgotten, so the cases in a table do not depend on each other.
        play(std::move(steps));
        return runMenu(side, 0);
    }
};

TEST_F(MenuBarTest, OpenLeftMenuPicture) {
    std::string picture, attrs, hot;
    // Two Escs are needed, one for the pull-down and one for the bar. At n == 2 Enter and Down
    // have been taken, so the menu is open with Full as the current item.
    play(keys({ENTER, DOWN, ESC, ESC}), [&](int n) {
        if (n != 2) return;
        picture = screenText(0, 0, 26, 20);
        // Rows 2 to 4 are Brief, Full and Wide; columns 2 to 6 are the border, the check mark and
        // the first three letters. Only the middle row may show the highlight.
        attrs = screenAttrs(2, 2, 6, 4);
        hot = screenAttrs(3, 18, 4, 18);
    });
    EXPECT_EQ(runMenu(0, 0), 0);
    // Full style and sort by name are the defaults: both carry the check mark.
    EXPECT_EQ(picture,
              "    Left    Files    Comman\n"
              "  ╔═════════════════════╗  \n"
              "  ║ Brief       AlSh-F1 ║  \n"
              "  ║√Full        AlSh-F2 ║  \n"
              "  ║ Wide        AlSh-F3 ║  \n"
              "  ║ Info        Ctrl-L  ║  \n"
              "  ║ Tree                ║  \n"
              "  ║ On/Off      Ctrl-F1 ║  \n"
              "  ║ ─────────────────── ║  \n"
              "  ║√Name        Ctrl-F3 ║  \n"
              "  ║ Extension   Ctrl-F4 ║  \n"
              "  ║ Time        Ctrl-F5 ║  \n"
              "  ║ Size        Ctrl-F6 ║  \n"
              "  ║ Unsorted    Ctrl-F7 ║  \n"
              "  ║ Reverse     Ctrl-F8 ║  \n"
              "  ║ ─────────────────── ║  \n"
              "  ║ Re-Read     Ctrl-R  ║  \n"
              "  ║ Filter              ║  \n"
              "  ║ Drive       Alt-F1  ║  \n"
              "  ╚═════════════════════╝  \n"
              "                           ");
    // Border in Menu Bar, items in Menu, the current one (Full) on the highlight's
    // background, hot letters in the quick-key foreground.
    EXPECT_EQ(attrs,
              "30 3F 3E 3F 3F\n"
              "30 0F 0E 0F 0F\n"
              "30 3F 3E 3F 3F");
    EXPECT_EQ(hot, "3F 3E");  // "Drive": D is the hot letter
    EXPECT_EQ(videoBuffer().at(0, 0).ch, ' ');
}

// The screen is filled with a pattern first, so that a cell the menu fails to restore shows up in
// the comparison.
TEST_F(MenuBarTest, BarHighlightsTheCurrentTitleAndLeavesTheScreenAsItWas) {
    fillPattern(0x07);
    std::string before = screenText(0, 0, 79, 24);
    std::string bar, attrs;
    play(keys({RIGHT, ENTER, ESC, ESC}), [&](int n) {
        if (n == 1) {
            bar = screenText(0, 0, 79, 0);
            // One column is taken on either side of the title, to show that the highlight covers
            // 10 to 18 and no more.
            attrs = screenAttrs(9, 0, 19, 0);
        }
    });
    EXPECT_EQ(runMenu(0, 0), 0);
    // The five titles take 51 columns and the bar fills the other 29 of the 80 with blanks.
    EXPECT_EQ(bar, "    Left    Files    Commands    Options    Right  " + std::string(29, ' '));
    EXPECT_EQ(attrs, "30 0F 0F 0F 0F 0F 0F 0F 0F 0F 30");  // "  Files  " at column 10
    EXPECT_EQ(screenText(0, 0, 79, 24), before);
    EXPECT_EQ(rememberedMenuState().open, false);
}

// The first Esc must give back what lay under the pull-down and leave the bar in place; only the
// second one leaves with 0.
TEST_F(MenuBarTest, EscClosesThePullDownBeforeLeaving) {
    fillPattern(0x07);
    std::string under = screenText(10, 1, 40, 3);
    std::string open, afterEsc, bar;
    play(keys({RIGHT, ENTER, ESC, ESC}), [&](int n) {
        if (n == 2) open = screenText(10, 1, 40, 3);
        if (n == 3) {
            afterEsc = screenText(10, 1, 40, 3);
            bar = screenText(0, 0, 20, 0);
        }
    });
    EXPECT_EQ(runMenu(0, 0), 0);
    EXPECT_NE(open, under);
    EXPECT_EQ(afterEsc, under);
    EXPECT_EQ(bar, "    Left    Files    ");
}

TEST_F(MenuBarTest, StartingMenuAndWrapping) {
    struct Case {
        const char* what;
        int side;
        std::vector<Step> steps;
        int code;
    };
    // From the closed bar one Enter opens the menu and the next chooses. The codes tell where the
    // cursor ended: the first items are 2013 for Left, 2100 for Files, 1113 for Commands and 2014
    // for Right. In Files seven Downs reach Delete (1066), and the eighth passes the separator to
    // File Attributes (2108).
    const Case cases[] = {
        {"F9 from the right panel opens on Right", 1, keys({ENTER, ENTER}), 2014},
        {"Left from Left wraps to Right", 0, keys({LEFT, ENTER, ENTER}), 2014},
        {"Right from Right wraps to Left", 1, keys({RIGHT, ENTER, ENTER}), 2013},
        {"Down on the closed bar opens on item 0", 0, keys({RIGHT, DOWN, ENTER}), 2100},
        {"Down on the last item of Files wraps to Manual", 0, keys({RIGHT, DOWN, END, DOWN, ENTER}), 2100},
        {"Up from View skips nothing", 0, keys({RIGHT, DOWN, DOWN, DOWN, UP, ENTER}), 1060},
        {"Up from File Attributes skips the separator", 0,
         keys({RIGHT, ENTER, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, UP, ENTER}), 1066},
        {"Down from Delete skips the separator", 0, keys({RIGHT, ENTER, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, ENTER}), 2108},
        {"Up from Quit skips the separator", 0, keys({RIGHT, ENTER, END, UP, ENTER}), 2114},
        {"Up from item 0 wraps to the last", 0, keys({ENTER, UP, ENTER}), 1104},
        {"Home after moving", 0, keys({ENTER, END, HOME, ENTER}), 2013},
        {"Right with an open pull-down opens the next on item 0", 0, keys({ENTER, DOWN, DOWN, RIGHT, ENTER}), 2100},
        {"Left twice from Right reaches Commands", 1, keys({LEFT, LEFT, ENTER, ENTER}), 1113},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(choose(c.side, c.steps), c.code);
    }
}

TEST_F(MenuBarTest, HotLetters) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int code;
    };
    // A letter chooses an item at once in an open menu, without Enter; on the closed bar it opens
    // the menu with that letter. In the case with "qd" the Left menu is open: q belongs to Quit in
    // Files and is ignored, then d chooses Drive, 1104.
    const Case cases[] = {
        {"x in the open Left menu chooses Extension at once", keys({ENTER, 'x'}), 2002},
        {"upper case works the same", keys({ENTER, 'X'}), 2002},
        {"a title letter opens its menu", text("o") + keys({DOWN, ENTER}), 2301},
        {"title letters ignore case", text("C") + keys({ENTER}), 1113},
        {"letters of another menu do nothing", keys({ENTER}) + text("qd"), 1104},
        {"Alt and a letter count as the letter", std::vector<Step>{alt('f'), alt('q')}, 1068},
        {"the hot letter need not be the first", text("f") + text("l"), 2100},
        {"Thousand Separator by its u", text("ou"), 2310},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(choose(0, c.steps), c.code);
    }
    // A letter no item has moves nothing.
    EXPECT_EQ(choose(0, text("cz") + keys({ENTER})), 1113);
}

TEST_F(MenuBarTest, DisabledItemsAreDrawnDimAndCannotBeChosen) {
    // Code 0 marks an item as disabled, and a null text makes a separator. The cursor can stand on
    // a disabled item but not on a separator.
    MenuItem items[] = {
        {"Alpha", 0, ' ', 0},
        {nullptr, 0, ' ', 0},
        {"Beta", 0, ' ', 7},
    };
    Menu menus[] = {{"One", 2, 'o', 100, 10, 3, items}};
    MenuBarState state;
    std::string attrs;
    // The first Enter opens the menu on Alpha. The second Enter and the letter a both fail to
    // choose it, and Down passes the separator to Beta, whose code 7 comes back.
    play(keys({ENTER, ENTER}) + text("a") + keys({DOWN, ENTER}), [&](int n) {
        // Rows 2 and 4 are Alpha and Beta, since row 3 holds the separator.
        if (n == 1) attrs = screenAttrs(3, 2, 5, 2) + "|" + screenAttrs(3, 4, 5, 4);
    });
    EXPECT_EQ(runMenuBar(menus, 1, state), 7);
    // Current disabled item: highlight background, disabled foreground; Beta normal.
    EXPECT_EQ(attrs, "07 0E 07|3F 3E 3F");
    // The index counts the separator too, so Beta is item 2.
    EXPECT_EQ(state.item, 2);
    EXPECT_TRUE(state.open);
}

// The state is remembered both after a choice, with the pull-down open on the chosen item, and
// after Esc, with the bar closed on the last title.
TEST_F(MenuBarTest, RememberedState) {
    // After choosing Colours, the next call with keepState reopens Options on Colours.
    play(text("o") + keys({DOWN, ENTER}));
    EXPECT_EQ(runMenu(0, 0), 2301);
    std::string row;
    play(keys({ENTER}), [&](int n) {
        // At n == 0 no key has been read yet, so the row shows what runMenu() restored by itself.
        // Colours is item 1 and is therefore drawn on row 3.
        if (n == 0) row = screenText(32, 3, 56, 3) + screenAttrs(32, 3, 34, 3);
    });
    EXPECT_EQ(runMenu(0, 1), 2301);
    EXPECT_EQ(row, " Colours                 0F 0F 0E");
    // keepState 0 forgets it: closed on the side's menu, item 0.
    play(keys({ENTER, ENTER}));
    EXPECT_EQ(runMenu(1, 0), 2014);
    // Leaving with Esc from the closed bar remembers the bar closed on its menu.
    play(keys({RIGHT, RIGHT, ESC}));
    EXPECT_EQ(runMenu(0, 0), 0);
    play(keys({ENTER, ENTER}));
    EXPECT_EQ(runMenu(0, 1), 1113);
}

TEST_F(MenuBarTest, MouseOnTheBarAndTheItems) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int code;
    };
    // Item i is drawn on row i + 2, so a release on row 4 of Files takes item 2, View, with 1061.
    // A press only moves the current item; the release chooses. Column 41 is the last one of
    // Options and 42 the first of Right, so the last two cases test both sides of that border.
    const Case cases[] = {
        {"a left click on a title opens its pull-down",
         {mouse(LEFT_DOWN, 12, 0), mouse(LEFT_UP, 12, 0), mouse(LEFT_DOWN, 14, 4), mouse(LEFT_UP, 14, 4)}, 1061},
        {"a right click on an item chooses it",
         {mouse(LEFT_DOWN, 33, 0), mouse(LEFT_UP, 33, 0), mouse(RIGHT_DOWN, 35, 7), mouse(RIGHT_UP, 35, 7)}, 2303},
        {"a click below the menu outside the pull-down leaves with 0",
         {mouse(LEFT_DOWN, 33, 0), mouse(LEFT_UP, 33, 0), mouse(LEFT_DOWN, 70, 20), mouse(LEFT_UP, 70, 20)}, 0},
        {"a click below the closed bar leaves with 0", {mouse(LEFT_DOWN, 5, 10), mouse(LEFT_UP, 5, 10)}, 0},
        {"a drag from the bar opens the pull-down and picks up items",
         {mouse(RIGHT_DOWN, 20, 0), mouse(RIGHT_DRAG, 20, 1), mouse(RIGHT_DRAG, 22, 3), mouse(RIGHT_DRAG, 22, 4),
          mouse(RIGHT_UP, 22, 4)},
         1111},
        {"a release on a separator or the border does nothing",
         {mouse(LEFT_DOWN, 3, 0), mouse(LEFT_UP, 3, 0), mouse(LEFT_UP, 6, 8), mouse(LEFT_UP, 2, 5),
          mouse(LEFT_UP, 6, 18)},
         1104},
        {"a press moves the current item, Enter chooses it", {key(ENTER), mouse(LEFT_DOWN, 8, 12), key(ENTER)}, 2004},
        {"a press on another title moves the open pull-down", {key(ENTER), mouse(LEFT_DOWN, 45, 0), key(ENTER)}, 2014},
        {"a release on the bar opens the menu under it", {mouse(LEFT_UP, 41, 0), key(ENTER)}, 2300},
        {"an open pull-down follows the pointer along the bar",
         {mouse(LEFT_UP, 41, 0), mouse(LEFT_DRAG, 42, 0), key(ENTER)}, 2014},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(choose(0, c.steps), c.code);
    }
}

// On 40 columns the Right title, which begins at column 42, is off the screen. Its pull-down of 23
// columns is moved left to end at column 39, so it starts at 17. Its 19 rows just fit under the
// bar, from row 1 to 19.
TEST_F(MenuBarTest, PullDownStaysOnANarrowScreen) {
    resetScreenForTest(20, 40);
    std::string corners;
    play(keys({ENTER, END, ENTER}), [&](int n) {
        if (n == 1) corners = screenText(17, 1, 17, 1) + screenText(39, 19, 39, 19);
    });
    EXPECT_EQ(runMenu(1, 0), 1105);
    EXPECT_EQ(corners, "╔╝");
}

TEST_F(MenuBarTest, TitleSpans) {
    const Menu* menus = programMenus();
    // Both edges of each title are tested. The blanks before the first title count as Left, and
    // everything from column 42 to the screen's edge as Right.
    const struct { int col, menu; } spans[] = {{0, 0}, {9, 0}, {10, 1}, {18, 1}, {19, 2}, {30, 2}, {31, 3},
                                              {41, 3}, {42, 4}, {79, 4}};
    for (const auto& s : spans) EXPECT_EQ(menuAtColumn(menus, 5, s.col), s.menu) << "column " << s.col;
}

TEST_F(MenuBarTest, PointerOnTheTopRowSelectsTheMenuUnderIt) {
    // Column 25 lies in Commands, so the pointer overrides side 0. The second event has the same
    // column but row 5, and there the side decides.
    MouseEvent onBar{RIGHT_DOWN, 25, 0, 0};
    play(keys({ENTER, ENTER}));
    EXPECT_EQ(runMenu(0, 0, &onBar), 1113);
    // Elsewhere the pointer does not count.
    MouseEvent below{RIGHT_DOWN, 25, 5, 0};
    play(keys({ENTER, ENTER}));
    EXPECT_EQ(runMenu(1, 0, &below), 2014);
    // With keepState, another menu under the pointer starts on item 0.
    play(text("o") + keys({END, ESC, ESC}));
    runMenu(0, 0);
    MouseEvent onFiles{RIGHT_DOWN, 12, 0, 0};
    play(keys({ENTER, ENTER}));
    EXPECT_EQ(runMenu(0, 1, &onFiles), 2100);
}

TEST_F(MenuBarTest, ChecksFollowThePanelsAndTheSettings) {
    config().LeftStyle = STYLE_BRIEF;
    // A reversed order sets two marks, the one for the key it sorts by and the one for Reverse.
    config().LeftSort = SORT_RTIME;
    // The panel type goes before the style: Right is marked at Info, and the Wide set in the next
    // line gets no mark.
    config().RightType = PANEL_INFO;
    config().RightStyle = STYLE_WIDE;
    config().RightSort = SORT_UNSORTED;
    config().Hidden = 1;
    config().PathPrompt = 0;
    config().Clock = 1;
    config().RetainCount = 1;
    setMenuMarks();
    // Joins the first four letters of every marked item. Separators have a null text and must be
    // skipped before the text is read.
    auto marked = [](const Menu& m) {
        std::string out;
        for (int i = 0; i < m.count; ++i)
            if (m.items[i].text && m.items[i].mark != ' ') {
                EXPECT_EQ(m.items[i].mark, 251);
                out += std::string(m.items[i].text).substr(0, 4) + ",";
            }
        return out;
    };
    const Menu* menus = programMenus();
    EXPECT_EQ(marked(menus[0]), "Brie,Time,Reve,");
    EXPECT_EQ(marked(menus[4]), "Info,Unso,");
    EXPECT_EQ(marked(menus[3]), "Hidd,Full,Cloc,Reta,");
    EXPECT_EQ(marked(menus[1]), "");

    // The marks are set again on every call.
    config().Hidden = 0;
    config().LeftStyle = STYLE_TREE;
    std::string rows;
    play(text("o"), [&](int n) {
        if (n == 1) rows = screenText(32, 6, 33, 6);
    });
    runMenu(0, 0);
    EXPECT_EQ(rows, " H");
    EXPECT_EQ(marked(menus[0]), "Tree,Time,Reve,");

    // Once the panels exist, their records count, not the settings.
    allocatePanels();
    panels[1].style = STYLE_WIDE;
    panels[1].sortOrder = SORT_RSIZE;
    setMenuMarks();
    // The marks are stored in the menu items, so they can be checked after the panels are gone,
    // and a failed check leaves no panels behind.
    releasePanels();
    EXPECT_EQ(marked(menus[4]), "Wide,Size,Reve,");
    EXPECT_EQ(marked(menus[0]), "Full,Name,");
}

// Character 251 is a check mark in code page 437 but another character in 850, so a plain star is
// used there.
TEST_F(MenuBarTest, CheckMarkOutsideCodePage437IsAStar) {
    sys::setCodePageSetting(850);
    EXPECT_EQ(checkMark(), '*');
    sys::setCodePageSetting(437);
    EXPECT_EQ(checkMark(), 251);
}

// Under UTF-8 the check mark is the glyph of code page 437, drawn as a glyph
// beside the item's text.
TEST_F(MenuBarTest, CheckMarkUnderUtf8IsTheGlyph) {
    sys::setCodePageSetting(1208);
    // The screen is set up again after the code page is changed, so that the menu is drawn on one
    // made under the new setting.
    resetScreenForTest(25, 80);
    EXPECT_EQ(checkMark(), 251);
    std::string row;
    uint32_t mark = 0;
    play(keys({ENTER, ESC, ESC}), [&](int n) {
        if (n != 1) return;
        row = screenText(3, 3, 23, 3);
        // The cell keeps the number 251 while the screen text shows the glyph; both are checked,
        // since either could be right without the other.
        mark = videoBuffer().at(3, 3).ch;
    });
    EXPECT_EQ(runMenu(0, 0), 0);
    EXPECT_EQ(mark, 251u);
    EXPECT_EQ(row, "√Full        AlSh-F2 ");
    sys::setCodePageSetting(0);
}

// F1 leaves the menu as it was, open or closed, so the keys after it go on from the same place.
// Left and Right share topic 100, which is why the list ends with the number it began with.
TEST_F(MenuBarTest, F1ShowsTheMenusHelpTopic) {
    std::vector<int> topics;
    menuHooks().showHelp = [&](int topic) { topics.push_back(topic); };
    play(keys({F1, RIGHT, F1, RIGHT, ENTER, F1, RIGHT, F1, RIGHT, F1, ESC, ESC}));
    EXPECT_EQ(runMenu(0, 0), 0);
    EXPECT_EQ(topics, (std::vector<int>{100, 101, 102, 103, 100}));
}

TEST_F(MenuBarTest, FilterDialog) {
    config().LeftFilter = "*.cpp";
    std::string title, field, corners;
    // End comes first so that the typed text is added behind the old filter. The picture is taken
    // at n == 0, before a key has changed the field.
    play(keys({END}) + text(" | *.h") + keys({ENTER}), [&](int n) {
        if (n != 0) return;
        corners = screenText(2, 5, 2, 5) + screenText(77, 12, 77, 12);
        title = screenText(2, 6, 26, 6);
        field = screenText(4, 7, 10, 7);
    });
    EXPECT_TRUE(filterDialog(0));
    EXPECT_STREQ(config().LeftFilter, "*.cpp | *.h");
    // 76 x 8, centred across, from row 5.
    EXPECT_EQ(corners, "╔╝");
    EXPECT_EQ(title, "║ Filter for left panel  ");
    EXPECT_EQ(field, "*.cpp  ");
    // The accepted filter has gone into the history of the input field.
    ASSERT_EQ(fieldHistory(7)->count, 1);

    config().RightFilter = "a*";
    // Esc must drop the typed text: filterDialog() returns false and the setting keeps its old
    // value.
    play(text("zzz") + keys({ESC}), [&](int n) {
        if (n == 0) title = screenText(2, 6, 26, 6);
    });
    EXPECT_FALSE(filterDialog(1));
    EXPECT_STREQ(config().RightFilter, "a*");
    EXPECT_EQ(title, "║ Filter for right panel ");
}

}  // namespace
