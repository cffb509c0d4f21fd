/*
 * Checks the mapping between OEM code page bytes and characters in both directions. Indexing a
 * GlyphTable gives the text that shows a byte, in the charset named at construction. fromUnicode
 * goes back from a typed character to a byte, or gives -1 if the page has none.
 */
#include "platform/glyphs.h"

#include <gtest/gtest.h>

namespace {

TEST(Glyphs, CodePageBytesBecomeUtf8) {
    sys::GlyphTable cp437(437, "UTF-8");
    EXPECT_EQ(cp437[0x00].view(), " ");
    EXPECT_EQ(cp437[0x01].view(), "\u263A");
    EXPECT_EQ(cp437[0x1F].view(), "\u25BC");
    EXPECT_EQ(cp437[0x7F].view(), "\u2302");
    EXPECT_EQ(cp437[0xC9].view(), "\u2554");
    EXPECT_EQ(cp437[0xB0].view(), "\u2591");
    EXPECT_EQ(cp437['A'].view(), "A");
    sys::GlyphTable cp866(866, "UTF-8");
    EXPECT_EQ(cp866.codePage(), 866);
    EXPECT_EQ(cp866[0x80].view(), "\u0410");
    EXPECT_EQ(cp866[0x01].view(), "\u263A");  // the low glyphs are the same in every OEM code page
    // A control byte sent to a terminal would act instead of showing, so all 256 entries must be
    // free of them.
    for (int b = 0; b < 256; ++b)
        for (char ch : cp866[static_cast<uint8_t>(b)].view())
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) << "byte " << b;
}

TEST(Glyphs, TypedCharactersMapBack) {
    sys::GlyphTable cp437(437, "UTF-8"), cp850(850, "UTF-8"), cp866(866, "UTF-8");
    EXPECT_EQ(cp437.fromUnicode(U'\u2554'), 0xC9);
    EXPECT_EQ(cp437.fromUnicode(U'a'), 'a');
    EXPECT_EQ(cp437.fromUnicode(U'?'), '?');
    EXPECT_EQ(cp437.fromUnicode(U'\u00A7'), 0x15);  // only as the low glyph in 437
    EXPECT_EQ(cp850.fromUnicode(U'\u00A7'), 0xF5);  // a real byte wins in 850
    EXPECT_EQ(cp866.fromUnicode(U'\u044F'), 0xEF);  // я
    EXPECT_EQ(cp437.fromUnicode(U'\u044F'), -1);
    // Byte 0x00 also displays as a space, so the reverse lookup has to settle on 0x20.
    EXPECT_EQ(cp437.fromUnicode(U' '), ' ');         // not 0x00
}

TEST(Glyphs, UnknownCodePageFallsBackTo437) {
    sys::GlyphTable t(12345, "UTF-8");
    EXPECT_EQ(t.codePage(), 437);
    EXPECT_EQ(t[0xC9].view(), "\u2554");
}

TEST(Glyphs, AsciiTerminalGetsBoxLinesAsPlusMinusBar) {
    sys::GlyphTable t(437, "ANSI_X3.4-1968");
    EXPECT_EQ(t[0xC9].view(), "+");
    EXPECT_EQ(t[0xCD].view(), "-");
    EXPECT_EQ(t[0xBA].view(), "|");
    EXPECT_EQ(t['x'].view(), "x");
    // The expected text is the single byte 0xE9, where UTF-8 would need two.
    sys::GlyphTable latin1(850, "ISO-8859-1");
    EXPECT_EQ(latin1[0x82].view(), "\xE9");  // é survives in the locale's charset
}

}  // namespace
