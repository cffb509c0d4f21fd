/*
 * Measures, cuts and pads text by screen cells while indexing it by bytes. Under a single-byte
 * code page cells and bytes coincide and each function takes a short arithmetic path; under UTF-8
 * it steps through the text in the units that sys::utf8Unit reports, so a cut falls between units.
 * The code page is asked for on each call, so a change takes effect at once.
 */
#include "foundation/display_text.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/text_cells.h"

namespace {

const unsigned char* bytes(std::string_view t) { return reinterpret_cast<const unsigned char*>(t.data()); }

}  // namespace

bool utf8Display() { return sys::processCodePage() == 1208; }

int typedCharLength(unsigned char lead) {
    // Bytes 0x80 to 0xBF are continuations, and 0xC0 and 0xC1 occur in no valid UTF-8, so none of
    // them starts a longer character.
    if (!utf8Display() || lead < 0xC2) return 1;
    return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
}

int displayWidth(std::string_view text) {
    if (!utf8Display()) return static_cast<int>(text.size());
    return sys::utf8Cells(text);
}

size_t fitCells(std::string_view text, int cells, int* usedOut) {
    if (usedOut) *usedOut = 0;
    if (cells <= 0) return 0;
    if (!utf8Display()) {
        const size_t n = std::min(text.size(), static_cast<size_t>(cells));
        if (usedOut) *usedOut = static_cast<int>(n);
        return n;
    }
    int used = 0;
    size_t i = 0;
    const unsigned char* s = bytes(text);
    const size_t n = text.size();
    while (i < n) {
        if (sys::singleCellByte(s, n, i)) {
            if (used + 1 > cells) break;
            ++used;
            ++i;
            continue;
        }
        size_t end;
        const int w = sys::utf8Unit(s, n, i, end);
        // A two-cell character with one cell left is not taken, so used may end below cells. A
        // unit of width zero still fits after the last cell is filled and stays with its base
        // character.
        if (used + w > cells) break;
        used += w;
        i = end;
    }
    if (usedOut) *usedOut = used;
    return i;
}

size_t wholeCharsWithin(std::string_view text, size_t bytes) {
    if (bytes >= text.size()) return text.size();
    if (!utf8Display()) return bytes;
    size_t end = 0;
    // Advances end while the next whole character still finishes within the limit.
    for (size_t next; end < text.size() && (next = nextCharEnd(text, end)) <= bytes;) end = next;
    return end;
}

// Drops characters from the front until the remainder fits. Removing a wide one may leave the tail
// a cell narrower than asked.
size_t tailForCells(std::string_view text, int cells) {
    if (!utf8Display()) return text.size() - std::min(text.size(), static_cast<size_t>(std::max(cells, 0)));
    int total = sys::utf8Cells(text);
    size_t i = 0;
    while (i < text.size() && total > cells) {
        size_t end;
        total -= sys::utf8Unit(bytes(text), text.size(), i, end);
        i = end;
    }
    return i;
}

std::string padCells(std::string_view text, int cells) {
    int w;
    const size_t n = fitCells(text, cells, &w);
    std::string out;
    out.reserve(n + static_cast<size_t>(std::max(cells - w, 0)));
    out.append(text.substr(0, n));
    // Blanks also replace the half of a wide character that did not fit: two two-cell characters
    // cut to 3 cells give one character and one blank.
    if (w < cells) out.append(static_cast<size_t>(cells - w), ' ');
    return out;
}

size_t nextCharEnd(std::string_view text, size_t i) { return nextCharEnd(text, i, utf8Display()); }

size_t prevCharStart(std::string_view text, size_t i) { return prevCharStart(text, i, utf8Display()); }

size_t nextCharEnd(std::string_view text, size_t i, bool utf8) {
    if (i >= text.size()) return text.size();
    if (!utf8) return i + 1;
    size_t end;
    sys::utf8Unit(bytes(text), text.size(), i, end);
    return end;
}

// Finds the previous unit by walking forward from an earlier point, since where a unit ends is
// known just by reading it from its start. The point is about 64 bytes back, which keeps the cost
// constant in long texts.
size_t prevCharStart(std::string_view text, size_t i, bool utf8) {
    if (i == 0) return 0;
    i = std::min(i, text.size());
    if (!utf8) return i - 1;
    // Units start at most a few characters back: scan from a safe point.
    size_t from = i > 64 ? i - 64 : 0;
    while (from > 0 && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) --from;
    size_t start = from;
    for (size_t k = from, end; k < i; k = end) {
        sys::utf8Unit(bytes(text), text.size(), k, end);
        // A unit running past i does not count; the answer stays at the last one that ends at or
        // before i.
        if (end > i) break;
        start = k;
    }
    return start;
}

int cellsBefore(std::string_view text, size_t n) { return displayWidth(text.substr(0, std::min(n, text.size()))); }

size_t byteAtCell(std::string_view text, int cell) {
    if (!utf8Display()) return std::min(text.size(), static_cast<size_t>(std::max(cell, 0)));
    int used = 0;
    for (size_t i = 0, end; i < text.size(); i = end) {
        const int w = sys::utf8Unit(bytes(text), text.size(), i, end);
        // The first unit reaching beyond the cell covers it: with a two-cell character at the
        // start, cells 0 and 1 both give byte 0.
        if (used + w > cell) return i;
        used += w;
    }
    return text.size();
}
