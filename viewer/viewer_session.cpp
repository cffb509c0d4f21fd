/*
 * Turns key codes into moves over a file shown one page at a time. The page is held as two byte
 * offsets: top, where the first row begins, and bottom, as the last drawing left it. handleKey
 * picks an action, the action steps top through the layout and redraws, which renews bottom, and
 * drawStatus takes the percentage from bottom. A negative bottom counts the empty rows below the
 * last line, so it has to be tested before it is used as an offset. Line starts depend on the
 * width and mode held by the layout, so the toggles call applySettings before they step.
 */
#include "viewer/viewer_session.h"

#include "foundation/display_text.h"
#include "platform/codepage.h"

#include <cstdio>
#include <string>

#include "screen/screen.h"
#include "screen/window.h"
#include "foundation/config.h"
#include "viewer/random_file.h"
#include "viewer/viewer.h"
#include "viewer/viewer_keys.h"
#include "viewer/viewer_state.h"

namespace {

// lineDown passes 0 for a file that was empty, so an empty file counts as ending in a complete
// line.
bool isLineEndOrNul(int b) { return b == 13 || b == 10 || b == 0; }

}  // namespace

// The "2UnWrap" in the list is only a placeholder until setWrapLabel reads the configuration. The
// file and window are held by reference and must outlive the session.
ViewerSession::ViewerSession(RandomFile& f, const Estring& name, Win& w)
    : file(f), fullName(name), window(w), layout(f),
      labels{"1Help", "2UnWrap", "3", "4Hex", "5", "6", "7Search", "8Home", "9End", "10Quit"} {
    setWrapLabel(true);
    applySettings();
}

// Row 0 holds the status line and the last row the key bar, so a screen of 25 rows leaves 23 for
// text.
int ViewerSession::textRows() const { return screenRows - 2; }

// Copies configuration, shared state and screen width into the layout. It runs on every redraw, so
// a change to any of them needs no more than a redraw to take effect.
void ViewerSession::applySettings() {
    TCONFIG& c = config();
    // The correction goes back into the configuration itself: a stored width of 0 or 9 becomes 8
    // there too.
    if (c.TabWidth < 1 || c.TabWidth > 8) c.TabWidth = 8;
    layout.width = screenCols;
    layout.tabWidth = c.TabWidth;
    layout.hex = viewerShared().hexMode != 0;
    layout.wrap = layout.hex || c.ViewerWrap;
    const unsigned system = systemCodePage();
    const unsigned cp = viewerShared().translationCodePage != 0 ? sys::canonicalCodePage(viewerShared().translationCodePage) : system;
    // UTF-8 on either side goes by characters; two single-byte pages by a byte map.
    layout.screenUtf8 = system == 1208;
    layout.fileUtf8 = cp == 1208;
    // At most one of the two maps is set, and neither when the file is UTF-8 or its page equals
    // the system's. charMap points into a cache that a call for another code page overwrites, so
    // it is fetched anew each time.
    layout.unicodeMap = layout.screenUtf8 && !layout.fileUtf8 ? sys::codePageToUnicode(cp) : nullptr;
    layout.charMap = cp != system && !layout.screenUtf8 && !layout.fileUtf8 ? codePageMap(cp) : nullptr;
    layout.textColour = colour(COLOUR_FILE_VIEWER);
    layout.markColour = colour(COLOUR_DIRECTORIES);
    if (layout.wrap) horizontalOffset = 0;
}

// The label names what F2 would do next, not the present state.
void ViewerSession::setWrapLabel(bool atStart) {
    if (config().ViewerWrap)
        labels[1] = atStart ? "2UnWrap" : "2Unwrap";
    else
        labels[1] = "2Wrap";
}

void ViewerSession::drawKeyBar() { ::drawKeyBar(labels); }

void ViewerSession::redraw() {
    applySettings();
    bottom = layout.drawScreen(1, textRows(), top, horizontalOffset);
}

void ViewerSession::fileShrank() {
    const int64_t length = static_cast<int64_t>(file.length);
    // Offset 0 starts a line in whatever the file now holds, so it is a valid hint when the old
    // one lies past the end.
    if (hint > length) hint = 0;
    if (searchPosition > length) searchPosition = -1;
    // A top still inside the file stays put; otherwise a full page is stepped back from the new
    // end.
    if (top >= length && top > 0) {
        applySettings();
        top = length;
        hint = 0;
        for (int i = 0; i < textRows() && top > 0; ++i) top = layout.prevLineStart(top, hint);
    }
    redraw();
}

