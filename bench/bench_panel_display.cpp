// Drawing a panel of 100,000 names and moving the cursor through it, under
// code page 437 (ASCII names) and under UTF-8 (Cyrillic, CJK and emoji names),
// through the terminal writer into a string, on 80 and 200 columns.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/config.h"
#include "panels/dir_entry.h"
#include "panels/panel_display.h"
#include "panels/read_panel.h"
#include "platform/codepage.h"
#include "screen/screen.h"
#include "panels/panel_state.h"

namespace {

constexpr int entryCount = 100000;

std::string nameOf(int i, bool utf8) {
    const std::string n = std::to_string(i);
    if (!utf8) return "file_" + n + ".txt";
    switch (i % 3) {
    case 0: return "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82_" + n + ".txt";  // Привет_
    case 1: return "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E_" + n + ".txt";              // 日本語_
    default: return "emoji\xF0\x9F\x98\x80_" + n + ".txt";
    }
}

// args: code page, screen columns, UTF-8 names (1) or ASCII ones (0).
void BM_PanelDrawAndCursor(benchmark::State& state) {
    const unsigned cp = static_cast<unsigned>(state.range(0));
    const int cols = static_cast<int>(state.range(1));
    sys::setCodePageSetting(cp);
    resetConfig();
    resetScreenForTest(50, cols);
    config().panelRows = computePanelRows(50, true);
    allocatePanels();
    PanelState& p = panels[0];
    p.side = 0;
    p.showing = true;
    p.setPath("C:\\BENCH");
    for (int i = 0; i < entryCount; ++i) {
        DirEntry* e = allocateDirEntry(nameOf(i, state.range(2) != 0).c_str());
        e->size = static_cast<uint64_t>(i) * 37;
        e->attributes = 0x20;
        appendEntry(p, e);
    }
    makePanelWindow(p);
    for (auto _ : state) {
        p.top = 0;
        p.cursorRow = 0;
        redrawPanel(p);
        flushScreen();
        // One page of cursor steps, then a jump by a page at a time to the end.
        for (int i = 0; i < 100; ++i) {
            drawCursor(panels, 0, false);
            movePanelCursor(p, 1);
            drawCursor(panels, 0, true);
            flushScreen();
        }
        for (int i = 0; i < 200; ++i) {
            movePanelCursor(p, entryCount / 200);
            drawCursor(panels, 0, true);
            flushScreen();
        }
        screenTestOutput().clear();
    }
    destroyPanelWindow(p);
    releasePanels();
    sys::setCodePageSetting(0);
}

}  // namespace

BENCHMARK(BM_PanelDrawAndCursor)
    ->Args({437, 80, 0})
    ->Args({1208, 80, 0})
    ->Args({1208, 80, 1})
    ->Args({437, 200, 0})
    ->Args({1208, 200, 0})
    ->Args({1208, 200, 1})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
