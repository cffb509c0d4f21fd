// The viewer's commands that ask something: search, go to a line or an
// offset, the code page list, and the hand-over to the editor; and showMatch,
// which positions the screen on what they found.
#include <cstdio>
#include <cstring>

#include "platform/codepage.h"
#include "dialogs/dialog.h"
#include "dialogs/message_box.h"
#include "foundation/os_services.h"
#include "platform/break_state.h"
#include "platform/codepage.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "foundation/config.h"
#include "viewer/random_file.h"
#include "viewer/search_text.h"
#include "viewer/viewer.h"
#include "viewer/viewer_keys.h"
#include "viewer/viewer_session.h"
#include "viewer/viewer_state.h"

namespace {

constexpr int searchHistory = 5, codePageHistory = 8, noHistory = 12;

// The fields edit the shared search state in place, so search() reads the text and options from
// there; the result only tells OK from Esc.
bool searchDialog() {
    ViewerShared& s = viewerShared();
    Dialog d(-1, -3, 65, 7, colour(COLOUR_MESSAGES));
    d.addStaticText(1, 0, "Search for:");
    d.addEstringField(1, 1, true, s.searchString, 40, searchHistory);
    d.addCheckBox(42, 0, true, s.searchCase, "Case Sensitive", true);
    d.addCheckBox(42, 1, false, s.searchReverse, "Reverse", true);
    d.addCheckBox(42, 2, false, s.searchWholeWord, "Whole Word", true);
    d.addPushButton(14, 3, true, KEY_ENTER, "OK");
    d.addPushButton(26, 3, false, KEY_ESC, "Cancel");
    return d.run() != KEY_ESC;
}

// The hexadecimal value of a text up to its first byte that is not a hex digit.
int64_t parseHex(const char* text) {
    // An empty text, or one that starts with another byte, gives 0; "1F" gives 1 * 16 + 15 = 31.
    uint64_t v = 0;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 32);
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) break;
        // Tested before the multiplication: from 2^59 on, another digit would give at least 2^63,
        // one more than INT64_MAX.
        if (v >> 59) return INT64_MAX;  // more than any file holds
        v = v * 16 + static_cast<unsigned>(digit);
    }
    return v > uint64_t(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(v);
}

}  // namespace

// Puts the line holding m on the screen with up to four lines above it, then paints the highlight
// straight into the screen cells, so redraw() has to come first.
void ViewerSession::showMatch(int64_t m, int highlightLength) {
    applySettings();
    hint = m;
    int64_t lineStart = layout.prevLineStart(m, hint);
    // prevLineStart steps back even when m itself starts a line. With lines at 0 and 10, m = 10
    // gives 0, whose next line is m, so 10 is taken; m = 14 gives 10 and keeps it.
    if (layout.nextLineStart(lineStart) == m) lineStart = m;
    top = lineStart;
    hint = lineStart;
    int row = 1;
    // row follows top and ends as the screen row of the match: 5 after four steps, 3 when the
    // start of the file is met after two.
    for (int i = 0; i < 4 && top > 0; ++i, ++row) top = layout.prevLineStart(top, hint);

    int column = 0;
    if (layout.hex) {
        column = static_cast<int>(m - lineStart);
    } else {
        // A tab moves to the next tab stop: from column 3 with a tab width of 8 to (3 / 8 + 1) * 8
        // = 8.
        for (int64_t o = lineStart; o < m; ++o)
            column = file.byteAt(static_cast<uint64_t>(o)) == 9 ? (column / layout.tabWidth + 1) * layout.tabWidth
                                                                 : column + 1;
    }
    // Scrolls in steps of 4 until the match fits: column 100, length 5 and width 80 take the
    // offset from 0 to 28. The second loop comes last, so a match wider than the screen shows its
    // beginning.
    if (!layout.wrap) {
        while (column + highlightLength > horizontalOffset + layout.width) horizontalOffset += 4;
        while (column < horizontalOffset) horizontalOffset -= 4;
        if (horizontalOffset < 0) horizontalOffset = 0;
    }
    redraw();

    int x = layout.hex ? layout.hexCharColumn(lineStart) + column : column - horizontalOffset;
    sys::VideoBuffer& video = videoBuffer();
    const uint8_t found = colour(COLOUR_MENU_HIGHLIGHT);
    for (int i = 0; i < highlightLength; ++i) {
        int c = x + i;
        if (c < 0 || c >= screenCols) continue;
        // The cell is read back so that only its colour changes.
        sys::Cell cell = video.at(row, c);
        cell.attr = found;
        video.write(row, c, &cell, 1);
    }
    searchPosition = m;
}

