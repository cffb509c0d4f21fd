/*
 * Holds the editor's text in memory and draws it. Each line is a heap string in an array, except
 * that the cursor line is edited in lineBuffer, so the array can be out of date for that line
 * until storeLine copies it back. The operations on ranges therefore store first, work on the
 * array, and set currentLine to -1 once they have changed it; syncLine then loads the cursor line
 * again. Column conversions and drawing share one rule for cell widths, which depends on the tab
 * width and on whether the text is UTF-8. Drawing reads the cursor line from the buffer, so
 * unsaved typing shows.
 */
#include "editor/vn_editor.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "editor/editor_codepage.h"
#include "editor/text_file.h"
#include "foundation/display_text.h"
#include "platform/text_cells.h"
#include "platform/codepage.h"
#include "screen/screen.h"
#include "foundation/config.h"

uint8_t editorTextColour() { return colour(COLOUR_FILE_VIEWER); }
uint8_t editorBlockColour() { return colour(COLOUR_HIGHLIGHT); }
uint8_t editorStatusColour() { return colour(COLOUR_MENU_BAR); }

// Both buffers hold 65536 bytes, the longest line of 65535 plus its NUL, and start zeroed, so the
// empty lineBuffer is a valid string before a file is loaded.
VNEditor::VNEditor()
    : Win(0, 0, screenCols - 1, screenRows - 1, editorTextColour()),
      lineBuffer(new char[bufferSize]()),
      scratch(new char[bufferSize]()),
      window(this) {}

// releaseText writes to lineBuffer, so it has to run before the buffers are freed.
VNEditor::~VNEditor() {
    releaseText();
    delete[] lineBuffer;
    delete[] scratch;
}

void VNEditor::releaseText() {
    if (lines.data)
        for (int32_t i = 0; i < lineCount; ++i) delete[] lines.data[i];
    lines.release();
    lineCount = 0;
    currentLine = 0;
    lineBuffer[0] = 0;
    lineLength = lineWidth = 0;
}

// Text row r is drawn on screen row r + 1, below the status line. With 25 rows the last text row
// is 22, on screen row 23, which leaves row 24 without text.
int32_t VNEditor::lastTextRow() const { return screenRows - 3; }

// The array's copy of the current line may be older than the buffer, so its length comes from
// lineLength, which must be kept up to date with every edit.
int32_t VNEditor::lengthOf(int32_t line) const {
    return line == currentLine ? lineLength : static_cast<int32_t>(std::strlen(lines.data[line]));
}

bool editorUtf8() {
    const unsigned cp = sys::canonicalCodePage(editorTranslationCodePage());
    return cp == 1208 || (cp == 0 && sys::processCodePage() == 1208);
}

// Cells taken by the first n bytes when they start at column 0. A tab reaches to the next multiple
// of TabWidth: with a width of 8, a tab at column 3 adds 5 cells. The text must therefore be
// measured from the line's start, not from the middle.
int32_t VNEditor::widthOf(const char* text, int32_t n) const {
    const int32_t tab = config().TabWidth;
    int32_t w = 0;
    if (editorUtf8()) {
        // By characters: each takes its cells; bytes that are not UTF-8 one each.
        const auto* b = reinterpret_cast<const unsigned char*>(text);
        for (size_t i = 0, end; i < size_t(n); i = end)
            w += text[i] == '\t' ? (end = i + 1, tab - w % tab) : sys::utf8Unit(b, size_t(n), i, end);
        return w;
    }
    for (int32_t i = 0; i < n; ++i) w += text[i] == '\t' ? tab - w % tab : 1;
    return w;
}

// Finds the character that covers a display column, returns its first byte and puts its starting
// column in `at`. With TabWidth 8, column 5 of "a\tb" lies inside the tab, so the result is byte 1
// and `at` is 1. A column past the end gives the line's length and its full width.
int32_t VNEditor::byteForColumn(const char* text, int32_t length, int32_t column, int32_t& at) const {
    const int32_t tab = config().TabWidth;
    int32_t w = 0;
    if (editorUtf8()) {
        const auto* b = reinterpret_cast<const unsigned char*>(text);
        for (size_t i = 0, end; i < size_t(length); i = end) {
            const int32_t cells = text[i] == '\t' ? (end = i + 1, tab - w % tab) : sys::utf8Unit(b, size_t(length), i, end);
            if (w + cells > column) {
                at = w;
                return int32_t(i);
            }
            w += cells;
        }
        at = w;
        return length;
    }
    for (int32_t i = 0; i < length; ++i) {
        int32_t next = w + (text[i] == '\t' ? tab - w % tab : 1);
        if (next > column) {
            at = w;
            return i;
        }
        w = next;
    }
    at = w;
    return length;
}

