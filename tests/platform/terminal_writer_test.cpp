/*
 * Checks the byte stream that TerminalWriter makes from a VideoBuffer. Rig joins the pieces: a
 * test changes the buffer, a flush sends the difference to a string, and VtModel replays that
 * string as a terminal would, so the model can be compared with the buffer. Tests where the exact
 * sequence matters compare the bytes themselves. The writer remembers what it has sent and the
 * model what it has received, so the order of flushes matters, and many tests flush once to settle
 * the start state before they measure.
 */
#include "platform/terminal_writer.h"

#include <gtest/gtest.h>

#include <random>

#include "vt_model.h"

namespace {

using sys::Cell;
using sys::CursorState;
using sys::TerminalWriter;
using sys::VideoBuffer;

// The writers get the address of this table, so it has to outlive them; a function-local static
// does. The model is compared through the same table, which keeps the sent glyphs and the expected
// ones in step.
const sys::GlyphTable& cp437() {
    static sys::GlyphTable t(437, "UTF-8");
    return t;
}

// The writer's callback captures this Rig's address and appends to its sink. A copied Rig would go
// on writing into the string of the first one, so build it in place.
struct Rig {
    std::string sink;
    VideoBuffer buf;
    TerminalWriter writer;
    VtModel model;

    Rig(int rows, int cols, TerminalWriter::Options o = {})
        : buf(rows, cols), writer([this](std::string_view s) { sink.append(s); }, &cp437(), o),
          model(rows, cols, o.linuxVt) {}

