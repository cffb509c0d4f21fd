// The " Directory Tree " window: a private tree listing of the panel's drive
// in a window at the right of the screen, moved through by keys, the mouse and
// an incremental search on the names.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "dialogs/message_lines.h"
#include "foundation/os_services.h"
#include "panels/panel_display.h"
#include "panels/panel_state.h"
#include "screen/event_source.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "foundation/config.h"
#include "foundation/display_text.h"
#include "tree/dir_tree.h"
#include "tree/tree_view.h"

namespace {

// Codes below 256 are characters as readEvent gives them; the larger ones are 1000 plus the scan
// code of a key without a character, as run() forms them: scan code 72 becomes 1072, K_UP.
constexpr int
    K_CTRL_ENTER = 10, K_BACKSPACE = 8, K_ENTER = 13, K_CTRL_R = 18, K_ESC = 27,
    K_HOME = 1071, K_UP = 1072, K_PGUP = 1073, K_END = 1079, K_DOWN = 1080, K_PGDN = 1081,
    K_ALT_UP = 1152, K_ALT_DOWN = 1160;
enum : uint8_t { M_LEFT_DOWN = 0, M_LEFT_DRAG = 2, M_DOUBLE = 4, M_LEFT_UP = 5, M_RIGHT_UP = 6 };
// Counted in display cells, not bytes: the width of the search field and the most that searchText
// may fill.
constexpr int searchLimit = 20;
// draw() prints the Ctrl-Enter hint at exactly this width, so a window narrowed to fit the screen
// goes without it.
constexpr int wideWidth = 70;

// The listing is private to the window, but the nodes belong to the holder's tree, and building
// the listing writes each listed node's line index into that tree.
class TreeWindow {
public:
    TreeWindow(PanelState& treeHolder, int windowWidth) : holder(treeHolder), width(windowWidth), wanted(windowWidth)
    {
        listing.side = holder.side;
    }

    int run(Estring& out);

private:
    // keepLine < 0: the line of the holder's directory.
    void build(int keepLine);
    void place();
    void draw();
    void moveTo(int line);
    bool search(int from, const std::string& text);
    void scrollBy(int delta);
    void autoScroll(int delta);

    PanelState& holder;
    PanelState listing;
    int width;
    int wanted;  // the width asked for, taken again when the screen grows
    int rows = 1;
    std::unique_ptr<Win> window;
    std::string searchText;
    std::string typed;  // the bytes of a UTF-8 character typed so far
};

void TreeWindow::build(int keepLine)
{
    buildTreeListing(listing, holder);
    int line = keepLine;
    if (line < 0)
        line = treeLineOf(listing, holder, holder.path);
    if (line < 0 || line >= listing.count)
        line = 0;
    selectTreeLine(listing, line, rows);
}

int current(const PanelState& p) { return p.top + p.cursorRow; }

void TreeWindow::moveTo(int line)
{
    // With no lines the upper bound of the clamp would be -1, below its lower bound.
    if (listing.count == 0)
        return;
    line = std::clamp(line, 0, listing.count - 1);
    if (line < listing.top)
        listing.top = line;
    else if (line >= listing.top + rows)
        listing.top = line - rows + 1;
    listing.cursorRow = line - listing.top;
}

void TreeWindow::scrollBy(int delta)
{
    const int maxTop = std::max(0, listing.count - rows);
    const int line = current(listing);
    listing.top = std::clamp(listing.top + delta, 0, maxTop);
    moveTo(std::clamp(line, listing.top, std::min(listing.count - 1, listing.top + rows - 1)));
}

// While the left button stays down on a scrolling row: a line at a time with
// the configured pause, until the next event arrives.
void TreeWindow::autoScroll(int delta)
{
    sys::InputEvent waiting;
    for (int steps = 0; steps < listing.count; ++steps) {
        const int before = listing.top;
        scrollBy(delta);
        draw();
        flushScreen();
        // An unchanged top means the end of the listing is reached.
        if (listing.top == before || eventSource().peek(waiting))
            break;
        if (config().ScrollDelay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(config().ScrollDelay));
        // Looked at again after the pause, so that an event arriving during it stops the scrolling
        // before another line moves.
        if (eventSource().peek(waiting))
            break;
    }
}

// The end of the name is tested before its byte is compared, so a name shorter than the text fails
// without being read past its end. An empty text matches any name.
bool startsWithNoCase(const char* name, const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (!name[i])
            return false;
        if (upperCase[static_cast<uint8_t>(name[i])] != upperCase[static_cast<uint8_t>(text[i])])
            return false;
    }
    return true;
}

