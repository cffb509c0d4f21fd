/*
 * Turns changed screen cells and a cursor state into escape sequences for a sink. flush() walks
 * the damaged spans, lets moveTo() place the cursor and putCell() append colour and character,
 * then settles the cursor and sends the collected string. These helpers share curRow_, curCol_ and
 * curAttr_, which model the terminal as it stands after the bytes appended so far, so output that
 * moves the cursor or changes colour must keep them in step. invalidate() drops that model and the
 * next flush() rebuilds it with a full repaint. Titles and size requests go straight to the sink
 * and leave the model alone.
 */
#include "platform/terminal_writer.h"

#include <algorithm>
#include <cstdio>

#include "platform/text_cells.h"

namespace sys {
namespace {

void appendNumber(std::string& s, int n) {
    // By hand: this runs for every cursor move of every frame.
    char buf[16];
    char* end = buf + sizeof buf;
    char* p = end;
    const bool negative = n < 0;
    // Negating in unsigned arithmetic keeps the lowest int defined: -2147483648 becomes
    // 2147483648, which an int cannot hold.
    unsigned v = negative ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    // The body runs before the test, so 0 still yields one digit.
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    if (negative) *--p = '-';
    s.append(p, static_cast<size_t>(end - p));
}

// Feeds only the cost estimate in moveTo(). From 1000 on it still says 3, which merely lets a move
// win over a reprint sooner.
int digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// The VGA palette: AA for dark, 55/FF for bright, brown AA5500.
void appendVga(std::string& s, int pc) {
    int bright = pc & 8;
    int rgb[3] = {pc & 4, pc & 2, pc & 1};
    for (int i = 0; i < 3; ++i) {
        int v = bright ? (rgb[i] ? 0xFF : 0x55) : (rgb[i] ? 0xAA : 0x00);
        // Colour 6 has red and green set and would come out as AA,AA,00; the lower green makes it
        // AA,55,00.
        if (pc == 6 && i == 1) v = 0x55;
        s += ';';
        appendNumber(s, v);
    }
}

// On the VT an attribute with bit 7 set may have switched blink on, which colour codes alone do
// not switch off. The sign test keeps -1, the unknown attribute, from passing as one with bit 7
// set.
bool isBlinkForm(int attr, bool linuxVt) { return linuxVt && attr >= 0 && (attr & 0x80); }

}  // namespace

TerminalWriter::TerminalWriter(Sink sink, const GlyphTable* glyphs, Options options)
    : sink_(std::move(sink)), glyphs_(glyphs), options_(options) {
    buildSgr();
}

void TerminalWriter::setOptions(Options options) {
    options_ = options;
    // Reads options_, so it must follow the assignment. The repaint is needed because cells
    // already on screen were coloured from the old tables.
    buildSgr();
    invalidate();
}

void TerminalWriter::setGlyphs(const GlyphTable* glyphs) {
    glyphs_ = glyphs;
    invalidate();
}

void TerminalWriter::buildSgr() {
    for (int a = 0; a < 256; ++a) {
        int fg = a & 15, bg = a >> 4;
        std::string body;
        if (options_.exactColours) {
            body = "38;2";
            appendVga(body, fg);
            body += ";48;2";
            appendVga(body, bg);
        } else {
            int f = ansiColour(fg), b = ansiColour(bg);
            // Attribute 0x1E has fg 14 and bg 1, which map to 11 and 4 and give "93;44". With
            // linuxVt, 0x9E has bg 9, which maps to 12 and gives "93;5;44".
            appendNumber(body, f < 8 ? 30 + f : 90 + f - 8);
            body += ';';
            if (b >= 8 && options_.linuxVt) {
                // The VT shows 100-107 dark; blink with 40-47 is the bright form on fbcon.
                body += "5;";
                appendNumber(body, 40 + b - 8);
            } else {
                appendNumber(body, b < 8 ? 40 + b : 100 + b - 8);
            }
        }
        sgrPlain_[a] = "\x1b[" + body + "m";
        sgrReset_[a] = "\x1b[0;" + body + "m";
    }
}

std::string_view TerminalWriter::sgr(int attr, int previous) const {
    // The form starting with 0 clears whatever was active, so it serves when the previous state is
    // unknown or may include blink. Otherwise the shorter plain form is enough, as it sets both
    // colours.
    if (previous < 0 || isBlinkForm(previous, options_.linuxVt)) return sgrReset_[attr & 0xFF];
    return sgrPlain_[attr & 0xFF];
}

void TerminalWriter::invalidate() {
    // shown_ keeps its old contents here; flush() refills it when it finds valid_ false.
    valid_ = false;
    curRow_ = curCol_ = -1;
    curAttr_ = -1;
    shownShape_ = -1;
    cursorVisible_ = -1;
    lastCursor_ = CursorState{-1, -1, -1};
}

void TerminalWriter::putCell(std::string& out, Cell c, int width) {
    if (c.attr != curAttr_) {
        out += sgr(c.attr, curAttr_);
        curAttr_ = c.attr;
    }
    ++counters_.cellsWritten;
    if (!isTextCell(c.ch)) {
        out += (*glyphs_)[static_cast<uint8_t>(c.ch)].view();
        if (++curCol_ >= shownCols_) curCol_ = -1;  // pending wrap: position unknown
        return;
    }
    char bytes[8];
    uint8_t len = 0;
    std::string_view cluster;
    if ((c.ch & CELL_UNICODE) && width != 0) {
        // A single code point, the common text cell, encoded here.
        const uint32_t u = c.ch & CELL_VALUE_MASK;
        if (u < 0x80) {
            bytes[0] = char(u), len = 1;
        } else if (u < 0x800) {
            bytes[0] = char(0xC0 | u >> 6), bytes[1] = char(0x80 | (u & 0x3F)), len = 2;
        } else if (u < 0x10000) {
            bytes[0] = char(0xE0 | u >> 12), bytes[1] = char(0x80 | (u >> 6 & 0x3F));
            bytes[2] = char(0x80 | (u & 0x3F)), len = 3;
        } else {
            bytes[0] = char(0xF0 | u >> 18), bytes[1] = char(0x80 | (u >> 12 & 0x3F));
            bytes[2] = char(0x80 | (u >> 6 & 0x3F)), bytes[3] = char(0x80 | (u & 0x3F)), len = 4;
        }
    } else {
        textCellUtf8(c.ch, bytes, len, cluster);
    }
    if (width == 0 || (len == 0 && cluster.empty())) {
        out += ' ';  // half a wide character: a blank
    } else if (!glyphs_->utf8Output()) {
        // One '?' for each covered cell keeps the columns after it aligned.
        out.append(static_cast<size_t>(width), '?');
    } else {
        out.append(bytes, len);
        out += cluster;
    }
    // The terminal's idea of a wide character or a cluster may differ from
    // ours: after one, the next cell is placed explicitly. The row stays
    // known, as the character never wraps.
    if (width == 2 || !cluster.empty()) curCol_ = COLUMN_AFTER_WIDE;
    else if (++curCol_ >= shownCols_) curCol_ = -1;
}

void TerminalWriter::moveTo(std::string& out, const VideoBuffer& buf, int row, int col) {
    if (curRow_ == row && curCol_ == col) return;
    if (curRow_ == row && curCol_ >= 0 && curCol_ < col) {
        // Reprinting the unchanged cells in between may be shorter than a move.
        int moveCost = 3 + digits(col + 1);
        // With the cursor at column 10 and col 12, the move "CSI 13 G" takes 5 bytes. Two one-byte
        // glyphs cost 2 and are reprinted; two three-byte glyphs cost 6, so the move is sent.
        int cost = 0;
        const Cell* cells = buf.rowCells(row);
        bool ok = true;
        for (int c = curCol_; c < col && ok; ++c) {
            // A cell can be reprinted only if it needs no colour change, already shows the same
            // content and is a plain code-page glyph, which advances the cursor by exactly one
            // column.
            if (cells[c].attr != curAttr_ || !(cells[c] == shown_[static_cast<size_t>(row) * shownCols_ + c]) ||
                isTextCell(cells[c].ch))
                ok = false;
            if (ok) cost += (*glyphs_)[static_cast<uint8_t>(cells[c].ch)].len;
            if (cost >= moveCost) ok = false;
        }
        if (ok) {
            for (int c = curCol_; c < col; ++c) putCell(out, cells[c], 1);
            return;
        }
        out += "\x1b[";
        appendNumber(out, col + 1);
        out += 'G';
    } else if (curRow_ == row && curCol_ == COLUMN_AFTER_WIDE) {
        out += "\x1b[";
        appendNumber(out, col + 1);
        out += 'G';
    } else {
        // Also used for leftward moves on the same row and after the last column, where the row is
        // known but the column is -1.
        out += "\x1b[";
        appendNumber(out, row + 1);
        out += ';';
        appendNumber(out, col + 1);
        out += 'H';
    }
    curRow_ = row;
    curCol_ = col;
}

void TerminalWriter::cursorShape(std::string& out, int size) {
    if (size == shownShape_) return;
    // The size is remembered, not the shape number: 15 and 20 both give 2 on the VT, yet a change
    // between them sends the sequence again.
    shownShape_ = size;
    if (options_.linuxVt) {
        int n = size <= 20 ? 2 : size <= 40 ? 3 : size <= 58 ? 4 : size <= 83 ? 5 : 6;
        out += "\x1b[?";
        appendNumber(out, n);
        out += 'c';
    } else {
        // Below half a cell selects the underline shapes 3 and 4, otherwise the block shapes 1 and
        // 2; the odd numbers blink.
        int n = size < 50 ? (options_.blinkingCursor ? 3 : 4) : (options_.blinkingCursor ? 1 : 2);
        out += "\x1b[";
        appendNumber(out, n);
        out += " q";
    }
}

bool TerminalWriter::flush(VideoBuffer& buf, const CursorState& cursor) {
    // Held until return, so the buffer is still locked while the sink runs.
    auto guard = buf.lock();
    if (!valid_ || shownRows_ != buf.rows() || shownCols_ != buf.cols()) {
        shownRows_ = buf.rows();
        shownCols_ = buf.cols();
        shown_.assign(static_cast<size_t>(shownRows_) * shownCols_, Cell{});
        curRow_ = curCol_ = -1;
        curAttr_ = -1;
        valid_ = false;
        buf.damageAll();
    }
    bool repaint = !valid_ || buf.dirty();
    if (!repaint && cursor == lastCursor_) return false;

    std::string& out = out_;
    out.clear();
    const bool sync = !options_.linuxVt;
    if (buf.dirty()) {
        for (int r = 0; r < shownRows_; ++r) {
            int first = buf.damageFirst(r), last = buf.damageLast(r);  // last grows past a cut wide character
            const Cell* cells = buf.rowCells(r);
            Cell* shown = &shown_[static_cast<size_t>(r) * shownCols_];
            for (int c = first; c <= last; ++c) {
                // While valid_ is false, shown_ holds only default cells, and a real cell may
                // equal one; comparing would then leave it unsent.
                if (valid_ && cells[c] == shown[c]) {
                    ++counters_.cellsSkipped;
                    continue;
                }
                // A wide character is sent from its left half, and so is one the
                // terminal shows across this cell; a half without its other half
                // shows as a blank.
                int at = c;
                // If a wide character is shown at columns 4 and 5 and only column 5 changes, this
                // steps back to 4 and both columns are sent again.
                while (at > 0 && ((isWideTail(cells[at].ch) && isWideLead(cells[at - 1].ch)) ||
                                  (isWideTail(shown[at].ch) && isWideLead(shown[at - 1].ch))))
                    --at;
                int p = at;
                while (p <= c) {
                    int width = 1;
                    if (isWideLead(cells[p].ch)) width = p + 1 < shownCols_ && isWideTail(cells[p + 1].ch) ? 2 : 0;
                    else if (isWideTail(cells[p].ch)) width = 0;
                    moveTo(out, buf, r, p);
                    putCell(out, cells[p], width);
                    shown[p] = cells[p];
                    if (width == 2) shown[p + 1] = cells[p + 1];
                    p += width == 2 ? 2 : 1;
                }
                // The right half of a wide character just overwritten goes blank.
                if (p < shownCols_ && isWideTail(shown[p].ch)) {
                    // This value matches no cell form, so the comparison fails when the loop
                    // reaches p, and raising last makes sure it does. Writing a narrow character
                    // at column 4 over a wide one thus also resends column 5.
                    shown[p] = Cell{0xFFFFFFFF, 0};
                    last = std::max(last, p);
                }
                // The loop's increment then continues at p, the first column not yet sent.
                c = p - 1;
            }
        }
        buf.clearDamage();
    }
    valid_ = true;
    bool cellsSent = !out.empty();
    // Damaged cells may all equal what is shown, leaving nothing to send.
    if (!cellsSent && cursor == lastCursor_) return false;
    const bool cursorShown =
        cursor.size > 0 && cursor.row >= 0 && cursor.row < shownRows_ && cursor.col >= 0 && cursor.col < shownCols_;
    // A small frame (a cursor bar moving, a character typed) reaches the
    // terminal in one write and is read in one piece: with the cursor shown
    // before and after, it needs neither the markers nor the cursor hidden
    // while the cells are written. A larger frame could be shown half done.
    const bool quiet = cellsSent && cursorShown && cursorVisible_ == 1 && out.size() <= quietFrameBytes;
    if (!quiet) {
        std::string_view lead = sync ? "\x1b[?2026h" : "";
        // An unknown cursor state (-1) counts as visible here. Both prefixes go in front
        // afterwards because the choice depends on the size of the finished cell output.
        std::string_view hide = cellsSent && cursorVisible_ != 0 ? "\x1b[?25l" : "";
        if (!hide.empty()) cursorVisible_ = 0;
        out.insert(0, std::string(lead).append(hide));
    }

    if (cursorShown) {
        // Must follow the cells, since writing them moves the cursor.
        moveTo(out, buf, cursor.row, cursor.col);
        cursorShape(out, cursor.size);
        if (cursorVisible_ != 1) out += "\x1b[?25h";
        cursorVisible_ = 1;
    } else if (cursorVisible_ != 0) {
        out += "\x1b[?25l";
        cursorVisible_ = 0;
    }
    if (sync && !quiet) out += "\x1b[?2026l";
    lastCursor_ = cursor;

    ++counters_.flushes;
    counters_.bytes += out.size();
    counters_.lastBytes = out.size();
    // The sink gets a view of out_, which the next flush clears, so it must use or copy the bytes
    // before returning.
    sink_(out);
    return true;
}

void TerminalWriter::setTitle(std::string_view codePageText) {
    if (options_.linuxVt) return;
    std::string s = "\x1b]2;";
    if (glyphs_->codePage() == 1208 && glyphs_->utf8Output()) {
        const auto* p = reinterpret_cast<const unsigned char*>(codePageText.data());
        for (size_t i = 0, end; i < codePageText.size(); i = end) {
            uint32_t ch;
            utf8Unit(p, codePageText.size(), i, end, &ch);
            if (!isTextCell(ch)) {
                // A raw ESC or BEL would end the title string early, so control values are
                // dropped; other single-byte values go out as their glyphs.
                if (ch >= 0x20 && ch != 0x7F) s += (*glyphs_)[static_cast<uint8_t>(ch)].view();
            } else {
                s.append(codePageText.substr(i, end - i));
            }
        }
    } else {
        for (char ch : codePageText) {
            auto b = static_cast<uint8_t>(ch);
            if (b < 0x20 || b == 0x7F) continue;
            s += (*glyphs_)[b].view();
        }
    }
    s += "\x1b\\";
    sink_(s);
}

void TerminalWriter::requestSize(int rows, int cols) {
    if (options_.linuxVt) return;
    // Rows come before columns: 50 by 132 sends "CSI 8;50;132 t". Nothing is recorded here;
    // flush() notices a new size through the buffer's dimensions.
    std::string s = "\x1b[8;";
    appendNumber(s, rows);
    s += ';';
    appendNumber(s, cols);
    s += 't';
    sink_(s);
}

}  // namespace sys
