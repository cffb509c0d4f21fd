#include "dialogs/string_field.h"

#include <algorithm>

#include <cstdio>
#include <cstring>

#include "dialogs/list_box.h"
#include "platform/clipboard.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "foundation/config.h"
#include "foundation/display_text.h"
#include "dialogs/field_histories.h"

namespace {

// Bytes from 128 to 254 count as letters, so the lead and continuation bytes of a UTF-8 character
// are all word characters and a word step does not stop inside one.
bool isWordChar(unsigned char c) {
    return c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 128 && c <= 254);
}

// Stands in as the buffer while the base of an IntegerField is built, before its own digits exist.
char noText[1] = {0};

// Exchanges the two halves of the attribute, so 0x1F becomes 0xF1; draw marks the selection this
// way.
uint8_t swapColours(uint8_t a) { return static_cast<uint8_t>((a >> 4) | (a << 4)); }

// Bytes of a UTF-8 character that starts with `lead` (1 for anything else).
// A pasted text ends at its first line end: a field holds one line.
std::string firstLine(const std::string& s) {
    size_t end = s.find_first_of("\r\n");
    return end == std::string::npos ? s : s.substr(0, end);
}

}  // namespace

// The buffer is edited in place and must hold maxLen + 1 bytes, as set writes a terminator after a
// full text. A hist of FIELD_HISTORY_COUNT or more means the field has no history.
StringField::StringField(Dialog* owner, int x0, int y0, bool newGroup, char* buffer, int w, int maxLen, int hist)
    : Control(owner, x0, y0, newGroup), text(buffer), width(w), maxLength(maxLen),
      history(static_cast<uint8_t>(hist)) {}

// The string must outlive the field, which keeps a pointer to it and edits it directly.
StringField::StringField(Dialog* owner, int x0, int y0, bool newGroup, Estring& s, int w, int hist)
    : Control(owner, x0, y0, newGroup), text(s.text), estring(&s), estringMode(1), width(w), maxLength(4096),
      history(static_cast<uint8_t>(hist)) {}

int StringField::length() const { return static_cast<int>(std::strlen(text)); }

// Replaces the whole text but leaves cursor and selection alone; callers must move them to fit the
// new length.
void StringField::set(const std::string& s) {
    if (estringMode) {
        *estring = s.c_str();
        // The pointer is fetched again because assigning to the string can change where its text
        // lies.
        text = estring->text;
    } else {
        // A text longer than the field (a history entry, a name) is cut
        // between characters.
        const size_t n = wholeCharsWithin(s, static_cast<size_t>(maxLength));
        std::memcpy(text, s.data(), n);
        text[n] = 0;
    }
}

void StringField::eraseSelection() {
    std::string s = get();
    int len = static_cast<int>(s.size());
    // Both ends are clamped to the present length, as the text may have become shorter since they
    // were set. The erase relies on selStart not exceeding selEnd, which extendSelection keeps up.
    int a = selStart < len ? selStart : len, b = selEnd < len ? selEnd : len;
    s.erase(static_cast<size_t>(a), static_cast<size_t>(b - a));
    set(s);
    cursor = a;
    selActive = 0;
}

int StringField::wordLeft(int pos) const {
    if (pos <= 0) return 0;
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
    int p = pos - 1;
    while (p > 0 && !isWordChar(t[p])) --p;
    while (p > 0 && isWordChar(t[p])) --p;
    // The scan stops on the byte before the word, so it steps forward again: in "foo bar" from 7
    // it stops at the blank, 3, and returns 4. At the start of the text there is no such byte and
    // 0 is returned.
    if (!isWordChar(t[p]) && p < pos - 1) ++p;
    return p;
}

int StringField::wordRight(int pos) const {
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
    int n = length(), p = pos;
    // The two styles differ in where they stop: from 0 in "foo bar", the first ends at 3, behind
    // the word, and the second at 4, on the next word.
    if (config().BriefWordRight) {
        while (p < n && !isWordChar(t[p])) ++p;
        while (p < n && isWordChar(t[p])) ++p;
    } else {
        if (p < n && t[p] < 128) ++p;
        while (p < n && isWordChar(t[p])) ++p;
        while (p < n && !isWordChar(t[p])) ++p;
    }
    return p;
}

// Moves one end of the selection to the cursor. The caller must have put the old cursor in
// selStart before moving when no selection was active. anchorAtEnd tells that the fixed end is
// selEnd: going left from 5 to 4 gives 5..4, which is swapped to 4..5 and sets the flag, so a
// further step to 3 moves selStart and gives 3..5.
void StringField::extendSelection() {
    if (!selActive) {
        selActive = 1;
        anchorAtEnd = 0;
    }
    if (anchorAtEnd)
        selStart = cursor;
    else
        selEnd = cursor;
    if (selStart > selEnd) {
        std::swap(selStart, selEnd);
        anchorAtEnd = anchorAtEnd ? 0 : 1;
    }
    // An empty selection is none: Del then removes the byte at the cursor.
    if (selStart == selEnd) selActive = 0;
}

