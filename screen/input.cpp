#include "screen/input.h"

#include "platform/codepage.h"
#include "platform/glyphs.h"
#include "platform/key_decoder.h"
#include "platform/input_reader.h"
#include "platform/key_tables.h"
#include "platform/terminal.h"
#include "screen/event_source.h"
#include "screen/screen.h"
#include "screen/window.h"

bool scrollLockOn = false;

namespace {

struct InputState {
    uint16_t shift = 0;        // the last reported shift word: keys held and lock states
    bool pointerShown = false;
    int mouseCol = 0, mouseRow = 0;
    bool ambiguous = false;
    bool havePaste = false;
    std::string paste;
    bool allMotion = false;
    // No real second equals -1, so the first pass after a reset draws the clock at once.
    int64_t lastSecond = -1;   // of the last waiting pass, for the clock
};
InputState state;

// The saver needs more than this many passes as well as the idle minutes, so it cannot start on
// the first polls of a call.
constexpr int PASSES_BEFORE_SAVER = 50;
constexpr int QUICK_PASSES = 100;
constexpr int QUICK_WAIT_MS = 5, SLOW_WAIT_MS = 105;

// Ctrl with keypad 7 gives 307, or 407 when either Shift is held as well. Other keys without a
// character give 0, and the caller then goes by the scan code.
int keyCode(const sys::KeyEvent& k) {
    if (k.ch == 0) {
        int d = sys::keys::keypadDigitOfCtrlScan(k.scan);
        if (d >= 0) return ((k.shift & (sys::SHIFT_LEFT | sys::SHIFT_RIGHT)) ? KEY_CTRL_SHIFT_KEYPAD : KEY_CTRL_KEYPAD) + d;
    }
    if (k.ch == 0xE0 && k.scan != 0) return 0;  // grey cursor key; a typed 0xE0 has no scan code
    return k.ch;
}

// Keys made from the wheel are never twins: each notch must move its lines.
bool sameKey(const sys::InputEvent& a, const sys::InputEvent& b) {
    // Testing the flags of both events keeps a break or a wheel notch from being merged, whichever
    // side it is on.
    return b.kind == sys::InputKind::KEY && a.key.ch == b.key.ch && a.key.scan == b.key.scan &&
           a.key.shift == b.key.shift && !((a.key.flags | b.key.flags) & (sys::KEY_BREAK | sys::KEY_WHEEL));
}

}  // namespace

InputHooks& inputHooks() {
    static InputHooks hooks;
    return hooks;
}

// The size has to be settled first, by the hook or by the screen itself, because listeners lay
// themselves out from the new screenRows and screenCols.
void terminalResized(int rows, int cols) {
    InputHooks& hooks = inputHooks();
    if (hooks.resized) {
        hooks.resized(rows, cols);
    } else {
        adoptTerminalSize();
        repaintScreen();
    }
    // Whatever is open on top lays itself out again at the new size.
    notifyResizeListeners();
}

uint16_t currentShiftState() { return state.shift; }
bool lastKeyAmbiguous() { return state.ambiguous; }

// The flag, not the text, says whether a paste is waiting, so an empty paste still counts. When
// there is none, out is left untouched.
bool takePastedText(std::string& out) {
    if (!state.havePaste) return false;
    out = std::move(state.paste);
    state.paste.clear();
    state.havePaste = false;
    return true;
}

void resetInputState() {
    state = InputState{};
    scrollLockOn = false;
}

