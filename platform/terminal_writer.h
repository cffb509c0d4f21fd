#pragma once
// The diffing writer: the only code that knows output escape sequences.
//
// It keeps a copy of what the terminal shows and, on flush, sends only the
// damaged cells that differ in one write, inside one synchronized-output frame
// unless the frame is small and the cursor stays shown. Cursor moves are the
// cheapest of: none, CSI n G, CSI r;c H, or reprinting a short unchanged run.
// After the last column the cursor position is forgotten (terminals keep a
// pending wrap); autowrap is off for the session, so the bottom-right cell
// never scrolls.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/glyphs.h"
#include "platform/video_buffer.h"

namespace sys {

// Where the hardware cursor goes and how it looks; size is the percentage of
// the cell covered from the bottom, 0 hides it.
struct CursorState {
    int row = 0, col = 0, size = 0;
    bool operator==(const CursorState&) const = default;
};

// Text-mode colour bits run blue, green, red; ANSI's run red, green, blue.
constexpr int ansiColour(int textMode) {
    return (textMode & 0b1010) | ((textMode & 1) << 2) | ((textMode & 4) >> 2);
}
static_assert(ansiColour(1) == 4 && ansiColour(4) == 1 && ansiColour(0x0E) == 0x0B);

class TerminalWriter {
public:
    using Sink = std::function<void(std::string_view)>;
    struct Options {
        bool linuxVt = false;         // blink for bright backgrounds, CSI ?n c cursor, no OSC, no 2026
        bool blinkingCursor = true;   // DECSCUSR 3/1 rather than 4/2
        bool exactColours = false;    // CSI 38;2 / 48;2 with the VGA palette
    };
    struct Counters {
        uint64_t cellsWritten = 0;    // cells sent (reprinted unchanged cells included)
        uint64_t cellsSkipped = 0;    // damaged cells found equal to what is shown
        uint64_t bytes = 0;
        uint64_t flushes = 0;         // flushes that sent something
        uint64_t lastBytes = 0;       // bytes of the last flush that sent something
    };

    TerminalWriter(Sink sink, const GlyphTable* glyphs, Options options);
    TerminalWriter(Sink sink, const GlyphTable* glyphs) : TerminalWriter(std::move(sink), glyphs, Options{}) {}

    void setOptions(Options options);
    void setGlyphs(const GlyphTable* glyphs);  // not owned; outlives the writer; repaints

    // Sends the difference; false when nothing needed sending (no bytes).
    bool flush(VideoBuffer& buffer, const CursorState& cursor);
    // Forgets what the terminal shows: the next flush repaints every cell.
    void invalidate();
    // OSC 2 title, from code-page text (control bytes dropped). Not on the VT.
    void setTitle(std::string_view codePageText);
    // Asks the terminal for another size (CSI 8;rows;cols t). Most refuse by
    // default; callers adopt whatever size arrives. Not on the VT.
    void requestSize(int rows, int cols);

    const Counters& counters() const { return counters_; }
    void resetCounters() { counters_ = {}; }

    // The SGR sequence selecting an attribute after `previous` (-1: unknown).
    std::string_view sgr(int attr, int previous) const;

    // Cells of at most this many bytes, with the cursor shown before and
    // after, go without synchronized-update markers and without hiding the
    // cursor: far below what a terminal takes in one read.
    static constexpr size_t quietFrameBytes = 1024;

private:
    void buildSgr();
    void moveTo(std::string& out, const VideoBuffer& buf, int row, int col);
    // width: cells the character covers; 0 for half of a wide one alone.
    void putCell(std::string& out, Cell c, int width);
    void cursorShape(std::string& out, int size);

    Sink sink_;
    const GlyphTable* glyphs_;
    Options options_;
    Counters counters_;
    std::array<std::string, 256> sgrPlain_, sgrReset_;

    bool valid_ = false;
    int shownRows_ = 0, shownCols_ = 0;
    std::vector<Cell> shown_;
    // -1: unknown; the column after a wide character or a cluster is unknown
    // on a known row.
    static constexpr int COLUMN_AFTER_WIDE = -2;
    int curRow_ = -1, curCol_ = -1;
    int curAttr_ = -1;
    int shownShape_ = -1;             // cursor size whose shape was sent; -1 unknown
    int cursorVisible_ = -1;          // -1 unknown
    CursorState lastCursor_{-1, -1, -1};
    std::string out_;
};

}  // namespace sys