// The line `from` is tried first and the cursor moves only on a match. `from` may equal the line
// count, as when Ctrl-Enter is pressed on the last line; the remainder makes it 0.
bool TreeWindow::search(int from, const std::string& text)
{
    for (int n = 0; n < listing.count; ++n) {
        const int i = (from + n) % listing.count;  // wraps once to the top
        if (startsWithNoCase(listing.entries[i]->name, text)) {
            moveTo(i);
            return true;
        }
    }
    return false;
}

// The window at the right of the screen, as high as the screen allows.
void TreeWindow::place()
{
    // The columns leave `width` cells inside the frame. The height leaves screenRows - 7 rows: the
    // screenRows - 10 tree rows of run() and three for the rule, path and search field. On 25 rows
    // that is 15 + 3.
    const uint8_t menu = colour(COLOUR_MENU);
    if (window)
        window->relocate(screenCols - width - 6, 2, screenCols - 5, screenRows - 4, menu, menu);
    else
        window = std::make_unique<Win>(screenCols - width - 6, 2, screenCols - 5, screenRows - 4, menu, menu);
    window->printCentred(-1, " Directory Tree ");
}

// Each row is written to its full width, blanks included, so nothing of the previous picture stays
// behind when the listing scrolls or a path gets shorter.
void TreeWindow::draw()
{
    Win& w = *window;
    const uint8_t menu = colour(COLOUR_MENU), bar = colour(COLOUR_COMMAND_LINE);
    const int lineWidth = width - 2;
    for (int r = 0; r < rows; ++r) {
        const int i = listing.top + r;
        const uint8_t a = r == listing.cursorRow ? bar : menu;
        if (i < listing.count)
            drawTreeEntry(w, 1, r, *listing.entries[i], lineWidth, a);
        else
            w.print(1, r, Estring(lineWidth, ' '), a);
    }
    w.printGlyphs(0, rows, Estring(width, '\xC4'), menu);
    Estring path = listing.count ? treeLinePath(listing, current(listing)) : Estring();
    w.print(1, rows + 1, padCells(shortenPath(path, lineWidth).c_str(), lineWidth).c_str(), menu);
    w.print(1, rows + 2, "Search:", menu);
    w.print(9, rows + 2, padCells(searchText, searchLimit).c_str(), bar);
    if (width == wideWidth)
        w.print(39, rows + 2, "Ctrl-Enter for next match", menu);
    // Measured in display cells, since the bytes of a UTF-8 text would put the cursor too far
    // right.
    setCursorPos(w.originX + 9 + displayWidth(searchText), w.originY + rows + 2);
}

