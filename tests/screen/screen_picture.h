#pragma once
// Pictures of the in-memory screen for tests: the characters of a rectangle as
// UTF-8 lines (code page 437), and the attributes as two hex digits per cell.
#include <cstdio>
#include <string>

#include "platform/glyphs.h"
#include "platform/text_cells.h"
#include "screen/screen.h"

inline const sys::GlyphTable& pictureGlyphs() {
    static sys::GlyphTable t(437, "UTF-8");
    return t;
}

inline std::string screenText(int left, int top, int right, int bottom) {
    std::string out;
    for (int r = top; r <= bottom; ++r) {
        if (r > top) out += '\n';
        for (int c = left; c <= right; ++c) {
            const uint32_t ch = videoBuffer().at(r, c).ch;
            char bytes[8];
            uint8_t len = 0;
            std::string_view cluster;
            // Text cells as their UTF-8 (a wide character's right half adds nothing).
            if (sys::textCellUtf8(ch, bytes, len, cluster)) out.append(bytes, len), out += cluster;
            else out += pictureGlyphs()[static_cast<uint8_t>(ch)].view();
        }
    }
    return out;
}

inline std::string screenAttrs(int left, int top, int right, int bottom) {
    std::string out;
    for (int r = top; r <= bottom; ++r) {
        if (r > top) out += '\n';
        for (int c = left; c <= right; ++c) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", videoBuffer().at(r, c).attr);
            if (c > left) out += ' ';
            out += hex;
        }
    }
    return out;
}

// Fills the whole screen with a pattern so that restored cells can be told apart.
inline void fillPattern(uint8_t attr) {
    for (int r = 0; r < screenRows; ++r)
        for (int c = 0; c < screenCols; ++c) {
            char ch = static_cast<char>('a' + (r * 3 + c) % 26);
            videoBuffer().writeText(r, c, &ch, 1, attr);
        }
}
