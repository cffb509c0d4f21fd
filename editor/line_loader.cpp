#include <cstring>

#include "editor/text_file.h"
#include "foundation/byte_scan.h"

bool unixLineEnds = true;

namespace {
constexpr int kindOf(int byte) { return byte == '\r' ? 1 : byte == '\n' ? 2 : byte == 0 ? 4 : 0; }
}

bool LineLoader::next(char* buffer, int32_t& length) {
    int byte = file_.byteAt(offset);
    if (byte < 0) return false;
    if (!first_) {
        int taken = 0;
        const uint64_t from = offset;
        for (int k; (byte = file_.byteAt(offset)) >= 0 && (k = kindOf(byte)) != 0 && !(taken & k); ++offset) {
            taken |= k;
            if (k == 1) sawCR = true;
        }
        if (taken & 4) droppedNul = true;
        if (taken == 3 && file_.byteAt(from) == '\r') sawCRLF = true;
        else if (taken == 2) sawLF = true;
        else if (taken != 0 && !(taken & 4)) sawOtherEnd = true;
        // A line end of a NUL with CR or LF will not come back as it was
        // either; the NUL counts for it.
    }
    first_ = false;
    lineStart = offset;
    int32_t n = 0;
    // The line's bytes run to the next CR, LF or NUL, found a block at a time.
    while (n < MAX_LINE_BYTES && file_.byteAt(offset) >= 0) {
        size_t from = offset - file_.start;
        size_t to = file_.count;
        if (to - from > size_t(MAX_LINE_BYTES - n)) to = from + size_t(MAX_LINE_BYTES - n);
        size_t end = findAnyOf(file_.bytes, from, to, '\r', '\n', 0);
        size_t stop = end == scanNone ? to : end;
        std::memcpy(buffer + n, file_.bytes + from, stop - from);
        n += static_cast<int32_t>(stop - from);
        offset += stop - from;
        if (end != scanNone) break;
    }
    if (n == MAX_LINE_BYTES && kindOf(byte = file_.byteAt(offset)) == 0 && byte >= 0) splitLine = true;
    buffer[n] = 0;
    length = n;
    return true;
}