void ViewerSession::drawStatus() {
    const int cols = screenCols;
    std::string line(static_cast<size_t>(cols > 0 ? cols : 0), ' ');
    // Text is clipped at both edges, because on a narrow screen columns such as cols - 20 become
    // negative.
    auto put = [&](int col, const std::string& text) {
        for (size_t i = 0; i < text.size() && col + int(i) < cols; ++i)
            if (col + int(i) >= 0) line[static_cast<size_t>(col) + i] = text[i];
    };
    put(0, "View: ");
    std::string name = fullName.c_str();
    // While following, "Follow" stands before the code page and the name
    // makes room for it.
    const char* followMark = "Follow";
    const int markCells = following ? 7 : 0;
    const int room = cols - 20 - markCells;
    // With 80 columns room is 60, or 53 while following. A longer name keeps its first 3 bytes,
    // three dots and as much of its tail as fits in room - 6 cells.
    if (room > 6 && displayWidth(name) > room) name = name.substr(0, 3) + "..." + name.substr(tailForCells(name, room - 6));
    unsigned cp = viewerShared().translationCodePage;
    char buf[32];
    std::snprintf(buf, sizeof buf, "CP%u", cp ? cp : systemCodePage());
    put(cols - 13, buf);
    if (following) put(cols - 20, followMark);
    const double length = static_cast<double>(file.length);
    // Empty rows mean the end is in view, hence 100%. An empty file also shows 100%, which avoids
    // dividing by zero, and the cap covers a bottom one past the length.
    double shown = bottom < 0 ? length : static_cast<double>(bottom);
    double percent = length > 0 ? shown * 100.0 / length : 100.0;
    if (percent > 100.0) percent = 100.0;
    std::snprintf(buf, sizeof buf, "%5.1f%%", percent);
    put(cols - 6, buf);
    videoBuffer().writeText(0, 0, line.data(), cols, colour(COLOUR_MENU_BAR));
    // The name goes in by itself: under UTF-8 its bytes are more than its cells.
    if (cols > 19 + markCells)
        videoBuffer().writeText(0, 6, name.data(), static_cast<int>(fitCells(name, cols - 19 - markCells)),
                                colour(COLOUR_MENU_BAR));
}

// Probes a single byte; a negative result from byteAt means nothing is there yet.
bool ViewerSession::grewFrom(int64_t oldLength) {
    return file.byteAt(static_cast<uint64_t>(oldLength)) >= 0;
}

void ViewerSession::toggleWrap() {
    config().ViewerWrap = config().ViewerWrap ? 0 : 1;
    horizontalOffset = 0;
    setWrapLabel(false);
    applySettings();
    // One step back and one forward puts top on a line start under the new wrapping, since the old
    // one may fall inside a line.
    if (top != 0 && !layout.hex) top = layout.nextLineStart(layout.prevLineStart(top, hint));
    drawKeyBar();
    redraw();
}

void ViewerSession::toggleHex() {
    viewerShared().hexMode = viewerShared().hexMode ? 0 : 1;
    labels[3] = viewerShared().hexMode ? "4ASCII" : "4Hex";
    applySettings();
    if (!layout.hex && top != 0) {
        int b = file.byteAt(static_cast<uint64_t>(top - 1));
        // A hex row can begin in mid-line. Unless a line end stands just before top, text mode
        // starts from the line start before it.
        if (b != 13 && b != 10) top = layout.prevLineStart(top, hint);
    }
    if (!config().ViewerWrap) {
        toggleWrap();  // hex rows need wrapping; it stays on afterwards
    } else {
        drawKeyBar();
        redraw();
    }
}

bool ViewerSession::pageUp() {
    if (top == 0) return false;
    // One step fewer than the rows keeps the old first line in view as the last one: 23 rows make
    // 22 steps.
    for (int i = 0; i < textRows() - 1 && top > 0; ++i) top = layout.prevLineStart(top, hint);
    redraw();
    return true;
}

