#pragma once
// The pull-down menu bar: a row of menu titles on the top screen line, each
// with a pull-down list of items below it. It is a command picker: choosing an
// item returns the item's command code (a key code, or a menu-only code above
// 2000) for the main loop to carry out; 0 means nothing was chosen.
//
// runMenuBar is the modal loop over any set of menus; runMenu (menus.cpp)
// runs it over the program's five menus with their check marks set.
#include <cstdint>
#include <functional>

#include "screen/input.h"

struct MenuItem {
    const char* text;  // none for a separator line
    uint8_t hotIndex;  // position of the hot letter in the text
    uint8_t mark;      // shown in front of the text: a space or the check mark
    int32_t code;      // returned when chosen; 0 makes the item disabled
};

struct Menu {
    const char* title;  // drawn on the bar as "  title  " at `column`
    int32_t column;     // of the title on the bar and of the pull-down's left edge
    char hotLetter;     // opens this menu from the bar (ASCII case ignored)
    int32_t helpTopic;  // for F1
    int32_t width;      // inner width of the pull-down
    int32_t count;
    MenuItem* items;    // not owned
};

// What the menu bar remembers between calls.
struct MenuBarState {
    int32_t menu = 0;   // current menu
    int32_t item = 0;   // current item of that menu
    bool open = false;  // the pull-down is shown
};

// Runs the menu bar over menus[0 .. menuCount) from `state`, which it updates
// as the user moves (so that the next call can start where this one ended).
// When `pointer` is given and lies on the top row, the menu under its column
// is selected first. Returns the chosen item's code, or 0 when the menu bar
// was left. The screen under the bar and the pull-down is restored.
int runMenuBar(Menu* menus, int menuCount, MenuBarState& state, const MouseEvent* pointer = nullptr);

// The menu whose title span holds a column of the bar: each title's span runs
// from its column to the next title's; the first begins at 0, the last runs on
// to the end of the row.
int menuAtColumn(const Menu* menus, int menuCount, int col);

// The check mark: character 251 in code page 437 and under UTF-8 (drawn as
// the glyph), '*' in others.
uint8_t checkMark();

// Services the menu bar calls that live elsewhere; each may be empty.
struct MenuHooks {
    std::function<void(int topic)> showHelp;  // F1
};
MenuHooks& menuHooks();
