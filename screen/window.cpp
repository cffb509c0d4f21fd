/*
 * Draws overlapping text windows straight into the shared video buffer. A window first saves the
 * cells it and its shadow will cover, then paints itself, and its destructor puts the saved cells
 * back. Windows that overlap must therefore close in the reverse order of opening, or old cells
 * reappear. Printing works relative to a movable origin and also sets the console cursor; nothing
 * reaches the terminal until the screen is flushed. After a resize, listeners redraw in the order
 * they registered, and windows can be relocated instead of restored.
 */
#include "screen/window.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/codepage.h"
#include "screen/screen.h"
#include "foundation/config.h"
#include "foundation/display_text.h"

namespace {

// National upper- and lower-case forms of the process code page, for printHot.
struct CaseForms {
    unsigned char upper[256], lower[256];
    CaseForms() {
        sys::upperCaseMap(sys::processCodePage(), upper);
        for (int b = 0; b < 256; ++b) lower[b] = static_cast<unsigned char>(b);
        // Going downwards lets the lowest byte win when several share one upper-case form. Bytes
        // that are nobody's upper case keep mapping to themselves.
        for (int b = 255; b >= 0; --b)
            if (upper[b] != b) lower[upper[b]] = static_cast<unsigned char>(b);
    }
};

const CaseForms& caseForms() {
    // Built on first use and then kept, so the tables follow the code page in force at that
    // moment.
    static const CaseForms forms;
    return forms;
}

// Shadowed cells keep their characters: background black, foreground dark.
uint8_t darken(uint8_t a) {
    int fg = a & 0x0F;
    return static_cast<uint8_t>(fg >= 8 ? fg - 8 : 8);
}

}  // namespace

Win::Win(int x, int y, int rightOrWidth, int bottomOrHeight, int colourArg, int borderColour, bool noShadow) {
    place(x, y, rightOrWidth, bottomOrHeight, colourArg, borderColour, noShadow);
}

// A negative x or y changes the meaning of the matching size argument from an inclusive edge to a
// width or height. The steps must keep their order: edges and shadow decide which cells are saved,
// and saving must come before any drawing.
void Win::place(int x, int y, int rightOrWidth, int bottomOrHeight, int colourArg, int borderColour, bool noShadow) {
    if (x < 0) {
        // Centred: width 40 on 80 columns gives columns 20 to 59.
        left = (screenCols - rightOrWidth) / 2;
        right = left + rightOrWidth - 1;
    } else {
        left = x;
        right = rightOrWidth;
    }
    if (y < 0) {
        // The negated y divides the free rows. With 25 rows and height 5, -1 gives top 20, at the
        // very bottom, and -2 gives top 10, the middle.
        top = (screenRows - bottomOrHeight) / -y;
        bottom = top + bottomOrHeight - 1;
    } else {
        top = y;
        bottom = bottomOrHeight;
    }
    // The shadow takes one row below and two columns to the right, so it is left out when they
    // would not fit on the screen.
    hasShadow = config().Shadows && borderColour >= 0 && !noShadow && bottom + 1 < screenRows &&
                right + 2 < screenCols;

    // Held until the window is complete. drawShadow locks again on the same thread, so the lock
    // has to nest.
    auto guard = videoBuffer().lock();
    savedSize = 0;
    // Counts the cells before allocating. A 10 by 5 window with a shadow needs 10 + 4 * 12 + 10 =
    // 68.
    forEachSavedRun([&](int, int, int n) { savedSize += n; });
    saved = std::make_unique<sys::Cell[]>(static_cast<size_t>(savedSize));
    saveArea(saved.get());

    // A negative colour leaves the inside as it was and takes the current attribute for later
    // text.
    if (colourArg < 0) {
        colour = getAttribute();
    } else {
        colour = static_cast<uint8_t>(colourArg);
        fillClient(top, bottom);
    }
    if (hasShadow) drawShadow();
    originX = left;
    originY = top;
    hasBorder = 0;
    if (borderColour >= 0) {
        drawBorder(static_cast<uint8_t>(borderColour));
        hasBorder = 1;
        // With a border, (0, 0) is the first cell inside it and row -1 is the top border line,
        // where titles go.
        originX = left + 1;
        originY = top + 1;
    }
}