    // Flushes, replays the bytes into the model and returns them.
    std::string flush(CursorState cur = {}) {
        // Emptied first so that the model is fed these bytes once. The model itself is not reset:
        // like a real terminal it carries cells, cursor and colours over from earlier flushes.
        sink.clear();
        writer.flush(buf, cur);
        EXPECT_TRUE(model.feed(sink)) << model.error;
        return sink;
    }
};

// The generator depends on the seed alone, so the case name and seed in a failure message are
// enough to run the same sequence again.
TEST(TerminalWriter, SeededRandomRunsKeepModelEqualToBuffer) {
    struct Case { const char* name; TerminalWriter::Options options; };
    const Case cases[] = {{"xterm", {}}, {"linux vt", {true, true, false}}, {"exact colours", {false, false, true}}};
    for (const Case& k : cases) {
        for (unsigned seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(std::string(k.name) + " seed " + std::to_string(seed));
            std::mt19937 rng(seed);
            // Gives 0 to n - 1; n must be above zero because it is the divisor.
            auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
            Rig rig(7 + pick(10), 10 + pick(40), k.options);
            for (int step = 0; step < 60; ++step) {
                int ops = pick(6);
                for (int i = 0; i < ops; ++i) {
                    // Rows run from -1 to rows() and columns from -2 to cols() + 1, so some writes
                    // begin outside the buffer on each side and exercise the clipping.
                    int row = pick(rig.buf.rows() + 2) - 1, col = pick(rig.buf.cols() + 4) - 2;
                    uint8_t attr = static_cast<uint8_t>(rng());
                    std::string text;
                    // Any byte value may come up, control codes included; they must reach the
                    // terminal as glyphs, not as commands.
                    for (int n = pick(rig.buf.cols()); n > 0; --n) text += static_cast<char>(rng());
                    switch (pick(3)) {
                    case 0: rig.buf.writeText(row, col, text.data(), static_cast<int>(text.size()), attr); break;
                    case 1: rig.buf.fill(row, col, pick(20), Cell{static_cast<uint8_t>(rng()), attr}); break;
                    default: rig.buf.writeChars(row, col, text.data(), static_cast<int>(text.size())); break;
                    }
                }
                if (pick(15) == 0) rig.writer.invalidate();
                // The size is 0, 50 or 100, and 0 stands for a hidden cursor.
                CursorState cur{pick(rig.buf.rows()), pick(rig.buf.cols()), pick(3) * 50};
                rig.flush(cur);
                // Stops at the first difference: the model keeps its state, so a wrong cell would
                // be reported again in later steps.
                ASSERT_EQ(rig.model.differs(rig.buf, cp437()), "");
                if (cur.size > 0) {
                    EXPECT_TRUE(rig.model.cursorVisible);
                    EXPECT_EQ(rig.model.row, cur.row);
                    EXPECT_EQ(rig.model.col, cur.col);
                } else {
                    EXPECT_FALSE(rig.model.cursorVisible);
                }
            }
        }
    }
}

TEST(TerminalWriter, NothingChangedSendsNoBytes) {
    Rig rig(5, 20);
    rig.buf.writeText(1, 2, "hello", 5, 0x1F);
    rig.flush({1, 2, 10});
    // Calls the writer directly because its return value, false when nothing was sent, is what
    // counts here; Rig's flush drops it.
    EXPECT_FALSE(rig.writer.flush(rig.buf, {1, 2, 10}));
    // Writing what is already shown damages cells but sends nothing.
    rig.buf.writeText(1, 2, "hello", 5, 0x1F);
    // The counter runs on from earlier flushes, so the difference is taken: the five cells of
    // "hello" are looked at and found unchanged.
    uint64_t skipped = rig.writer.counters().cellsSkipped;
    EXPECT_EQ(rig.flush({1, 2, 10}), "");
    EXPECT_EQ(rig.writer.counters().cellsSkipped - skipped, 5u);
}

TEST(TerminalWriter, InvalidateResendsEveryCell) {
    Rig rig(6, 30);
    rig.flush();
    // Takes the first flush out of the count, leaving the 6 x 30 = 180 cells of the redraw, though
    // none of them changed.
    rig.writer.resetCounters();
    rig.writer.invalidate();
    rig.flush();
    EXPECT_EQ(rig.writer.counters().cellsWritten, 6u * 30u);
    EXPECT_EQ(rig.model.differs(rig.buf, cp437()), "");
}

TEST(TerminalWriter, OneCursorStepRewritesOnlyTwoRows) {
    // A panel-like screen: two framed columns of names, the cursor bar on row 5.
    Rig rig(25, 80);
    for (int r = 0; r < 25; ++r) {
        std::string line(80, ' ');
        // Letters shift by 7 per row, so rows 5 and 6 hold different text and a mix-up between
        // them would show.
        for (int c = 0; c < 80; ++c) line[c] = static_cast<char>('a' + (r * 7 + c) % 26);
        line[0] = line[39] = line[40] = line[79] = '\xBA';
        rig.buf.writeText(r, 0, line.data(), 80, 0x1B);
    }
    rig.buf.fill(5, 1, 38, Cell{0, 0x30});
    rig.buf.writeText(5, 1, "README.TXT", 10, 0x30);
    rig.flush();

    // Columns 1 to 38, the inside of the left frame. The characters are kept and the two rows swap
    // attributes, as when the bar moves down one line.
    Cell row5[38], row6[38];
    rig.buf.read(5, 1, row5, 38);
    rig.buf.read(6, 1, row6, 38);
    for (Cell& c : row5) c.attr = 0x1B;
    for (Cell& c : row6) c.attr = 0x30;
    rig.buf.write(5, 1, row5, 38);
    rig.buf.write(6, 1, row6, 38);

    rig.model.touchedRows.assign(25, false);
    rig.writer.resetCounters();
    std::string bytes = rig.flush();
    for (int r = 0; r < 25; ++r) EXPECT_EQ(rig.model.touchedRows[r], r == 5 || r == 6) << "row " << r;
    // Two rows of 38 cells, all with a new attribute; the frame characters beside them must not be
    // sent.
    EXPECT_EQ(rig.writer.counters().cellsWritten, 76u);
    EXPECT_EQ(rig.model.differs(rig.buf, cp437()), "");
    ::testing::Test::RecordProperty("cursor_step_bytes", static_cast<int>(bytes.size()));
}

// A small change with the cursor shown at its place goes without the
// synchronized-update markers and without hiding the cursor; a larger one, and
// one after which the cursor is hidden, keeps them.
TEST(TerminalWriter, MarkersAndCursorHidingOnlyWhereNeeded) {
    // The loop value is passed as the linuxVt option, and the markers are expected where it is
    // false.
    const bool hasMarkers[] = {false, true};
    for (bool vt : hasMarkers) {
        SCOPED_TRACE(vt ? "linux vt" : "xterm");
        Rig rig(25, 80, {vt, true, false});
        const CursorState cursor{24, 5, 10};
        std::string full = rig.flush(cursor);
        EXPECT_NE(full.find("\x1b[?25l"), std::string::npos);
        EXPECT_EQ(full.find("\x1b[?2026h") != std::string::npos, !vt);
        EXPECT_TRUE(rig.model.cursorVisible);

        // The cursor bar moving: one row loses it, the next one gets it.
        rig.buf.fill(5, 1, 38, Cell{'x', 0x30});
        std::string step = rig.flush(cursor);
        // The sequence is searched without its final letter, so that both the opening h and the
        // closing l would be found.
        EXPECT_EQ(step.find("\x1b[?2026"), std::string::npos) << step;
        EXPECT_EQ(step.find("\x1b[?25"), std::string::npos) << step;
        rig.buf.fill(5, 1, 38, Cell{'x', 0x1B});
        rig.buf.fill(6, 1, 38, Cell{'y', 0x30});
        step = rig.flush({24, 6, 10});
        EXPECT_EQ(step.find("\x1b[?2026"), std::string::npos) << step;
        EXPECT_EQ(step.find("\x1b[?25"), std::string::npos) << step;
        EXPECT_EQ(rig.model.differs(rig.buf, cp437()), "");
        EXPECT_TRUE(rig.model.cursorVisible);
        EXPECT_EQ(rig.model.row, 24);
        EXPECT_EQ(rig.model.col, 6);

        // A full redraw and a large change still hide the cursor inside markers.
        rig.writer.invalidate();
        std::string redraw = rig.flush({24, 6, 10});
        // rfind with position 0 can match only at the start, so this tests that the redraw begins
        // with the marker, if there is one, and then hides the cursor.
        EXPECT_EQ(redraw.rfind(vt ? "\x1b[?25l" : "\x1b[?2026h\x1b[?25l", 0), 0u);
        // 20 x 80 = 1600 changed cells, against 76 at most in the small steps above.
        for (int r = 0; r < 20; ++r) rig.buf.fill(r, 0, 80, Cell{'z', 0x4E});
        std::string large = rig.flush({24, 6, 10});
        EXPECT_EQ(large.rfind(vt ? "\x1b[?25l" : "\x1b[?2026h\x1b[?25l", 0), 0u);
        if (!vt) {
            EXPECT_EQ(large.substr(large.size() - 8), "\x1b[?2026l");
        }
        EXPECT_NE(large.find("\x1b[?25h"), std::string::npos);

        // Hiding the cursor after the cells keeps the frame whole.
        rig.buf.fill(3, 0, 2, Cell{'w', 0x07});
        std::string hidden = rig.flush({});
        EXPECT_EQ(hidden.find("\x1b[?2026h") != std::string::npos, !vt);
        EXPECT_FALSE(rig.model.cursorVisible);
        EXPECT_EQ(rig.model.differs(rig.buf, cp437()), "");
    }
}

// After a character in the last column a terminal wraps before the next one, and on the bottom row
// that scrolls the screen. Cell (2,3) is the corner of this 3 x 4 screen, and (1,3) is followed by
// a change at (2,0), so both line ends are tried.
TEST(TerminalWriter, BottomRightCellNeverFollowedByText) {
    Rig rig(3, 4);
    rig.flush();
    rig.buf.writeText(2, 3, "x", 1, 0x07);
    rig.buf.writeText(0, 0, "y", 1, 0x07);
    rig.buf.writeText(1, 3, "z", 1, 0x07);
    rig.buf.writeText(2, 0, "w", 1, 0x07);
    rig.flush({0, 0, 10});
    EXPECT_EQ(rig.model.differs(rig.buf, cp437()), "");
}

TEST(TerminalWriter, ShortGapIsReprintedLongGapIsJumped) {
    Rig rig(2, 40);
    rig.flush();
    rig.buf.writeText(0, 0, "a", 1, 0x07);
    rig.buf.writeText(0, 2, "b", 1, 0x07);   // one unchanged blank between: reprint it
    rig.buf.writeText(0, 30, "c", 1, 0x07);  // far away: CSI 31G
    // Buffer columns count from 0 and terminal columns from 1, hence 31 for column 30. No colour
    // sequence appears because 0x07 is already in force.
    EXPECT_EQ(rig.flush(), "\x1b[?2026h\x1b[1;1Ha b\x1b[31Gc\x1b[?2026l");
}

// The second argument of sgr is the attribute in force before, or -1 when it is unknown. The
// attribute numbers blue 1 and red 4, ANSI the other way round: 0x1F has background 1 and gives
// 44.
TEST(TerminalWriter, AttributesMapToAnsiColours) {
    std::string sink;
    TerminalWriter xterm([&](std::string_view s) { sink += s; }, &cp437());
    EXPECT_EQ(xterm.sgr(0x1F, 0x07), "\x1b[97;44m");   // bright white on blue
    EXPECT_EQ(xterm.sgr(0xE1, 0x07), "\x1b[34;103m");  // blue on yellow (bright background)
    EXPECT_EQ(xterm.sgr(0x06, -1), "\x1b[0;33;40m");   // brown, after an unknown state
    TerminalWriter vt([&](std::string_view s) { sink += s; }, &cp437(), {true, true, false});
    EXPECT_EQ(vt.sgr(0x9F, 0x07), "\x1b[97;5;44m");    // bright background by blink
    EXPECT_EQ(vt.sgr(0x1F, 0x9F), "\x1b[0;97;44m");    // leaving blink resets first
    TerminalWriter exact([&](std::string_view s) { sink += s; }, &cp437(), {false, true, true});
    EXPECT_EQ(exact.sgr(0x06, 0x07), "\x1b[38;2;170;85;0;48;2;0;0;0m");
}

TEST(TerminalWriter, CursorSizeSelectsShape) {
    struct Row { bool vt; bool blink; int size; const char* shape; };
    // With the xterm shapes a blinking cursor takes the odd number and a steady one the even
    // number after it. On the Linux console sizes 20 and 21 lie on the two sides of a step between
    // shapes.
    const Row rows[] = {
        {false, true, 10, "\x1b[3 q"}, {false, false, 10, "\x1b[4 q"}, {false, true, 50, "\x1b[1 q"},
        {false, false, 100, "\x1b[2 q"}, {true, true, 20, "\x1b[?2c"}, {true, true, 21, "\x1b[?3c"},
        {true, true, 50, "\x1b[?4c"}, {true, true, 70, "\x1b[?5c"}, {true, true, 84, "\x1b[?6c"},
    };
    for (const Row& r : rows) {
        Rig rig(2, 10, {r.vt, r.blink, false});
        std::string out = rig.flush({1, 3, r.size});
        // Row 1, column 3 becomes 2;4, and the cursor is shown only after it has its place and
        // shape.
        EXPECT_NE(out.find(std::string("\x1b[2;4H") + r.shape + "\x1b[?25h"), std::string::npos)
            << "size " << r.size << (r.vt ? " vt" : "");
    }
    Rig rig(2, 10);
    rig.flush({1, 3, 10});
    EXPECT_EQ(rig.flush({1, 3, 0}), "\x1b[?2026h\x1b[?25l\x1b[?2026l");
}

TEST(TerminalWriter, TitleIsOscTwoWithoutControls) {
    std::string sink;
    TerminalWriter w([&](std::string_view s) { sink += s; }, &cp437());
    w.setTitle("ZU/2: \x07\xC9x");
    // The control code 07 is dropped, and C9 is sent as the UTF-8 form of its code page 437 box
    // corner.
    EXPECT_EQ(sink, "\x1b]2;ZU/2: \xE2\x95\x94x\x1b\\");
    sink.clear();
    TerminalWriter vt([&](std::string_view s) { sink += s; }, &cp437(), {true, true, false});
    vt.setTitle("x");
    EXPECT_EQ(sink, "");
}

TEST(TerminalWriter, ResizedBufferIsRepaintedWhole) {
    Rig rig(4, 10);
    rig.flush();
    rig.buf.resize(6, 12);
    rig.buf.writeText(5, 11, "!", 1, 0x4E);
    // The Rig's own model stays at 4 x 10, so the bytes go to a new one. It has seen nothing
    // before, which means this flush must set up the screen without help from earlier output.
    VtModel bigger(6, 12);
    rig.sink.clear();
    rig.writer.resetCounters();
    rig.writer.flush(rig.buf, {});
    ASSERT_TRUE(bigger.feed(rig.sink)) << bigger.error;
    EXPECT_EQ(bigger.differs(rig.buf, cp437()), "");
    EXPECT_EQ(rig.writer.counters().cellsWritten, 72u);
}

}  // namespace
