#pragma once
// The screen's cells: the truth that windows read back, not a cache.
//
// rows x cols cells of {code-page byte, attribute}, with a damaged column range
// per row for the writer. One recursive mutex covers writes, reads and flush:
// progress windows draw from worker threads while the interface thread waits
// for input; lock() holds it across a read-modify-write such as a shadow.
#include <cstdint>
#include <mutex>
#include <vector>

namespace sys {

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};
static_assert(sizeof(Cell) == 2);

class VideoBuffer {
public:
    VideoBuffer(int rows = 25, int cols = 80);

    int rows() const { return rows_; }
    int cols() const { return cols_; }

    // All writes clip to the screen.
    void write(int row, int col, const Cell* cells, int n);
    void writeText(int row, int col, const char* text, int n, uint8_t attr);
    // Characters only: the attributes stay.
    void writeChars(int row, int col, const char* text, int n);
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
    mutable std::recursive_mutex mutex_;
};

}  // namespace sys
