/*
 * Plays the writer's bytes onto a grid of cells, which a test then compares with the video buffer.
 * feed splits the stream: control sequences go to csi, which moves the cursor or passes colours to
 * sgr, and each character goes to put, which stores it with the current colours. The grid, cursor
 * and colours persist between feeds, so a test can send one flush after another and call differs
 * after each. Failures go through fail, and feed stops at the first one.
 */
#pragma once
// A model of exactly what the writer may send: cursor moves (CSI G, CSI H), SGR,
// cursor visibility and shape, synchronized output, OSC 2, and UTF-8 text. Any
// other sequence, a raw control byte, or text after the last column (which would
// wrap, or scroll at the bottom) is an error.
#include "platform/text_cells.h"
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal_writer.h"

struct VtModel {
    int rows, cols;
    bool linuxVt;
    // One entry per cell, at row * cols + col: the character with its combining marks in UTF-8, or
    // TAIL.
    std::vector<std::string> text;
    // Starts at -1, which no buffer attribute equals, so a cell never written fails the comparison
    // even if it should be blank.
    std::vector<int> attr;
    std::vector<bool> touchedRows;
    int row = 0, col = 0;
    // Set once the last column is written. The cursor then rests on that cell instead of beyond
    // it, and only a cursor move clears the flag.
    bool pendingWrap = false;
    int fg = 7, bg = 0;
    // On the Linux console this stands in for the bright bit of the background, as codes 100 to
    // 107 are refused there.
    bool blink = false;
    bool cursorVisible = true;
    std::string error;

    VtModel(int r, int c, bool vt = false)
        : rows(r), cols(c), linuxVt(vt), text(r * c), attr(r * c, -1), touchedRows(r) {}

    // Keeps only the first reason and returns false, so callers can return its result directly.
    bool fail(std::string why) {
        if (error.empty()) error = std::move(why);
        return false;
    }

    // An empty or omitted number counts as 0: "" gives {0} and "2;5" gives {2, 5}.
    static std::vector<int> params(std::string_view p) {
        std::vector<int> out{0};
        for (char ch : p) {
            if (ch == ';') out.push_back(0);
            else if (ch >= '0' && ch <= '9') out.back() = out.back() * 10 + (ch - '0');
        }
        return out;
    }

    // Finds the PC colour whose red, green and blue stand at v[i] to v[i + 2], or -1 if none
    // matches exactly. The caller makes sure that three values are there.
    static int fromRgb(const std::vector<int>& v, size_t i) {
        for (int pc = 0; pc < 16; ++pc) {
            bool bright = pc & 8;
            int want[3] = {pc & 4, pc & 2, pc & 1};
            int got[3];
            for (int k = 0; k < 3; ++k) got[k] = bright ? (want[k] ? 255 : 85) : (want[k] ? 170 : 0);
            // Colour 6 is brown, not dark yellow: its green is halved, giving 170, 85, 0.
            if (pc == 6) got[1] = 85;
            if (got[0] == v[i] && got[1] == v[i + 1] && got[2] == v[i + 2]) return pc;
        }
        return -1;
    }

    // Applies the codes from left to right, so a 0 resets only what came before it. ANSI counts
    // red as 1 and blue as 4 while the attribute bits have them the other way round, hence
    // ansiColour.
    bool sgr(const std::vector<int>& v) {
        for (size_t i = 0; i < v.size(); ++i) {
            int n = v[i];
            if (n == 0) fg = 7, bg = 0, blink = false;
            else if (n == 5 && linuxVt) blink = true;
            else if (n >= 30 && n <= 37) fg = sys::ansiColour(n - 30);
            else if (n >= 90 && n <= 97) fg = 8 + sys::ansiColour(n - 90);
            else if (n >= 40 && n <= 47) bg = sys::ansiColour(n - 40);
            else if (n >= 100 && n <= 107 && !linuxVt) bg = 8 + sys::ansiColour(n - 100);
            else if ((n == 38 || n == 48) && i + 4 < v.size() && v[i + 1] == 2) {
                int pc = fromRgb(v, i + 2);
                if (pc < 0) return fail("bad rgb");
                (n == 38 ? fg : bg) = pc;
                // Skips the 2 and the three components. For 38;2;170;85;0 the foreground becomes 6
                // and the loop goes on after the final 0.
                i += 4;
            } else return fail("SGR " + std::to_string(n));
        }
        return true;
    }