void VNEditor::refreshLineInfo() {
    lineLength = static_cast<int32_t>(std::strlen(lineBuffer));
    lineWidth = widthOf(lineBuffer, lineLength);
}

// Callers may store at any time: without a change nothing is written, which also keeps a
// currentLine of -1 from being used as an index, since it is set only after a store.
void VNEditor::storeLine() {
    if (!lineChanged) return;
    lineChanged = 0;
    setLine(currentLine, lineBuffer, lineLength);
}

// Overwrites the buffer, so pending edits must be stored first. The copy has no length check and
// relies on lines being at most MAX_LINE_BYTES long.
void VNEditor::loadBuffer() {
    currentLine = cursorLine();
    std::strcpy(lineBuffer, lines.data[currentLine]);
    lineChanged = 0;
    refreshLineInfo();
}

void VNEditor::syncLine() {
    // The store must come first, while currentLine still names the line the buffer belongs to. A
    // currentLine of -1 differs from every valid line and so forces the load.
    storeLine();
    if (cursorLine() != currentLine) loadBuffer();
    columnToByte();
}

// Moves the cursor to the start of the character it is in, or back to the line's end. cursorCol
// can become negative: with leftColumn 4 and cursorCol 2 inside a tab covering columns 0 to 7, it
// becomes -4, and keepCursorVisible then has to scroll.
void VNEditor::columnToByte() {
    int32_t at = 0;
    cursorByte = byteForColumn(lineBuffer, lineLength, cursorCol + leftColumn, at);
    cursorCol = at - leftColumn;
}

void VNEditor::byteToColumn() { cursorCol = widthOf(lineBuffer, cursorByte) - leftColumn; }

// Bytes may now form other characters: the line is measured again, and a
// cursor inside a character goes to its start.
void VNEditor::codePageChanged() {
    refreshLineInfo();
    const std::string_view text(lineBuffer, size_t(lineLength));
    int32_t at = 0;
    // Character boundaries are found by stepping from the line's start. For a three-byte character
    // at bytes 4 to 6 and a cursor at byte 6, the end 7 lies past the cursor, so it goes to byte
    // 4.
    for (int32_t end; at < cursorByte; at = end)
        if ((end = int32_t(nextCharEnd(text, size_t(at), editorUtf8()))) > cursorByte) break;
    cursorByte = at;
    byteToColumn();
    redraw = 1;
}

void VNEditor::setLine(int32_t line, const char* text, int32_t length) {
    // The copy is complete before the old string is freed, so `text` may point into the line being
    // replaced.
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length);
    copy[length] = 0;
    delete[] lines.data[line];
    lines.data[line] = copy;
}

// Opens a gap of empty lines: with 5 lines, at 2 and count 3, entries 2 to 4 move to 5 to 7. On
// false the lines are unchanged. currentLine is not adjusted, which is left to the caller.
bool VNEditor::insertLines(int32_t at, int32_t count) {
    if (!lines.ensure(lineCount + count)) return false;
    std::memmove(lines.data + at + count, lines.data + at, sizeof(char*) * (lineCount - at));
    for (int32_t i = 0; i < count; ++i) {
        // Each new entry owns a string of its own, because setLine and eraseLines free whatever an
        // entry holds.
        lines.data[at + i] = new char[1];
        lines.data[at + i][0] = 0;
    }
    lineCount += count;
    return true;
}

void VNEditor::eraseLines(int32_t at, int32_t count) {
    for (int32_t i = 0; i < count; ++i) delete[] lines.data[at + i];
    std::memmove(lines.data + at, lines.data + at + count, sizeof(char*) * (lineCount - at - count));
    lineCount -= count;
}

// A byte equal to the line's length is valid: it is the position after the last character.
bool VNEditor::validPosition(int32_t line, int32_t byte) {
    return line >= 0 && line < lineCount && byte >= 0 && byte <= lengthOf(line);
}

