// showHelp: one topic in a window 74 columns wide and screenRows - 5 high; the
// text rows are 72 columns wide with the scroll marks on the right border. A
// press or drag of a mouse button in the upper or lower third of the window
// scrolls automatically (the right button by pages) until the next mouse
// event; a left click released outside closes the window.
#include "dialogs/help_viewer.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/dialog.h"
#include "dialogs/help_file.h"
#include "dialogs/message_box.h"
#include "foundation/os_services.h"
#include "foundation/std_file.h"
#include "screen/event_source.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "foundation/config.h"

namespace {

std::vector<uint8_t>* data = nullptr;  // never freed: it lives as long as the process

// Extended keys are 1000 plus the scan code, as nextKey builds them. Each page key is one above
// its arrow key, 1073 after 1072 and 1081 after 1080, which automatic scrolling relies on.
constexpr int
    kEsc = 27, kF1 = 1059, kHome = 1071, kUp = 1072, kPgUp = 1073, kEnd = 1079, kDown = 1080, kPgDn = 1081;

// True only when the whole file was read; an empty file counts as read. After a failure out may
// hold part of the bytes, so callers use it only on true.
bool readWhole(const Estring& name, std::vector<uint8_t>& out) {
    StdFile file;
    if (file.open(name.c_str(), StdFile::OPEN_READ, StdFile::DENY_WRITE) != 0) return false;
    const uint32_t size = file.size();
    if (file.error != 0) return false;
    out.resize(size);
    uint32_t got = 0;
    if (size > 0 && (file.read(out.data(), size, &got) != 0 || got != size)) return false;
    file.close();
    return true;
}

// <prefix>\bin\vn.vnh -> <prefix>\share\vn\vn.vnh
Estring installedHelpFile(const Estring& besideProgram) {
    std::string p = besideProgram.c_str();
    size_t name = p.find_last_of('\\');
    // C:\bin\vn.vnh gives C:\share\vn\vn.vnh. A file in the root of a drive has its backslash at
    // index 2 and no directory to replace, so the result is empty.
    if (name == std::string::npos || name < 3) return Estring();
    size_t dir = p.find_last_of('\\', name - 1);
    if (dir == std::string::npos) return Estring();
    return Estring((p.substr(0, dir) + "\\share\\vn" + p.substr(name)).c_str());
}

void pause(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The open help window and its scroll state. lines_ refers to the caller's page, which must
// outlive the window. Two of the window's rows are border, so at 25 screen rows it is 20 high and
// shows 18 lines.
class HelpWindow {
public:
    HelpWindow(int topic, const HelpPage& page)
        : topic_(topic),
          lines_(page.lines),
          visible_(screenRows - 7),
          win_(-1, -2, 74, screenRows - 5, colour(COLOUR_MESSAGES), colour(COLOUR_MESSAGES)) {
        drawFrameTexts();
    }

    void run() {
        bool redraw = true;
        // A resize: the window is centred again at the new height, its page
        // drawn again at once.
        OnResize resize([this] {
            visible_ = screenRows - 7;
            win_.relocate(-1, -2, 74, screenRows - 5, colour(COLOUR_MESSAGES), colour(COLOUR_MESSAGES));
            drawFrameTexts();
            const int count = static_cast<int>(lines_.size());
            // Pulled back to fill a taller window: with 50 lines and top_ 32, growing from 18 to
            // 30 rows gives top_ 20.
            if (top_ + visible_ > count) top_ = std::max(0, count - visible_);
            drawMarks();
            for (int r = 0; r < visible_; ++r) drawLine(r);
        });
        for (;;) {
            drawMarks();
            if (redraw) {
                for (int r = 0; r < visible_; ++r) drawLine(r);
                redraw = false;
            }
            // Taken before nextKey, which starts scrolling without moving top_; read afterwards,
            // the check at the end of the loop would stop the scrolling at once.
            const bool scrolling = scrollStep_ != 0;
            const int key = nextKey();
            const int count = static_cast<int>(lines_.size());
            const int before = top_;
            switch (key) {
            case kUp:
                if (top_ > 0) {
                    --top_;
                    win_.scroll(0, 0, HELP_LINE_WIDTH, visible_, -1);
                    drawLine(0);
                }
                break;
            case kDown:
                if (top_ + visible_ < count) {
                    ++top_;
                    win_.scroll(0, 0, HELP_LINE_WIDTH, visible_, 1);
                    drawLine(visible_ - 1);
                }
                break;
            case kPgUp:
                redraw = top_ > 0;
                top_ = top_ - visible_ < 0 ? 0 : top_ - visible_;
                break;
            case kPgDn:
                if (top_ + visible_ < count) {
                    // From top_ 20 with 50 lines and 18 rows this gives 38, so the page ends in 6
                    // empty rows; End would stop at 32.
                    top_ += visible_;
                    redraw = true;
                }
                break;
            case kHome:
                redraw = top_ > 0;
                top_ = 0;
                break;
            case kEnd:
                top_ = count - visible_ < 0 ? 0 : count - visible_;
                redraw = true;
                break;
            case kF1:
                // The contents page ignores F1, so help windows opened this way nest at most two
                // deep.
                if (topic_ != HELP_CONTENTS) {
                    scrollStep_ = 0;
                    showHelp(HELP_CONTENTS);
                }
                break;
            case kEsc: return;
            default: break;
            }
            // Scrolling that can go no further stops, instead of spinning
            // while the button is held at the end.
            if (scrolling && top_ == before) scrollStep_ = 0;
        }
    }

private:
    void drawFrameTexts() {
        win_.print(3, -1, " Help ");
        win_.printCentred(-1, " Dudoro/2 2.12 ");
        win_.print(58, screenRows - 7, " Esc to Exit ");
    }

    void drawLine(int row) {
        const size_t index = static_cast<size_t>(top_ + row);
        win_.moveCursor(0, row);
        // The help file's bytes are one cell each, drawn as their glyphs
        // whatever the code page (see help_file.h).
        if (index < lines_.size()) win_.printGlyphs(0, row, lines_[index].c_str());
        // Clears what a longer line left behind, and the whole row past the end of the text.
        win_.clearToEol();
    }

    void drawMarks() {
        const char up[2] = {static_cast<char>(top_ > 0 ? 30 : 186), 0};
        const bool more = top_ + visible_ < static_cast<int>(lines_.size());
        const char down[2] = {static_cast<char>(more ? 31 : 186), 0};
        const uint8_t border = colour(COLOUR_MESSAGES);
        win_.printGlyphs(HELP_LINE_WIDTH, 0, up, border);
        win_.printGlyphs(HELP_LINE_WIDTH, visible_ - 1, down, border);
    }

    // The next key; automatic scrolling makes its keys up without reading
    // input. 0: nothing to do this pass.
    int nextKey() {
        if (scrollStep_ != 0) {
            flushScreen();
            sys::InputEvent waiting;
            // The event is only peeked at, so the next call, with scrolling off, reads and handles
            // it.
            if (eventSource().peek(waiting)) {
                scrollStep_ = 0;
                return 0;
            }
            pause(config().ScrollDelay);
            const int key = scrollStep_ > 0 ? kDown : kUp;
            // A step of 2 or -2 turns the arrow into its page key: 1080 becomes 1081, 1072 becomes
            // 1073.
            return scrollStep_ > 1 || scrollStep_ < -1 ? key + 1 : key;
        }
        uint8_t scan = 0;
        MouseEvent mouse;
        const int code = readEvent(&scan, &mouse);
        if (code == 0) return 1000 + scan;
        if (code != KEY_MOUSE) return code;
        const bool inside = win_.contains(mouse);
        if (inside) {
            if (mouse.kind <= 4) {
                const int third = visible_ / 3;
                // With 18 visible rows a third is 6: mouse.row 0 to 5 scrolls up, 13 to 17 down,
                // and 6 to 12 gives no scrolling.
                int step = mouse.row > 2 * third ? 1 : mouse.row < third ? -1 : 0;
                if (mouse.kind == 1 || mouse.kind == 3) step *= 2;
                scrollStep_ = step;
            }
        } else if (mouse.kind == 5) {
            return kEsc;
        }
        return 0;
    }

    int topic_;
    const std::vector<std::string>& lines_;
    int visible_;
    int top_ = 0;
    int scrollStep_ = 0;
    Win win_;
};

}  // namespace

// The old data is dropped first, so a failed load leaves none rather than a stale copy. data is
// set only after a complete read.
void loadHelp() {
    delete data;
    data = nullptr;
    const Estring beside = programFile(HELP_FILE_KIND);
    auto bytes = std::make_unique<std::vector<uint8_t>>();
    if (readWhole(beside, *bytes)) {
        data = bytes.release();
        return;
    }
    const Estring installed = installedHelpFile(beside);
    if (!installed.empty() && readWhole(installed, *bytes)) data = bytes.release();
}

void showHelp(int topic) {
    if (!data) {
        messageBox("Help not loaded", "", MB_OK);
        return;
    }
    // A topic without a record gets the page of topic 30000; cut data can give no lines at all,
    // which opens an empty window.
    const HelpPage page = findHelpPage(data->data(), data->size(), topic);
    setCursorSize(0);
    HelpWindow window(topic, page);
    window.run();
}

// F1 as an exit key makes run return; the loop shows the topic and runs the same dialog object
// again until another key ends it.
int runDialogWithHelp(Dialog& dialog, int topic) {
    dialog.addExitKey(kF1);
    for (;;) {
        const int key = dialog.run();
        if (key != kF1) return key;
        showHelp(topic);
    }
}

const uint8_t* helpData() { return data ? data->data() : nullptr; }
size_t helpDataSize() { return data ? data->size() : 0; }

// The old block is freed before the copy is made, so bytes must not point into it. Pointers from
// helpData end here too.
void setHelpData(const uint8_t* bytes, size_t size) {
    delete data;
    data = bytes ? new std::vector<uint8_t>(bytes, bytes + size) : nullptr;
}