bool StringField::handleKey(int key) {
    // Taken before the key moves the cursor, so that a selection begun by this key is anchored
    // where the cursor was.
    if (!selActive) selStart = cursor;
    int len = length();
    bool consumed = true;
    // After a quote key, control codes from 1 up are inserted as text too instead of reaching the
    // switch.
    bool literal = (key >= 32 && key <= 255 && key != KEY_CTRL_BACKSPACE) || (quoteNext && key >= 1 && key <= 255);
    if (literal) {
        std::string s = get();
        // While fresh is set, the first typed byte or paste replaces the whole text; another key
        // just ends that state and keeps the text.
        if (fresh) {
            s.clear();
            cursor = 0;
            selActive = 0;
        } else if (selActive) {
            eraseSelection();
            s = get();
        }
        // A UTF-8 character arrives as one key per byte: it goes in whole or not at all.
        const auto byte = static_cast<unsigned char>(key);
        // These are the remaining bytes of a character that was refused below; letting them in
        // would leave a broken sequence in the text.
        if (skipBytes > 0 && byte >= 0x80 && byte < 0xC0) {
            --skipBytes;
        } else {
            const int need = typedCharLength(byte);
            skipBytes = 0;
            // Room is needed for the whole character when its first byte arrives: with 9 of 10
            // bytes used, a two-byte character is refused and skipBytes becomes 1 to swallow its
            // second byte.
            if (static_cast<int>(s.size()) + need <= maxLength) {
                s.insert(static_cast<size_t>(cursor), 1, static_cast<char>(key));
                ++cursor;
            } else {
                skipBytes = static_cast<uint8_t>(need - 1);
            }
        }
        set(s);
        quoteNext = 0;
    } else {
        // Shifted and plain movement keys share their cases; they part after the switch, where
        // codes above 2000 extend the selection and most others end it.
        switch (key) {
        case KEY_LEFT:
        case KEY_LEFT + KEY_SHIFTED:
            if (cursor > 0) cursor = static_cast<int>(prevCharStart(text, static_cast<size_t>(cursor)));
            break;
        case KEY_RIGHT:
        case KEY_RIGHT + KEY_SHIFTED:
            if (cursor < len) cursor = static_cast<int>(nextCharEnd(text, static_cast<size_t>(cursor)));
            break;
        case KEY_HOME:
        case KEY_HOME + KEY_SHIFTED: cursor = 0; break;
        case KEY_END:
        case KEY_END + KEY_SHIFTED: cursor = len; break;
        case KEY_CTRL_LEFT:
        case KEY_CTRL_LEFT + KEY_SHIFTED: cursor = wordLeft(cursor); break;
        case KEY_CTRL_RIGHT:
        case KEY_CTRL_RIGHT + KEY_SHIFTED: cursor = wordRight(cursor); break;
        case KEY_BACKSPACE:
            if (cursor > 0) {
                std::string s = get();
                // The start of the previous character is found before erasing, so a multi-byte
                // character goes as a whole.
                const auto from = prevCharStart(s, static_cast<size_t>(cursor));
                s.erase(from, static_cast<size_t>(cursor) - from);
                set(s);
                cursor = static_cast<int>(from);
            }
            break;
        case KEY_DEL:
            if (selActive) {
                eraseSelection();
            } else if (cursor < len) {
                std::string s = get();
                s.erase(static_cast<size_t>(cursor), nextCharEnd(s, static_cast<size_t>(cursor)) - static_cast<size_t>(cursor));
                set(s);
            }
            break;
        case KEY_CTRL_BACKSPACE: {
            int from = wordLeft(cursor);
            std::string s = get();
            s.erase(static_cast<size_t>(from), static_cast<size_t>(cursor - from));
            set(s);
            cursor = from;
            break;
        }
        case KEY_CTRL_DEL: {
            int to = wordRight(cursor);
            std::string s = get();
            s.erase(static_cast<size_t>(cursor), static_cast<size_t>(to - cursor));
            set(s);
            break;
        }
        case 22:
        case KEY_SHIFT_INS: {
            // A bracketed paste from the terminal arrives as Shift+Ins with its text.
            std::string pasted;
            std::string clip = firstLine(takePastedText(pasted) ? pasted : sys::getClipboardText());
            std::string s = get();
            int at = cursor;
            if (fresh) {
                s.clear();
                at = 0;
            } else if (selActive) {
                // The selection is removed from the local copy alone; the field itself changes
                // when set is called below, so a paste that finds no room leaves it as it was.
                int a = selStart < len ? selStart : len, b = selEnd < len ? selEnd : len;
                s.erase(static_cast<size_t>(a), static_cast<size_t>(b - a));
                at = a;
            }
            // Pasted text is typed at the cursor, cut where the field is full.
            if (s.size() < static_cast<size_t>(maxLength)) {
                // With a limit of 10 and 7 bytes present, at most 3 bytes of the paste remain,
                // fewer if the third would split a character.
                clip.resize(wholeCharsWithin(clip, static_cast<size_t>(maxLength) - s.size()));
                s.insert(static_cast<size_t>(at), clip);
                set(s);
                cursor = at + static_cast<int>(clip.size());
                selActive = 0;
            }
            break;
        }
        case 3:
        case KEY_CTRL_INS:
            if (selActive) sys::putClipboardText(get().substr(static_cast<size_t>(selStart),
                                                              static_cast<size_t>(selEnd - selStart)));
            break;
        case 24:
        case KEY_SHIFT_DEL:
            if (selActive) {
                // The copy must come first, since eraseSelection removes the text it is taken
                // from.
                sys::putClipboardText(get().substr(static_cast<size_t>(selStart),
                                                   static_cast<size_t>(selEnd - selStart)));
                eraseSelection();
            }
            break;
        // The flag stays set over keys that insert nothing, such as cursor movements, until a
        // literal key uses it up.
        case 17: quoteNext = 1; break;
        case KEY_ALT_DOWN:
            if (history < FIELD_HISTORY_COUNT) openHistory();
            break;
        default: consumed = false; break;
        }
    }
    // Shift+Ins and Shift+Del are no movements: the pasted text is not left
    // selected, where the next typed byte would replace it.
    if (key > 2000 && key != KEY_SHIFT_INS && key != KEY_SHIFT_DEL)
        extendSelection();
    else if (key != 3 && key != KEY_CTRL_INS)
        selActive = 0;
    // This happens for keys that are not consumed as well, so any key handled here ends the
    // replace-on-typing state.
    fresh = 0;
    // The length is read again because the key may have changed the text, and the cursor must not
    // point past its end.
    len = length();
    if (cursor > len) cursor = len;
    if (cursor < 0) cursor = 0;
    return consumed;
}

