/*
 * Draws a scrolling list in a dialog and moves its selection by key and mouse. A movement changes
 * selected or top, then place brings the two back into range and draw repaints the rows that need
 * it. selected is the caller's own variable, so moves are written straight into it. The colour
 * selector adds keys that change the selected row's attribute byte and passes other events to the
 * list box.
 */
#include "dialogs/list_box.h"

#include "foundation/display_text.h"
#include <chrono>
#include <thread>

#include "dialogs/dialog_input.h"
#include "screen/screen.h"
#include "foundation/config.h"

ListBox::ListBox(Dialog* owner, int x0, int y0, bool newGroup, int w, int h, const char* const* items, int n,
                 int32_t& sel, int exit)
    : Control(owner, x0, y0, newGroup), width(w), height(h), texts(items), count(n), selected(sel),
      exitKey(exit) {
    place();
}

ListBox::ListBox(Dialog* owner, int x0, int y0, bool newGroup, int w, int h, PtrList& items, int32_t& sel,
                 int exit)
    : Control(owner, x0, y0, newGroup), width(w), height(h), list(&items), count(items.count), selected(sel),
      exitKey(exit) {
    place();
}

const char* ListBox::itemText(int i) const {
    if (i < 0 || i >= count) return "";
    if (texts) return texts[i] ? texts[i] : "";
    // count comes from events and may differ from the list's own count, so both are checked.
    if (list && i < list->count && list->items[i]) return static_cast<const Estring*>(list->items[i])->c_str();
    return "";
}

// Forces selected into the list first, then moves top just far enough to show it: with height 5,
// top 0 and selected 7, top becomes 3 and row 4. An empty list leaves selected at 0, not -1.
void ListBox::place() {
    if (selected >= count) selected = count - 1;
    if (selected < 0) selected = 0;
    if (height < 1) height = 1;
    if (selected < top) top = selected;
    if (selected >= top + height) top = selected - height + 1;
    if (top < 0) top = 0;
    row = selected - top;
}

void ListBox::accept() {
    dialog->finish(exitKey >= 1 ? exitKey : dialog->acceptKey());
}

void ListBox::draw() {
    place();
    bool all = fullRedraw_ || top != lastTop;
    if (all) {
        for (int r = 0; r < height; ++r) drawRow(r);
    } else {
        if (lastRow >= 0 && lastRow < height && lastRow != row) drawRow(lastRow);
        drawRow(row);
    }
    lastTop = top;
    lastRow = row;
    fullRedraw_ = false;
}

void ListBox::drawRow(int r) {
    if (r < 0 || r >= height) return;
    uint8_t attr = r == row && hasFocus() ? colour(COLOUR_MENU_HIGHLIGHT) : colour(COLOUR_MENU);
    dialog->print(x, y + r, padCells(itemText(top + r), width).c_str(), attr);
}

void ListBox::autoScroll(int direction) {
    int delay = config().ScrollDelay;
    for (;;) {
        int next = selected + direction;
        if (next < 0 || next >= count) break;
        selected = next;
        draw();
        flushScreen();
        if (dialogEventWaiting()) break;
        if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        // Looked at again after the delay, so that a button released meanwhile allows no further
        // step. The event stays queued for the dialog.
        if (dialogEventWaiting()) break;
    }
}

bool ListBox::handleEvent(DialogEvent& e) {
    switch (e.type) {
    case EV_ITEM_COUNT: {
        int old = count;
        count = e.key < 0 ? 0 : e.key;
        int nearEnd = old < count ? old : count;
        // Rows below the smaller count change. With height 10 and top 0, growing from 5 to 8
        // repaints everything, growing from 20 to 30 nothing but the cursor row.
        if (top + height > nearEnd) fullRedraw_ = true;
        draw();
        return true;
    }
    case EV_FULL_REDRAW:
        fullRedraw_ = true;
        draw();
        return true;
    case EV_KEY:
        break;
    default: {
        bool across = e.x >= x && e.x < x + width;
        if (!across) return false;
        if (e.y >= y && e.y < y + height) {
            dialog->setFocus(index);
            int item = top + (e.y - y);
            selected = item < count ? item : count - 1;
            place();
            draw();
            // With exitKey -1 a single click is enough; otherwise it takes a double click.
            if (e.type == EV_DOUBLE_CLICK || (e.type == EV_LEFT_UP && exitKey == -1)) accept();
            return true;
        }
        if ((e.type == EV_LEFT_DOWN || e.type == EV_LEFT_DRAG) && (e.y == y - 1 || e.y == y + height)) {
            autoScroll(e.y < y ? -1 : 1);
            return true;
        }
        return false;
    }
    }
    int last = count - 1;
    switch (e.key) {
    case KEY_UP: selected = selected > 0 ? selected - 1 : 0; break;
    case KEY_DOWN: selected = selected < last ? selected + 1 : selected; break;
    case KEY_PGUP:
        // top moves with selected, so the cursor keeps its row where it can: selected 25 and top
        // 20 at height 10 become 15 and 10.
        selected -= height;
        top -= height;
        if (top < 0) top = 0;
        break;
    case KEY_PGDN: {
        selected += height;
        if (selected > last) selected = last;
        int maxTop = count - height > 0 ? count - height : 0;
        top = top + height < maxTop ? top + height : maxTop;
        break;
    }
    case KEY_HOME: selected = 0; break;
    case KEY_END: selected = last; break;
    case KEY_ENTER:
        accept();
        return true;
    default:
        if (exitKey == -1) {
            dialog->finish(e.key);
            return true;
        }
        return false;
    }
    place();
    draw();
    return true;
}

ColourSelector::ColourSelector(Dialog* owner, int x0, int y0, bool newGroup, int w, int h,
                               const char* const* names, int n, int32_t& sel, int exit, uint8_t* attrs)
    : ListBox(owner, x0, y0, newGroup, w, h, names, n, sel, exit), attributes(attrs) {}

void ColourSelector::drawRow(int r) {
    if (r < 0 || r >= height) return;
    int item = top + r;
    bool cursorRow = r == row && hasFocus();
    uint8_t attr = item < count && attributes ? attributes[item] : dialog->colours[0];
    // The row is painted in the colours being chosen, so the cursor is shown by marks instead of a
    // highlight; they take the two cells left out of the text width.
    Estring shown = cursorRow ? ">" : " ";
    shown += Estring(itemText(item)).padRight(width > 2 ? width - 2 : 0).left(width > 2 ? width - 2 : 0);
    shown += cursorRow ? "<" : " ";
    dialog->print(x, y + r, shown.left(width), attr);
}

bool ColourSelector::handleEvent(DialogEvent& e) {
    if (e.type == EV_KEY && attributes && selected >= 0 && selected < count) {
        uint8_t& a = attributes[selected];
        int fg = a & 0x0F;
        switch (e.key) {
        // The upper four bits hold the background, and the cast lets it wrap: 0xF7 + 16 becomes
        // 0x07.
        case 'b': a = static_cast<uint8_t>(a + 16); break;
        case 'B': a = static_cast<uint8_t>(a + 240); break;
        case 'f': a = static_cast<uint8_t>((a & 0xF0) | ((fg + 1) & 0x0F)); break;
        // Adding 15 and keeping four bits steps back by one, 0 going to 15.
        case 'F': a = static_cast<uint8_t>((a & 0xF0) | ((fg + 15) & 0x0F)); break;
        default: return ListBox::handleEvent(e);
        }
        drawRow(row);
        return true;
    }
    return ListBox::handleEvent(e);
}
