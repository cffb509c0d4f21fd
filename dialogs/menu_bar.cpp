/*
 * Runs a menu bar with pull-down menus as its own event loop until an item is chosen or the user
 * leaves. Keys and mouse events change the caller's state record; each pass then draws the bar and
 * opens, replaces or closes the pull-down to match it. The handlers answer -1 to go on, 0 to
 * leave, or the code of an enabled item, which ends the loop. Because the state belongs to the
 * caller, the next run can resume at the same menu and item.
 */
#include "dialogs/menu_bar.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "dialogs/dialog.h"
#include "platform/codepage.h"
#include "platform/input_event.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "foundation/config.h"
#include "foundation/display_text.h"

namespace {

constexpr uint8_t SEPARATOR_CHAR = 196;

enum : uint8_t {
    MOUSE_LEFT_DOWN = 0, MOUSE_RIGHT_DOWN = 1, MOUSE_LEFT_DRAG = 2, MOUSE_RIGHT_DRAG = 3,
    MOUSE_DOUBLE_CLICK = 4, MOUSE_LEFT_UP = 5, MOUSE_RIGHT_UP = 6,
};

int lowerAscii(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

uint8_t background(ColourSlot slot) { return colour(slot) & 0xF0; }
uint8_t foreground(ColourSlot slot) { return colour(slot) & 0x0F; }

bool isSeparator(const Menu& m, int i) { return m.items[i].text == nullptr; }

// The next item from i in direction d (+1 / -1) that is not a separator, wrapping.
int stepItem(const Menu& m, int i, int d) {
    // At most one full round, so a menu of separators alone ends where it began. Adding count
    // keeps the remainder positive: from 0 going back in 5 items, (0 - 1 + 5) % 5 is 4.
    for (int n = 0; n < m.count; ++n) {
        i = (i + d + m.count) % m.count;
        if (!isSeparator(m, i)) return i;
    }
    return i;
}

// Starting on the last item and stepping forward wraps to 0, and passes over separators at the
// top.
int firstItem(const Menu& m) { return stepItem(m, m.count - 1, 1); }
int lastItem(const Menu& m) { return stepItem(m, 0, -1); }

// The pull-down of one menu: its window and where it lies on the screen.
class PullDown {
public:
    explicit PullDown(const Menu& m) : menu_(m) {
        const int x = left();
        // The border takes a cell on each side: 3 items need rows 1 to 5, and width 20 spans 22
        // columns.
        win_ = std::make_unique<Win>(x, 1, x + m.width + 1, m.count + 2, colour(COLOUR_MENU), colour(COLOUR_MENU_BAR));
    }
    // After a resize: placed again under its title, kept on the screen.
    void relocate() {
        const int x = left();
        win_->relocate(x, 1, x + menu_.width + 1, menu_.count + 2, colour(COLOUR_MENU), colour(COLOUR_MENU_BAR));
    }

    // The item under a screen cell; -1 for none (the border, a separator, outside).
    int itemAt(int col, int row) const {
        int x = col - win_->originX, y = row - win_->originY;
        if (x < 0 || x >= menu_.width || y < 0 || y >= menu_.count || isSeparator(menu_, y)) return -1;
        return y;
    }
    // Counts the border too, unlike itemAt; onMouse needs the difference to keep a click on the
    // border from closing the menu.
    bool covers(int col, int row) const {
        return col >= win_->left && col <= win_->right && row >= win_->top && row <= win_->bottom;
    }

    void draw(int current) const {
        for (int i = 0; i < menu_.count; ++i) drawItem(i, i == current);
    }

private:
    // On 80 columns a menu of width 20 at column 70 moves left to 58, so its border ends in column
    // 79.
    int left() const { return std::max(0, std::min(menu_.column, screenCols - menu_.width - 2)); }
    void drawItem(int i, bool current) const {
        const MenuItem& item = menu_.items[i];
        const int w = menu_.width;
        if (!item.text) {
            win_->print(0, i, std::string(static_cast<size_t>(w), ' ').c_str(), colour(COLOUR_MENU));
            if (w > 2)
                win_->printGlyphs(
                    1, i, std::string(static_cast<size_t>(w - 2), static_cast<char>(SEPARATOR_CHAR)).c_str(),
                    colour(COLOUR_MENU_BAR));
            return;
        }
        uint8_t bg = current ? background(COLOUR_MENU_HIGHLIGHT) : background(COLOUR_MENU);
        // Code 0 marks a disabled item; choose does not return it either.
        uint8_t fg = item.code ? foreground(COLOUR_MENU) : foreground(COLOUR_DISABLED_MENU);
        // The mark is a glyph (the check mark), the text is text.
        const char mark[2] = {static_cast<char>(item.mark ? item.mark : ' '), 0};
        win_->printGlyphs(0, i, mark, bg | fg);
        if (w > 1) win_->print(1, i, padCells(item.text, w - 1).c_str(), bg | fg);
        // Cell 0 holds the mark, so the text starts at 1. cellsBefore gives screen cells, which
        // can differ from the byte index.
        const int hot = 1 + cellsBefore(item.text, item.hotIndex);
        if (item.hotIndex < std::strlen(item.text) && hot < w) {
            char letter[2] = {item.text[item.hotIndex], 0};
            win_->print(hot, i, letter, bg | foreground(COLOUR_MENU_QUICK_KEY));
        }
    }

    const Menu& menu_;
    std::unique_ptr<Win> win_;
};

class MenuBarRun {
public:
    MenuBarRun(Menu* menus, int count, MenuBarState& state) : menus_(menus), count_(count), st_(state) {}

    int run(const MouseEvent* pointer) {
        st_.menu = std::clamp(st_.menu, 0, count_ - 1);
        // A state from an earlier run may not fit these menus, so the item is checked before it is
        // used as an index.
        if (st_.item < 0 || st_.item >= current().count || isSeparator(current(), st_.item))
            st_.item = firstItem(current());
        if (pointer && pointer->row == 0) selectMenu(menuAtColumn(menus_, count_, pointer->col));

        uint32_t console = saveConsoleState();
        setCursorSize(0);
        bar_ = std::make_unique<Win>(0, 0, screenCols - 1, 0, colour(COLOUR_MENU_BAR));
        // A resize: the bar takes the new width, the open pull-down is placed again.
        OnResize resize([this] {
            bar_->relocate(0, 0, screenCols - 1, 0, colour(COLOUR_MENU_BAR));
            if (pull_) pull_->relocate();
            draw();
        });
        int chosen = -1;
        while (chosen < 0) {
            draw();
            uint8_t scan = 0;
            MouseEvent mouse;
            int code = readEvent(&scan, &mouse);
            if (code == KEY_MOUSE)
                chosen = onMouse(mouse);
            else if (code != KEY_SHIFT_CHANGE)
                chosen = onKey(code == 0 ? 1000 + scan : code, mouse.shift);
        }
        // The pull-down was opened last and goes first; the console state comes back once both
        // windows are gone.
        pull_.reset();
        bar_.reset();
        restoreConsoleState(console);
        return chosen;
    }

private:
    Menu& current() { return menus_[st_.menu]; }

    // Another menu becomes current on item 0; an open pull-down moves with it.
    void selectMenu(int m) {
        // Staying on the same menu keeps the item, so moving along one title does not reset it.
        if (m == st_.menu) return;
        st_.menu = m;
        st_.item = firstItem(current());
    }
    void openOnFirst() {
        if (st_.open) return;
        st_.open = true;
        st_.item = firstItem(current());
    }

    void draw() {
        for (int i = 0; i < count_; ++i) {
            std::string title = std::string("  ") + menus_[i].title + "  ";
            bar_->print(menus_[i].column, 0, title.c_str(),
                        colour(i == st_.menu ? COLOUR_MENU_HIGHLIGHT : COLOUR_MENU_BAR));
        }
        if (!st_.open) {
            pull_.reset();
            pullMenu_ = -1;
            return;
        }
        if (pullMenu_ != st_.menu) {
            // A new window is made only when the menu changed. The old one is closed first, since
            // a plain assignment would build the new one while the old still stood on the screen.
            pull_.reset();
            pull_ = std::make_unique<PullDown>(current());
            pullMenu_ = st_.menu;
        }
        pull_->draw(st_.item);
    }

    // The current item's code when it is enabled, else -1 (go on).
    int choose() { return current().items[st_.item].code ? current().items[st_.item].code : -1; }

    int onKey(int key, uint16_t shift) {
        Menu& m = current();
        switch (key) {
        case KEY_ENTER:
            if (st_.open) return choose();
            openOnFirst();
            return -1;
        case KEY_ESC:
            if (!st_.open) return 0;
            // The first Esc closes the pull-down, the second leaves with 0.
            st_.open = false;
            return -1;
        case 1059:  // F1
            if (menuHooks().showHelp) menuHooks().showHelp(m.helpTopic);
            return -1;
        case KEY_HOME: st_.item = firstItem(m); return -1;
        case KEY_END: st_.item = lastItem(m); return -1;
        case KEY_UP: st_.item = stepItem(m, st_.item, -1); return -1;
        case KEY_DOWN:
            if (st_.open)
                st_.item = stepItem(m, st_.item, 1);
            else
                openOnFirst();
            return -1;
        case KEY_LEFT:
        case KEY_RIGHT:
            // Adding count_ - 1 is one step back without going negative: of 5 menus, 0 goes to 4.
            // open is untouched, so an open pull-down follows.
            st_.menu = (st_.menu + (key == KEY_LEFT ? count_ - 1 : 1)) % count_;
            st_.item = firstItem(current());
            return -1;
        default: break;
        }
        // Alt with a letter counts as the letter.
        int c = key >= 1000 && (shift & sys::SHIFT_ALT) ? altKeyChar(key, shift) : key;
        // Extended keys not turned into a letter are above 255 and end here.
        if (c <= KEY_SPACE || c > 255) return -1;
        c = lowerAscii(c);
        if (!st_.open) {
            for (int i = 0; i < count_; ++i)
                if (lowerAscii(menus_[i].hotLetter) == c) {
                    selectMenu(i);
                    openOnFirst();
                    break;
                }
            return -1;
        }
        for (int i = 0; i < m.count; ++i) {
            const MenuItem& item = m.items[i];
            if (item.text && item.hotIndex < std::strlen(item.text) &&
                lowerAscii(static_cast<unsigned char>(item.text[item.hotIndex])) == c) {
                // The first item with the letter wins. A disabled one becomes current, but choose
                // gives -1 and the menu stays.
                st_.item = i;
                return choose();
            }
        }
        return -1;
    }

    int onMouse(const MouseEvent& e) {
        const bool onBar = e.row == 0;
        const bool inPull = st_.open && pull_ && pull_->covers(e.col, e.row);
        const int item = inPull ? pull_->itemAt(e.col, e.row) : -1;
        switch (e.kind) {
        case MOUSE_LEFT_UP:
        case MOUSE_RIGHT_UP:
            if (item >= 0) {
                st_.item = item;
                return choose();
            }
            if (onBar) {
                selectMenu(menuAtColumn(menus_, count_, e.col));
                openOnFirst();
                return -1;
            }
            // Released on the border or a separator the menu stays; anywhere else off the bar it
            // ends with 0.
            return inPull ? -1 : 0;
        case MOUSE_LEFT_DOWN:
        case MOUSE_RIGHT_DOWN:
        case MOUSE_LEFT_DRAG:
        case MOUSE_RIGHT_DRAG:
        case MOUSE_DOUBLE_CLICK:
            // Pressing on a title only selects it; the release opens the pull-down.
            if (onBar)
                selectMenu(menuAtColumn(menus_, count_, e.col));
            else if (item >= 0)
                st_.item = item;
            else if (!st_.open && (e.kind == MOUSE_LEFT_DRAG || e.kind == MOUSE_RIGHT_DRAG))
                openOnFirst();
            return -1;
        default:
            return -1;
        }
    }

    Menu* menus_;
    int count_;
    MenuBarState& st_;
    std::unique_ptr<Win> bar_;
    std::unique_ptr<PullDown> pull_;  // destroyed before the bar: windows go in reverse order
    // Menu shown by pull_, -1 for none; kept in step with pull_, or draw would reuse the wrong
    // window.
    int pullMenu_ = -1;
};

}  // namespace

int menuAtColumn(const Menu* menus, int menuCount, int col) {
    // Columns must rise from menu to menu. With 0, 10 and 20, column 15 gives 1; anything left of
    // the second title gives 0.
    int m = 0;
    for (int i = 1; i < menuCount; ++i)
        if (col >= menus[i].column) m = i;
    return m;
}

// Under UTF-8 glyph bytes are drawn as in code page 437: the mark is the same.
uint8_t checkMark() {
    const unsigned cp = sys::processCodePage();
    return cp == 437 || cp == 1208 ? 251 : '*';
}

MenuHooks& menuHooks() {
    static MenuHooks hooks;
    return hooks;
}

int runMenuBar(Menu* menus, int menuCount, MenuBarState& state, const MouseEvent* pointer) {
    // An empty menu would make stepItem divide by zero, and no menus at all would leave clamp with
    // bounds 0 and -1.
    if (!menus || menuCount <= 0) return 0;
    for (int i = 0; i < menuCount; ++i)
        if (menus[i].count <= 0 || !menus[i].items) return 0;
    return MenuBarRun(menus, menuCount, state).run(pointer);
}
