/*
 * Builds a row of cells by appending parts behind size_, the length in use. The vector may be
 * longer than that, as it keeps cells of earlier rows for reuse. Text goes through the UTF-8
 * conversion only when the display is in UTF-8; otherwise it takes the glyph path.
 */
#include "screen/cell_row.h"

#include <algorithm>

#include "foundation/display_text.h"
#include "platform/text_cells.h"

void CellRow::glyphs(const char* bytes, size_t n) {
    sys::Cell* at = grow(n);
    // The cast keeps bytes from 0x80 up positive; a signed char 0xC4 would widen to 0xFFFFFFC4.
    for (size_t i = 0; i < n; ++i) put(at + i, static_cast<uint8_t>(bytes[i]));
}

void CellRow::blanks(int n) {
    if (n <= 0) return;
    sys::Cell* at = grow(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) put(at + i, ' ');
}

void CellRow::text(const char* s, size_t n) {
    if (!utf8Display()) return glyphs(s, n);
    // appendUtf8Cells() adds at the vector's end, so leftover cells behind size_ must go first.
    cells_.resize(size_);
    sys::appendUtf8Cells(s, n, attribute_, cells_);
    size_ = cells_.size();
}

bool CellRow::name(const char* s, int cells) {
    const auto* b = reinterpret_cast<const unsigned char*>(s);
    size_t size = 0;
    bool plain = true;
    for (; b[size]; ++size) plain = plain && b[size] < 0x80;
    if (plain || !utf8Display()) {
        const size_t room = static_cast<size_t>(std::max(cells, 0));
        glyphs(s, std::min(size, room));
        return size <= room;
    }
    int used = 0;
    for (size_t i = 0, end; i < size; i = end) {
        int w = 1;
        uint32_t ch = b[i];
        if (sys::singleCellByte(b, size, i)) end = i + 1;  // ASCII needs no decoding
        else w = sys::utf8Unit(b, size, i, end, &ch);
        // A wide character is not split: with 4 of 5 cells used it is left out and the row stays
        // at 4.
        if (used + w > cells) return false;
        // Cell values below 0x100 are drawn as code-page glyphs, hence the '?'.
        if (ch < 0x100 && b[i] >= 0x80) ch = '?';
        sys::Cell* at = grow(static_cast<size_t>(w));
        put(at, ch);
        if (w == 2) put(at + 1, sys::CELL_WIDE_TAIL);
        used += w;
    }
    return true;
}

void CellRow::cut(int n) {
    if (n < 0) n = 0;
    if (size() <= n) return;
    size_ = static_cast<size_t>(n);
    if (n > 0 && sys::isWideLead(cells_[size_ - 1].ch)) put(&cells_[size_ - 1], ' ');
}

void CellRow::fit(int n) {
    cut(n);
    // For n below 0, cut() empties the row and blanks() ignores the negative count.
    blanks(n - size());
}

std::string CellRow::text() const {
    std::string out;
    out.reserve(size_);
    for (size_t i = 0; i < size_; ++i) {
        const uint32_t ch = cells_[i].ch;
        char bytes[8];
        uint8_t len;
        std::string_view cluster;
        if (!sys::textCellUtf8(ch, bytes, len, cluster)) out += static_cast<char>(ch);
        else out.append(bytes, len).append(cluster);
    }
    return out;
}
