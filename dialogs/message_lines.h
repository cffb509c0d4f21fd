#pragma once
// The text layout of message boxes: breaking a message into lines and
// shortening a detail (usually a path) to fit the screen.
#include <vector>

#include "foundation/estring.h"

enum : int { MESSAGE_MAX_LINES = 10 };

// Lines of at most `limit` bytes: a longer line is cut at its last space at or
// before position `limit` (the space is dropped); a word longer than the limit
// is cut at the limit. A line feed also ends a line. At most 10 lines.
std::vector<Estring> breakMessageLines(const char* message, int limit);

// A text of at most `limit` bytes. One starting with a drive ("X:") keeps its
// first three bytes, then "...", then its last limit - 6 bytes; any other text
// is cut with byte 16 (a right-pointing triangle) as its last byte.
Estring shortenPath(const char* text, int limit);