void Win::relocate(int x, int y, int rightOrWidth, int bottomOrHeight, int colourArg, int borderColour, bool noShadow) {
    // What the window covered was redrawn beneath it at the new size; the old
    // saved cells are worth nothing now.
    hidden = 0;
    place(x, y, rightOrWidth, bottomOrHeight, colourArg, borderColour, noShadow);
    if (!hasBorder) return;
    // Copied because print calls rememberFrameText, which erases from and appends to the list
    // being walked.
    const std::vector<FrameText> texts = frameTexts_;
    for (const FrameText& t : texts) print(t.x, -1, t.text.c_str(), t.attribute);
}

void Win::rememberFrameText(int x, const char* text, int attribute) {
    // A text printed over an older one takes its place.
    const int end = x + displayWidth(text);
    frameTexts_.erase(std::remove_if(frameTexts_.begin(), frameTexts_.end(),
                                     [&](const FrameText& t) {
                                         // Overlap of half-open column ranges: a text at 5 of
                                         // width 4 covers 5 to 8, so a new one at 8 replaces it
                                         // and one at 9 does not.
                                         return t.x < end && x < t.x + displayWidth(t.text.c_str());
                                     }),
                      frameTexts_.end());
    frameTexts_.push_back({x, text, attribute});
}

// While hidden, saved holds the window's own image and the screen already shows what lies beneath,
// so restoring would paint the window back.
Win::~Win() {
    if (!hidden && saved) restoreArea(saved.get());
}

// Counting, saving and restoring all walk the runs through here, which keeps their order the same.
// The edges and hasShadow must not change between a save and its restore.
template <class Fn>
void Win::forEachSavedRun(Fn fn) const {
    const int w = right - left + 1;
    // The side strip begins one row below the top and the bottom strip two columns in, which gives
    // the shadow its offset.
    for (int r = top; r <= bottom; ++r) fn(r, left, w + (hasShadow && r > top ? 2 : 0));
    if (hasShadow) fn(bottom + 1, left + 2, w);
}

void Win::saveArea(sys::Cell* into) const {
    const sys::VideoBuffer& buf = videoBuffer();
    forEachSavedRun([&](int row, int col, int n) {
        buf.read(row, col, into, n);
        into += n;
    });
}

void Win::restoreArea(const sys::Cell* from) const {
    sys::VideoBuffer& buf = videoBuffer();
    forEachSavedRun([&](int row, int col, int n) {
        buf.write(row, col, from, n);
        from += n;
    });
}

// May run only once over the same cells: a second pass would turn 0x07, already darkened to 0x08,
// into 0x00 and make the text invisible.
void Win::drawShadow() const {
    sys::VideoBuffer& buf = videoBuffer();
    auto guard = buf.lock();
    auto shade = [&](int row, int col, int n) {
        std::vector<sys::Cell> cells(static_cast<size_t>(n));
        buf.read(row, col, cells.data(), n);
        for (sys::Cell& c : cells) c.attr = darken(c.attr);
        buf.write(row, col, cells.data(), n);
    };
    shade(bottom + 1, left + 2, right - left + 1);
    for (int r = top + 1; r <= bottom; ++r) shade(r, right + 1, 2);
}

void Win::drawBorder(uint8_t a) const {
    sys::VideoBuffer& buf = videoBuffer();
    const int w = right - left + 1;
    // One row buffer serves top and bottom, with just its two corner cells changed. The window
    // must be at least one column wide for front() and back() to exist.
    std::vector<sys::Cell> line(static_cast<size_t>(w), sys::Cell{205, a});
    line.front().ch = 201;
    line.back().ch = 187;
    buf.write(top, left, line.data(), w);
    line.front().ch = 200;
    line.back().ch = 188;
    buf.write(bottom, left, line.data(), w);
    for (int r = top + 1; r < bottom; ++r) {
        buf.fill(r, left, 1, sys::Cell{186, a});
        buf.fill(r, right, 1, sys::Cell{186, a});
    }
}

// Rows are clipped to the inside, so callers may pass the full height without wiping the border.
void Win::fillClient(int firstRow, int lastRow) const {
    const int b = hasBorder;
    for (int r = std::max(firstRow, top + b); r <= std::min(lastRow, bottom - b); ++r)
        videoBuffer().fill(r, left + b, right - left + 1 - 2 * b, sys::Cell{' ', colour});
}

// The offsets count from the window's outer corner, not from the current origin, so (1, 1) is the
// normal place inside a border.
void Win::setOrigin(int dx, int dy) {
    originX = left + dx;
    originY = top + dy;
}