    bool csi(std::string_view p, char inter, char final) {
        bool priv = !p.empty() && p[0] == '?';
        std::vector<int> v = params(priv ? p.substr(1) : p);
        if (inter == ' ' && final == 'q' && !priv && !linuxVt) return v[0] <= 6 || fail("DECSCUSR");
        if (inter) return fail("intermediate");
        // Mode 2026, synchronized output, is accepted without effect, since the model is only
        // compared between feeds.
        if (priv && (final == 'h' || final == 'l') && v.size() == 1 && (v[0] == 25 || (v[0] == 2026 && !linuxVt))) {
            if (v[0] == 25) cursorVisible = final == 'h';
            return true;
        }
        // The Linux console sets its cursor shape with this private sequence instead of the one
        // ending in q.
        if (priv && final == 'c' && linuxVt) return v.size() == 1 && v[0] <= 6 ? true : fail("VT cursor");
        if (priv) return fail(std::string("private ") + std::string(p) + final);
        switch (final) {
        case 'G':
            // Columns are counted from 1 on the wire. A missing number arrives as 0 and is
            // refused, so the writer must always spell it out.
            if (v.size() != 1 || v[0] < 1 || v[0] > cols) return fail("G out of range");
            col = v[0] - 1;
            pendingWrap = false;
            return true;
        case 'H':
            if (v.size() != 2 || v[0] < 1 || v[0] > rows || v[1] < 1 || v[1] > cols) return fail("H out of range");
            row = v[0] - 1;
            col = v[1] - 1;
            pendingWrap = false;
            return true;
        case 'm':
            return sgr(v);
        default:
            return fail(std::string("CSI final ") + final);
        }
    }

    // The right half of a wide character.
    static constexpr const char* TAIL = "\x01tail";

