#pragma once
// Code-page bytes to what the terminal is sent, and typed characters back.
//
// Cells hold code-page bytes. 0x80-0xFF come from iconv's table for the code
// page; 0x01-0x1F and 0x7F are drawn as the PC glyphs (glibc maps them to
// control codes, which must never reach the terminal); 0x00 is a space.
#include <array>
#include <cstdint>
#include <string_view>

namespace sys {

struct Glyph {
    char bytes[7];   // in the terminal's charset (UTF-8 unless the locale says otherwise)
    uint8_t len;
    std::string_view view() const { return {bytes, len}; }
};

class GlyphTable {
public:
    // Builds the table for a code page (437, 850, 866, ... ; unknown ones fall
    // back to 437; UTF-8, 1208, draws its glyph bytes as 437 does) and an output charset ("UTF-8", or a locale's codeset, into
    // which the glyphs are transliterated; box drawing that does not survive
    // becomes + - |).
    explicit GlyphTable(int codePage = 437, const char* charset = "UTF-8");

    int codePage() const { return codePage_; }
    // The terminal takes UTF-8 (text cells are sent as themselves).
    bool utf8Output() const { return utf8Output_; }
    const Glyph& operator[](uint8_t byte) const { return out_[byte]; }
    // The code-page byte for a typed Unicode character; -1 when the code page
    // has none. Bytes 0x80-0xFF and ASCII win over the 0x01-0x1F glyphs.
    int fromUnicode(char32_t c) const;
    // The Unicode character a code-page byte shows.
    char32_t toUnicode(uint8_t byte) const { return unicode_[byte]; }

private:
    int codePage_;
    bool utf8Output_ = true;
    std::array<Glyph, 256> out_;
    std::array<char32_t, 256> unicode_;
    // Sorted (unicode, byte) pairs for fromUnicode.
    std::array<std::pair<char32_t, uint8_t>, 256> inverse_;
};

// The table of the process code page, built on first use; replaced by
// setGlyphCodePage when the code page changes.
const GlyphTable& glyphs();
void setGlyphCodePage(int codePage);

// Typed text: the code-page byte for c in the current table, -1 if none.
int codePageFromUnicode(char32_t c);

// The charset of the user's locale (nl_langinfo(CODESET)) after setlocale(LC_CTYPE, "").
const char* localeCharset();

// Appends the UTF-8 form of c.
void appendUtf8(char32_t c, char* out, uint8_t& len);

}  // namespace sys