bool StringField::handleMouse(const DialogEvent& e) {
    if (e.y != y) return false;
    if (e.x == x + width && history < FIELD_HISTORY_COUNT) {
        if (e.type == EV_LEFT_DOWN) openHistory();
        return true;
    }
    if (e.x < x || e.x >= x + width) return false;
    int len = length();
    int at = scroll + static_cast<int>(byteAtCell(text + scroll, e.x - x));
    if (at > len) at = len;
    if (e.type == EV_LEFT_DOWN || e.type == EV_DOUBLE_CLICK) {
        // Only a key makes the field lose `fresh`: the proposal a click lands
        // in is still replaced by the first byte typed.
        dialog->setFocus(index);
        selActive = 0;
        cursor = at;
        draw();
        return true;
    }
    if (e.type == EV_LEFT_UP || e.type == EV_LEFT_DRAG) {
        if (!selActive) selStart = cursor;
        cursor = at;
        extendSelection();
        draw();
        return true;
    }
    return false;
}

bool StringField::handleEvent(DialogEvent& e) {
    if (e.type == EV_KEY) return handleKey(e.key);
    return handleMouse(e);
}

void StringField::draw() {
    // The string may have been assigned from outside the field since the last event, so its
    // pointer and length are read afresh.
    if (estringMode) text = estring->text;
    int len = length();
    if (cursor > len) cursor = len;
    if (scroll > cursor) scroll = cursor;
    int e = extraColumn();
    const std::string_view all(text, static_cast<size_t>(len));
    auto cellsBetween = [&](int from, int to) { return displayWidth(all.substr(static_cast<size_t>(from), static_cast<size_t>(to - from))); };
    // Scrolls when the cursor has run off the right edge, or when it stands at the end with
    // nothing visible before it, as after deleting back to the left edge. With width 20, no extra
    // column and the cursor at 25 in ASCII text, scroll becomes 6 and the cursor shows in column
    // 19.
    if (cellsBetween(scroll, cursor) >= width + e || (cursor == scroll && cursor == len))
        scroll = static_cast<int>(tailForCells(all.substr(0, static_cast<size_t>(cursor)), width - 1 - e));
    if (scroll < 0) scroll = 0;
    bool focused = hasFocus();
    if (!focused) selActive = 0;

    const std::string_view rest = scroll < len ? all.substr(static_cast<size_t>(scroll)) : std::string_view();
    const size_t shown = fitCells(rest, width);
    // Padding to the full width wipes what a longer text left on the screen.
    const std::string visible = padCells(rest, width > 0 ? width : 0);
    uint8_t attr = dialog->colours[1];
    dialog->print(x, y, visible.c_str(), attr);
    if (selActive) {
        // The selection is clipped to the visible bytes and printed over the plain text, so it has
        // to come second.
        int a = selStart > scroll ? selStart : scroll;
        int b = selEnd < scroll + static_cast<int>(shown) ? selEnd : scroll + static_cast<int>(shown);
        if (b > len) b = len;
        if (a < b)
            dialog->print(x + cellsBetween(scroll, a), y,
                          std::string(all.substr(static_cast<size_t>(a), static_cast<size_t>(b - a))).c_str(),
                          swapColours(attr));
    }
    if (history < FIELD_HISTORY_COUNT) {
        char arrow[2] = {char(25), 0};
        dialog->printGlyphs(x + width, y, arrow, dialog->colours[0]);
    }
    if (focused) {
        dialog->moveCursor(x + cellsBetween(scroll, cursor), y);
        setCursorSize(10);
    }
}

