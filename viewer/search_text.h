#pragma once
// The text search of the viewer, also used by file find: a block scan over a
// RandomFile in either direction, comparing the file in the form it is shown
// (translated from its code page, upper-cased without case sensitivity).
// Ctrl+Break (busyState) breaks it off.
#include <cstdint>

#include "foundation/estring.h"
#include "viewer/scan_window.h"

class RandomFile;

enum : int64_t { SEARCH_BROKEN_OFF = -1, SEARCH_NOT_FOUND = -2 };

// The offset of the first byte of the match; -1 for an empty pattern or a
// search broken off, -2 when there is no match. codePage is the translation
// code page (0 none). windowBytes is how much of the file is read at a time.
int64_t searchText(RandomFile& file, int64_t start, const Estring& pattern, bool reverse, bool caseSensitive,
                   bool wholeWord, unsigned codePage, uint32_t windowBytes = ScanWindow::defaultSize);

// "_", digits, ASCII letters and the bytes 0x80 to 0xFE.
bool isWordByte(int byte);
