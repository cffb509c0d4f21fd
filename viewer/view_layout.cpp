/*
 * Splits a file into display lines and draws them into the video buffer, as text or as rows of 16
 * bytes in hex. Drawing runs from drawScreen through drawLine, which hands hex rows and multi-byte
 * or wide text to functions of their own; a row's result is the offset where the next one starts,
 * or -1 at the end of the file. Moving is separate: nextLineStart and skipLines go forward, and
 * prevLineStart finds an earlier start and walks forward from it. The line-breaking rule is
 * written out in nextLineStart, skipLines, drawLine and drawCharLine, so a change to it concerns
 * all four, or scrolling and drawing drift apart.
 */
#include "viewer/view_layout.h"

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/byte_scan.h"
#include "platform/codepage.h"
#include "platform/text_cells.h"
#include "platform/break_state.h"
#include "screen/screen.h"
#include "viewer/random_file.h"
#include "viewer/scan_window.h"

namespace {

constexpr int CR = 13, LF = 10, TAB = 9;
constexpr unsigned char cutMark = 0xAF;   // » in code page 437
constexpr unsigned char hexBar = 0xB3;    // │ in code page 437

bool isLineEnd(int b) { return b == CR || b == LF; }

// Counts the hex digits of offset, but gives at least 5 so that the columns stay put in small
// files: 0x1F gives 5, 0xFFFFF gives 5 and 0x100000 gives 6.
int hexDigits(int64_t offset) {
    int d = 1;
    for (uint64_t v = static_cast<uint64_t>(offset) >> 4; v; v >>= 4) ++d;
    return d < 5 ? 5 : d;
}

}  // namespace

// Decodes the character at p[i], looking no further than n. The unit carries the code point (-1
// when the byte stands for none), the first byte, the length in bytes and the cells it takes. The
// length is at least 1 even for a bad byte, so loops that step by it move on. Cells can be 0 only
// for UTF-8 text on a UTF-8 screen, which is how drawCharLine recognises a combining mark.
ViewLayout::Unit ViewLayout::unitIn(const unsigned char* p, size_t n, size_t i) const {
    const int b = p[i];
    if (!fileUtf8) {
        const uint32_t u = b < 0x80 ? uint32_t(b) : unicodeMap[b];
        const int cells = u == 0 ? 1 : screenUtf8 ? sys::charWidth(char32_t(u)) : 1;
        return Unit{u ? int32_t(u) : -1, b, 1, cells < 1 ? 1 : cells};
    }
    if (b < 0x80) return Unit{b, b, 1, 1};
    size_t j = i;
    const int32_t u = sys::decodeUtf8(p, n, j);
    if (u < 0) return Unit{-1, b, 1, 1};
    int cells = screenUtf8 ? sys::charWidth(char32_t(u)) : 1;
    // Must come after charWidth: a format character left at 0 cells would be taken by drawCharLine
    // for a mark and joined to the letter before it, instead of getting a cell for its '?'.
    if (u < 0xA0 || sys::isZeroWidthFormat(char32_t(u))) cells = 1;  // shown by a stand-in
    return Unit{u, b, int(j - i), cells};
}

// Collects the bytes of one character for unitIn, which needs them in a row in memory. At the end
// of the file the unit still has a length of 1.
ViewLayout::Unit ViewLayout::unitAt(int64_t offset) const {
    unsigned char bytes[4];
    size_t n = 0;
    const int b = file.byteAt(static_cast<uint64_t>(offset));
    if (b < 0) return Unit{-1, -1, 1, 1};
    bytes[n++] = static_cast<unsigned char>(b);
    // No UTF-8 sequence starts below 0xC2, so other bytes are decoded alone. Collecting stops at
    // the first byte that is not a continuation byte: E2 82 41 passes on only E2 82.
    if (fileUtf8 && b >= 0xC2)
        for (; n < 4; ++n) {
            const int c = file.byteAt(static_cast<uint64_t>(offset) + n);
            if (c < 0 || (c & 0xC0) != 0x80) break;
            bytes[n] = static_cast<unsigned char>(c);
        }
    return unitIn(bytes, n, 0);
}