// Returns 0 with `out` set when a line is chosen; otherwise -1, with `out` untouched. The rows are
// computed before build() and the window placed before the first draw().
int TreeWindow::run(Estring& out)
{
    rows = std::max(1, screenRows - 10);
    build(-1);
    place();
    // A resize: the window is placed again at the new size, the cursor line
    // kept in view, and drawn at once.
    OnResize resize([this] {
        // Taken before top changes, as the line is the sum of top and cursorRow.
        const int line = current(listing);
        rows = std::max(1, screenRows - 10);
        // Computed from `wanted`, not from the present width: 70 shrinks to 52 on 60 columns and
        // is 70 again on 80.
        width = std::clamp(wanted, 20, std::max(20, screenCols - 8));
        place();
        // A taller page has a smaller last top; without this, blank rows would show below the last
        // line.
        listing.top = std::min(listing.top, std::max(0, listing.count - rows));
        moveTo(line);
        draw();
    });
    const uint32_t savedConsole = saveConsoleState();
    int result = -1;
    for (bool done = false; !done;) {
        draw();
        uint8_t scan = 0;
        MouseEvent mouse;
        int key = readEvent(&scan, &mouse);
        if (key == 0)
            key = 1000 + scan;
        const int line = current(listing);
        // A key that is not a text byte abandons a half-typed character.
        if (key < 32 || key > 255) typed.clear();
        switch (key) {
        case K_UP: searchText.clear(); moveTo(line - 1); break;
        case K_DOWN: searchText.clear(); moveTo(line + 1); break;
        case K_PGUP: searchText.clear(); scrollBy(-rows); moveTo(line - rows); break;
        case K_PGDN: searchText.clear(); scrollBy(rows); moveTo(line + rows); break;
        case K_HOME: searchText.clear(); moveTo(0); break;
        case K_END: searchText.clear(); moveTo(listing.count - 1); break;
        case K_ALT_UP: searchText.clear(); moveTo(sameLevelLine(listing, line, -1)); break;
        case K_ALT_DOWN: searchText.clear(); moveTo(sameLevelLine(listing, line, 1)); break;
        case K_CTRL_R:
            searchText.clear();
            // Hidden while scanDrive shows its own progress window.
            window->setHidden(true);
            scanDrive(holder);
            window->setHidden(false);
            // A scan that was given up leaves no tree, so the window ends with -1.
            if (!holder.treeRoot) {
                done = true;
                break;
            }
            // A successful scanDrive does not set treeComplete itself. A tree of just the root
            // stays unmarked and is scanned again at the next opening.
            if (holder.treeNodeCount > 1 && !holder.treeComplete) {
                holder.treeComplete = true;
                saveTree(holder);
            }
            // Kept by number, not by name: if the scan found directories added or removed above
            // it, the cursor stands on a different one.
            build(line);
            break;
        case K_BACKSPACE:
            searchText.resize(prevCharStart(searchText, searchText.size()));
            break;
        case K_CTRL_ENTER:
            // Starting one line further skips the present match; the search comes back to it last
            // if there is no other.
            if (!searchText.empty())
                search(line + 1, searchText);
            break;
        case K_ENTER:
            if (listing.count) {
                out = treeLinePath(listing, line);
                result = 0;
            }
            done = true;
            break;
        case K_ESC: done = true; break;
        case KEY_MOUSE: {
            // m.row is used below as a row inside the window, with -1 for the top frame line.
            MouseEvent m = mouse;
            const bool inside = window->contains(m);
            // The right button takes the cursor's line, wherever the pointer is.
            if (mouse.kind == M_RIGHT_UP) {
                if (listing.count) {
                    out = treeLinePath(listing, line);
                    result = 0;
                }
                done = true;
            } else if (mouse.kind == M_LEFT_UP && !inside) {
                done = true;
            } else if (mouse.kind == M_LEFT_DOWN || mouse.kind == M_LEFT_DRAG || mouse.kind == M_DOUBLE) {
                if (m.row >= 0 && m.row < rows && inside) {
                    if (listing.top + m.row < listing.count)
                        moveTo(listing.top + m.row);
                    if (mouse.kind == M_DOUBLE && listing.count) {
                        // moveTo may have changed the cursor, so `line` is out of date here.
                        out = treeLinePath(listing, current(listing));
                        result = 0;
                        done = true;
                    }
                } else if (mouse.kind != M_DOUBLE && inside && m.row == -1) {
                    // The top frame line scrolls up; the rule, path, search row and bottom frame,
                    // rows to rows + 3, scroll down.
                    autoScroll(-1);
                } else if (mouse.kind != M_DOUBLE && inside && m.row >= rows && m.row <= rows + 3) {
                    autoScroll(1);
                }
            }
            break;
        }
        default:
            if (key >= 32 && key <= 255) {
                // A character is searched for once it is whole, and kept when
                // it fits and a line matches.
                const auto byte = static_cast<unsigned char>(key);
                // ASCII and UTF-8 lead bytes begin a new character, while 80 to BF continue one:
                // for C3 A9, C3 clears and waits, and A9 completes it.
                if (byte < 0x80 || byte >= 0xC0) typed.clear();
                typed += static_cast<char>(key);
                if (static_cast<int>(typed.size()) < typedCharLength(static_cast<unsigned char>(typed[0])))
                    break;
                const std::string next = searchText + typed;
                typed.clear();
                // Starts at the current line, so it stays there while the longer text still
                // matches. Without a match the character is dropped.
                if (displayWidth(next) <= searchLimit && search(line, next))
                    searchText = next;
            }
            break;
        }
    }
    window.reset();
    restoreConsoleState(savedConsole);
    return result;
}

}  // namespace

// A panel in tree style shows the other panel's tree, so that panel is the holder. Returns -1
// without opening a window when the scan leaves no tree.
int treeWindow(PanelState& panel, Estring& out, int width)
{
    PanelState& holder = (panels && panel.style == STYLE_TREE) ? otherPanel(panel) : panel;
    // A tree that was never scanned or loaded holds only the directories
    // listed so far: the drive is scanned first.
    if (!holder.treeRoot || !holder.treeComplete)
        scanDrive(holder);
    if (!holder.treeRoot)
        return -1;
    if (holder.treeNodeCount > 1 && !holder.treeComplete) {
        holder.treeComplete = true;
        saveTree(holder);
    }
    // At least 20 wide, otherwise at most the screen less 8 columns: 72 on an 80-column screen.
    TreeWindow w(holder, std::clamp(width, 20, std::max(20, screenCols - 8)));
    return w.run(out);
}
