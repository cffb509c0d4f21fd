/*
 * Moves a panel's cursor to names that begin with the text typed so far. quickSearch runs one
 * quickSearchStep per pass, with the cursor bar taken off before and drawn again after it. With
 * StickyAlt it then reads events itself until one asks for another step or ends the search. The
 * text lives in the panel, so a search can go on over several calls.
 */
#include "panels/quick_search.h"

#include <cstring>

#include "foundation/display_text.h"
#include "foundation/os_services.h"
#include "panels/panel_display.h"
#include "panels/panel_state.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "foundation/config.h"

namespace {

// One less than the quickSearch buffer, which leaves room for the terminator.
constexpr int kMaxText = 255;
// Extended keys are 1000 plus the scan code, as quickSearch builds them: Alt-Backspace is 1000 +
// 14.
constexpr int kAltUp = 1152, kAltDown = 1160, kAltBackspace = 1014, kEsc = 27;
constexpr uint8_t kBackspaceScan = 0x0E;

bool beginsWith(const char* name, const char* prefix)
{
    FoldedBytes n(name), p(prefix);
    for (int c; (c = p.next()) != 0;)
        if (n.next() != c)
            return false;
    return true;
}

int findFrom(const PanelState& p, int from, int to, int direction)
{
    // `to` is exclusive both ways, so a downward search passes -1 to include entry 0.
    for (int i = from; direction > 0 ? i < to : i > to; i += direction)
        if (beginsWith(p.entries[i]->name, p.quickSearch))
            return i;
    return -1;
}

void placeCursorBehindText(PanelState& p)
{
    if (!p.window)
        return;
    // The cap keeps the cursor inside the panel: at width 40 at most 30 columns count, which ends
    // at left + 39.
    const int shown = std::min<int>(displayWidth(p.quickSearch), panelWidthOf(p.side) - 10);
    setCursorPos(p.window->left + 1 + 8 + shown, p.window->top + config().panelRows + 2);
}

}  // namespace

void clearQuickSearch(PanelState& p) { p.quickSearch[0] = 0; }

void quickSearchBackspace(PanelState& p)
{
    const size_t n = std::strlen(p.quickSearch);
    if (n > 0)
        p.quickSearch[n - 1] = 0;
}

bool quickSearchStep(PanelState& p, int c, int direction)
{
    const DirEntry* current = p.current();
    // When the cursor has moved to a name that does not fit the text, a new search begins.
    if (!current || !beginsWith(current->name, p.quickSearch))
        p.quickSearch[0] = 0;
    size_t len = std::strlen(p.quickSearch);
    bool added = false;
    if (c != 0 && len < kMaxText) {
        p.quickSearch[len] = static_cast<char>(c);
        p.quickSearch[len + 1] = 0;
        added = true;
    }
    if (p.count == 0) {
        if (added)
            p.quickSearch[len] = 0;
        return false;
    }
    const int at = p.currentIndex();
    int hit;
    if (c != 0) {
        // The current entry is tried first, so a longer text may stay on it; then the search
        // wraps. With the cursor on 5 of 10 entries, upward order is 5 to 9, then 0 to 4.
        hit = direction > 0 ? findFrom(p, at, p.count, 1) : findFrom(p, at, -1, -1);
        if (hit < 0)
            hit = direction > 0 ? findFrom(p, 0, at, 1) : findFrom(p, p.count - 1, at, -1);
    } else {
        // Searching again starts beyond the current entry and does not wrap.
        hit = direction > 0 ? findFrom(p, at + 1, p.count, 1) : findFrom(p, at - 1, -1, -1);
    }
    if (hit < 0) {
        // A character that finds nothing is dropped, so the text still fits the current name.
        if (added)
            p.quickSearch[len] = 0;
        return false;
    }
    if (hit != at)
        movePanelCursor(p, hit - at);
    return true;
}

PendingEvent quickSearch(PanelState* both, int side, int c, int direction)
{
    PanelState& p = both[side];
    PendingEvent handed;
    for (;;) {
        drawCursor(both, side, false);
        quickSearchStep(p, c, direction);
        drawCursor(both, side, true);
        if (!config().StickyAlt || !p.quickSearch[0])
            return handed;

        for (;;) {
            placeCursorBehindText(p);
            setCursorSize(10);
            uint8_t scan = 0;
            MouseEvent mouse;
            int code = readEvent(&scan, &mouse);
            setCursorSize(0);
            int key = code == 0 ? 1000 + scan : code;
            if (code == KEY_SHIFT_CHANGE)
                continue;
            // Tells the Backspace key from other keys that give code 8, such as Ctrl-H.
            if (code == 8 && scan == kBackspaceScan)
                key = kAltBackspace;
            if (key == kAltUp || key == kAltDown) {
                c = 0;
                direction = key == kAltUp ? -1 : 1;
                break;
            }
            if (key == kAltBackspace) {
                // The cursor can stay, since its name also begins with the shortened text.
                quickSearchBackspace(p);
                drawStatus(p);
                if (!p.quickSearch[0])
                    return handed;
                continue;
            }
            int ch = key > 1000 ? altKeyChar(key, mouse.shift) : key;
            if (code != KEY_MOUSE && ch >= 32 && ch <= 255 && ch != 127) {
                c = ch;
                direction = 1;
                break;
            }
            clearQuickSearch(p);
            drawStatus(p);
            // Esc is used up here; other events go back exactly as read.
            if (key != kEsc) {
                handed.valid = true;
                handed.code = code;
                handed.scan = scan;
                handed.mouse = mouse;
            }
            return handed;
        }
    }
}