// Lets the user pick an earlier entry from a list and puts it in the field. Esc leaves the field
// unchanged, and so does an empty list, where chosen starts at -1.
void StringField::openHistory() {
    EstringStore* list = fieldHistory(history);
    if (!list) return;
    int sx = dialog->originX + x, sy = dialog->originY + y;
    int top = sy + 1;
    // The list goes above the field when it would not fit below and there is room: with 25 rows
    // and the field in row 20, it takes rows 12 to 19 instead of 21 to 28.
    if (top + 7 >= screenRows && sy - 8 >= 0) top = sy - 8;
    int32_t chosen = list->count - 1;
    {
        Dialog drop(sx - 1, top, sx + width, top + 7, dialog->colours[0]);
        drop.addListBoxFromList(0, 0, true, width, 6, *list, chosen, 0);
        int answer = drop.run();
        if (answer == KEY_ESC || chosen < 0 || chosen >= list->count) return;
    }
    set(static_cast<Estring*>(list->items[chosen])->c_str());
    cursor = length();
    selActive = 0;
    fresh = 0;
    draw();
}

void StringField::saveHistory() {
    if (history < FIELD_HISTORY_COUNT && text[0]) rememberFieldText(history, text);
}

// The text is limited to 18 bytes however wide the field is, which with the terminator matches the
// 19-byte buffer in draw.
IntegerField::IntegerField(Dialog* owner, int x0, int y0, bool newGroup, int32_t& v, int w, bool keep, int hist)
    : StringField(owner, x0, y0, newGroup, noText, w, w < 18 ? w : 18, hist), value(v),
      keepText(keep ? 1 : 0) {
    // The base was built before `digits` existed; it edits them from here on.
    text = digits;
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
}

// Reads blanks, an optional sign and digits, and stops at the first other character: "12ab" gives
// 12, an empty text 0.
int32_t IntegerField::parse(const char* s) {
    while (*s == ' ' || *s == '\t') ++s;
    bool negative = false;
    if (*s == '-' || *s == '+') negative = *s++ == '-';
    int64_t v = 0;
    while (*s >= '0' && *s <= '9') {
        v = v * 10 + (*s++ - '0');
        // Capping at each digit keeps v from overflowing however long the text is. The cap is one
        // above the largest positive value so that -2147483648 can still be reached; a positive
        // result is brought down to 2147483647 afterwards.
        if (v > 2147483648LL) v = 2147483648LL;
    }
    if (negative) v = -v;
    if (v > 2147483647LL) v = 2147483647LL;
    return static_cast<int32_t>(v);
}

bool IntegerField::handleEvent(DialogEvent& e) {
    // Printable keys other than digits, the minus sign included, are turned away unconsumed before
    // the base sees them. Pasted text is not filtered here; parse takes what it can from it.
    if (e.type == EV_KEY && e.key >= 32 && e.key <= 255 && !(e.key >= '0' && e.key <= '9')) return false;
    bool consumed = StringField::handleEvent(e);
    // The value has to follow the text at once, or the next draw would put the old number back
    // over the typed digits.
    if (consumed && e.type == EV_KEY) value = parse(text);
    return consumed;
}

void IntegerField::draw() {
    // With keepText, a text that still reads as the value stays as typed, so "007" remains for 7;
    // without it the text becomes "7". A value changed from outside is shown in both cases.
    if (!(keepText && parse(text) == value)) {
        char shown[19];
        std::snprintf(shown, sizeof shown, "%d", static_cast<int>(value));
        if (std::strcmp(shown, text) != 0) set(shown);
    }
    StringField::draw();
}
