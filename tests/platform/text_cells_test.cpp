/*
 * Checks how text is cut into screen cells, from the width of single characters, through the cell
 * values a VideoBuffer stores, to the bytes a TerminalWriter sends. The last test closes the loop:
 * random writes go into the buffer, the writer flushes them, and a VtModel plays the output back
 * and is compared with the buffer. Buffer, writer and model live through all steps of a seed, so a
 * change the writer misses stays visible in later comparisons.
 */
#include "platform/text_cells.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/terminal_writer.h"
#include "platform/video_buffer.h"
#include "vt_model.h"

namespace {

using sys::Cell;

TEST(TextCells, WidthTable) {
    // The literal before "b" is split because b is a hex digit and would otherwise be read as part
    // of the \x8B escape.
    struct Case { const char* text; int cells; const char* what; } cases[] = {
        {"abc", 3, "ASCII"},
        {"caf\xC3\xA9", 4, "Latin"},
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", 6, "Cyrillic"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 6, "CJK wide"},
        {"\xEF\xBC\xA1", 2, "fullwidth A"},
        {"e\xCC\x81", 1, "e + combining acute"},
        {"\xCC\x81", 1, "a combining mark with nothing before it"},
        {"a\xE2\x80\x8B" "b", 3, "zero-width space shows a stand-in"},
        {"\xF0\x9F\x98\x80", 2, "emoji"},
        {"\xFF\xFE", 2, "invalid bytes, one cell each"},
        {"\xC3", 1, "a cut sequence"},
        {"\x01\x1F", 2, "control bytes"},
        {"\xC2\x85", 1, "a C1 control"},
        {"\xB3\xCC\x81", 2, "a mark after a byte that is not UTF-8 stands on a blank"},
        {"\x01\xCC\x81", 2, "a mark after a control byte too"},
    };
    for (const Case& c : cases) EXPECT_EQ(sys::utf8Cells(c.text), c.cells) << c.what;
    EXPECT_EQ(sys::charWidth(U'\u3000'), 2);
    EXPECT_EQ(sys::charWidth(U'\u0301'), 0);
    EXPECT_EQ(sys::charWidth(U'\u00E9'), 1);
    EXPECT_EQ(sys::charWidth(U'\U0001F680'), 2);
}

TEST(TextCells, UnitsAndTheirCells) {
    // Returns the raw cell values of one written string. writeText returns cells, not bytes: the
    // four bytes of a wide character plus x give 3.
    auto cellsOf = [](const std::string& text) {
        sys::VideoBuffer buf(1, 20);
        buf.setUtf8Text(true);
        const int n = buf.writeText(0, 0, text.data(), static_cast<int>(text.size()), 0x07);
        std::vector<uint32_t> out;
        for (int c = 0; c < n; ++c) out.push_back(buf.at(0, c).ch);
        return out;
    };
    // ASCII and bytes that are not UTF-8 stay code-page bytes (the glyph of 437).
    EXPECT_EQ(cellsOf("a\xB3z"), (std::vector<uint32_t>{'a', 0xB3, 'z'}));
    // Box-drawing bytes in a row are not UTF-8 either.
    EXPECT_EQ(cellsOf("\xC4\xC4"), (std::vector<uint32_t>{0xC4, 0xC4}));
    auto wide = cellsOf("\xE6\x97\xA5x");
    ASSERT_EQ(wide.size(), 3u);
    // The lead cell carries the code point with both flags; the second cell holds only the tail
    // marker, so a wide character fills two cells.
    EXPECT_EQ(wide[0], sys::CELL_UNICODE | sys::CELL_WIDE | 0x65E5);
    EXPECT_EQ(wide[1], sys::CELL_WIDE_TAIL);
    EXPECT_EQ(wide[2], uint32_t('x'));
    auto joined = cellsOf("e\xCC\x81!");
    ASSERT_EQ(joined.size(), 2u);
    // The low bits are a cluster index only when this flag is set, so it is asserted before
    // clusterText is called.
    ASSERT_TRUE(joined[0] & sys::CELL_CLUSTER);
    EXPECT_EQ(sys::clusterText(joined[0] & sys::CELL_VALUE_MASK), "e\xCC\x81");
    // A zero-width joiner and the C1 control U+009B each become a visible '?', so neither takes up
    // no cell nor reaches the terminal as a control.
    EXPECT_EQ(cellsOf("\xE2\x80\x8D\xC2\x9B"), (std::vector<uint32_t>{'?', '?'}));
    // A bar glyph keeps its cell when a name after it starts with a mark.
    auto bar = cellsOf("\xB3\xCC\x81x");
    ASSERT_EQ(bar.size(), 3u);
    EXPECT_EQ(bar[0], 0xB3u);
    ASSERT_TRUE(bar[1] & sys::CELL_CLUSTER);
    EXPECT_EQ(sys::clusterText(bar[1] & sys::CELL_VALUE_MASK), " \xCC\x81");
    EXPECT_EQ(bar[2], uint32_t('x'));
}

// Built once and kept for the whole run, because the writer is given its address; writer and model
// must also share one table for their glyphs to match.
const sys::GlyphTable& cp1208() {
    static sys::GlyphTable t(1208, "UTF-8");
    return t;
}

// Seeded random writes of mixed UTF-8 text, glyph bytes and fills: the terminal
// the writer drives shows exactly the buffer, wide characters cut in half
// included.
TEST(TextCells, WriterKeepsTerminalEqualToBufferWithWideText) {
    const char* pieces[] = {"ab",         "\xD0\x9F\xD1\x80", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80",
                            "e\xCC\x81", "\xC4\xC4",         "\xFF",                    " ",
                            "\xCC\x81",  "x\xE2\x80\x8By",   "\xEF\xBC\xA1"};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        // Gives 0 to n - 1, so n must be positive.
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        const int rows = 3 + pick(5), cols = 5 + pick(30);
        sys::VideoBuffer buf(rows, cols);
        buf.setUtf8Text(true);
        std::string sink;
        sys::TerminalWriter writer([&](std::string_view s) { sink.append(s); }, &cp1208());
        VtModel model(rows, cols);
        for (int step = 0; step < 50; ++step) {
            for (int ops = pick(5); ops > 0; --ops) {
                // The column runs from -1 to cols, so some writes start just outside either edge
                // and have to be clipped.
                const int row = pick(rows), col = pick(cols + 2) - 1;
                const auto attr = static_cast<uint8_t>(rng());
                std::string text;
                // Up to five pieces are joined at random, which puts combining marks after wide
                // characters, glyph bytes or nothing at all.
                for (int n = pick(6); n > 0; --n) text += pieces[pick(std::size(pieces))];
                switch (pick(4)) {
                case 0: buf.fill(row, col, pick(4), Cell{static_cast<uint8_t>(0xB0 + pick(4)), attr}); break;
                case 1: buf.writeChars(row, col, text.data(), static_cast<int>(text.size())); break;
                default: buf.writeText(row, col, text.data(), static_cast<int>(text.size()), attr); break;
                }
            }
            // About one step in twenty makes the writer forget what it has sent; the model keeps
            // its screen, so the repaint lands on old content.
            if (pick(20) == 0) writer.invalidate();
            // The model has already applied the earlier bytes, so it must be fed only those of
            // this flush.
            sink.clear();
            writer.flush(buf, sys::CursorState{pick(rows), pick(cols), 50});
            ASSERT_TRUE(model.feed(sink)) << model.error;
            ASSERT_EQ(model.differs(buf, cp1208()), "");
        }
    }
}

}  // namespace
