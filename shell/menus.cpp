// The program's five pull-down menus, their check marks and runMenu.
#include "shell/menus.h"
#include "panels/panel_state.h"
#include "foundation/config.h"

namespace {

// The hot letter's position: its first occurrence in the text, same case.
constexpr uint8_t hotAt(const char* text, char letter) {
    for (uint8_t i = 0; text[i]; ++i)
        if (text[i] == letter) return i;
    // A letter missing from the text falls back to position 0, so a mistyped hot letter gives no
    // error and simply picks the first character.
    return 0;
}

// The search is case-sensitive and covers the whole text, key name included: 'l' in "Manual
// Shift-F1" gives 5, and 'x' in "Extension   Ctrl-F4" gives 1. The mark starts blank and is set
// later by setMenuMarks.
#define ITEM(text, letter, code) MenuItem{text, hotAt(text, letter), ' ', code}
#define SEPARATOR MenuItem{nullptr, 0, ' ', 0}

// The order is fixed by the ROW_ constants, which index this array directly and count separators
// as rows: Name is row 7 because the separator is row 6. Inserting or moving a line above Reverse
// puts check marks on the wrong items.
MenuItem leftItems[] = {
    ITEM("Brief       AlSh-F1", 'B', 2013),
    ITEM("Full        AlSh-F2", 'F', 2015),
    ITEM("Wide        AlSh-F3", 'W', 2020),
    ITEM("Info        Ctrl-L", 'I', 2000),
    ITEM("Tree", 'T', 2022),
    ITEM("On/Off      Ctrl-F1", 'O', 1094),
    SEPARATOR,
    ITEM("Name        Ctrl-F3", 'N', 2001),
    ITEM("Extension   Ctrl-F4", 'x', 2002),
    ITEM("Time        Ctrl-F5", 'm', 2003),
    ITEM("Size        Ctrl-F6", 'S', 2004),
    ITEM("Unsorted    Ctrl-F7", 'U', 2005),
    ITEM("Reverse     Ctrl-F8", 'v', 2006),
    SEPARATOR,
    ITEM("Re-Read     Ctrl-R", 'R', 2019),
    ITEM("Filter", 'l', 2018),
    ITEM("Drive       Alt-F1", 'D', 1104),
};

// The code of a chosen item takes the place of the key in dispatchKey, so an item with a key of
// its own carries that key's code: View is 1061, the same as F3.
MenuItem filesItems[] = {
    ITEM("Manual       Shift-F1", 'l', 2100),
    ITEM("User Menu          F2", 'U', 1060),
    ITEM("View               F3", 'V', 1061),
    ITEM("Edit               F4", 'E', 1062),
    ITEM("Copy               F5", 'C', 1063),
    ITEM("Rename or Move     F6", 'R', 1064),
    ITEM("Make Directory     F7", 'M', 1065),
    ITEM("Delete             F8", 'D', 1066),
    SEPARATOR,
    ITEM("File Attributes    Ctrl-A", 'A', 2108),
    ITEM("File Case          Ctrl-C", 'F', 2112),
    ITEM("File Date/Time", 'T', 2113),
    ITEM("Make Link         AlSh-F6", 'k', 2115),
    SEPARATOR,
    ITEM("Select Group       Grey +", 'G', 2109),
    ITEM("Unselect Group     Grey -", 'n', 2110),
    ITEM("Invert Sel'n       Grey *", 'I', 2111),
    ITEM("Restore Sel'n  Alt-Grey +", 's', 2114),
    SEPARATOR,
    ITEM("Quit               F10", 'Q', 1068),
};

// Codes below 32 are the control characters themselves, such as 23 for Ctrl-W. dispatchKey does
// not count them as printable, so they reach the command table.
MenuItem commandsItems[] = {
    ITEM("Tree                 Alt-F10", 'T', 1113),
    ITEM("File Find            Alt-F7", 'F', 1110),
    ITEM("History              Alt-F8", 'H', 1111),
    ITEM("EGA Lines            Alt-F9", 'E', 1112),
    ITEM("Directory History    Alt-\\", 'i', 2201),
    SEPARATOR,
    ITEM("Swap Panels          Ctrl-U", 'S', 21),
    ITEM("Panels On/Off        Ctrl-O", 'P', 15),
    ITEM("Compare Directories  Ctrl-K", 'C', 2017),
    ITEM("Calculate Dir Size   Ctrl-Q", 'D', 17),
    ITEM("Open WPS Window      Ctrl-W", 'O', 23),
    SEPARATOR,
    ITEM("New Tab              Alt-F12", 'N', 1140),
    ITEM("Close Tab            Alt-F11", 'l', 1139),
    ITEM("Next Tab             Ctrl-F12", 'x', 1138),
    ITEM("Previous Tab         Ctrl-F11", 'r', 1137),
    SEPARATOR,
    ITEM("Edit Associations", 'A', 2208),
    ITEM("Edit User Menu", 'M', 2209),
};

// markOptionsMenu finds the on/off items by these codes. Changing one here without changing it
// there silently loses its check mark.
MenuItem optionsItems[] = {
    ITEM("Configuration", 'C', 2300),
    ITEM("Colours", 'o', 2301),
    ITEM("Confirmations", 'n', 2309),
    SEPARATOR,
    ITEM("Hidden Files    Ctrl-H", 'H', 2302),
    ITEM("Path Prompt", 'P', 2303),
    ITEM("Full Screen", 'F', 2305),
    ITEM("Clock", 'l', 2306),
    ITEM("Tag Directories", 'T', 2307),
    ITEM("Thousand Separator", 'u', 2310),
    ITEM("Retain Dir Count", 'R', 2311),
    SEPARATOR,
    ITEM("Save Setup      Shft-F9", 'S', 2308),
};

// Must keep the same row order as leftItems, since markPanelMenu uses one set of row constants for
// both. Only the codes tell the sides apart.
MenuItem rightItems[] = {
    ITEM("Brief       AlSh-F1", 'B', 2014),
    ITEM("Full        AlSh-F2", 'F', 2016),
    ITEM("Wide        AlSh-F3", 'W', 2021),
    ITEM("Info        Ctrl-L", 'I', 2403),
    ITEM("Tree", 'T', 2023),
    ITEM("On/Off      Ctrl-F2", 'O', 1095),
    SEPARATOR,
    ITEM("Name        Ctrl-F3", 'N', 2007),
    ITEM("Extension   Ctrl-F4", 'x', 2008),
    ITEM("Time        Ctrl-F5", 'm', 2009),
    ITEM("Size        Ctrl-F6", 'S', 2010),
    ITEM("Unsorted    Ctrl-F7", 'U', 2011),
    ITEM("Reverse     Ctrl-F8", 'v', 2012),
    SEPARATOR,
    ITEM("Re-Read     Ctrl-R", 'R', 2411),
    ITEM("Filter", 'l', 2412),
    ITEM("Drive       Alt-F2", 'D', 1105),
};

#undef ITEM
#undef SEPARATOR

// Takes the array by reference, so the size comes from its type and separators are counted; a
// plain pointer would not compile.
template <size_t N>
constexpr int countOf(const MenuItem (&)[N]) { return static_cast<int>(N); }

// These values index the menus array, so their order must match its initialiser.
enum { LEFT_MENU, FILES_MENU, COMMANDS_MENU, OPTIONS_MENU, RIGHT_MENU, MENU_COUNT };

// The second value of each entry is the one before it plus the previous title's length plus 4: 2 +
// 4 + 4 = 10 for Files, 10 + 5 + 4 = 19 for Commands. Renaming a title shifts the entries after
// it.
Menu menus[MENU_COUNT] = {
    {"Left", 2, 'l', 100, 21, countOf(leftItems), leftItems},
    {"Files", 10, 'f', 101, 27, countOf(filesItems), filesItems},
    {"Commands", 19, 'c', 102, 30, countOf(commandsItems), commandsItems},
    {"Options", 31, 'o', 103, 25, countOf(optionsItems), optionsItems},
    {"Right", 42, 'r', 100, 21, countOf(rightItems), rightItems},
};

MenuBarState remembered;

// Rows of the panel menus' marked items.
enum { ROW_BRIEF = 0, ROW_FULL = 1, ROW_WIDE = 2, ROW_INFO = 3, ROW_TREE = 4, ROW_NAME = 7, ROW_REVERSE = 12 };

// What a panel shows: from its record once the panels exist, else from the settings.
void panelView(int side, int& style, int& type, int& sort) {
    // Before the panel records exist the pointer is null, and the settings supply the values
    // instead.
    if (panels) {
        const PanelState& p = panels[side];
        style = p.style;
        type = p.panelType;
        sort = p.sortOrder;
        return;
    }
    const TCONFIG& c = config();
    style = side ? c.RightStyle : c.LeftStyle;
    type = side ? c.RightType : c.LeftType;
    sort = side ? c.RightSort : c.LeftSort;
}

// Clears every mark, then sets at most one view mark, one sort mark and the Reverse mark.
void markPanelMenu(Menu& m, int side) {
    int style, type, sort;
    panelView(side, style, type, sort);
    for (int i = 0; i < m.count; ++i) m.items[i].mark = ' ';
    const uint8_t mark = checkMark();
    int viewRow = -1;
    // The panel type is tested first because an info panel still has a style value, which must not
    // be marked as its view.
    if (type == PANEL_INFO) {
        viewRow = ROW_INFO;
    } else {
        switch (style) {
        case STYLE_BRIEF: viewRow = ROW_BRIEF; break;
        case STYLE_FULL: viewRow = ROW_FULL; break;
        case STYLE_WIDE: viewRow = ROW_WIDE; break;
        case STYLE_TREE: viewRow = ROW_TREE; break;
        default: break;
        }
    }
    if (viewRow >= 0) m.items[viewRow].mark = mark;
    // An out-of-range sort value leaves the whole sort group unmarked instead of indexing by it.
    if (sort >= 0 && sort < SORT_ORDER_COUNT) {
        // Orders from 5 up are the reversed forms of the first five: 7 gives 7 % 5 = 2, so row 9
        // (Time) is marked, and Reverse as well.
        m.items[ROW_NAME + sort % 5].mark = mark;
        if (sort >= 5) m.items[ROW_REVERSE].mark = mark;
    }
}

void markOptionsMenu(Menu& m) {
    const TCONFIG& c = config();
    // Settings are paired with item codes, not rows, so items of this menu can be reordered
    // freely. A separator's code 0 matches none of them and stays blank.
    const struct { int code; bool on; } options[] = {
        {2302, c.Hidden != 0}, {2303, c.PathPrompt != 0}, {2305, c.FullScreen != 0}, {2306, c.Clock != 0},
        {2307, c.TagDirs != 0}, {2310, c.ThousandSep != 0}, {2311, c.RetainCount != 0},
    };
    const uint8_t mark = checkMark();
    for (int i = 0; i < m.count; ++i) {
        m.items[i].mark = ' ';
        for (const auto& o : options)
            if (m.items[i].code == o.code && o.on) m.items[i].mark = mark;
    }
}

}  // namespace

Menu* programMenus() { return menus; }
MenuBarState& rememberedMenuState() { return remembered; }

// Marks are a snapshot of the panels and settings at the time of the call, so this has to run
// again before the menus are next shown.
void setMenuMarks() {
    markPanelMenu(menus[LEFT_MENU], 0);
    markPanelMenu(menus[RIGHT_MENU], 1);
    markOptionsMenu(menus[OPTIONS_MENU]);
}

// Without keepState the bar starts at the menu of the given side; with it, as dispatchKey asks for
// on Shift-F10, the remembered state is used as it stands. dispatchKey treats a result of 0 as
// nothing to carry out.
int runMenu(int side, int keepState, const MouseEvent* pointer) {
    if (!keepState) remembered = MenuBarState{side ? RIGHT_MENU : LEFT_MENU, 0, false};
    setMenuMarks();
    return runMenuBar(menus, MENU_COUNT, remembered, pointer);
}