// The end is exclusive and line ends become "\n": from the lines "abc" and "def", the range (0,1)
// to (1,2) gives "bc\nde".
Estring VNEditor::textIn(const TextRange& r) {
    storeLine();
    Estring out;
    for (int32_t line = r.startLine; line <= r.endLine; ++line) {
        const char* text = lines.data[line];
        int32_t from = line == r.startLine ? r.startByte : 0;
        int32_t to = line == r.endLine ? r.endByte : static_cast<int32_t>(std::strlen(text));
        if (line > r.startLine) out += '\n';
        if (to > from) {
            std::memcpy(scratch, text + from, to - from);
            scratch[to - from] = 0;
            out += scratch;
        }
    }
    return out;
}

// Joins what precedes the range to what follows it: removing (0,1) to (1,2) from "abc" and "def"
// leaves the one line "af". Both parts go to scratch before setLine frees the first line, which
// may also be the last.
void VNEditor::removeRange(const TextRange& r) {
    storeLine();
    const char* first = lines.data[r.startLine];
    const char* last = lines.data[r.endLine];
    int32_t tail = static_cast<int32_t>(std::strlen(last)) - r.endByte;
    std::memcpy(scratch, first, r.startByte);
    std::memcpy(scratch + r.startByte, last + r.endByte, tail);
    setLine(r.startLine, scratch, r.startByte + tail);
    if (r.endLine > r.startLine) eraseLines(r.startLine + 1, r.endLine - r.startLine);
    currentLine = -1;
}

// Splits the line at `byte` and puts the text between the halves: "X\nY" at byte 2 of "hello"
// gives "heX" and "Yllo", with `inserted` running from (line,2) to (line+1,1). All length checks
// and the growth of the array come before the first line is altered, so false leaves the text as
// it was.
bool VNEditor::insertText(int32_t line, int32_t byte, const char* text, int32_t length, TextRange& inserted) {
    storeLine();
    const char* old = lines.data[line];
    const int32_t oldLength = static_cast<int32_t>(std::strlen(old));
    int32_t pieces = 1, firstPiece = length, lastPiece = length;
    for (int32_t i = 0; i < length; ++i)
        if (text[i] == '\n') {
            if (pieces == 1) firstPiece = i;
            lastPiece = length - i - 1;
            ++pieces;
        }
    if (pieces == 1 && oldLength + length > MAX_LINE_BYTES) return false;
    // The first line keeps the old head and the last one gets the old tail, so each is checked
    // with its own share; the loop below checks every piece by itself.
    if (pieces > 1 && (byte + firstPiece > MAX_LINE_BYTES || lastPiece + oldLength - byte > MAX_LINE_BYTES)) return false;
    for (int32_t i = 0, start = 0; i <= length; ++i)
        if (i == length || text[i] == '\n') {
            if (i - start > MAX_LINE_BYTES) return false;
            start = i + 1;
        }
    if (pieces > 1 && !insertLines(line + 1, pieces - 1)) return false;

    // The old line is freed when its first piece is stored, but its tail is needed for the last
    // piece, so it is copied now.
    Estring tail(old + byte);
    inserted = TextRange{line, byte, line + pieces - 1, 0, 0, 1};
    int32_t at = line, start = 0;
    // Running up to i == length handles the last piece too, which has no "\n" after it and is
    // empty when the text ends with one.
    for (int32_t i = 0; i <= length; ++i) {
        if (i < length && text[i] != '\n') continue;
        int32_t n = i - start;
        int32_t prefix = at == line ? byte : 0;
        if (at == line) std::memcpy(scratch, old, byte);
        std::memcpy(scratch + prefix, text + start, n);
        int32_t total = prefix + n;
        if (i == length) {
            // Taken before the tail is added, so the range covers the inserted text alone.
            inserted.endByte = total;
            std::memcpy(scratch + total, tail.c_str(), tail.length());
            total += tail.length();
        }
        setLine(at, scratch, total);
        if (at == line) old = nullptr;
        ++at;
        start = i + 1;
    }
    currentLine = -1;
    return true;
}