// Steps column by column to the start of the display line after the one at offset. A line ends at
// CR, LF or a pair of both, or where the next character would go beyond pieceWidth(). When the
// last line has no line end, the result is one past the file length, since the failed read has
// already moved offset on.
int64_t ViewLayout::nextLineStart(int64_t offset) {
    if (hex) {
        int64_t len = static_cast<int64_t>(file.length);
        return offset + 16 < len ? offset + 16 : len;
    }
    const int limit = pieceWidth();
    const int64_t first = offset;
    int column = 0;
    int ended = -1;
    const bool chars = characters();
    for (;;) {
        const int64_t at = offset;
        int b = file.byteAt(static_cast<uint64_t>(offset));
        int cells = 1;
        ++offset;
        if (chars && b >= 0x80) {
            const Unit u = unitAt(at);
            offset = at + u.bytes;
            cells = u.cells;
        }
        if (b < 0 || isLineEnd(b)) {
            ended = b;
            break;
        }
        // A tab runs to the next multiple of tabWidth: with tabWidth 8, column 10 goes to 16 and
        // column 16 goes to 24.
        column = b == TAB ? (column / tabWidth + 1) * tabWidth : column + cells;
        // The first character is taken even when it is wider than the limit; otherwise the offset
        // would never advance. A line end straight after a full line was handled above, so it does
        // not produce an extra empty line.
        if (column > limit && at > first) {
            offset = at;  // the character that did not fit starts the next display line
            break;
        }
    }
    // Two different line end bytes make one line end (CR LF or LF CR); two equal ones, such as LF
    // LF, end two lines.
    if (isLineEnd(ended)) {
        int b = file.byteAt(static_cast<uint64_t>(offset));
        if (isLineEnd(b) && b != ended) ++offset;
    }
    return offset;
}

// Moves forward by up to lines display lines, as repeated nextLineStart calls would, but reads
// through a ScanWindow. counted receives the lines really passed, which are fewer at the end of
// the file, on a read error or on Ctrl+Break.
int64_t ViewLayout::skipLines(int64_t offset, int64_t lines, int64_t& counted, bool& broken, uint32_t windowBytes) {
    counted = 0;
    broken = false;
    const int64_t length = static_cast<int64_t>(file.length);
    if (hex) {
        if (offset >= length || lines <= 0) return offset;
        // Rounds up so that a short last row counts: 40 bytes from offset 0 are 3 rows, and the
        // resulting offset 48 is then held to the length, 40.
        int64_t steps = (length - offset + 15) / 16;
        counted = steps < lines ? steps : lines;
        return offset + 16 * counted < length ? offset + 16 * counted : length;
    }
    const int limit = pieceWidth();
    // A window always holds a whole display line past the offset, unless the
    // file ends first.
    const uint64_t reach = uint64_t(limit) + 2;
    ScanWindow w(file, windowBytes < reach * 2 ? static_cast<uint32_t>(reach * 2) : windowBytes);
    while (counted < lines && offset < length) {
        if (!w.holds(uint64_t(offset)) || (!w.atEnd() && uint64_t(offset) + reach > w.start + w.count)) {
            if (!w.load(uint64_t(offset))) break;
        }
        const unsigned char* p = w.bytes;
        const size_t n = w.count;
        const size_t first = static_cast<size_t>(uint64_t(offset) - w.start);
        // Looks at one byte more than the limit, because a line end may follow a full line: with
        // limit 80, a CR at index 80 still ends this line.
        size_t stop = first + size_t(limit) + 1 < n ? first + size_t(limit) + 1 : n;
        size_t e = findAnyOf(p, first, stop, CR, LF, TAB);
        size_t next;
        if (e != scanNone && p[e] != TAB) {
            // Tab-free and short enough: the line runs to its line end.
            next = e + 1;
            if (next < n && isLineEnd(p[next]) && p[next] != p[e]) ++next;
        } else if (e == scanNone && stop == first + size_t(limit) + 1 && !characters()) {
            next = first + size_t(limit);  // a piece as wide as the screen
        } else {
            // Tabs, or the end of the file: column by column, as nextLineStart.
            int column = 0;
            size_t o = first;
            const bool chars = characters();
            for (;;) {
                if (o >= n) {
                    // One past the end, as nextLineStart returns for a last line without a line
                    // end; the outer loop then stops.
                    next = n + 1;
                    break;
                }
                const size_t at = o;
                int b = p[o++];
                int cells = 1;
                if (chars && b >= 0x80) {
                    const Unit u = unitIn(p, n, at);
                    o = at + size_t(u.bytes);
                    cells = u.cells;
                }
                if (isLineEnd(b)) {
                    if (o < n && isLineEnd(p[o]) && p[o] != b) ++o;
                    next = o;
                    break;
                }
                column = b == TAB ? (column / tabWidth + 1) * tabWidth : column + cells;
                if (column > limit && at > first) {
                    next = at;
                    break;
                }
            }
        }
        offset = static_cast<int64_t>(w.start + next);
        // Ctrl+Break is looked at once per 1024 lines, after offset and counted have both been
        // advanced, so the two agree when the skip is broken off.
        if ((++counted & 1023) == 0 && sys::busyState.load(std::memory_order_relaxed) == sys::BUSY_BREAK) {
            broken = true;
            break;
        }
    }
    return offset;
}

