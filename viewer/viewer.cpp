#include "viewer/viewer.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "dialogs/message_box.h"
#include "panels/resolve_path.h"
#include "foundation/os_services.h"
#include "platform/input_event.h"
#include "screen/event_source.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "foundation/config.h"
#include "viewer/random_file.h"
#include "viewer/viewer_keys.h"
#include "viewer/viewer_session.h"
#include "viewer/viewer_state.h"

namespace {

ViewerHooks hooks;

// How often a followed file is looked at: five times a second, so that a
// line written shows within a fifth of a second. With inotify a look is one
// read of its queue; without, a stat of the file and of its name.
constexpr int followCheckMs = 200;

// A press on the key bar, waiting for its release on the same label.
struct KeyBarPress {
    int slot = -1;
    bool right = false;
};

int keyBarSlot(int col) {
    int w = screenCols / 10;
    int slot = w > 0 ? (col + 1) / w : 0;
    return slot > 9 ? 9 : slot;
}

// The key a click on a key-bar label stands for.
int keyBarKey(int slot, bool right, uint16_t shift) {
    if (right || (shift & (sys::SHIFT_ALT | sys::SHIFT_LEFT | sys::SHIFT_RIGHT))) return VK_SHIFT_F1 + slot;
    if (shift & sys::SHIFT_CTRL) return VK_CTRL_F1 + slot;
    return VK_F1 + slot;
}

// The key a press or drag in the text area repeats; 0 in the middle.
int autoScrollKey(const MouseEvent& m) {
    const int t = screenRows / 3, u = screenCols / 3;
    const bool right = m.kind == 1 || m.kind == 3;
    if (m.row > 2 * t) return right ? VK_PGDN : VK_DOWN;
    if (m.row < t) return right ? VK_PGUP : VK_UP;
    if (m.col < u) return right ? VK_CTRL_LEFT : VK_LEFT;
    if (m.col > 2 * u) return right ? VK_CTRL_RIGHT : VK_RIGHT;
    return 0;
}

bool eventWaiting() {
    sys::InputEvent e;
    return eventSource().peek(e);
}

void pause(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A resize while the viewer is open: its window takes the whole new screen
// and the page, the status line and the key bar are drawn again at once.
class ViewerResize : public ResizeListener {
public:
    explicit ViewerResize(ViewerSession& v) : v_(v) {}
    void screenResized() override {
        v_.window.relocate(0, 0, screenCols - 1, screenRows - 1, colour(COLOUR_FILE_VIEWER));
        v_.drawKeyBar();
        if (v_.following)
            v_.showEnd();
        else
            v_.redraw();
        v_.drawStatus();
    }

private:
    ViewerSession& v_;
};

void runSession(ViewerSession& v) {
    ViewerResize resize(v);
    ResizeListening listening(&resize);
    KeyBarPress press;
    int autoKey = 0;
    bool extraPause = false;
    int rows = screenRows, cols = screenCols;
    while (!v.leaving) {
        if (rows != screenRows || cols != screenCols) {
            // The terminal changed size: lay the page out again for it.
            rows = screenRows;
            cols = screenCols;
            v.drawKeyBar();
            if (v.following)
                v.showEnd();
            else
                v.redraw();
        }
        if (v.following) v.followTick();
        v.drawStatus();
        int key = 0;
        if (autoKey) {
            // Scrolling goes on while the button is held still; the next
            // event stops it (and is then read normally).
            flushScreen();
            if (eventWaiting()) {
                autoKey = 0;
                continue;
            }
            if (extraPause) {
                pause(100);
                extraPause = false;
            }
            pause(config().ScrollDelay);
            if (eventWaiting()) {
                autoKey = 0;
                continue;
            }
            key = autoKey;
        } else {
            uint8_t scan = 0;
            MouseEvent mouse;
            int code = v.following ? readEventWithin(&scan, &mouse, followCheckMs) : readEvent(&scan, &mouse);
            if (code == KEY_NONE) continue;  // time to look at the followed file
            if (code == KEY_MOUSE) {
                if (mouse.row == screenRows - 1) {
                    if (mouse.kind == 0 || mouse.kind == 1) {
                        press.slot = keyBarSlot(mouse.col);
                        press.right = mouse.kind == 1;
                    } else if ((mouse.kind == 5 || mouse.kind == 6) && press.slot >= 0) {
                        if (keyBarSlot(mouse.col) == press.slot)
                            key = keyBarKey(press.slot, press.right, mouse.shift);
                        press.slot = -1;
                    }
                } else if (mouse.kind <= 4 && mouse.row >= 1 && mouse.row <= screenRows - 2) {
                    key = autoScrollKey(mouse);
                    if (key) {
                        autoKey = key;
                        extraPause = mouse.kind == 1;
                    }
                }
                if (mouse.kind == 5 || mouse.kind == 6) autoKey = 0;
                if (!key) continue;
            } else if (code == 0) {
                key = 1000 + scan;
            } else if (code > 0 && code < 256) {
                key = code;
            } else {
                continue;  // shift changes, Ctrl+keypad digits
            }
        }
        // A file cut short while shown is laid out again at its new size
        // before the key acts on it.
        if (v.file.checkShrunk()) v.fileShrank();
        if (!v.handleKey(key)) autoKey = 0;
    }
}

}  // namespace

ViewerHooks& viewerHooks() { return hooks; }

int viewFile(const char* fileName, int64_t startOffset) {
    Estring fullName(fileName);
    if (resolvePath(fullName, nullptr) != 0) fullName = fileName;
    Win window(0, 0, screenCols - 1, screenRows - 1, colour(COLOUR_FILE_VIEWER));
    RandomFile file(fullName, 0);
    if (file.openError != 0) {
        Estring text;
        systemMessage(text, file.openError);
        messageBox(text, fullName, MB_OK);
        return 0;
    }
    file.followGrowth = true;
    const int32_t clock = config().Clock;
    config().Clock = 0;
    viewerShared().hexMode = 0;

    ViewerSession v(file, fullName, window);
    v.drawKeyBar();
    if (startOffset >= 0)
        v.showMatch(startOffset, viewerShared().searchString.length());
    else
        v.redraw();
    runSession(v);

    config().Clock = clock;
    return v.leaveKey;
}

int viewFileFromStartup(const char* fileName) { return viewFile(fileName, -1); }

