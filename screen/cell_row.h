#pragma once
// A screen row built left to right as cells in one attribute, for lines that
// mix drawing glyphs with text (panel entries, tree lines): each part is
// turned into cells once, and the row is written to the screen as it is.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/video_buffer.h"

class CellRow {
public:
    void start(uint8_t attribute) {
        size_ = 0;
        attribute_ = attribute;
    }
    int size() const { return static_cast<int>(size_); }
    const sys::Cell* data() const { return cells_.data(); }

    // Code-page bytes drawn as their glyphs, one cell each.
    void glyph(char byte) { put(grow(1), static_cast<uint8_t>(byte)); }
    void glyphs(const char* bytes, size_t n);
    void blanks(int n);
    // Text in the process code page: under UTF-8 each character takes its cells.
    void text(const char* s, size_t n);
    // At most `cells` cells of a name from its start, without padding; false
    // when the name is longer. Under UTF-8 each byte that is not UTF-8 shows
    // '?', so that no byte of a name is taken for a glyph.
    bool name(const char* s, int cells);
    // Cut to n cells (a wide character cut in half leaves a blank), or padded
    // with blanks to n.
    void cut(int n);
    void fit(int n);

    // The row as text in the process code page (glyphs as their bytes).
    std::string text() const;

private:
    // Room for n more cells; the cells stay in the vector between rows, and
    // are written field by field (a whole Cell built on the stack and copied
    // costs a stalled load per cell).
    sys::Cell* grow(size_t n) {
        if (size_ + n > cells_.size()) cells_.resize(std::max(size_ + n, 2 * cells_.size()));
        sys::Cell* at = cells_.data() + size_;
        size_ += n;
        return at;
    }
    void put(sys::Cell* at, uint32_t ch) const {
        at->ch = ch;
        at->attr = attribute_;
    }

    std::vector<sys::Cell> cells_;
    size_t size_ = 0;
    uint8_t attribute_ = 0x07;
};