void Win::moveCursor(int x, int y) {
    curX = x;
    curY = y;
    setCursorPos(originX + x, originY + y);
}

void Win::print(int x, int y, const char* text, int attribute) {
    // Only with the normal origin does row -1 mean the top border. Those texts are kept so that
    // relocate can print them again on the new frame.
    if (y == -1 && hasBorder && originY == top + 1) rememberFrameText(x, text, attribute);
    const int len = videoBuffer().writeText(originY + y, originX + x, text, static_cast<int>(std::strlen(text)),
                                            attribute < 0 ? colour : static_cast<uint8_t>(attribute));
    // The window's own position moves past the text, for printAtCursor and clearToEol, while the
    // console cursor is put at the start of it.
    curX = x + len;
    curY = y;
    setCursorPos(originX + x, originY + y);
}

void Win::printAtCursor(const char* text, int attribute) { print(curX, curY, text, attribute); }

// Each byte counts as one column here, unlike print, which advances by the cells actually written.
void Win::printGlyphs(int x, int y, const char* glyphs, int attribute) {
    const int len = static_cast<int>(std::strlen(glyphs));
    videoBuffer().writeGlyphs(originY + y, originX + x, glyphs, len, attribute < 0 ? colour : static_cast<uint8_t>(attribute));
    curX = x + len;
    curY = y;
    setCursorPos(originX + x, originY + y);
}

void Win::writeCells(int x, int y, const sys::Cell* cells, int n) {
    videoBuffer().write(originY + y, originX + x, cells, n);
    curX = x + n;
    curY = y;
    setCursorPos(originX + x, originY + y);
}

void Win::printCentred(int y, const char* text, int attribute) {
    const int len = displayWidth(text);
    // right - left - 1 is the width inside a border. Between columns 10 and 49 that is 38, so a
    // text of 8 starts at 15.
    print((right - left - len - 1) / 2, y, text, attribute);
}

uint8_t Win::hotAttribute(uint8_t a) {
    int fg = a & 0x0F, bg = a >> 4;
    // On background 7 the lowest colour bit flips, so 0x70 gives 0x71. Elsewhere the mark is 14,
    // or 15 where the text is already 14: 0x17 gives 0x1E and 0x1E gives 0x1F.
    int hot = bg == 7 ? (fg ^ 1) : fg == 14 ? 15 : 14;
    return static_cast<uint8_t>((bg << 4) | hot);
}

void Win::printHot(int x, int y, const char* text, const char* hotChars, int attribute) {
    print(x, y, text, attribute);
    if (!hotChars) return;
    const uint8_t hot = hotAttribute(attribute < 0 ? colour : static_cast<uint8_t>(attribute));
    const CaseForms& cf = caseForms();
    for (const char* h = hotChars; *h; ++h) {
        auto b = static_cast<unsigned char>(*h);
        // The upper-case form is looked for through the whole text first, so 'f' marks the F of
        // File in "Off File". A character found in neither form is skipped.
        const char* at = std::strchr(text, static_cast<char>(cf.upper[b]));
        if (!at) at = std::strchr(text, static_cast<char>(cf.lower[b]));
        if (!at) continue;
        // strchr yields a byte offset, which must become a column because a character's bytes and
        // cells can differ in number.
        const int col = originX + x + cellsBefore(text, static_cast<size_t>(at - text));
        sys::Cell c = videoBuffer().at(originY + y, col);
        c.attr = hot;
        videoBuffer().write(originY + y, col, &c, 1);
    }
}

void Win::printWrapped(int x, int y, const char* text, int attribute) {
    // This is the last usable column, not the count: between borders at 10 and 49 it is 37, so a
    // line starting at x = 0 has room for 38.
    const int width = right - left - 2 * (originX - left);
    std::string rest(text);
    while (!rest.empty()) {
        int take = std::max(width - x + 1, 1);
        std::string piece = rest.substr(0, fitCells(rest, take));
        // Breaks at the last space that fits. Without one the word is cut a column early, but
        // never before its first whole character, so each round makes progress.
        if (displayWidth(rest) > take) {
            size_t space = piece.find_last_of(' ');
            if (space != std::string::npos) piece.resize(space);
            else piece.resize(std::max<size_t>(fitCells(rest, std::max(width - x, 1)), nextCharEnd(rest, 0)));
        }
        print(x, y, piece.c_str(), attribute);
        // White space at the break is swallowed so that the next row does not start with it. This
        // also consumes a leading space that left the piece empty.
        size_t drop = piece.size();
        while (drop < rest.size() && (rest[drop] == ' ' || rest[drop] == '\t' || rest[drop] == '\n' || rest[drop] == '\r'))
            ++drop;
        rest.erase(0, drop);
        ++y;
        // Only the first row starts at the given x. Rows run on until the text ends, so the caller
        // must leave room for them.
        x = 0;
    }
}