// flip turns the direction round for this one search and leaves the stored setting alone.
void ViewerSession::search(bool withDialog, bool flip) {
    ViewerShared& s = viewerShared();
    if (withDialog && !searchDialog()) return;
    const bool reverse = (s.searchReverse != 0) != flip;
    const int64_t length = static_cast<int64_t>(file.length);
    const int patternLength = s.searchString.length();
    const bool fresh = searchPosition < 0;
    int64_t start = searchPosition;
    // Without a previous find the search starts from the page shown: forwards at its top,
    // backwards at its bottom, where a negative bottom stands for the end of the file.
    if (fresh) start = reverse ? (bottom < 0 ? length : bottom) : top;
    // Past the previous find; a new search from the dialog starts at the top itself.
    if (!(withDialog && fresh && !reverse)) start += reverse ? -1 : patternLength;
    // After a find at 100 with a pattern of length 5, the search goes on at 105, or at 99 in
    // reverse; stepping back from 0 gives -1, hence the limit.
    if (start < 0) start = 0;

    int64_t m;
    {
        // The block ends the window before showMatch or the message draws. The resize listener is
        // declared after it and so goes first, never holding a dead window.
        Win busy(-1, -2, 17, 3, colour(COLOUR_MESSAGES), colour(COLOUR_MESSAGES));
        busy.print(1, 0, " Searching... ");
        // A resize during the search: centred again on the rebuilt screen.
        OnResize resize([&busy] {
            busy.relocate(-1, -2, 17, 3, colour(COLOUR_MESSAGES), colour(COLOUR_MESSAGES));
            busy.print(1, 0, " Searching... ");
        });
        flushScreen();
        m = searchText(file, start, s.searchString, reverse, s.searchCase != 0, s.searchWholeWord != 0,
                       s.translationCodePage);
    }
    // Any other negative result ends the search without a message and leaves the page as it is.
    if (m >= 0)
        showMatch(m, patternLength);
    else if (m == SEARCH_NOT_FOUND)
        messageBox("String not found", "", MB_OK | MB_NOTICE);
}