// Finds the display line before offset. Where a long line wraps can only be worked out from its
// start, so this searches back for a logical line start and then walks forward with nextLineStart.
// hint is read and written: it keeps the start that was found, so that the next call while
// scrolling up need not search as far.
int64_t ViewLayout::prevLineStart(int64_t offset, int64_t& hint) {
    if (offset <= 1) return 0;
    if (hex) return offset >= 16 ? offset - 16 : 0;
    auto byteBefore = [&](int64_t at) { return file.byteAt(static_cast<uint64_t>(at - 1)); };
    int64_t p = offset;
    int b = byteBefore(p);
    // Steps over the line end that closes the previous line, as otherwise the search would stop at
    // once. In "ab", CR, LF with offset 4, p becomes 2.
    if (isLineEnd(b)) {
        --p;
        int c = p > 0 ? byteBefore(p) : -1;
        if (isLineEnd(c) && c != b) --p;
    }
    // Find the start of the logical line around p: back to the hint when it
    // lies shortly before p, else at most backScanLimit bytes back.
    const int64_t piece = pieceWidth();
    int64_t floor = p > backScanLimit ? p - backScanLimit : 0;
    const bool hintUsable = hint < p && hint >= floor;
    if (hintUsable) floor = hint;
    int64_t h = p;
    // A CR LF pair counts as a run here too, so the search passes it and goes on to a lone line
    // end or the floor. For "ab", LF, LF, LF with offset 5, h goes from 4 to 2 and then to 0; the
    // walk forward gives 3, 4 and 5, and the result is 4.
    for (;;) {
        while (h > floor && !isLineEnd(byteBefore(h))) --h;
        if (h <= floor) break;
        // After a lone line end a line starts for sure; inside a run of CR
        // and LF bytes the pairs depend on where the run began, so go back to
        // the line before the run and let the walk forward pair them.
        const bool inRun = isLineEnd(file.byteAt(static_cast<uint64_t>(h))) || (h >= 2 && isLineEnd(byteBefore(h - 1)));
        if (!inRun) break;
        while (h > floor && isLineEnd(byteBefore(h))) --h;
    }
    const bool found = h == 0 || isLineEnd(byteBefore(h));
    // Without a line start or a usable hint, h lies somewhere inside a very long line. Rounding
    // down to a multiple of piece gives later calls the same wrap positions: with piece 80, 1000
    // becomes 960.
    hint = found || hintUsable ? h : h - h % piece;
    int64_t at = hint;
    // Moves only by whole pieces to stay on those wrap positions: with piece 80, an excess of 79
    // bytes moves nothing and one of 80 moves one piece.
    if (offset - at > backScanLimit) at += (offset - backScanLimit - at) / piece * piece;
    // Ends on the last line start whose successor reaches offset. The second test guards against a
    // step that makes no progress.
    for (;;) {
        int64_t next = nextLineStart(at);
        if (next >= offset || next <= at) break;
        at = next;
    }
    return at;
}