// Scrolls sideways in steps of 4, keeping cursorCol + leftColumn, the display column, unchanged.
// The second loop also scrolls back when fewer than 8 cells of the line are left in view: a width
// of 20 with leftColumn 16 goes to 12. Drawing is left to whoever acts on redraw.
void VNEditor::keepCursorVisible() {
    while (cursorCol >= screenCols) {
        cursorCol -= 4;
        leftColumn += 4;
        redraw = 1;
    }
    while (cursorCol < 0 || (leftColumn > 0 && lineWidth - leftColumn < 8)) {
        cursorCol += 4;
        leftColumn -= 4;
        redraw = 1;
    }
}

// Room for the line ends' field ("LF" or "CRLF") is taken from the name, so
// the line still fits 80 columns.
int VNEditor::statusNameWidth() { return screenCols >= 132 ? screenCols / 2 - 6 : screenCols / 2 - 10; }

void VNEditor::drawStatus() {
    char under[16];
    if (cursorByte < lineLength) {
        // In UTF-8 text a character of several bytes shows as its code point,
        // in the seven cells the byte form takes (the highest plane drops the
        // "+"); a single byte, and one that is not UTF-8, shows as that byte.
        const auto* b = reinterpret_cast<const unsigned char*>(lineBuffer);
        size_t end = size_t(cursorByte);
        const int32_t u = editorUtf8() && b[cursorByte] >= 0x80 ? sys::decodeUtf8(b, size_t(lineLength), end) : -1;
        if (u >= 0x80)
            std::snprintf(under, sizeof under, u > 0xFFFFF ? "U%06X" : "U+%04X", unsigned(u));
        else
            std::snprintf(under, sizeof under, "%3u x%02X", unsigned(b[cursorByte]), unsigned(b[cursorByte]));
    } else
        std::snprintf(under, sizeof under, "EOL");
    int cp = editorTranslationCodePage() > 0 ? int(editorTranslationCodePage()) : int(sys::processCodePage());
    // The name's field is measured in cells (its bytes may be more), as is the line.
    std::string name = shortName.c_str();
    // On 80 columns the field is 30 cells; with "Edit: " (6) and the rest (44 with a four-digit
    // code page) the line comes to exactly 80.
    const int field = screenCols >= 132 ? 60 : statusNameWidth();
    if (displayWidth(name) < field) name.append(static_cast<size_t>(field - displayWidth(name)), ' ');
    char text[128];
    std::snprintf(text, sizeof text, " %-4s %c%c%c Line %-5d Col %-4d %-7s CP%d", unixLineEnds ? "LF" : "CRLF",
                  config().AutoIndent ? 'I' : ' ', modified ? '*' : ' ', literalNext ? '"' : ' ',
                  int(cursorLine() + 1), int(cursorCol + leftColumn + 1), under, cp);
    print(0, 0, padCells("Edit: " + name + text, screenCols).c_str(), editorStatusColour());
}

void VNEditor::drawRow(int32_t row) {
    const int32_t line = topLine + row;
    const uint8_t normal = editorTextColour(), marked = editorBlockColour();
    char cells[1024];
    uint8_t attrs[1024];
    // The local arrays hold 1024 cells, so a wider screen is drawn only that far on this path.
    const int32_t cols = screenCols < 1024 ? screenCols : 1024;
    std::memset(cells, ' ', cols);
    std::memset(attrs, normal, cols);
    if (line < lineCount && (editorUtf8() || editorUnicodeMap())) {
        drawUtf8Row(row, textOf(line), normal, marked);
        return;
    }
    if (line < lineCount) {
        const char* text = textOf(line);
        const uint8_t* map = editorToSystemMap();
        const int32_t tab = config().TabWidth;
        const int32_t end = leftColumn + cols;
        int32_t w = 0;
        // Starts at byte 0 even when scrolled right, since tab widths depend on everything before
        // them; cells left of the view are counted but not stored.
        for (int32_t i = 0; text[i] && w < end; ++i) {
            uint8_t b = static_cast<uint8_t>(text[i]);
            int32_t width = b == '\t' ? tab - w % tab : 1;
            bool inBlock = block.marked && (line > block.startLine || (line == block.startLine && i >= block.startByte)) &&
                           (line < block.endLine || (line == block.endLine && i < block.endByte));
            uint8_t shown = b == '\t' || b == 7 || b == 8 ? ' ' : map ? map[b] : b;
            for (int32_t k = 0; k < width; ++k, ++w)
                if (w >= leftColumn && w < end) {
                    cells[w - leftColumn] = static_cast<char>(shown);
                    attrs[w - leftColumn] = inBlock ? marked : normal;
                }
        }
    }
    char run[1025];
    for (int32_t c = 0; c < cols;) {
        int32_t n = 0;
        // Neighbouring cells of the same colour go out in one print call, so a row without a block
        // takes a single call.
        while (c + n < cols && attrs[c + n] == attrs[c]) {
            // A NUL cannot be printed; lines never hold one, but keep the cell blank.
            run[n] = cells[c + n] ? cells[c + n] : ' ';
            ++n;
        }
        run[n] = 0;
        print(c, row + 1, run, attrs[c]);
        c += n;
    }
}

