#pragma once
// ViewLayout: how the viewer cuts a file into display lines and draws them.
// A display line is a logical line (ended by CR, LF, CR-LF or LF-CR) or, with
// wrapping on, a piece of one as wide as the screen; in hex mode it is 16
// bytes. Everything is computed from the bytes around an offset, never from
// the whole file, so that any file shows at once.
//
// Two bounds the original did not have keep pathological files quick: with
// wrapping off a logical line is cut into pieces of maxUnwrappedColumns
// columns (more than the horizontal offset can ever reach), and stepping
// back looks at most backScanLimit bytes behind the position for the start of
// its logical line; a line longer than that is taken to start at a multiple
// of the piece width, which is where a line without tabs breaks anyway.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/video_buffer.h"

class RandomFile;

class ViewLayout {
public:
    static constexpr int maxUnwrappedColumns = 65536 + 512;
    static constexpr int64_t backScanLimit = 64 * 1024;

    explicit ViewLayout(RandomFile& f) : file(f) {}

    // The start of the display line after the one at offset (one past the
    // file length after a last line without a line end).
    int64_t nextLineStart(int64_t offset);
    // Steps over up to `lines` display lines from offset, as that many calls of
    // nextLineStart would, stopping early once the offset reaches the file
    // length; the file is read a window at a time. `counted` is the number of
    // lines stepped over. Ctrl+Break stops it: `broken` is then set.
    int64_t skipLines(int64_t offset, int64_t lines, int64_t& counted, bool& broken,
                      uint32_t windowBytes = 1u << 20);
    // The start of the display line before offset. hint is an offset known to
    // start a logical line at or before offset; it is moved back when offset
    // lies before it.
    int64_t prevLineStart(int64_t offset, int64_t& hint);
    // Draws the line at offset into screen row `row`; the offset of the next
    // line, or -1 when this line reaches the end of the file.
    int64_t drawLine(int row, int64_t offset, int horizontalOffset);
    // Draws `rows` rows from firstRow on, starting with the line at top. The
    // offset after the last line shown (the file length when the last row
    // held the last line), or 1 - n when n > 1 rows met the end of the file.
    int64_t drawScreen(int firstRow, int rows, int64_t top, int horizontalOffset);
    // The column of the hex dump where the characters of a row at offset start.
    int hexCharColumn(int64_t offset) const;

    RandomFile& file;  // not owned
    int width = 80;
    int tabWidth = 8;
    bool wrap = true;
    bool hex = false;
    const uint8_t* charMap = nullptr;  // translation to the system code page; null: none
    // Characters rather than bytes: the file's text is UTF-8 (fileUtf8), or
    // each byte stands for the code point unicodeMap gives it; under a UTF-8
    // screen (screenUtf8) characters take their cells, otherwise they are
    // shown as the system code page's byte for them. All null/false: bytes.
    bool fileUtf8 = false;
    const uint32_t* unicodeMap = nullptr;
    bool screenUtf8 = false;
    uint8_t textColour = 0x07;
    uint8_t markColour = 0x0F;

private:
    int pieceWidth() const { return wrap ? width : maxUnwrappedColumns; }
    bool characters() const { return fileUtf8 || unicodeMap; }
    // The character at offset: its code point (-1 for a byte that is not
    // UTF-8, then `b` is that byte), its length in bytes and its cells.
    struct Unit {
        int32_t cp;
        int b;
        int bytes;
        int cells;
    };
    Unit unitAt(int64_t offset) const;
    Unit unitIn(const unsigned char* p, size_t n, size_t i) const;
    int64_t drawCharLine(int row, int64_t offset, int horizontalOffset);
    std::string markText(int64_t offset, int bytes) const;
    bool joinMark(std::vector<sys::Cell>& cells, int x, int64_t offset, int bytes) const;
    int64_t drawHexLine(int row, int64_t offset);
};
