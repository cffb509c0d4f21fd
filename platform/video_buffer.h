#pragma once
// The screen's cells: the truth that windows read back, not a cache.
//
// rows x cols cells of {character, attribute}, with a damaged column range
// per row for the writer. One recursive mutex covers writes, reads and flush:
// progress windows draw from worker threads while the interface thread waits
// for input; lock() holds it across a read-modify-write such as a shadow.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace sys {

// ch: a code-page byte, or with UTF-8 text one of the forms in text_cells.h.
struct Cell {
    uint32_t ch = ' ';
    uint8_t attr = 0x07;
    bool operator==(const Cell& o) const { return ch == o.ch && attr == o.attr; }
};

// UTF-8 text appended as cells: a wide character's right half is a tail cell.
void appendUtf8Cells(const char* text, size_t size, uint8_t attr, std::vector<Cell>& out);

class VideoBuffer {
public:
    VideoBuffer(int rows = 25, int cols = 80);

    int rows() const { return rows_; }
    int cols() const { return cols_; }

    // Text is in the process code page: with UTF-8 on, each character of the
    // text takes its cells (two for a wide one); otherwise each byte one cell.
    void setUtf8Text(bool on) { utf8_ = on; }
    bool utf8Text() const { return utf8_; }

    // All writes clip to the screen. The text writes return the cells the text
    // takes.
    void write(int row, int col, const Cell* cells, int n);
    int writeText(int row, int col, const char* text, int n, uint8_t attr);
    // Characters only: the attributes stay.
    int writeChars(int row, int col, const char* text, int n);
    // Code-page bytes drawn as their glyphs (lines, arrows, shades), one cell
    // each whatever the text is.
    void writeGlyphs(int row, int col, const char* glyphs, int n, uint8_t attr);
    void fill(int row, int col, int n, Cell c);
    // Reads n cells; cells outside the screen read as a blank in attribute 0x07.
    void read(int row, int col, Cell* out, int n) const;
    Cell at(int row, int col) const;

    // New size; the cells that still fit keep their place, the rest are blank.
    void resize(int rows, int cols);
    // Marks every cell damaged (after the writer forgot what is shown).
    void damageAll();

    bool dirty() const { return dirty_; }
    // For the writer, under lock(): the damaged range of a row (first > last: none).
    int damageFirst(int row) const { return damage_[row].first; }
    int damageLast(int row) const { return damage_[row].last; }
    const Cell* rowCells(int row) const { return &cells_[static_cast<size_t>(row) * cols_]; }
    void clearDamage();

    std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock(mutex_); }

private:
    void damage(int row, int first, int last);
    // Clips [col, col+n) on a row; false when nothing is left.
    bool clip(int row, int& col, int& n, int* skip = nullptr) const;

    struct Range { int first, last; };
    int rows_, cols_;
    std::vector<Cell> cells_;
    std::vector<Range> damage_;
    bool dirty_ = false;
    bool utf8_ = false;
    mutable std::recursive_mutex mutex_;
};

}  // namespace sys