// Counts display lines from the start of the file, so with wrapping on a long logical line counts
// as several.
void ViewerSession::goToLine() {
    int32_t line = 0;
    {
        Dialog d(-1, -3, 30, 3, colour(COLOUR_MESSAGES));
        d.printCentred(-1, " Goto Line ");
        d.addStaticText(1, 0, "Line to go to:");
        d.addIntegerField(16, 0, true, line, 8, false, noHistory);
        if (d.run() == KEY_ESC) return;
    }
    searchPosition = -1;
    applySettings();
    const int64_t length = static_cast<int64_t>(file.length);
    int64_t counted = 0;
    bool broken = false;
    // Counting lines walks the file: Ctrl+Break stops it where it is.
    const uint8_t oldBusy = sys::busyState.load();
    sys::busyState.store(sys::BUSY_WORKING);
    int64_t at = line > 1 ? layout.skipLines(0, int64_t(line) - 1, counted, broken) : 0;
    sys::busyState.store(oldBusy);
    if (broken) return;
    if (at < length) {
        top = at;
        hint = at;
        redraw();
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Only %lld lines in this file", static_cast<long long>(counted));
    messageBox(text, "", MB_OK | MB_NOTICE);
}

void ViewerSession::goToOffset() {
    // Eight hex digits and the closing null, so FFFFFFFF is the largest offset that can be typed.
    char text[9] = "";
    {
        Dialog d(-1, -3, 32, 3, colour(COLOUR_MESSAGES));
        d.printCentred(-1, " Goto Offset ");
        d.addStaticText(1, 0, "Offset to go to: 0x");
        d.addStringField(20, 0, true, text, 8, 8, noHistory);
        if (d.run() == KEY_ESC) return;
    }
    toUpperText(text);
    const int64_t offset = parseHex(text);
    const int64_t length = static_cast<int64_t>(file.length);
    if (offset < length) {
        // A hex page starts exactly at the offset, not at a multiple of 16. In text mode showMatch
        // also makes the offset the position the next search continues from.
        if (layout.hex) {
            searchPosition = -1;
            top = offset;
            redraw();
        } else {
            showMatch(offset, 1);
        }
        return;
    }
    char message[64];
    std::snprintf(message, sizeof message, "Only %lld bytes in this file", static_cast<long long>(length));
    messageBox(message, "", MB_OK | MB_NOTICE);
}

void ViewerSession::editCodePageList() {
    if (editCodePageListDialog()) redraw();
}

void ViewerSession::nextCodePage() { takeNextCodePage(); }

// The dialog edits the configured list itself, so Esc has to put the copy back. After OK the first
// entry takes effect at once.
bool editCodePageListDialog() {
    Estring& list = config().TranslateCP;
    const Estring before = list;
    int r;
    {
        Dialog d(-1, -3, 34, 3, colour(COLOUR_MESSAGES));
        d.printCentred(-1, " Code Page Translation ");
        d.addStaticText(1, 0, "Code Page List:");
        d.addEstringField(17, 0, true, list, 12, codePageHistory);
        r = d.run();
    }
    if (r == KEY_ESC) {
        list = before;
        return false;
    }
    viewerShared().codePageListPosition = 0;
    takeNextCodePage();
    return true;
}

// Each call takes one entry, and the end of the list means no translation: "437,850" gives 437,
// 850, none, then 437 again. An empty entry also restarts the list.
void takeNextCodePage() {
    ViewerShared& s = viewerShared();
    const Estring& list = config().TranslateCP;
    const int length = list.length();
    int pos = s.codePageListPosition;
    // The list may have become shorter since the position was stored.
    if (pos < 0 || pos > length) pos = 0;
    int end = pos;
    while (end < length && list[end] != ',') ++end;
    Estring entry = list.mid(static_cast<unsigned>(pos), static_cast<unsigned>(end - pos)).trim();
    if (end - pos == 0) entry = "";
    int next = end < length ? end + 1 : end;
    if (entry.empty()) next = 0;
    s.codePageListPosition = next;

    unsigned cp = 0;
    for (const char* p = entry.c_str(); *p >= '0' && *p <= '9'; ++p) cp = cp * 10 + unsigned(*p - '0');
    if (cp != 0) {
        // Translating one letter shows whether the system accepts the pair of code pages. If not,
        // translation is off, but the position has already moved on to the next entry.
        Estring probe("A");
        unsigned rc = translateCodePage(probe, cp, systemCodePage());
        if (rc != 0) {
            Estring detail;
            systemMessage(detail, rc);
            messageBox("Invalid code page", detail, MB_OK);
            cp = 0;
        }
    }
    // Comes before the comparison, so that another number for the system code page also counts as
    // no translation.
    cp = sys::canonicalCodePage(cp);  // 65001 is 1208
    if (cp == systemCodePage()) cp = 0;
    s.translationCodePage = cp;
}

// The file is closed before the editor opens it. The editor's own key is dropped: the viewer
// always leaves with Esc afterwards.
void ViewerSession::runEditor() {
    if (!viewerHooks().editFile) return;
    const int64_t at = top;
    file.close();
    viewerHooks().editFile(fullName, at, 0);
    leaving = true;
    leaveKey = VK_ESC;
}