// Draws one display line and returns the offset of the next, or -1 when the end of the file was
// met. The row is built in cells and written whole, so nothing of its earlier content remains.
int64_t ViewLayout::drawLine(int row, int64_t offset, int horizontalOffset) {
    if (hex) return drawHexLine(row, offset);
    if (characters()) return drawCharLine(row, offset, horizontalOffset);
    sys::VideoBuffer& video = videoBuffer();
    std::string cells(static_cast<size_t>(width), ' ');
    const int limit = pieceWidth();
    const int64_t first = offset;
    int column = 0;  // absolute, the hidden columns included
    bool cut = false;
    int64_t next;
    for (;;) {
        int b = file.byteAt(static_cast<uint64_t>(offset));
        ++offset;
        if (b < 0) {
            next = -1;
            break;
        }
        if (isLineEnd(b)) {
            int c = file.byteAt(static_cast<uint64_t>(offset));
            if (isLineEnd(c) && c != b) ++offset;
            next = offset;
            break;
        }
        int to = b == TAB ? (column / tabWidth + 1) * tabWidth : column + 1;
        // offset has already moved past the byte, so offset - 1 is the byte that did not fit; it
        // starts the next line.
        if (to > limit && offset - 1 > first) {
            next = offset - 1;
            break;
        }
        char shown;
        if (b == 0 || b == 7 || b == 8 || b == TAB)
            shown = ' ';
        else
            shown = static_cast<char>(charMap && b >= 32 ? charMap[b] : b);
        for (int c = column; c < to; ++c) {
            // Columns scrolled off to the left are counted but not stored: with horizontalOffset
            // 20, column 25 lands in cell 5.
            int x = c - horizontalOffset;
            if (x < 0) continue;
            if (x < width)
                cells[static_cast<size_t>(x)] = shown;
            else
                cut = true;
        }
        column = to;
    }
    video.writeGlyphs(row, 0, cells.data(), width, textColour);
    if (cut) {
        char m = static_cast<char>(cutMark);
        video.writeGlyphs(row, width - 1, &m, 1, markColour);
    }
    return next;
}