namespace {

// timeoutMs < 0: wait as long as it takes.
int waitForEvent(uint8_t* scan, MouseEvent* mouse, int timeoutMs) {
    EventSource& src = eventSource();
    InputHooks& hooks = inputHooks();
    int saver = hooks.saverMinutes ? hooks.saverMinutes() : 0;
    if (saver < 1) saver = 0;  // off; a negative value would start it at once
    if ((saver != 0) != state.allMotion) {
        state.allMotion = saver != 0;
        src.wantAllMotion(state.allMotion);
    }
    const int64_t startMs = src.nowMs();
    int64_t idleStart = startMs / 1000;
    if (state.pointerShown) showMousePointer();

    for (int passes = 1;; ++passes) {
        flushScreen();  // what was drawn, and the cursor
        int waitMs = passes == 1 ? 0 : passes <= QUICK_PASSES ? QUICK_WAIT_MS : SLOW_WAIT_MS;
        if (timeoutMs >= 0 && passes > 1) {
            // A caller that comes back every few hundred milliseconds would
            // never leave the quick passes: it waits the slow way, to its time.
            const int64_t left = startMs + timeoutMs - src.nowMs();
            if (left <= 0) return KEY_NONE;
            waitMs = left < SLOW_WAIT_MS ? static_cast<int>(left) : SLOW_WAIT_MS;
        }
        sys::InputEvent ev;
        bool got = src.next(ev, waitMs);
        int64_t now = src.nowMs() / 1000;
        if (now != state.lastSecond) {
            state.lastSecond = now;
            if (hooks.drawClock) hooks.drawClock();
        }
        if (hooks.idle) hooks.idle();
        if (!got) {
            if (saver != 0 && passes > PASSES_BEFORE_SAVER && (now - idleStart) / 60 >= saver) {
                hideMousePointer();
                if (hooks.runScreenSaver) hooks.runScreenSaver();
                else screenSaver(src);
                idleStart = src.nowMs() / 1000;
                passes = 0;
            }
            continue;
        }

        switch (ev.kind) {
        case sys::InputKind::KEY: {
            if (ev.key.flags & sys::KEY_BREAK) {
                if (hooks.ctrlBreak) hooks.ctrlBreak();
                continue;
            }
            // A backlog of auto-repeated cursor and function keys collapses.
            sys::InputEvent following;
            if ((ev.key.ch == 0 || ev.key.ch == 0xE0) && ev.key.scan > 50 && src.peek(following) &&
                sameKey(ev, following))
                continue;
            state.shift = static_cast<uint16_t>((state.shift & sys::SHIFT_KEYS) | (ev.key.shift & sys::SHIFT_LOCKS));
            state.ambiguous = ev.key.flags & sys::KEY_AMBIGUOUS;
            state.pointerShown = false;
            hideMousePointer();
            scrollLockOn = ev.key.shift & sys::SHIFT_SCROLL;
            if (mouse) mouse->shift = ev.key.shift;
            if (scan) *scan = ev.key.scan;
            return keyCode(ev.key);
        }
        case sys::InputKind::SHIFT:
            if (((ev.shift ^ state.shift) & sys::SHIFT_KEYS) == 0) {
                state.shift = ev.shift;
                continue;
            }
            state.shift = ev.shift;
            scrollLockOn = ev.shift & sys::SHIFT_SCROLL;
            if (mouse) mouse->shift = ev.shift;
            if (scan) *scan = 0;
            return KEY_SHIFT_CHANGE;
        case sys::InputKind::POINTER: {
            const sys::PointerEvent& p = ev.pointer;
            state.mouseCol = p.col;
            state.mouseRow = p.row;
            idleStart = now;
            passes = 0;
            if (p.kind == sys::MOUSE_MOVED) {
                // The top-right corner starts the screen saver at once.
                if (p.col == screenCols - 1 && p.row == 0) idleStart = 0;
                continue;
            }
            if (mouse) *mouse = {p.kind, p.col, p.row, static_cast<uint16_t>(p.shift | (state.shift & sys::SHIFT_LOCKS))};
            if (scan) *scan = 0;
            state.pointerShown = true;
            return KEY_MOUSE;
        }
        case sys::InputKind::PASTE:
            // The pasted text is the clipboard for one read, then Shift+Ins fetches it.
            state.paste = std::move(ev.text);
            state.havePaste = true;
            state.pointerShown = false;
            if (mouse) mouse->shift = static_cast<uint16_t>(sys::SHIFT_LEFT | (state.shift & sys::SHIFT_LOCKS));
            if (scan) *scan = 0x52;
            return 0;
        case sys::InputKind::RESIZE:
            terminalResized(ev.value, ev.value2);
            continue;
        default:
            continue;
        }
    }
}

}  // namespace

int readEvent(uint8_t* scan, MouseEvent* mouse) { return waitForEvent(scan, mouse, -1); }

int readEventWithin(uint8_t* scan, MouseEvent* mouse, int timeoutMs) {
    return waitForEvent(scan, mouse, timeoutMs < 0 ? 0 : timeoutMs);
}

// Stops at the first real key and leaves later ones queued, so an Esc behind another key is found
// only by a further call. Mouse events, pastes and breaks met on the way are dropped.
bool escPressed() {
    EventSource& src = eventSource();
    sys::InputEvent ev;
    while (src.next(ev, 0)) {
        if (ev.kind == sys::InputKind::SHIFT) {
            state.shift = ev.shift;
            continue;
        }
        // A resize is no key: it must not be lost while a long operation polls.
        if (ev.kind == sys::InputKind::RESIZE) {
            terminalResized(ev.value, ev.value2);
            continue;
        }
        if (ev.kind != sys::InputKind::KEY || (ev.key.flags & sys::KEY_BREAK)) continue;
        return ev.key.ch == 0x1B;
    }
    return false;
}

unsigned startInput() {
    sys::InputReaderOptions o;
    // Runs for each character and asks for the code page anew. Under 1208, which is UTF-8, the
    // decoder is told to deliver text as UTF-8 instead of a single code-page byte.
    o.toCodePage = [](char32_t c) {
        if (sys::processCodePage() == 1208) return sys::KeyDecoder::TEXT_AS_UTF8;
        return sys::codePageFromUnicode(c);
    };
    o.onHangUp = sys::hangUp;
    return sys::inputReader().start(sys::terminal(), o);
}

void stopInput() { sys::inputReader().stop(); }
void suspendInput() { sys::inputReader().park(); }
void resumeInput() { sys::inputReader().unpark(); }
void putBackInput(const std::string& bytes) { sys::inputReader().putBack(bytes); }