bool ViewerSession::pageDown() {
    const int64_t length = static_cast<int64_t>(file.length);
    if (bottom < 0 || bottom == length) {
        // New bytes belong in the empty rows, so the page is filled without moving top.
        if (bottom < 0 && grewFrom(length)) {
            redraw();
            return true;
        }
        return false;
    }
    // The last line shown becomes the first of the new page.
    top = layout.prevLineStart(bottom, hint);
    redraw();
    return true;
}

bool ViewerSession::lineUp() {
    if (top == 0) return false;
    if (layout.hex) {
        top = layout.prevLineStart(top, hint);
        redraw();
        return true;
    }
    applySettings();
    // Only the row uncovered at the top is drawn; the rest is shifted on the screen.
    window.scroll(0, 1, screenCols, textRows(), -1);
    top = layout.prevLineStart(top, hint);
    layout.drawLine(1, top, horizontalOffset);
    if (bottom < 0) {
        // One empty row fewer: -2 becomes -1, and -1 becomes 0, which stands for the last line on
        // the last row and is therefore replaced by the file length.
        ++bottom;
        if (bottom == 0) bottom = static_cast<int64_t>(file.length);
    } else {
        bottom = layout.prevLineStart(bottom, hint);
    }
    return true;
}

bool ViewerSession::lineDown() {
    const int64_t length = static_cast<int64_t>(file.length);
    const bool endShown = bottom < 0 || bottom == length;
    if (endShown && grewFrom(length)) {
        int last = length > 0 ? file.byteAt(static_cast<uint64_t>(length - 1)) : 0;
        // A last line without a line end has become longer, so it must be drawn again. After a
        // complete line the new bytes start a line of their own and the ordinary scroll below
        // shows it.
        if (bottom < 0 || !isLineEndOrNul(last)) {
            redraw();
            return true;
        }
    }
    // The length is read again here instead of using the copy above, so that growth noticed by the
    // probe lets the step go on.
    if (bottom < 0 || bottom == static_cast<int64_t>(file.length)) return false;
    applySettings();
    window.scroll(0, 1, screenCols, textRows(), 1);
    top = layout.nextLineStart(top);
    int64_t next = layout.drawLine(textRows(), bottom, horizontalOffset);
    bottom = next < 0 ? static_cast<int64_t>(file.length) : next;
    return true;
}

bool ViewerSession::goEnd() {
    const int64_t length = static_cast<int64_t>(file.length);
    if (!grewFrom(length) && bottom == length) return false;
    showEnd();
    return true;
}

// Starts from the file length and steps back one page, stopping at offset 0 in a short file. The
// rounding for hex turns a length of 100 into 112, so the last row begins at 96.
void ViewerSession::showEnd() {
    applySettings();
    top = static_cast<int64_t>(file.length);
    // Following in hex, the rows stay on multiples of 16 as the file grows.
    if (layout.hex && following) top = (top + 15) / 16 * 16;
    for (int i = 0; i < textRows() && top > 0; ++i) top = layout.prevLineStart(top, hint);
    redraw();
}

void ViewerSession::startFollowing() {
    // Set before showEnd, whose hex rounding depends on it.
    following = true;
    watch.watch(fullName.c_str());
    showEnd();
}

void ViewerSession::stopFollowing() {
    following = false;
    watch.stop();
}

void ViewerSession::followTick() {
    // A file that is not open passes the next test on every tick, so reopening is tried until it
    // succeeds.
    if (!following) return;
    // A pipe has no name to watch for: asking it costs one read that does not wait.
    if (!watch.changed() && !file.isStream() && file.isOpen()) return;
    bool renewed = false;
    if (!file.isOpen() || (!file.isStream() && file.replacedAt(fullName))) {
        // Rotated: the name stands for a new file, shown from its start.
        file.reopen(fullName);
        watch.watch(fullName.c_str());
        hint = 0;
        searchPosition = -1;
        renewed = true;
    } else if (file.checkShrunk()) {
        if (hint > static_cast<int64_t>(file.length)) hint = 0;
        searchPosition = -1;
        renewed = true;
    }
    if (renewed || grewFrom(static_cast<int64_t>(file.length))) {
        showEnd();
        drawStatus();
    }
}

