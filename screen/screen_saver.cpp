#include <optional>
#include <random>

#include "platform/input_event.h"
#include "screen/event_source.h"
#include "screen/input.h"
#include "foundation/config.h"
#include "screen/screen.h"
#include "screen/window.h"

namespace {

constexpr int STARS = 50;
constexpr int TICK_MS = 200;
constexpr int SAVER_COLOUR = 10;  // "Screen Saver"

}  // namespace

void screenSaver(EventSource& source) {
    uint32_t saved = saveConsoleState();
    std::optional<sys::InputEvent> resized;
    std::mt19937 rng(static_cast<uint32_t>(source.nowMs()));
    setCursorSize(0);
    {
        // Full screen, no border, no shadow: saves and clears what is shown.
        Win w(0, 0, screenCols - 1, screenRows - 1, colour(SAVER_COLOUR), -1, true);
        struct Star { int x, y; } stars[STARS];
        int count = 0, next = 0;
        auto place = [&](Star& s) {
            s.x = static_cast<int>(rng() % static_cast<unsigned>(screenCols));
            s.y = static_cast<int>(rng() % static_cast<unsigned>(screenRows));
            w.print(s.x, s.y, ".");
        };
        for (;;) {
            if (count < STARS) {
                place(stars[count++]);
            } else {
                Star& s = stars[next];
                if (rng() % 20 == 0) {
                    w.print(s.x, s.y, "*");
                } else {
                    w.print(s.x, s.y, " ");
                    place(s);
                }
                next = (next + 1) % STARS;
            }
            flushScreen();
            sys::InputEvent ev;
            if (!source.next(ev, TICK_MS)) continue;
            // Any key (consumed) or mouse event ends it; so does a new size,
            // which is applied once the screen under the stars is back.
            if (ev.kind == sys::InputKind::RESIZE) resized = ev;
            if (ev.kind == sys::InputKind::KEY || ev.kind == sys::InputKind::SHIFT ||
                ev.kind == sys::InputKind::POINTER || ev.kind == sys::InputKind::PASTE || resized)
                break;
        }
    }
    restoreConsoleState(saved);
    if (resized) terminalResized(resized->value, resized->value2);
    flushScreen();
}
