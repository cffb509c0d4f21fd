#pragma once
// Text as the screen shows it. Under a single-byte code page every byte is one
// cell; under UTF-8 (code page 1208) a character takes one or two cells and
// combining marks none. Display measurements (widths, padding, cutting,
// centring) go through these; storage limits stay in bytes.
#include <cstddef>
#include <string>
#include <string_view>

// The process code page is UTF-8.
bool utf8Display();

// Cells the text takes.
int displayWidth(std::string_view text);
// Bytes of the longest head of text that fits in cells; never ends inside a
// character.
// used, when given, receives the cells the head takes.
size_t fitCells(std::string_view text, int cells, int* used = nullptr);
// The bytes of a character that starts with `lead` (under UTF-8 a typed
// character arrives one byte per key); 1 under single-byte code pages and for
// a byte that starts no sequence.
int typedCharLength(unsigned char lead);
// Bytes of the longest head of text within a byte limit (a storage limit)
// that does not end inside a character.
size_t wholeCharsWithin(std::string_view text, size_t bytes);
// Start byte of the longest tail of text that fits in cells.
size_t tailForCells(std::string_view text, int cells);
// The text cut to cells and padded with blanks to exactly that width.
std::string padCells(std::string_view text, int cells);
// The byte after the character at i, and the start of the one before i.
size_t nextCharEnd(std::string_view text, size_t i);
size_t prevCharStart(std::string_view text, size_t i);
// The same for a text that is UTF-8 (or not) whatever the screen shows.
size_t nextCharEnd(std::string_view text, size_t i, bool utf8);
size_t prevCharStart(std::string_view text, size_t i, bool utf8);
// Cells taken by text[0, bytes).
int cellsBefore(std::string_view text, size_t bytes);
// The byte at which cell `cell` starts (the character covering it), or the
// text's size when it is beyond the end.
size_t byteAtCell(std::string_view text, int cell);
