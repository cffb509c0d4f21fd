/*
 * Lets the user pick a drive for a panel and moves the panel there. driveDialog runs the key and
 * mouse loop over a line of letters, while a thread started for the highlighted letter reads the
 * volume label and writes it into the window. Dialog and threads share one TLabelShow, and its
 * mutex keeps their drawing apart. chooseDrive hands the chosen letter to selectDrive, which makes
 * the drive current, prompting again on errors, and then resets and rereads the panel.
 */
#include "panels/drive_dialog.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "panels/change_dir.h"
#include "foundation/os_services.h"
#include "panels/panel_display.h"
#include "panels/panel_hooks.h"
#include "panels/panel_state.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "foundation/config.h"


namespace {

// Codes above 1000 are 1000 plus the scan code, as the dialog loop forms them when readEvent gives
// 0: scan 75 becomes 1075, the left arrow.
constexpr int
    KEY_ENTER_CODE = 13, KEY_ESC_CODE = 27,
    KEY_HOME_CODE = 1071, KEY_LEFT_CODE = 1075, KEY_RIGHT_CODE = 1077, KEY_END_CODE = 1079;
constexpr int kLabelRow = 4;
constexpr int kLineRow = 3;

// The label display shared by the dialog and its label threads; the threads
// keep it alive, and draw only while `letter` is still theirs.
struct TLabelShow {
    Win* window = nullptr;
    char letter = 0;
    MutexSem mutex;
};

// Label threads still running, for waitForDriveLabels.
std::mutex runningLock;
std::condition_variable runningDone;
int runningLabels = 0;

struct LabelJob {
    std::shared_ptr<TLabelShow> show;
    char letter;
};

// A slow drive's answer for a letter no longer highlighted is dropped here. The row is blanked
// first, so a short label leaves no remains of a longer one.
void drawLabel(TLabelShow& show, char letter, const char* text) {
    show.mutex.request();
    if (show.letter == letter && show.window) {
        Win& w = *show.window;
        const int width = w.right - w.left - 1;
        w.print(0, kLabelRow, Estring(width, ' ').c_str());
        if (*text) w.printCentred(kLabelRow, text);
    }
    show.mutex.release();
}

void labelThread(void* argument) {
    // The thread owns the job and through it a share of the display, which therefore outlives a
    // dialog that has already returned.
    std::unique_ptr<LabelJob> job(static_cast<LabelJob*>(argument));
    drawLabel(*job->show, job->letter, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    uint32_t serial = 0;
    Estring label;
    if (driveSerialAndLabel(job->letter, serial, label) != 0) label = Estring();
    drawLabel(*job->show, job->letter, label.c_str());
    // The share is given up before the count drops, so once waitForDriveLabels returns no label
    // thread still holds a display.
    job.reset();
    std::lock_guard<std::mutex> hold(runningLock);
    if (--runningLabels == 0) runningDone.notify_all();
}

void showLabelOf(const std::shared_ptr<TLabelShow>& show, char letter) {
    show->mutex.request();
    show->letter = letter;
    show->mutex.release();
    auto* job = new LabelJob{show, letter};
    {
        // Counted before the thread starts; a quick one could otherwise lower the count to -1, and
        // a wait could miss it.
        std::lock_guard<std::mutex> hold(runningLock);
        ++runningLabels;
    }
    // On 0 no thread took the job over, so it is freed here and the count taken back.
    if (beginThread(&labelThread, job) == 0) {
        delete job;
        std::lock_guard<std::mutex> hold(runningLock);
        --runningLabels;
    }
}

// Folds a key to 'A'-'Z', or gives 0. The range test matters for extended codes: 1089 cut to a
// byte would be 65 and pass for 'A'.
char upperLetter(int key) {
    if (key < 1 || key > 255) return 0;
    const char c = static_cast<char>(upperCase[static_cast<uint8_t>(key)]);
    return c >= 'A' && c <= 'Z' ? c : 0;
}

struct LetterLine {
    Estring text;
    int spacing = 3;
    char letters[27] = {};
    int count = 0;
    // Follows the layout of driveLetterLine: one leading blank, then equal cells. With spacing 3,
    // letter 2 is at column 7.
    int column(int i) const { return 1 + i * spacing; }
    // The letter whose cell holds column x of the line, or -1.
    int at(int x) const {
        for (int i = 0; i < count; ++i) {
            // At spacing 3 the blanks beside a letter belong to it, so the letter at column 4
            // answers for 3 to 5; closer letters answer only for their own column.
            const int pad = spacing == 3 ? 1 : 0;
            if (x >= column(i) - pad && x <= column(i) + pad) return i;
        }
        return -1;
    }
};

void drawLine(TLabelShow& show, Win& w, const LetterLine& line, int x0, int highlighted) {
    show.mutex.request();
    // Printing the whole line wipes the previous highlight before the new cell goes over it.
    w.print(x0, kLineRow, line.text.c_str());
    const int pad = line.spacing == 3 ? 1 : 0;
    const char cell[4] = {' ', line.letters[highlighted], pad ? ' ' : '\0', 0};
    // A padded cell starts one column early as blank, letter, blank; without padding, cell + 1
    // skips the first blank and prints the letter alone.
    w.print(x0 + line.column(highlighted) - pad, kLineRow, pad ? cell : cell + 1, colour(COLOUR_INPUT_FIELDS));
    show.mutex.release();
}

// The retry prompt: the next letter to try, or 0 on Esc.
char retryPrompt(char letter) {
    Win w(-1, -2, 48, 4, colour(COLOUR_ERRORS), colour(COLOUR_ERRORS));
    const char* second = "ESC to abort or a new drive letter:";
    auto draw = [&] {
        w.print(1, 0, "Error reading drive. Press ENTER to retry,");
        w.print(1, 1, second);
        const char text[3] = {letter, ' ', 0};
        const int x = 1 + static_cast<int>(std::char_traits<char>::length(second)) + 1;
        w.print(x, 1, text, colour(COLOUR_INPUT_FIELDS));
        w.moveCursor(x + 1, 1);
    };
    // A resize: centred again and drawn at once.
    OnResize resize([&] {
        w.relocate(-1, -2, 48, 4, colour(COLOUR_ERRORS), colour(COLOUR_ERRORS));
        draw();
    });
    for (;;) {
        draw();
        setCursorSize(10);
        uint8_t scan = 0;
        MouseEvent mouse;
        const int key = readEvent(&scan, &mouse);
        if (key == KEY_ESC_CODE) {
            setCursorSize(0);
            return 0;
        }
        // Enter tries the same drive again, while a letter key leaves at once with the new one.
        if (key == KEY_ENTER_CODE) break;
        if (char c = upperLetter(key)) {
            letter = c;
            break;
        }
    }
    setCursorSize(0);
    return letter;
}

// The drive's current directory made current; its root when that is gone.
bool enterDrive(char letter, Estring& dir) {
    if (currentDirectory(dir, letter) != 0 || dir.length() == 0) return false;
    unsigned rc = setCurrentPath(dir);
    // Code 3 is "path not found", the one error answered with the root. Others count as failure,
    // and selectDrive prompts.
    if (rc == 3) {
        char root[4] = {letter, ':', '\\', 0};
        dir = root;
        rc = setCurrentPath(dir);
    }
    return rc == 0;
}

}  // namespace

// letters needs room for 27 characters: 26 drives and the NUL. Bit 0 of the map is A, so 0x0C
// gives C and D.
Estring driveLetterLine(uint32_t driveMap, int& spacing, char* letters) {
    int count = 0;
    for (int i = 0; i < 26; ++i)
        if (driveMap & (1u << i)) letters[count++] = static_cast<char>('A' + i);
    letters[count] = 0;
    // Keeps the line short: 12 letters at spacing 3 and 18 at spacing 2 both take 37 columns, 26
    // at spacing 1 take 27.
    spacing = count <= 12 ? 3 : count <= 18 ? 2 : 1;
    Estring line(1, ' ');
    for (int i = 0; i < count; ++i) line += Estring(1, letters[i]) + Estring(spacing - 1, ' ');
    return line;
}

char driveDialog(int side, char current) {
    LetterLine line;
    line.text = driveLetterLine(logicalDrives(), line.spacing, line.letters);
    while (line.letters[line.count]) ++line.count;
    // Leaving here also keeps the modulo steps below from dividing by zero.
    if (line.count == 0) return 0;

    const int inner = line.text.length() > 18 ? line.text.length() : 18;
    const int width = inner + 4;
    // Centred over the panel, kept on the screen.
    auto left = [&] {
        int x = panelLeft(side) + (panelWidthOf(side) - width) / 2;
        // A shadow needs two more columns. On 80 columns, a window 41 wide wanted at 40 moves to
        // 37 with shadows and to 39 without.
        if (config().Shadows && x + width + 2 > screenCols) x = screenCols - width - 2;
        if (x + width > screenCols) x = screenCols - width;
        return x < 0 ? 0 : x;
    };
    const int attribute = colour(COLOUR_MESSAGES);
    auto show = std::make_shared<TLabelShow>();
    int x = left();
    auto* w = new Win(x, 5, x + width - 1, 11, attribute, attribute);
    const int x0 = (w->right - w->left - 1 - line.text.length()) / 2;
    char title[32];
    std::snprintf(title, sizeof title, "Choose %s drive:", side ? "right" : "left");
    w->printCentred(1, title);
    show->window = w;

    int highlighted = 0;
    for (int i = 0; i < line.count; ++i)
        if (line.letters[i] == upperLetter(static_cast<uint8_t>(current))) highlighted = i;
    char chosen = 0;
    int shown = -1;
    // A resize: the window is placed again over its panel and drawn at once.
    OnResize resize([&] {
        show->mutex.request();
        x = left();
        w->relocate(x, 5, x + width - 1, 11, attribute, attribute);
        w->printCentred(1, title);
        show->mutex.release();
        drawLine(*show, *w, line, x0, highlighted);
        // The loop asks for a label only when the highlight moves, so the replaced window has to
        // ask for its own.
        showLabelOf(show, line.letters[highlighted]);
    });
    for (bool done = false; !done;) {
        drawLine(*show, *w, line, x0, highlighted);
        // Keys that leave the highlight where it is start no further thread.
        if (shown != highlighted) {
            showLabelOf(show, line.letters[highlighted]);
            shown = highlighted;
        }
        uint8_t scan = 0;
        MouseEvent mouse;
        int key = readEvent(&scan, &mouse);
        if (key == 0) key = 1000 + scan;
        switch (key) {
            // Adding the count first avoids a negative remainder: of five letters, 0 steps left to
            // 4.
            case KEY_LEFT_CODE: highlighted = (highlighted + line.count - 1) % line.count; break;
            case KEY_RIGHT_CODE: highlighted = (highlighted + 1) % line.count; break;
            case KEY_HOME_CODE: highlighted = 0; break;
            case KEY_END_CODE: highlighted = line.count - 1; break;
            case KEY_ENTER_CODE: chosen = line.letters[highlighted]; done = true; break;
            case KEY_ESC_CODE: done = true; break;
            case KEY_MOUSE: {
                // Kind 6 takes the highlighted letter wherever the pointer is. Kind 5 ends the
                // dialog in any case, with a choice only when it falls on a letter.
                if (mouse.kind == 6) {
                    chosen = line.letters[highlighted];
                    done = true;
                } else if (mouse.kind == 5) {
                    const bool inside = w->contains(mouse);
                    const int i = inside && mouse.row == kLineRow ? line.at(mouse.col - x0) : -1;
                    if (i >= 0) chosen = line.letters[i];
                    done = true;
                }
                break;
            }
            default:
                if (char c = upperLetter(key)) {
                    for (int i = 0; i < line.count; ++i)
                        if (line.letters[i] == c) {
                            chosen = c;
                            done = true;
                        }
                }
                break;
        }
    }
    // Waits out a label thread that is drawing; later ones find no window and leave the deleted
    // one alone.
    show->mutex.request();
    show->letter = 0;
    show->window = nullptr;
    delete w;
    show->mutex.release();
    return chosen;
}

// drive counts from 1 for A. Mode 0 switches a hidden panel on and reads it, mode 1 only reads,
// and other modes just change the record. Gives -1, with the panel record unchanged, when the user
// gives up.
int selectDrive(int side, int drive, int mode) {
    PanelState& p = panels[side];
    char letter = static_cast<char>('A' + drive - 1);
    Estring dir;
    while (!enterDrive(letter, dir)) {
        letter = retryPrompt(letter);
        if (letter == 0) return -1;
    }
    // Compared now, because setPath below overwrites the old drive letter.
    const bool otherDrive = upperLetter(static_cast<uint8_t>(p.path[0])) != letter;
    if (p.archive) releaseArchiveChain(p);
    p.setPath(dir.c_str());
    if (otherDrive || p.panelType == PANEL_INFO) {
        p.taggedCount = 0;
        p.taggedBytes = 0;
        for (int i = 0; i < p.count; ++i) p.entries[i]->tagged = 0;
        p.panelType = PANEL_FILES;
        p.top = 0;
        p.cursorRow = 0;
    }
    // A tree panel takes the other panel's style, or full when both show trees.
    if (p.style == STYLE_TREE) {
        const uint8_t other = otherPanel(p).style;
        p.style = other == STYLE_TREE ? uint8_t(STYLE_FULL) : other;
    }
    p.cursorDepth = -1;
    // A panel switched on is read at once (a panel that is off only marks its read as deferred).
    const bool switchOn = mode == 0 && !p.showing;
    if (switchOn) {
        p.showing = true;
        makePanelWindow(p);
    }
    if (mode == 0 || mode == 1) changePanelDir(panels, side, "");
    // The new listing replaces the old one on the screen at once (title,
    // entries, status line), not at the next full redraw.
    if (switchOn || ((mode == 0 || mode == 1) && p.showing)) redrawPanel(p);
    return 0;
}

void waitForDriveLabels() {
    // The count is tested before sleeping, so with no label thread running this returns at once.
    std::unique_lock<std::mutex> hold(runningLock);
    runningDone.wait(hold, [] { return runningLabels == 0; });
}

void chooseDrive(int side) {
    const char letter = driveDialog(side, panels[side].path[0]);
    if (!letter) return;
    selectDrive(side, driveNumber(letter), 0);
    // selectDrive changes the current directory even for the inactive panel, so the active panel's
    // disk directory is made current again.
    if (side != activeSide()) setCurrentPath(panelDiskDirectory(panels[activeSide()]));
}
