/*
 * Draws the window of a running copy or move and keeps it current. setupProgressWindow writes the
 * names and registers a resize callback; showCopyProgress then repaints the bar and times from the
 * counters in CopyProgress, and closeProgressWindow takes it all down. The window, the callback
 * and the time of the last flush live in that struct, so it must outlive the callback.
 */
#include "fileops/copy_progress.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dialogs/message_lines.h"
#include "foundation/os_services.h"
#include "panels/number_format.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "foundation/config.h"
#include "foundation/display_text.h"

namespace {

// The end of text that fits in n cells.
Estring lastChars(const char* text, int n) { return Estring(text + tailForCells(text, n)); }

// Without force the screen is sent at most once in 0.05 seconds, so that frequent progress calls
// do not slow the copy.
void flushNow(CopyProgress& p, bool force) {
    const double now = secondsNow();
    if (!force && now - p.lastFlush < 0.05) return;
    p.lastFlush = now;
    flushScreen();
}

}  // namespace

void setupProgressWindow(CopyProgress& p, const char* verb, const char* source, const char* target, int n,
                         int count, bool cutLeft) {
    const Estring s = cutLeft ? lastChars(source, 72) : shortenPath(source, 70);
    const Estring t = cutLeft ? lastChars(target, 72) : shortenPath(target, 70);
    char items[40] = "";
    if (count > 1) std::snprintf(items, sizeof items, "(%d of %d)", n, count);
    int w = std::max({35, displayWidth(s.c_str()), displayWidth(t.c_str()), int(std::strlen(items))});
    // An odd width is rounded up before two cells are added: 35 gives 38, a window 40 wide and a
    // bar of 36.
    w = w + (w % 2) + 2;
    if (p.window && p.window->right - p.window->left + 1 >= w + 2) {
        p.window->clear();
    } else {
        delete p.window;
        const int c = colour(COLOUR_MESSAGES);
        p.window = new Win(-1, -3, w + 2, 9, c, c);
    }
    const Estring verbText(verb), itemsText(items);
    // The strings are captured by value because the resize callback runs after this function has
    // returned.
    auto texts = [&p, verbText, s, t, itemsText, count] {
        p.window->print(1, 0, verbText);
        p.window->print(1, 1, s);
        p.window->print(1, 2, "to");
        p.window->print(1, 3, t);
        if (count > 1) p.window->print(1, 4, itemsText);
    };
    texts();
    // A resize while the window is open: centred again with its texts and bar.
    p.relayout.reset();
    p.relayout = std::make_shared<OnResize>([&p, texts] {
        const int c = colour(COLOUR_MESSAGES);
        p.window->relocate(-1, -3, p.window->right - p.window->left + 1, 9, c, c);
        texts();
        showCopyProgress(&p);
        flushNow(p, true);
    });
    showCopyProgress(&p);
    flushNow(p, false);
}

// Both elapsed and done are divisors and must be above zero, which showCopyProgress checks. For 75
// seconds and 3,000,000 of 9,000,000 bytes the time is 1:15, the rate 40,000 and the ETA 6,000,000
// * 75 / 3,000,000 = 150 seconds, or 2:30.
Estring progressTimes(double elapsed, uint64_t done, uint64_t total) {
    const uint64_t bps = uint64_t(double(done) / elapsed);
    const uint64_t left = uint64_t(double(total > done ? total - done : 0) * elapsed / double(done));
    const int minutes = int(elapsed / 60.0);
    const int seconds = int(elapsed - 60.0 * minutes);
    char time[32], eta[32];
    std::snprintf(time, sizeof time, "%d:%02d", minutes, seconds);
    std::snprintf(eta, sizeof eta, "%d:%02d", int(left / 60), int(left % 60));
    const uint32_t shown = bps > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(bps);
    return (Estring("Time: ") + time).padRight(13) + (Estring("BPS: ") + formatCount(shown, 6)).padRight(12) +
           (Estring("ETA: ") + eta).padRight(10);
}

void showCopyProgress(CopyProgress* p) {
    if (!p || !p->window || p->total == 0) return;
    Win& w = *p->window;
    const int b = (w.right - w.left + 1) - 4;
    if (b <= 0) return;
    // With 36 cells, 50 of 200 fills 9. The limit keeps the loop inside the bar when done exceeds
    // total.
    const uint64_t filled = std::min<uint64_t>(p->done * uint64_t(b) / p->total, uint64_t(b));
    Estring bar(b, char(176));
    for (uint64_t i = 0; i < filled; ++i) bar[unsigned(i)] = char(219);
    w.printGlyphs(1, 5, bar);  // shades, never decoded as text
    if (p->startTime != 0) {
        const double elapsed = secondsNow() - p->startTime;
        if (elapsed > 0 && p->done != 0) w.print(1, 6, progressTimes(elapsed, p->done, p->total));
    }
    flushNow(*p, false);
}

void closeProgressWindow(CopyProgress& p) {
    // The callback draws through p.window, so it has to go before the window does.
    p.relayout.reset();
    delete p.window;
    p.window = nullptr;
    flushScreen();
}