    // Expects one UTF-8 character of one to four bytes, as cut by feed. E6 97 A5 gives 0x6000 |
    // 0x5C0 | 0x25 = 0x65E5.
    static char32_t codePoint(const std::string& g) {
        const auto* p = reinterpret_cast<const unsigned char*>(g.data());
        if (g.size() == 1) return p[0];
        if (g.size() == 2) return char32_t((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
        if (g.size() == 3) return char32_t((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
        return char32_t((p[0] & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F));
    }

    bool put(std::string glyph) {
        const int width = sys::charWidth(codePoint(glyph));
        if (width == 0) {  // a combining mark joins the character before it
            // Normally the previous character is one to the left, but with a wrap pending the
            // cursor still stands on it.
            int at = pendingWrap ? col : col - 1;
            // Marks are kept with the lead half, because the tail must stay equal to TAIL for the
            // comparisons.
            if (at >= 0 && text[row * cols + at] == TAIL) --at;
            if (at < 0) return fail("combining mark with nothing before it");
            text[row * cols + at] += glyph;
            return true;
        }
        if (pendingWrap) return fail("text after the last column at row " + std::to_string(row));
        if (width == 2 && col == cols - 1) return fail("wide character in the last column");
        // Writing over half of a wide character blanks its other half.
        auto cell = [&](int c) -> std::string& { return text[row * cols + c]; };
        if (cell(col) == TAIL && col > 0) cell(col - 1) = " ";
        // Here the new character covers the lead of an old wide one. With a wide character in
        // columns 4 and 5, writing x at 4 turns 5 into a blank.
        if (col + width < cols && cell(col + width) == TAIL) cell(col + width) = " ";
        // Foreground in the low four bits, background above it, blink as the top bit: 7 on 1 is
        // 0x17, and 0x97 with blink.
        const int a = fg | ((bg | (blink ? 8 : 0)) << 4);
        cell(col) = std::move(glyph);
        attr[row * cols + col] = a;
        if (width == 2) {
            cell(col + 1) = TAIL;
            attr[row * cols + col + 1] = a;
        }
        touchedRows[row] = true;
        if (col + width >= cols) {
            col = cols - 1;
            pendingWrap = true;
        } else {
            col += width;
        }
        return true;
    }

    // What a terminal shows for a buffer cell, and in which attribute.
    static std::string shownText(const sys::VideoBuffer& buf, const sys::GlyphTable& g, int r, int c, int& a) {
        const sys::Cell cell = buf.at(r, c);
        a = cell.attr;
        // A tail counts only with its lead directly before it; one whose lead was overwritten
        // shows as a blank in its own attribute.
        if (sys::isWideTail(cell.ch)) {
            if (c > 0 && sys::isWideLead(buf.at(r, c - 1).ch)) {
                // The terminal paints both halves in one go, so the tail takes the lead's
                // attribute whatever its own cell says.
                a = buf.at(r, c - 1).attr;
                return TAIL;
            }
            return " ";
        }
        if (!sys::isTextCell(cell.ch)) return std::string(g[static_cast<uint8_t>(cell.ch)].view());
        // A lead that has lost its tail, or sits in the last column, cannot be shown and is
        // expected as a blank.
        if (sys::isWideLead(cell.ch) && !(c + 1 < buf.cols() && sys::isWideTail(buf.at(r, c + 1).ch))) return " ";
        char bytes[8];
        uint8_t len = 0;
        std::string_view cluster;
        sys::textCellUtf8(cell.ch, bytes, len, cluster);
        std::string out = std::string(bytes, len) + std::string(cluster);
        return out;
    }

    // Each call must hold whole sequences and whole characters: one cut at the end is an error,
    // not kept for the next call.
    bool feed(std::string_view s) {
        size_t i = 0;
        while (i < s.size()) {
            auto b = static_cast<unsigned char>(s[i]);
            if (b == 0x1b) {
                if (i + 1 >= s.size()) return fail("lone ESC");
                if (s[i + 1] == '[') {
                    size_t j = i + 2;
                    while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';' || s[j] == '?')) ++j;
                    char inter = 0;
                    if (j < s.size() && s[j] == ' ') inter = s[j++];
                    if (j >= s.size()) return fail("cut CSI");
                    // The length leaves out the intermediate space. In ESC [ 2 SP q, j is 4, so
                    // one character, "2", is passed as the parameters.
                    if (!csi(s.substr(i + 2, j - i - 2 - (inter ? 1 : 0)), inter, s[j])) return false;
                    i = j + 1;
                } else if (s[i + 1] == ']' && !linuxVt) {
                    // Only ESC backslash ends a title; one ended by BEL fails as well.
                    size_t end = s.find("\x1b\\", i);
                    if (end == std::string_view::npos || s.substr(i + 2, 2) != "2;") return fail("OSC");
                    for (size_t k = i + 2; k < end; ++k)
                        if (static_cast<unsigned char>(s[k]) < 0x20) return fail("control in OSC");
                    i = end + 2;
                } else return fail("ESC " + std::string(1, s[i + 1]));
                continue;
            }
            if (b < 0x20 || b == 0x7F) return fail("raw control byte " + std::to_string(b));
            // The lead byte gives the length; a continuation byte in its place gives 0 and is
            // refused.
            size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
            if (len == 0 || i + len > s.size()) return fail("bad UTF-8");
            if (!put(std::string(s.substr(i, len)))) return false;
            i += len;
        }
        return true;
    }

    // Empty when the model shows exactly the buffer.
    std::string differs(const sys::VideoBuffer& buf, const sys::GlyphTable& g) const {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                int a;
                const std::string want = shownText(buf, g, r, c, a);
                if (text[r * cols + c] != want || attr[r * cols + c] != a)
                    return "cell " + std::to_string(r) + "," + std::to_string(c) + ": '" + text[r * cols + c] +
                           "' for '" + want + "'";
            }
        return {};
    }
};
