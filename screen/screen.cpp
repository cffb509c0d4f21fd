#include "screen/screen.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "platform/glyphs.h"
#include "platform/terminal.h"
#include "platform/terminal_writer.h"
#include "foundation/config.h"
#include "foundation/display_text.h"
#include "platform/text_cells.h"

int screenRows = 25;
int screenCols = 80;

namespace {

struct ScreenModel {
    sys::VideoBuffer buffer{25, 80};
    ConsoleState state;
    std::string testOutput;                      // declared before testTerm, which writes to it when it goes
    sys::Terminal* term = nullptr;               // not owned when it is the process-wide session
    std::unique_ptr<sys::Terminal> testTerm;     // tests: a session on a string sink
    std::unique_ptr<sys::TerminalWriter> writer;
    // The user screen: with both panels off the terminal's normal screen (the
    // output of the commands run) shows, with only the last two rows drawn.
    bool userWanted = false;
    bool userShown = false;
    int userCursorRow = 0;          // 1-based row the child output ended on; 0 unknown
    std::vector<sys::Cell> userBar; // the two rows as last sent
    int exactColours = 0;                        // the ExactColours setting: off, on, auto
};

ScreenModel& model() {
    static ScreenModel m;
    return m;
}

void adoptSizeFields(int rows, int cols) {
    screenRows = rows;
    screenCols = cols;
}

sys::TerminalWriter::Options writerOptions(const ScreenModel& m) {
    sys::TerminalWriter::Options o;
    o.linuxVt = m.term->isLinuxVt();
    o.exactColours = m.exactColours == EXACT_COLOURS_ON ||
                     (m.exactColours == EXACT_COLOURS_AUTO && sys::Terminal::announcesTrueColour());
    return o;
}

void makeWriter(ScreenModel& m) {
    sys::Terminal* t = m.term;
    m.writer = std::make_unique<sys::TerminalWriter>([t](std::string_view s) { t->write(s); }, &sys::glyphs(),
                                                     writerOptions(m));
}

}  // namespace

ConsoleState& consoleState() { return model().state; }
sys::VideoBuffer& videoBuffer() { return model().buffer; }

void putText(int col, int row, const char* text) { putText(col, row, text, static_cast<int>(std::strlen(text))); }

void putText(int col, int row, const char* text, int length) {
    ScreenModel& m = model();
    const int cells = m.buffer.writeText(row, col, text, length, m.state.attribute);
    setCursorPos(col + cells, row);
}

void clearToLineEnd() {
    ScreenModel& m = model();
    int col = m.state.cursorCol;
    m.buffer.fill(m.state.cursorRow, col, screenCols - col, sys::Cell{' ', m.state.attribute});
}

void setAttribute(uint8_t attribute) { model().state.attribute = attribute; }
uint8_t getAttribute() { return model().state.attribute; }

void setCursorPos(int col, int row) {
    ConsoleState& s = model().state;
    s.cursorCol = static_cast<uint8_t>(std::clamp(col, 0, 255));
    s.cursorRow = static_cast<uint8_t>(std::clamp(row, 0, 255));
}

void getCursorPos(int& col, int& row) {
    col = model().state.cursorCol;
    row = model().state.cursorRow;
}

void placeCursor() { flushScreen(); }

// Byte order as the original's 32-bit value: attribute lowest, cursor size highest.
uint32_t saveConsoleState() {
    const ConsoleState& s = model().state;
    return s.attribute | (s.cursorCol << 8) | (s.cursorRow << 16) | (static_cast<uint32_t>(s.cursorSize) << 24);
}

void restoreConsoleState(uint32_t state) {
    ConsoleState& s = model().state;
    s.attribute = static_cast<uint8_t>(state);
    s.cursorCol = static_cast<uint8_t>(state >> 8);
    s.cursorRow = static_cast<uint8_t>(state >> 16);
    setCursorSize(static_cast<uint8_t>(state >> 24));
}

void setCursorSize(int percent) { model().state.cursorSize = static_cast<uint8_t>(std::clamp(percent, 0, 100)); }

void clearScreen() {
    ScreenModel& m = model();
    for (int r = 0; r < screenRows; ++r) m.buffer.fill(r, 0, screenCols, sys::Cell{' ', m.state.attribute});
}

