/*
 * Feeds hand-made mouse reports with explicit times to a MouseTracker and checks the list of
 * events that comes out. Each test keeps its tracker across calls, so button state and click
 * history carry over from one expectation to the next. Events are flattened to integers so that
 * pointer events and cursor keys can be compared in one vector.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/mouse_tracker.h"

using namespace sys;

namespace {

MouseReport press(int col, int row, uint8_t button = 0) { return {button, false, false, 0, col, row}; }
MouseReport release(int col, int row, uint8_t button = 0) { return {button, false, true, 0, col, row}; }
MouseReport drag(int col, int row, uint8_t button = 0) { return {button, true, false, 0, col, row}; }

std::vector<int> kinds(MouseTracker& t, std::initializer_list<std::pair<MouseReport, int>> reports) {
    std::vector<InputEvent> out;
    for (auto& [r, ms] : reports) t.onReport(r, Millis{ms}, out);
    std::vector<int> k;
    // Keys are mapped below -100 to keep them apart from pointer kinds: scan 0x48 becomes -172.
    for (auto& e : out) k.push_back(e.kind == InputKind::POINTER ? e.pointer.kind : -100 - e.key.scan);
    return k;
}

TEST(MouseTracker, DoubleClickByTimeAndDistance) {
    MouseTracker t;
    // 400 ms apart on the same cell: press, double; a third click right after is a press again.
    EXPECT_EQ(kinds(t, {{press(5, 5), 1000}, {release(5, 5), 1050}, {press(5, 5), 1400}, {release(5, 5), 1450},
                        {press(5, 5), 1500}}),
              (std::vector<int>{0, 5, 4, 5, 0}));
    MouseTracker slow;
    EXPECT_EQ(kinds(slow, {{press(5, 5), 1000}, {release(5, 5), 1050}, {press(5, 5), 1600}}),
              (std::vector<int>{0, 5, 0}));
    // A press one cell away diagonally still makes a double click.
    MouseTracker far;
    EXPECT_EQ(kinds(far, {{press(5, 5), 1000}, {release(5, 5), 1010}, {press(6, 6), 1100}, {release(6, 6), 1110},
                          {press(8, 6), 1200}}),
              (std::vector<int>{0, 5, 4, 5, 0}));
}

TEST(MouseTracker, DragsReleasesAndButtonsHeld) {
    MouseTracker t;
    // A drag with no press before it is reported as the press (0), and the next one as a drag (2).
    EXPECT_EQ(kinds(t, {{drag(1, 1), 0}, {drag(2, 1), 10}, {press(2, 1), 20}, {release(2, 1), 30}}),
              (std::vector<int>{0, 2, 5}));  // a repeated press while down is not reported
    // Button 2 has its own kinds 1, 3 and 6, and its second release yields nothing because the
    // button is already up.
    EXPECT_EQ(kinds(t, {{press(3, 3, 2), 100}, {drag(4, 3, 2), 110}, {release(4, 3, 2), 120}, {release(4, 3, 2), 130}}),
              (std::vector<int>{1, 3, 6}));
    // Motion with no button: pointer moved; a missed release is reported then.
    EXPECT_EQ(kinds(t, {{press(1, 1), 1000}, {drag(2, 2, 3), 1010}}), (std::vector<int>{0, MOUSE_MOVED, 5}));
    // The middle button is not used.
    EXPECT_TRUE(kinds(t, {{press(1, 1, 1), 2000}, {release(1, 1, 1), 2010}}).empty());
}

TEST(MouseTracker, WheelBecomesCursorKeys) {
    MouseTracker t;
    MouseReport up{64, false, false, 0, 1, 1}, down{65, false, false, 0, 1, 1};
    MouseReport ctrlUp{64, false, false, SHIFT_CTRL, 1, 1}, left{66, false, false, 0, 1, 1};
    EXPECT_EQ(kinds(t, {{up, 0}}), (std::vector<int>{-100 - 0x48, -100 - 0x48, -100 - 0x48}));
    // Only plain vertical wheel steps are repeated; with Ctrl, or sideways, one report gives one
    // key.
    EXPECT_EQ(kinds(t, {{down, 0}, {ctrlUp, 0}, {left, 0}}),
              (std::vector<int>{-100 - 0x50, -100 - 0x50, -100 - 0x50, -100 - 0x49, -100 - 0x4B}));
    t.wheelLines = 1;
    EXPECT_EQ(kinds(t, {{down, 0}}), (std::vector<int>{-100 - 0x50}));
}

}  // namespace
