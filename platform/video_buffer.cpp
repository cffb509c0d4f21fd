/*
 * Keeps the screen as a grid of cells and, for each row, one range of columns changed since the
 * damage was last cleared. A write is clipped to the grid, stores its cells and widens the row's
 * range; with utf8_ set, text beyond ASCII is first turned into cells. Methods that touch the grid
 * hold the guard from lock() and may call one another meanwhile, as writeChars does with at and
 * write, so the lock must allow nesting within a thread.
 */
#include "platform/video_buffer.h"

#include <algorithm>

#include "platform/text_cells.h"

namespace sys {

// An empty range is first = cols_ and last = -1, so the min and max in damage need no special
// case. Sizes below 1 are raised to 1.
VideoBuffer::VideoBuffer(int rows, int cols)
    : rows_(std::max(rows, 1)), cols_(std::max(cols, 1)),
      cells_(static_cast<size_t>(rows_) * cols_), damage_(rows_, Range{cols_, -1}) {
    damageAll();
}

// Cuts a run to the row by changing col and n in place; skip counts the cells lost on the left.
// With 80 columns, col -3 and n 10 become col 0, n 7 and skip 3. False means nothing is left to
// touch.
bool VideoBuffer::clip(int row, int& col, int& n, int* skip) const {
    if (skip) *skip = 0;
    if (row < 0 || row >= rows_ || n <= 0) return false;
    if (col < 0) {
        if (skip) *skip = -col;
        n += col;
        col = 0;
    }
    if (col >= cols_) return false;
    n = std::min(n, cols_ - col);
    return n > 0;
}

// One range per row also covers the gap between separate writes: columns 2-4 and then 70-75 give
// 2-75. The caller must have clipped the run and hold the lock.
void VideoBuffer::damage(int row, int first, int last) {
    Range& r = damage_[row];
    r.first = std::min(r.first, first);
    r.last = std::max(r.last, last);
    dirty_ = true;
}

void VideoBuffer::write(int row, int col, const Cell* cells, int n) {
    auto guard = lock();
    int skip;
    if (!clip(row, col, n, &skip)) return;
    std::copy(cells + skip, cells + skip + n, &cells_[static_cast<size_t>(row) * cols_ + col]);
    damage(row, col, col + n - 1);
}

void appendUtf8Cells(const char* text, size_t size, uint8_t attr, std::vector<Cell>& out) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0, end; i < size; i = end) {
        if (singleCellByte(s, size, i)) {  // a byte that shows as its own glyph
            out.push_back(Cell{s[i], attr});
            end = i + 1;
            continue;
        }
        uint32_t ch;
        const int width = utf8Unit(s, size, i, end, &ch);
        out.push_back(Cell{ch, attr});
        // The tail keeps one cell per column, so an index into the cells is also a column offset.
        if (width == 2) out.push_back(Cell{CELL_WIDE_TAIL, attr});
    }
}

namespace {

void utf8ToCells(const char* text, int n, uint8_t attr, std::vector<Cell>& out) {
    out.clear();
    out.reserve(static_cast<size_t>(std::max(n, 0)));
    appendUtf8Cells(text, static_cast<size_t>(std::max(n, 0)), attr, out);
}

}  // namespace

// Plain ASCII is the same cells under every code page.
static bool plainAscii(const char* text, int n) {
    for (int i = 0; i < n; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    return true;
}

// Returns the cells the whole text takes, including those clipped away.
int VideoBuffer::writeText(int row, int col, const char* text, int n, uint8_t attr) {
    if (utf8_ && !plainAscii(text, n)) {
        thread_local std::vector<Cell> cells;
        utf8ToCells(text, n, attr, cells);
        write(row, col, cells.data(), static_cast<int>(cells.size()));
        return static_cast<int>(cells.size());
    }
    writeGlyphs(row, col, text, n, attr);
    return n;
}

void VideoBuffer::writeGlyphs(int row, int col, const char* text, int n, uint8_t attr) {
    auto guard = lock();
    int skip;
    if (!clip(row, col, n, &skip)) return;
    Cell* dst = &cells_[static_cast<size_t>(row) * cols_ + col];
    for (int i = 0; i < n; ++i) dst[i] = Cell{static_cast<uint8_t>(text[skip + i]), attr};
    damage(row, col, col + n - 1);
}

int VideoBuffer::writeChars(int row, int col, const char* text, int n) {
    auto guard = lock();
    if (utf8_ && !plainAscii(text, n)) {
        thread_local std::vector<Cell> cells;
        utf8ToCells(text, n, 0, cells);
        const int taken = static_cast<int>(cells.size());
        // Replaces the placeholder attribute 0 with the one on screen. Columns outside get a
        // blank's attribute, but write clips those cells away.
        for (int i = 0; i < taken; ++i) cells[i].attr = at(row, col + i).attr;
        write(row, col, cells.data(), taken);
        return taken;
    }
    const int taken = n;
    int skip;
    if (!clip(row, col, n, &skip)) return taken;
    Cell* dst = &cells_[static_cast<size_t>(row) * cols_ + col];
    for (int i = 0; i < n; ++i) dst[i].ch = static_cast<uint8_t>(text[skip + i]);
    damage(row, col, col + n - 1);
    return taken;
}

void VideoBuffer::fill(int row, int col, int n, Cell c) {
    auto guard = lock();
    if (!clip(row, col, n)) return;
    std::fill_n(&cells_[static_cast<size_t>(row) * cols_ + col], n, c);
    damage(row, col, col + n - 1);
}

// With 80 columns, reading 5 cells from column 78 gives skip 0 and count 2: two cells, then three
// blanks.
void VideoBuffer::read(int row, int col, Cell* out, int n) const {
    auto guard = lock();
    // Blanks outside the screen, the cells inside copied in one go.
    int first = col, count = n, skip;
    if (!clip(row, first, count, &skip)) {
        std::fill_n(out, std::max(n, 0), Cell{});
        return;
    }
    std::fill_n(out, skip, Cell{});
    std::copy_n(&cells_[static_cast<size_t>(row) * cols_ + first], count, out + skip);
    std::fill_n(out + skip + count, n - skip - count, Cell{});
}

Cell VideoBuffer::at(int row, int col) const {
    auto guard = lock();
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return Cell{};
    return cells_[static_cast<size_t>(row) * cols_ + col];
}

void VideoBuffer::resize(int rows, int cols) {
    auto guard = lock();
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    if (rows == rows_ && cols == cols_) return;
    // The row length is also the stride, so rows are copied one by one into a new grid; the
    // top-left part common to both sizes survives.
    std::vector<Cell> next(static_cast<size_t>(rows) * cols);
    for (int r = 0; r < std::min(rows, rows_); ++r)
        std::copy_n(&cells_[static_cast<size_t>(r) * cols_], std::min(cols, cols_), &next[static_cast<size_t>(r) * cols]);
    cells_.swap(next);
    rows_ = rows;
    cols_ = cols;
    // Must have the new row count before damageAll indexes it.
    damage_.assign(rows_, Range{cols_, -1});
    damageAll();
}

void VideoBuffer::damageAll() {
    auto guard = lock();
    for (int r = 0; r < rows_; ++r) damage_[r] = Range{0, cols_ - 1};
    dirty_ = true;
}

void VideoBuffer::clearDamage() {
    auto guard = lock();
    for (Range& r : damage_) r = Range{cols_, -1};
    dirty_ = false;
}

}  // namespace sys
