#pragma once
// UTF-8 text on a character-cell screen: how many cells each character takes
// and what a screen cell holds for it.
//
// A shown unit is one character with the combining marks that follow it. East
// Asian wide and fullwidth characters and most emoji take two cells; every
// other unit one. Bytes that are not UTF-8, C0 control bytes and C1 controls
// show as stand-ins of one cell; zero-width format characters (ZWSP, ZWJ,
// direction marks, BOM) too, so that they stay visible.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sys {

// Cell values: below 256 a code-page byte (drawn as its glyph); otherwise one
// of these forms.
constexpr uint32_t CELL_UNICODE = 0x01000000;    // | a code point
constexpr uint32_t CELL_CLUSTER = 0x02000000;    // | an index from internCluster
constexpr uint32_t CELL_WIDE_TAIL = 0x04000000;  // the right half of a wide character
constexpr uint32_t CELL_WIDE = 0x08000000;       // with one of the above: the left half
constexpr uint32_t CELL_VALUE_MASK = 0x00FFFFFF;

inline bool isWideTail(uint32_t ch) { return ch == CELL_WIDE_TAIL; }
inline bool isWideLead(uint32_t ch) { return (ch & CELL_WIDE) != 0; }
// True for a character cell whose glyph is not a code-page byte.
inline bool isTextCell(uint32_t ch) { return ch >= 256; }

// 0 for a combining mark (joins the character before it), 2 for a wide
// character, 1 for anything else.
int charWidth(char32_t c);
// Zero-width characters that are not combining marks: shown by a stand-in.
bool isZeroWidthFormat(char32_t c);

// The unit at text[i] (i < size): sets end past it (combining marks included)
// and returns its width in cells, 1 or 2. With cell non-null, also its cell
// value.
int utf8Unit(const unsigned char* text, size_t size, size_t i, size_t& end, uint32_t* cell = nullptr);

// A byte that is a whole unit of one cell by itself: ASCII or a byte that
// cannot start a UTF-8 character, with no combining mark after it (marks
// start with a byte of 0xCC or more). The fast path of every measurement.
inline bool singleCellByte(const unsigned char* s, size_t n, size_t i) {
    const unsigned char b = s[i];
    return (b < 0xC2 || b >= 0xF5) && (i + 1 == n || s[i + 1] < 0xCC);
}

// Cells a UTF-8 text takes.
int utf8Cells(std::string_view text);

// Clusters of a character and its combining marks, kept for the process.
uint32_t internCluster(std::string_view utf8);
std::string_view clusterText(uint32_t index);

// The UTF-8 bytes a text cell shows (empty for a wide tail); false for a
// code-page byte.
bool textCellUtf8(uint32_t ch, char* out, uint8_t& len, std::string_view& cluster);

}  // namespace sys