// Takes character and attribute pairs ended by a zero byte, so neither half of a pair may be 0.
// The cursor stays where it is.
void Win::putCells(int x, int y, const uint8_t* cells) {
    const int n = static_cast<int>(std::strlen(reinterpret_cast<const char*>(cells))) / 2;
    std::vector<sys::Cell> run(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) run[i] = sys::Cell{cells[2 * i], cells[2 * i + 1]};
    videoBuffer().write(originY + y, originX + x, run.data(), n);
}

void Win::clear() { fillClient(top, bottom); }

void Win::clearRows(int skipTop, int skipBottom) {
    // The skips count from inside the border: for rows 5 to 14 with a border, clearRows(1, 2)
    // fills 7 to 11.
    fillClient(top + hasBorder + skipTop, bottom - hasBorder - skipBottom);
}

void Win::clearToEol() {
    const int from = originX + curX, last = right - hasBorder;
    // Text that reached the edge leaves curX beyond the last column, and then there is nothing to
    // clear.
    if (from <= last) videoBuffer().fill(originY + curY, from, last - from + 1, sys::Cell{' ', colour});
}

// A positive n moves the contents up and a negative one down; the rows set free are blanked in the
// window's colour.
void Win::scroll(int x, int y, int w, int h, int n) {
    if (w <= 0 || h <= 0 || n == 0) return;
    sys::VideoBuffer& buf = videoBuffer();
    auto guard = buf.lock();
    const int col = originX + x, row0 = originY + y;
    // Capped at the height, so a larger n copies nothing and blanks the whole area.
    const int shift = std::min(std::abs(n), h);
    std::vector<sys::Cell> line(static_cast<size_t>(w));
    if (n > 0) {
        // Copying starts at the end the rows move towards, so each row is read before it is
        // overwritten. With h = 5 and n = 2, rows 2 to 4 go to 0 to 2.
        for (int r = 0; r + shift < h; ++r) {
            buf.read(row0 + r + shift, col, line.data(), w);
            buf.write(row0 + r, col, line.data(), w);
        }
        for (int r = h - shift; r < h; ++r) buf.fill(row0 + r, col, w, sys::Cell{' ', colour});
    } else {
        for (int r = h - 1; r - shift >= 0; --r) {
            buf.read(row0 + r - shift, col, line.data(), w);
            buf.write(row0 + r, col, line.data(), w);
        }
        for (int r = 0; r < shift; ++r) buf.fill(row0 + r, col, w, sys::Cell{' ', colour});
    }
}

// Swaps the screen with the saved cells, so the same buffer holds what lies beneath while shown
// and the window itself while hidden. A repeated call must do nothing, or it would swap back.
void Win::setHidden(bool flag) {
    if (static_cast<bool>(hidden) == flag) return;
    auto guard = videoBuffer().lock();
    auto now = std::make_unique<sys::Cell[]>(static_cast<size_t>(savedSize));
    saveArea(now.get());
    restoreArea(saved.get());
    saved = std::move(now);
    hidden = flag;
}

namespace {
std::vector<ResizeListener*>& resizeListeners() {
    // Never destroyed: a listener owned by a static object may leave at exit.
    static auto* list = new std::vector<ResizeListener*>;
    return *list;
}
}  // namespace

void addResizeListener(ResizeListener* listener) { resizeListeners().push_back(listener); }

// Takes out one entry, the newest, so a listener added twice must be removed twice. An unknown one
// is ignored.
void removeResizeListener(ResizeListener* listener) {
    auto& list = resizeListeners();
    for (size_t i = list.size(); i-- > 0;)
        if (list[i] == listener) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
}

void notifyResizeListeners() {
    // A copy: a listener may open or close windows while it redraws.
    const std::vector<ResizeListener*> list = resizeListeners();
    // The oldest goes first, so what lies beneath is redrawn before a later window saves it again.
    // A listener removed during the pass is still called and must live until it ends.
    for (ResizeListener* l : list) l->screenResized();
}
