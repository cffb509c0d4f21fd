// Search and replace over the editor's lines (the search text and options are
// the viewer's, so a text found there can be searched again here), going to a
// line, and the matching bracket.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "dialogs/dialog.h"
#include "dialogs/message_box.h"
#include "editor/editor_codepage.h"
#include "editor/text_file.h"
#include "editor/vn_editor.h"
#include "foundation/os_services.h"
#include "platform/input_event.h"
#include "screen/event_source.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "foundation/config.h"
#include "platform/codepage.h"
#include "viewer/search_text.h"
#include "viewer/viewer_state.h"

namespace {

constexpr int searchHistory = 5, replaceHistory = 6, noHistory = 12;
constexpr int kReplace = 'r', kSkip = 's', kAll = 'a';

// F7 and F8: 65 columns wide, 7 rows for a search and 9 for a replace.
bool searchDialog(bool replace) {
    ViewerShared& s = viewerShared();
    Dialog d(-1, -3, 65, replace ? 9 : 7, colour(COLOUR_MESSAGES));
    d.addStaticText(1, 0, "Search for:");
    d.addEstringField(1, 1, true, s.searchString, 40, searchHistory);
    if (replace) {
        d.addStaticText(1, 2, "Replace with:");
        d.addEstringField(1, 3, true, editorReplaceText(), 40, replaceHistory);
    }
    d.addCheckBox(42, 0, true, s.searchCase, "Case Sensitive", true);
    d.addCheckBox(42, 1, false, s.searchReverse, "Reverse", true);
    d.addCheckBox(42, 2, false, s.searchWholeWord, "Whole Word", true);
    const int row = replace ? 5 : 3;
    d.addPushButton(14, row, true, KEY_ENTER, "OK");
    d.addPushButton(26, row, false, KEY_ESC, "Cancel");
    return d.run() != KEY_ESC;
}

// " String Found ": Replace, Skip, Cancel (also Esc), All. Placed low on the
// screen so that the match on the first text row stays in sight.
int askReplace() {
    const int top = screenRows - 8 < 1 ? 1 : screenRows - 8;
    Dialog d(-1, top, 44, top + 2, colour(COLOUR_MESSAGES));
    d.printCentred(-1, " String Found ");
    static const char hot[] = "rsca";
    d.addPushButton(2, 0, true, kReplace, "Replace");
    d.addPushButton(14, 0, false, kSkip, "Skip");
    d.addPushButton(23, 0, false, KEY_ESC, "Cancel");
    d.addPushButton(34, 0, false, kAll, "All");
    d.setHotKeys(hot, 4);
    int answer = d.run();
    return answer == KEY_ENTER ? kReplace : answer;
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A waiting Esc stops a search; other waiting keys stay for the editor.
bool escWaiting() {
    sys::InputEvent ev;
    EventSource& src = eventSource();
    if (!src.peek(ev) || ev.kind != sys::InputKind::KEY || ev.key.ch != 0x1B) return false;
    src.next(ev, 0);
    return true;
}

}  // namespace

Estring& editorReplaceText() {
    static Estring text;
    return text;
}

void VNEditor::showFound(int32_t line, int32_t byte, int32_t length, bool atTop) {
    // A line off the screen becomes the first text row.
    const bool onScreen = line >= topLine && line <= topLine + lastTextRow();
    goTo(line, byte);
    if (atTop || !onScreen) {
        topLine = line;
        cursorRow = 0;
        redraw = 1;
    }
    block = TextRange{line, byte, line, byte + length, 0, 1};
    // Horizontal scroll so that the whole match shows.
    const int32_t from = widthOf(lineBuffer, byte), to = widthOf(lineBuffer, byte + length);
    while (to - leftColumn > screenCols) leftColumn += 4;
    while (from < leftColumn) leftColumn -= 4;
    if (leftColumn < 0) leftColumn = 0;
    byteToColumn();
    redraw = 1;
}

int VNEditor::search(int32_t& line, int32_t& byte, bool dialog, bool replace) {
    ViewerShared& s = viewerShared();
    if (dialog && !searchDialog(replace)) return -1;
    if (s.searchString.length() == 0) return -1;
    // The pattern was typed in the system code page; where the text is in
    // another code page and either is UTF-8 it is compared in the text's
    // form. A character the text's code page lacks is found nowhere.
    bool findable = true;
    const Estring pattern(editorTextFromSystem(s.searchString.c_str(), &findable).c_str());
    const int32_t n = pattern.length();
    const int d = s.searchReverse ? -1 : 1;
    if (!replace) byte += d;

    // The text is compared as it is shown; without case sensitivity both sides
    // go through the national upper-case table: the system's for text shown
    // byte for byte, else that of the text's own code page (ASCII alone for
    // UTF-8, whose other letters are folded by characters below).
    unsigned char folding[256];
    const unsigned char* fold = upperCase;
    if (editorUnicodeMap() || editorUtf8()) {
        const unsigned textCodePage = editorUtf8() ? 1208u : sys::canonicalCodePage(editorTranslationCodePage());
        sys::upperCaseMap(textCodePage, folding);
        fold = folding;
    }
    uint8_t map[256];
    const uint8_t* shown = editorToSystemMap();
    for (int b = 0; b < 256; ++b) {
        uint8_t m = b >= 32 && shown ? shown[b] : static_cast<uint8_t>(b);
        map[b] = s.searchCase ? m : fold[m];
    }
    Estring key = pattern;
    if (!s.searchCase)
        for (int i = 0; i < n; ++i) key[i] = static_cast<char>(fold[static_cast<uint8_t>(key[i])]);
    const uint8_t* k = reinterpret_cast<const uint8_t*>(key.c_str());
    // UTF-8 text without regard to case: character by character through the
    // upper-case forms, so the match may be longer or shorter than the pattern.
    std::vector<uint32_t> wanted;
    if (!s.searchCase && editorUtf8()) {
        const auto* pb = reinterpret_cast<const unsigned char*>(pattern.c_str());
        bool ascii = true;
        for (int32_t i = 0; i < n; ++i) ascii = ascii && pb[i] < 0x80;
        for (size_t i = 0; !ascii && i < size_t(n);) {
            const size_t at = i;
            const int32_t u = sys::decodeUtf8(pb, size_t(n), i);
            wanted.push_back(u < 0 ? 0x110000u + pb[at] : sys::upperCodePoint(uint32_t(u)));
        }
    }
    // The bytes of a match at t[p] (length bytes in all), or -1.
    auto matchAt = [&](const uint8_t* t, int32_t p, int32_t length) -> int32_t {
        if (wanted.empty()) {
            if (p > length - n) return -1;
            int32_t i = 0;
            while (i < n && map[t[p + i]] == k[i]) ++i;
            return i == n ? n : -1;
        }
        if (p > 0 && (t[p] & 0xC0) == 0x80) return -1;  // inside a character
        size_t o = size_t(p);
        for (uint32_t c : wanted) {
            if (o >= size_t(length)) return -1;
            const size_t at = o;
            const int32_t u = sys::decodeUtf8(t, size_t(length), o);
            const uint32_t folded = u < 0 ? 0x110000u + t[at] : sys::upperCodePoint(uint32_t(u));
            if (folded != c) return -1;
        }
        return int32_t(o) - p;
    };

    storeLine();
    int replaced = 0;
    bool all = false, stopped = false;
    Win busy(-1, -2, 17, 3, ::colour(COLOUR_MESSAGES), ::colour(COLOUR_MESSAGES));
    busy.print(1, 0, " Searching... ");
    // A resize during the search: centred again on the rebuilt screen.
    OnResize resize([&busy] {
        busy.relocate(-1, -2, 17, 3, ::colour(COLOUR_MESSAGES), ::colour(COLOUR_MESSAGES));
        busy.print(1, 0, " Searching... ");
    });
    flushScreen();
    for (int32_t l = line; findable && l >= 0 && l < lineCount && !stopped; l += d) {
        const uint8_t* t = reinterpret_cast<const uint8_t*>(textOf(l));
        int32_t length = static_cast<int32_t>(std::strlen(reinterpret_cast<const char*>(t)));
        int32_t p = l == line ? byte : d < 0 ? length - n : 0;
        // A backward search from beyond the last place a match can start
        // begins at that place.
        if (d < 0 && p > length - n) p = length - n;
        while (p >= 0 && p <= length - (wanted.empty() ? n : 1)) {
            int32_t m = matchAt(t, p, length);
            if (m >= 0 && s.searchWholeWord &&
                ((p > 0 && isWordByte(t[p - 1])) || (p + m < length && isWordByte(t[p + m]))))
                m = -1;
            if (m < 0) {
                p += d;
                continue;
            }
            if (!replace) {
                line = l;
                byte = p;
                showFound(l, p, m, false);
                return 0;
            }
            showFound(l, p, m, true);
            int answer = kAll;
            if (!all) {
                busy.setHidden(true);
                keepCursorVisible();
                drawStatus();
                drawText();
                redraw = 0;
                answer = askReplace();
                busy.setHidden(false);
            }
            if (answer == KEY_ESC) {
                stopped = true;
                break;
            }
            if (answer == kSkip) {
                p += d;
                continue;
            }
            if (answer == kAll) all = true;
            const int32_t put = replaceAt(l, p, m);
            if (put < 0) {
                p += d;
                continue;
            }
            ++replaced;
            line = l;
            byte = p + put;
            t = reinterpret_cast<const uint8_t*>(textOf(l));
            length = static_cast<int32_t>(std::strlen(reinterpret_cast<const char*>(t)));
            if (!all) {
                block.marked = 0;
                drawRow(l - topLine);
                flushScreen();
                pause(200);
            }
            p = d > 0 ? p + put : p - 1;
        }
        if (!stopped && escWaiting()) stopped = true;
    }
    busy.setHidden(true);
    block.marked = 0;
    redraw = 1;
    if (replaced > 0) goTo(line, byte);
    // The changed text shows behind the message.
    refreshScreen();
    redraw = 1;
    if (replaced == 0 && !stopped) messageBox("String not found", "", MB_OK | MB_NOTICE);
    if (all && replaced > 0) {
        char text[48];
        std::snprintf(text, sizeof text, "%d replacements", replaced);
        messageBox(text, "", MB_OK | MB_NOTICE);
    }
    return replaced > 0 ? 0 : 1;
}

int32_t VNEditor::replaceAt(int32_t line, int32_t byte, int32_t length) {
    Estring with(editorTextFromSystem(editorReplaceText().c_str()).c_str());
    if (const uint8_t* map = editorFromSystemMap())
        for (int i = 0; i < with.length(); ++i)
            if (static_cast<uint8_t>(with[i]) >= 32) with[i] = static_cast<char>(map[static_cast<uint8_t>(with[i])]);
    storeLine();
    const char* old = lines.data[line];
    const int32_t oldLength = static_cast<int32_t>(std::strlen(old));
    if (oldLength - length + with.length() > MAX_LINE_BYTES) return -1;
    goTo(line, byte);
    resetPending();
    pending.text = Estring(old + byte).left(length);
    std::memcpy(scratch, old, byte);
    std::memcpy(scratch + byte, with.c_str(), with.length());
    std::memcpy(scratch + byte + with.length(), old + byte + length, oldLength - byte - length);
    scratch[oldLength - length + with.length()] = 0;
    std::memcpy(lineBuffer, scratch, oldLength - length + with.length() + 1);
    lineChanged = 1;
    lineLength = oldLength - length + with.length();
    lineWidth = widthOf(lineBuffer, lineLength);
    storeLine();
    cursorByte = byte + with.length();
    byteToColumn();
    pending.inserted = TextRange{line, byte, line, byte + with.length(), 0, 1};
    pushPending();
    return with.length();
}

void VNEditor::findCommand(bool dialog, bool flip) {
    ViewerShared& s = viewerShared();
    if (flip) s.searchReverse = !s.searchReverse;
    int32_t line = cursorLine(), byte = cursorByte;
    search(line, byte, dialog, false);
    if (flip) s.searchReverse = !s.searchReverse;
}

void VNEditor::replaceCommand() {
    int32_t line = cursorLine(), byte = cursorByte;
    search(line, byte, true, true);
}

void VNEditor::goToLineCommand() {
    int32_t number = 0;
    for (;;) {
        char range[32];
        std::snprintf(range, sizeof range, "1-%d", int(lineCount));
        Dialog d(-1, -3, 27, 4, ::colour(COLOUR_MESSAGES));
        d.printCentred(-1, " Goto Line ");
        d.addStaticText(1, 0, "Line to go to:");
        d.addIntegerField(16, 0, true, number, 6, false, noHistory);
        d.addStaticText(1, 1, range);
        if (d.run() == KEY_ESC) return;
        if (number >= 1 && number <= lineCount) break;
    }
    storeLine();
    topLine = number - 1 - 5 < 0 ? 0 : number - 1 - 5;
    cursorRow = number - 1 - topLine;
    while (cursorRow > lastTextRow()) {
        ++topLine;
        --cursorRow;
    }
    loadBuffer();
    cursorByte = 0;
    byteToColumn();
    redraw = 1;
}

void VNEditor::matchBracket() {
    static const char opening[] = "([{<", closing[] = ")]}>";
    if (cursorByte >= lineLength) return;
    const char here = lineBuffer[cursorByte];
    const char* o = std::strchr(opening, here);
    const char* c = std::strchr(closing, here);
    if (!here || (!o && !c)) return;
    const char partner = o ? closing[o - opening] : opening[c - closing];
    const int d = o ? 1 : -1;
    storeLine();
    int32_t line = cursorLine(), byte = cursorByte;
    int depth = 0;
    for (;;) {
        const char* t = textOf(line);
        const int32_t length = static_cast<int32_t>(std::strlen(t));
        if (byte >= 0 && byte < length) {
            if (t[byte] == here) ++depth;
            else if (t[byte] == partner && --depth == 0) break;
        }
        byte += d;
        if (d > 0 && byte >= length) {
            if (++line >= lineCount) return;
            byte = -1;
            continue;
        }
        if (d < 0 && byte < 0) {
            if (--line < 0) return;
            byte = static_cast<int32_t>(std::strlen(textOf(line)));
        }
    }
    goTo(line, byte);
}