void drawKeyBar(const char* const labels[10]) {
    const int w = screenCols / 10;
    std::vector<sys::Cell> row(static_cast<size_t>(screenCols), sys::Cell{' ', colour(COLOUR_MENU_BAR)});
    auto number = [&](int from, int to) {
        for (int c = from; c <= to; ++c)
            if (c >= 0 && c < screenCols) row[c].attr = colour(COLOUR_COMMAND_LINE);
    };
    number(0, 0);
    for (int i = 1; i <= 8; ++i) number(w * i - 1, w * i);
    number(9 * w - 1, 9 * w + 1);
    // A label keeps to its own field, ending before the blank that parts it
    // from the next number; the last one has the rest of the row.
    auto room = [&](int i) { return i == 9 ? screenCols - w * i : w - 1; };
    for (int i = 0; i < 10; ++i) {
        if (!labels[i]) continue;
        const int end = w * i + room(i);
        for (int c = w * i, k = 0; labels[i][k] && c < end; ++k, ++c) row[c].ch = static_cast<uint8_t>(labels[i][k]);
    }
    model().buffer.write(screenRows - 1, 0, row.data(), screenCols);
    // UTF-8 labels: each written as text over its own field.
    if (model().buffer.utf8Text())
        for (int i = 0; i < 10; ++i) {
            if (!labels[i]) continue;
            const std::string_view label(labels[i]);
            bool ascii = true;
            for (char ch : label) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
            if (ascii) continue;
            const size_t n = fitCells(label, room(i));
            model().buffer.fill(screenRows - 1, w * i, room(i), sys::Cell{' ', colour(COLOUR_MENU_BAR)});
            model().buffer.writeText(screenRows - 1, w * i, label.data(), static_cast<int>(n), colour(COLOUR_MENU_BAR));
        }
}

void setScreenLines(int rows) {
    ScreenModel& m = model();
    rows = std::max(rows, 25);
    const int oldRows = screenRows, oldCols = screenCols;
    // A terminal cannot be switched like a video mode: ask, then take what arrives.
    auto ask = [&](int r, int c) {
        int haveRows = screenRows, haveCols = screenCols;
        if (!m.term || !m.term->size(haveRows, haveCols) || (haveRows == r && haveCols == c)) return;
        if (m.writer) m.writer->requestSize(r, c);
        if (m.term->onSink()) return;
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            int nr = haveRows, nc = haveCols;
            if (m.term->size(nr, nc) && (nr != haveRows || nc != haveCols)) return;
        }
    };
    const int wantCols = config().Use132 ? 132 : 80;
    ask(rows, wantCols);
    int gotRows = screenRows, gotCols = screenCols;
    if (wantCols == 132 && m.term && m.term->size(gotRows, gotCols) && gotCols != 132) ask(rows, 80);
    if (adoptTerminalSize()) {
        m.state.attribute = colour(COLOUR_COMMAND_LINE);
        if (screenCols != oldCols || screenRows > oldRows) clearScreen();
    }
    setCursorSize(m.state.cursorSize);
}

void setExactColours(int setting) {
    ScreenModel& m = model();
    m.exactColours = setting;
    if (m.writer && m.term) m.writer->setOptions(writerOptions(m));
}

void showMousePointer() {}
void hideMousePointer() {}

unsigned startScreen() {
    ScreenModel& m = model();
    if (m.term && m.term->started()) return 0;
    sys::Terminal& t = sys::terminal();
    if (unsigned rc = t.start()) return rc;
    m.testTerm.reset();
    m.term = &t;
    sys::setGlyphCodePage(static_cast<int>(sys::processCodePage()));
    m.buffer.setUtf8Text(sys::processCodePage() == 1208);
    makeWriter(m);
    int rows = screenRows, cols = screenCols;
    t.size(rows, cols);
    m.buffer.resize(rows, cols);
    adoptSizeFields(m.buffer.rows(), m.buffer.cols());
    m.buffer.damageAll();
    return 0;
}

void stopScreen() {
    ScreenModel& m = model();
    if (!m.term) return;
    flushScreen();
    m.term->stop();
}

namespace {

// Nothing but blanks above the command line and key bar: no panel, menu or
// dialog needs the whole screen.
bool onlyBottomRows(const sys::VideoBuffer& b) {
    for (int r = 0; r + 2 < b.rows(); ++r) {
        const sys::Cell* row = b.rowCells(r);
        for (int c = 0; c < b.cols(); ++c)
            if (row[c].ch != ' ' && row[c].ch != 0) return false;
    }
    return true;
}

// On the normal screen: the cursor to where the output of the commands run
// ends, and everything below it cleared.
std::string transcriptEnd(const ScreenModel& m) {
    if (m.userCursorRow <= 0) return "\r\x1b[J";
    return "\x1b[" + std::to_string(m.userCursorRow) + ";1H\x1b[J";
}

// The last two rows drawn over the normal screen, when they changed.
void flushUserScreen(ScreenModel& m) {
    const sys::VideoBuffer& b = m.buffer;
    const int rows = b.rows(), cols = b.cols();
    std::string out;
    if (!m.userShown) {
        out += "\x1b[?1049l";
        // Make room for the two rows below the output, scrolling it up.
        const int at = m.userCursorRow > 0 ? m.userCursorRow : rows;
        const int lines = std::max(0, at - (rows - 2));
        if (lines > 0) {
            out += "\x1b[" + std::to_string(rows) + ";1H";
            out += std::string(static_cast<size_t>(lines), '\n');
        }
        // The output now ends above the two rows: the next return needs no room.
        m.userCursorRow = at - lines;
        m.userShown = true;
        m.userBar.clear();
    }
    std::vector<sys::Cell> bar(b.rowCells(rows - 2), b.rowCells(rows - 2) + 2 * cols);
    const ConsoleState& s = m.state;
    if (bar != m.userBar || !out.empty()) {
        out += "\x1b[?25l";
        int previous = -1;
        for (int r = 0; r < 2; ++r) {
            out += "\x1b[" + std::to_string(rows - 1 + r) + ";1H";
            for (int c = 0; c < cols; ++c) {
                const sys::Cell cell = bar[static_cast<size_t>(r * cols + c)];
                out += m.writer->sgr(cell.attr, previous);
                previous = cell.attr;
                char bytes[8];
                uint8_t len = 0;
                std::string_view cluster;
                if (!sys::textCellUtf8(cell.ch, bytes, len, cluster)) out += sys::glyphs()[static_cast<uint8_t>(cell.ch)].view();
                else out += std::string_view(bytes, len), out += cluster;
            }
        }
        out += "\x1b[0m";
        m.userBar = bar;
    }
    out += "\x1b[" + std::to_string(s.cursorRow + 1) + ";" + std::to_string(s.cursorCol + 1) + "H";
    out += s.cursorSize > 0 ? "\x1b[?25h" : "\x1b[?25l";
    m.term->write(out);
}

}  // namespace