// End and its equivalents are left out because they lead to the end anyway; so are the layout
// keys, after which handleKey shows the end again.
bool ViewerSession::movesView(int key) const {
    switch (key) {
    case VK_HOME: case VK_F8: case VK_CTRL_PGUP:
    case VK_PGUP: case VK_PGDN: case VK_SPACE: case VK_UP: case VK_DOWN:
    case VK_LEFT: case VK_RIGHT: case VK_CTRL_LEFT: case VK_CTRL_RIGHT:
    case VK_F7: case VK_SHIFT_F7: case VK_ALT_F7: case VK_ALT_L: case VK_ALT_O:
        return true;
    default:
        return false;
    }
}

bool ViewerSession::moveLeft(int step) {
    if (layout.hex) {
        if (top < 1) return false;
        // Hex ignores step and shifts by one byte, so rows may start at any offset.
        --top;
    } else {
        if (layout.wrap || horizontalOffset <= 0) return false;
        horizontalOffset = horizontalOffset > step ? horizontalOffset - step : 0;
    }
    redraw();
    return true;
}

bool ViewerSession::moveRight(int step) {
    if (layout.hex) {
        if (top >= static_cast<int64_t>(file.length)) return false;
        ++top;
    } else {
        // The limit is tested before adding, so the offset can reach 65535 + 40 = 65575, still
        // below maxUnwrappedColumns (66048).
        if (layout.wrap || horizontalOffset > 65535) return false;
        horizontalOffset += step;
    }
    redraw();
    return true;
}

// A false result also ends the mouse's automatic scrolling in the event loop. Following stops
// before the key acts, so the closing showEnd does not undo the move.
bool ViewerSession::handleKey(int key) {
    bool did = true;
    if (following && movesView(key)) stopFollowing();
    switch (key) {
    case VK_FOLLOW:
    case VK_FOLLOW_LOWER:
        if (following)
            stopFollowing();
        else
            startFollowing();
        break;
    case VK_ESC:
    case VK_F10:
        leaving = true;
        leaveKey = key;
        break;
    case VK_F1:
        if (viewerHooks().showHelp) viewerHooks().showHelp(2);
        break;
    case VK_F2:
        // Hex rows need wrapping on, so it cannot be switched there.
        if (layout.hex) return false;
        toggleWrap();
        break;
    case VK_F4: toggleHex(); break;
    case VK_F7: search(true, false); break;
    case VK_SHIFT_F7: search(false, false); break;
    case VK_ALT_F7: search(false, true); break;
    case VK_HOME:
    case VK_F8:
    case VK_CTRL_PGUP:
        top = 0;
        horizontalOffset = 0;
        hint = 0;
        searchPosition = -1;
        redraw();
        break;
    case VK_END:
    case VK_F9:
    case VK_CTRL_PGDN:
        searchPosition = -1;
        // End at the end (or while following) follows the file.
        if (following || bottom < 0 || bottom == static_cast<int64_t>(file.length)) {
            if (!following) startFollowing();
        } else {
            did = goEnd();
        }
        break;
    case VK_PGUP:
        searchPosition = -1;
        did = pageUp();
        break;
    case VK_PGDN:
    case VK_SPACE:
        searchPosition = -1;
        did = pageDown();
        break;
    case VK_UP:
        searchPosition = -1;
        did = lineUp();
        break;
    case VK_DOWN:
        searchPosition = -1;
        did = lineDown();
        break;
    case VK_LEFT: did = moveLeft(4); break;
    case VK_CTRL_LEFT: did = moveLeft(40); break;
    case VK_RIGHT: did = moveRight(4); break;
    case VK_CTRL_RIGHT: did = moveRight(40); break;
    case VK_CTRL_L:
        drawKeyBar();
        redraw();
        break;
    case VK_ALT_L: goToLine(); break;
    case VK_ALT_O: goToOffset(); break;
    case VK_ALT_C: editCodePageList(); break;
    case VK_ALT_T:
        nextCodePage();
        redraw();
        break;
    case VK_ALT_F4: runEditor(); break;
    default:
        if (key >= VK_ALT_1 && key <= VK_ALT_8) {
            config().TabWidth = key - VK_ALT_1 + 1;
            redraw();
            break;
        }
        return false;
    }
    // Keys that only lay the page out again (wrapping, hex, tabs, code page)
    // keep it at the end of the file.
    if (following && !leaving) showEnd();
    drawStatus();
    return did;
}