// A line of characters: each takes its cells; a byte that is not UTF-8 shows
// as its glyph, as in a binary file under a single-byte code page.
int64_t ViewLayout::drawCharLine(int row, int64_t offset, int horizontalOffset) {
    sys::VideoBuffer& video = videoBuffer();
    const int cols = width > 0 ? width : 0;
    std::vector<sys::Cell> cells(static_cast<size_t>(cols), sys::Cell{' ', textColour});
    const unsigned system = sys::processCodePage();
    const int limit = pieceWidth();
    const int64_t first = offset;
    int column = 0;
    bool cut = false;
    int64_t next;
    for (;;) {
        const int64_t at = offset;
        const int b = file.byteAt(static_cast<uint64_t>(offset));
        if (b < 0) {
            next = -1;
            break;
        }
        ++offset;
        if (isLineEnd(b)) {
            int c = file.byteAt(static_cast<uint64_t>(offset));
            if (isLineEnd(c) && c != b) ++offset;
            next = offset;
            break;
        }
        Unit u{b, b, 1, 1};
        if (b >= 0x80) {
            u = unitAt(at);
            offset = at + u.bytes;
        }
        bool ownBlank = false;
        // A mark that joins the cell before it adds no column, hence the continue before column is
        // updated. At the start of a line, or when joinMark finds no letter, it gets a blank and
        // one cell of its own.
        if (u.cells == 0 && screenUtf8) {
            if (column > 0 && joinMark(cells, column - 1 - horizontalOffset, at, u.bytes)) continue;
            ownBlank = true;
            u.cells = 1;
        }
        int to = b == TAB ? (column / tabWidth + 1) * tabWidth : column + u.cells;
        if (to > limit && at > first) {
            next = at;
            break;
        }
        uint32_t shown;
        if (b == 0 || b == 7 || b == 8 || b == TAB) shown = ' ';
        else if (u.cp < 0) shown = static_cast<uint32_t>(u.b);  // the byte's glyph
        else if (u.cp < 0x80) shown = static_cast<uint32_t>(u.cp);
        else if (!screenUtf8) {
            const int sb = sys::unicodeToCodePage(system, static_cast<uint32_t>(u.cp));
            shown = sb < 0 ? '?' : static_cast<uint32_t>(sb);
        } else if (u.cp < 0xA0 || sys::isZeroWidthFormat(char32_t(u.cp))) shown = '?';
        else if (ownBlank) shown = sys::CELL_CLUSTER | sys::internCluster(" " + markText(at, u.bytes));
        else shown = sys::CELL_UNICODE | static_cast<uint32_t>(u.cp) | (u.cells == 2 ? sys::CELL_WIDE : 0);
        const bool wide = u.cells == 2 && b != TAB;
        // A wide character is stored only when both halves are visible. With 80 columns, one
        // starting at x 79 leaves a blank there and sets cut; one starting at x -1 leaves a blank
        // at x 0, because a tail needs its lead in the cell before it.
        for (int c = column; c < to; ++c) {
            const int x = c - horizontalOffset;
            if (x < 0) continue;
            if (x >= cols) {
                cut = true;
                continue;
            }
            if (!wide) cells[static_cast<size_t>(x)].ch = shown;
            else if (c == column && x + 1 < cols) cells[static_cast<size_t>(x)].ch = shown;
            else if (c == column + 1 && x > 0 && cells[static_cast<size_t>(x - 1)].ch == shown)
                cells[static_cast<size_t>(x)].ch = sys::CELL_WIDE_TAIL;
            else cells[static_cast<size_t>(x)].ch = ' ';  // half a wide character at an edge
        }
        column = to;
    }
    video.write(row, 0, cells.data(), cols);
    if (cut) {
        char m = static_cast<char>(cutMark);
        video.writeGlyphs(row, width - 1, &m, 1, markColour);
        // The cut mark may have replaced the second half of a wide character; its first half must
        // not stand alone, so it is blanked.
        if (width >= 2 && sys::isWideLead(video.at(row, width - 2).ch)) video.writeGlyphs(row, width - 2, " ", 1, textColour);
    }
    return next;
}

std::string ViewLayout::markText(int64_t offset, int bytes) const {
    std::string text;
    for (int i = 0; i < bytes; ++i) text.push_back(static_cast<char>(file.byteAt(static_cast<uint64_t>(offset + i))));
    return text;
}

// A combining mark joins the printable character in the cell before it, as
// the panels and the editor show it; false when there is none (the mark then
// stands on a blank of its own). A letter scrolled off the left edge takes
// its mark with it.
bool ViewLayout::joinMark(std::vector<sys::Cell>& cells, int x, int64_t offset, int bytes) const {
    if (x < 0) return true;
    if (x >= static_cast<int>(cells.size())) return false;
    // The text of a wide character is held in its first cell, so a mark found after the second
    // half goes there.
    if (sys::isWideTail(cells[static_cast<size_t>(x)].ch) && x > 0) --x;
    const uint32_t base = cells[static_cast<size_t>(x)].ch;
    std::string text;
    if (base > ' ' && base < 0x7F && base != '?') {
        text.push_back(static_cast<char>(base));
    } else if (sys::isTextCell(base) && !sys::isWideTail(base)) {
        char bytesOut[8];
        uint8_t len = 0;
        std::string_view cluster;
        sys::textCellUtf8(base, bytesOut, len, cluster);
        // A cell that already holds a cluster gives its whole text, so a second mark is added to
        // the first.
        text = cluster.empty() ? std::string(bytesOut, len) : std::string(cluster);
    } else {
        return false;
    }
    text += markText(offset, bytes);
    // Keeping CELL_WIDE from the old cell lets a wide character with a mark still match the tail
    // cell after it.
    cells[static_cast<size_t>(x)].ch = sys::CELL_CLUSTER | sys::internCluster(text) | (base & sys::CELL_WIDE);
    return true;
}