void flushScreen() {
    ScreenModel& m = model();
    if (!m.writer || !m.term || !m.term->started() || m.term->suspended()) return;
    const ConsoleState& s = m.state;
    if (m.userWanted && !m.term->isLinuxVt() && onlyBottomRows(m.buffer)) {
        flushUserScreen(m);
        return;
    }
    if (m.userShown) {
        // The normal screen keeps only the output: the two rows go, and the
        // cursor saved by the switch is where the next output is to go on.
        m.term->write(transcriptEnd(m) + "\x1b[?1049h");
        m.userShown = false;
        m.writer->invalidate();
        m.buffer.damageAll();
    }
    m.writer->flush(m.buffer, sys::CursorState{s.cursorRow, s.cursorCol, s.cursorSize});
}

void setUserScreen(bool on) { model().userWanted = on; }
bool userScreenWanted() { return model().userWanted; }
bool userScreenShown() { return model().userShown; }
void noteUserCursorRow(int row) { model().userCursorRow = row; }

void repaintScreen() {
    ScreenModel& m = model();
    if (m.writer) m.writer->invalidate();
}

bool adoptTerminalSize() {
    ScreenModel& m = model();
    int rows = screenRows, cols = screenCols;
    if (!m.term || !m.term->size(rows, cols)) return false;
    if (rows == m.buffer.rows() && cols == m.buffer.cols()) return false;
    // On the user screen the two rows are drawn again at the new bottom.
    if (m.userShown) m.userBar.clear();
    m.buffer.resize(rows, cols);
    adoptSizeFields(rows, cols);
    setCursorPos(std::min<int>(m.state.cursorCol, cols - 1), std::min<int>(m.state.cursorRow, rows - 1));
    return true;
}

void suspendScreen() {
    ScreenModel& m = model();
    if (!m.term) return;
    flushScreen();
    const bool onUserScreen = m.userShown;
    m.term->suspend();
    // The command line and key bar were drawn below the output: the child's
    // output goes on where the earlier output ended, over those two rows.
    if (onUserScreen) m.term->writeSuspended(transcriptEnd(m));
}

void resumeScreen() {
    ScreenModel& m = model();
    if (!m.term) return;
    m.term->resume();
    m.userShown = false;
    adoptTerminalSize();
    repaintScreen();
    m.buffer.damageAll();
}

void setTerminalTitle(const char* text) {
    ScreenModel& m = model();
    if (m.writer && m.term && m.term->started()) m.writer->setTitle(text ? text : "");
}

void setScreenCodePage(int codePage) {
    codePage = static_cast<int>(sys::canonicalCodePage(static_cast<unsigned>(codePage)));
    sys::setGlyphCodePage(codePage);
    ScreenModel& m = model();
    m.buffer.setUtf8Text(codePage == 1208);
    if (m.writer) m.writer->setGlyphs(&sys::glyphs());
}

void resetScreenForTest(int rows, int cols) {
    ScreenModel& m = model();
    m.writer.reset();
    m.testTerm = std::make_unique<sys::Terminal>();
    m.term = m.testTerm.get();
    m.testOutput.clear();
    m.testTerm->startOnSink(&m.testOutput, rows, cols);
    m.exactColours = EXACT_COLOURS_OFF;  // the palette, whatever the environment says
    makeWriter(m);
    m.buffer.setUtf8Text(sys::processCodePage() == 1208);
    m.buffer.resize(rows, cols);
    for (int r = 0; r < rows; ++r) m.buffer.fill(r, 0, cols, sys::Cell{});
    m.state = ConsoleState{};
    adoptSizeFields(rows, cols);
}

std::string& screenTestOutput() { return model().testOutput; }

void setTestTerminalSize(int rows, int cols) {
    ScreenModel& m = model();
    if (m.testTerm) m.testTerm->setSinkSize(rows, cols);
}