// A row of UTF-8 text: characters in their cells, a wide one cut by the left
// or right edge shown as a blank, bytes that are not UTF-8 as their glyphs.
// On a single-byte screen each cell of a character holds the screen's byte
// for it, so a wide one shows in two stand-in cells.
void VNEditor::drawUtf8Row(int32_t row, const char* text, uint8_t normal, uint8_t marked) {
    const int32_t line = topLine + row;
    const int32_t cols = screenCols;
    // All cells start blank, so the part after the line's end needs no clearing.
    std::vector<sys::Cell> cells(static_cast<size_t>(cols > 0 ? cols : 0), sys::Cell{' ', normal});
    const int32_t tab = config().TabWidth;
    const int32_t end = leftColumn + cols;
    const auto* b = reinterpret_cast<const unsigned char*>(text);
    const size_t size = std::strlen(text);
    const uint32_t* unicode = editorUnicodeMap();  // a single-byte text: one cell per byte
    const bool byteScreen = editorUtf8OnByteScreen();
    int32_t w = 0;
    for (size_t i = 0, next; i < size && w < end; i = next) {
        uint32_t ch = ' ';
        int32_t width;
        if (b[i] == '\t') {
            width = tab - w % tab;
            next = i + 1;
        } else if (unicode) {
            width = 1;
            next = i + 1;
            // A byte the map has no character for (entry 0) shows as '?'.
            ch = b[i] < 0x80 ? b[i] : unicode[b[i]] ? sys::CELL_UNICODE | unicode[b[i]] : '?';
            if (ch == 7 || ch == 8) ch = ' ';
        } else {
            width = sys::utf8Unit(b, size, i, next, &ch);
            if (byteScreen) {
                // The screen's byte for the character (its marks dropped), a
                // byte that is not UTF-8 as its own glyph, every cell alike.
                size_t j = i;
                const int32_t u = sys::decodeUtf8(b, size, j);
                ch = u < 0 ? b[i] : editorScreenByte(uint32_t(u));
            }
            if (ch == 7 || ch == 8) ch = ' ';
        }
        const int32_t at = static_cast<int32_t>(i);
        const bool inBlock = block.marked && (line > block.startLine || (line == block.startLine && at >= block.startByte)) &&
                             (line < block.endLine || (line == block.endLine && at < block.endByte));
        const uint8_t attr = inBlock ? marked : normal;
        // A wide character needs both cells in view. With leftColumn 4 and the character at
        // columns 3 and 4, column 4 becomes a blank instead of half a character.
        const bool whole = width != 2 || b[i] == '\t' || (w >= leftColumn && w + 1 < end);
        for (int32_t k = 0; k < width; ++k, ++w) {
            if (w < leftColumn || w >= end) continue;
            sys::Cell& c = cells[static_cast<size_t>(w - leftColumn)];
            c.attr = attr;
            // On a Unicode screen the first cell carries the character and the second the tail
            // mark; on a byte screen each cell stands alone, so a cut character needs no blank.
            if (b[i] == '\t' || (!whole && !byteScreen)) c.ch = ' ';
            else c.ch = k == 0 || byteScreen ? ch : sys::CELL_WIDE_TAIL;
        }
    }
    videoBuffer().write(originY + row + 1, originX, cells.data(), cols);
}

void VNEditor::drawText() {
    // Rows below the last line are drawn as well, as blanks, which erases what stood there before.
    for (int32_t row = 0; row <= lastTextRow(); ++row) drawRow(row);
}

void VNEditor::showCursor() {
    // cursorCol must already be within the screen, so keepCursorVisible belongs before this; the
    // added row skips the status line.
    setCursorPos(cursorCol, cursorRow + 1);
    setCursorSize(config().OverStrike ? 100 : 10);
}