int ViewLayout::hexCharColumn(int64_t offset) const {
    // Five digits and two blanks put byte 0 at column 7 and the characters at
    // 63. Longer offsets push the row right; from nine digits on one blank
    // follows the offset, and the characters move in to fit the screen.
    int d = hexDigits(offset);
    int shift = d + (d >= 9 ? 1 : 2) - 7;
    int col = 63 + shift;
    if (col > width - 16) col = width - 16;
    // 61 + shift is the first column after the hex bytes: 7 + shift, 16 times 3 for the bytes and
    // 3 times 2 for the bars. This bound comes last, so it wins over fitting the screen: at width
    // 80, nine digits give column 64 but ten give 65.
    if (col < 61 + shift) col = 61 + shift;
    return col;
}

int64_t ViewLayout::drawHexLine(int row, int64_t offset) {
    sys::VideoBuffer& video = videoBuffer();
    std::string cells(static_cast<size_t>(width > 0 ? width : 0), ' ');
    uint8_t bytes[16];
    int n = 0;
    for (; n < 16; ++n) {
        int b = file.byteAt(static_cast<uint64_t>(offset + n));
        if (b < 0) break;
        bytes[n] = static_cast<uint8_t>(b);
    }
    if (n == 0) {
        video.writeGlyphs(row, 0, cells.data(), width, textColour);
        return -1;
    }
    std::string line;
    char buf[32];
    int d = hexDigits(offset);
    std::snprintf(buf, sizeof buf, "%0*llX", d, static_cast<unsigned long long>(offset));
    line = buf;
    line.append(d >= 9 ? 1 : 2, ' ');
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02X ", bytes[i]);
        line += buf;
        if (i == 3 || i == 7 || i == 11) {
            line += static_cast<char>(hexBar);
            line += ' ';
        }
    }
    const size_t charCol = static_cast<size_t>(hexCharColumn(offset));
    // Pads a short last row so that its characters line up with those of the rows above.
    if (line.size() < charCol) line.append(charCol - line.size(), ' ');
    for (int i = 0; i < n; ++i) line += bytes[i] < 32 ? '.' : static_cast<char>(bytes[i]);
    for (size_t i = 0; i < line.size() && i < cells.size(); ++i) cells[i] = line[i];
    video.writeGlyphs(row, 0, cells.data(), width, textColour);
    // Gives -1 already for the row that holds the last byte, even a full one: with length 32, the
    // row at 16 returns -1.
    return offset + n >= static_cast<int64_t>(file.length) ? -1 : offset + 16;
}

// Draws rows lines from top and blanks those below the end of the file. The result has three
// forms: the offset after the last row drawn, the file length when the end was met in the last
// row, or minus the number of blank rows. If the end is met in row 22 of 0 to 24, counted ends at
// 3 and the result is -2.
int64_t ViewLayout::drawScreen(int firstRow, int rows, int64_t top, int horizontalOffset) {
    sys::VideoBuffer& video = videoBuffer();
    int counted = 0;
    int64_t at = top;
    for (int r = 0; r < rows; ++r) {
        if (counted > 0) {
            video.fill(firstRow + r, 0, width, sys::Cell{' ', textColour});
            ++counted;
            continue;
        }
        int64_t next = drawLine(firstRow + r, at, horizontalOffset);
        if (next < 0)
            counted = 1;
        else
            at = next;
    }
    if (counted > 1) return 1 - counted;
    if (counted == 1) return static_cast<int64_t>(file.length);
    return at;
}
