// Terminal bytes through the decoder, the mouse tracker and readEvent to the
// key codes every dispatcher compares against (1000 + scan for extended keys).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/dialog_input.h"
#include "platform/key_decoder.h"
#include "platform/mouse_tracker.h"
#include "screen/event_source.h"
#include "screen/input.h"
#include "screen/screen.h"

using namespace sys;

namespace {

// What a dispatcher sees: the main loop's code (1000 + scan for 0) and the
// dialogs' (another 1000 with Shift on an extended key).
struct Codes {
    // Mouse events are stored as negative numbers to keep them apart from keys: -10 minus the kind
    // in `loop`, the negated event type in `dialog`.
    std::vector<int> loop, dialog;
};

// Takes terminal bytes the whole way: the decoder splits them into events, the tracker turns mouse
// reports into mouse events, and the result is replayed through readEvent and toDialogInput. Each
// event is thus seen both as the main loop and as a dialog would see it.
Codes decode(const std::string& bytes) {
    KeyDecoder d;
    MouseTracker mouse;
    std::vector<ScriptedEventSource::Step> steps;
    d.feed(bytes);
    auto take = [&](Millis now) {
        while (auto e = d.next(now)) {
            if (e->kind != InputKind::MOUSE_REPORT) {
                steps.push_back(*e);
                continue;
            }
            // One report can give any number of events, so they are collected in a vector and
            // appended in order.
            std::vector<InputEvent> out;
            mouse.onReport(e->report, now, out);
            for (InputEvent& p : out) steps.push_back(p);
        }
    };
    take(Millis{0});
    // The second pass, a second later, fetches what the decoder still holds back. A lone Esc could
    // be the start of a longer sequence and counts as a key once time has passed without more
    // bytes.
    take(Millis{1000});
    // Has to be read before the next line moves `steps` away.
    const size_t n = steps.size();
    ScriptedEventSource src(std::move(steps));
    setEventSource(&src);
    Codes c;
    while (src.remaining() > 0) {
        uint8_t scan = 0;
        MouseEvent m;
        int code = readEvent(&scan, &m);
        // If the script ran out during this call and the source had to supply an Esc, the code
        // just read is not from the input under test and must not be recorded.
        if (src.remaining() == 0 && src.escapesGiven() > 0) break;
        // F1 arrives as code 0 with scan 59 and is stored as 1059; a left release, kind 5, as -15.
        c.loop.push_back(code == 0 ? 1000 + scan : code == KEY_MOUSE ? -10 - m.kind : code);
        DialogInput in;
        if (toDialogInput(code, scan, m, in)) c.dialog.push_back(in.event.type == EV_KEY ? in.event.key : -in.event.type);
    }
    // `src` is local, so the global pointer to it has to go before the function returns.
    setEventSource(nullptr);
    EXPECT_LE(c.loop.size(), n);
    return c;
}

// Both ends are included: range(1059, 1068) gives ten codes, F1 to F10.
std::vector<int> range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
}

struct Row {
    const char* what;
    std::string bytes;
    std::vector<int> codes;
};

// The screen, the input state and the hooks outlive a test, so they are reset to keep leftovers,
// such as a half-finished click, out of the next row.
class KeyCodes : public testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        resetScreenForTest(25, 80);
        resetInputState();
        inputHooks() = InputHooks{};
    }
    void TearDown() override { resetInputState(); }
};

// googletest finds this by argument-dependent lookup and prints the row's name on failure; without
// it, it would dump the bytes of the struct.
void PrintTo(const Row& row, std::ostream* os) { *os << row.what; }

TEST_P(KeyCodes, ReadEventGivesTheCodesDispatchersCompare) {
    EXPECT_EQ(decode(GetParam().bytes).loop, GetParam().codes) << GetParam().what;
}

#define CSI "\x1b["
#define SS3 "\x1bO"

// The number after the semicolon in a sequence is the modifier: 2 Shift, 3 Alt, 5 Ctrl, 6
// Ctrl+Shift. Literals such as "\x1b" "1" are split because the hex escape would otherwise take in
// the digit. In the mouse row, the second left press falls on the cell of the release before it at
// the same time, and so gives kind 4 instead of 0.
const Row rows[] = {
    {"F1 ... F10", SS3 "P" SS3 "Q" SS3 "R" SS3 "S" CSI "15~" CSI "17~" CSI "18~" CSI "19~" CSI "20~" CSI "21~",
     range(1059, 1068)},
    {"F11, F12", CSI "23~" CSI "24~", {1133, 1134}},
    {"Shift+F1 ... F10",
     CSI "1;2P" CSI "1;2Q" CSI "1;2R" CSI "1;2S" CSI "15;2~" CSI "17;2~" CSI "18;2~" CSI "19;2~" CSI "20;2~" CSI "21;2~",
     range(1084, 1093)},
    {"Ctrl+F1 ... F10",
     CSI "1;5P" CSI "1;5Q" CSI "1;5R" CSI "1;5S" CSI "15;5~" CSI "17;5~" CSI "18;5~" CSI "19;5~" CSI "20;5~" CSI "21;5~",
     range(1094, 1103)},
    {"Alt+F1 ... F10",
     CSI "1;3P" CSI "1;3Q" CSI "1;3R" CSI "1;3S" CSI "15;3~" CSI "17;3~" CSI "18;3~" CSI "19;3~" CSI "20;3~" CSI "21;3~",
     range(1104, 1113)},
    {"cursor block", CSI "H" CSI "A" CSI "5~" CSI "D" CSI "C" CSI "F" CSI "B" CSI "6~" CSI "2~" CSI "3~",
     {1071, 1072, 1073, 1075, 1077, 1079, 1080, 1081, 1082, 1083}},
    {"Ctrl with the cursor block",
     CSI "1;5D" CSI "1;5C" CSI "1;5F" CSI "6;5~" CSI "1;5H" CSI "5;5~" CSI "1;5A" CSI "1;5B" CSI "2;5~" CSI "3;5~",
     {1115, 1116, 1117, 1118, 1119, 1132, 1141, 1145, 1146, 1147}},
    {"Alt with the arrows", CSI "1;3A" CSI "1;3D" CSI "1;3C" CSI "1;3B", {1152, 1155, 1157, 1160}},
    {"Alt+1 ... Alt+0, Alt+-, Alt+=", "\x1b" "1\x1b" "2\x1b" "3\x1b" "4\x1b" "5\x1b" "6\x1b" "7\x1b" "8\x1b" "9\x1b" "0\x1b-\x1b=",
     range(1120, 1131)},
    {"Alt+letters", "\x1bq\x1bp\x1b" "a\x1bl\x1bz\x1bm", {1016, 1025, 1030, 1038, 1044, 1050}},
    {"Alt-\\, Alt-Backspace, Alt-Enter, Shift-Tab", "\x1b\\\x1b\x7f\x1b\r" CSI "Z", {1043, 1014, 1028, 1015}},
    {"keypad with Alt and Ctrl (xterm, ESC =)", SS3 "3k" SS3 "5m" SS3 "5k", {1078, 1142, 1144}},
    {"keypad operators keep their characters", SS3 "k" SS3 "m" SS3 "j", {'+', '-', '*'}},
    {"character keys", "\r\t\x7f" "a~\x01\x1a\n\x1c\x1d\x1f", {13, 9, 8, 'a', '~', 1, 26, 10, 28, 29, 31}},
    {"lone Esc", "\x1b", {27}},
    {"Ctrl+keypad digits (kitty, Num Lock off)", CSI "57425;5u" CSI "57424;5u" CSI "57427;5u" CSI "57421;5u",
     {300, 301, 305, 309}},
    {"Ctrl+Shift+keypad digits (kitty)", CSI "57425;6u" CSI "57422;6u", {400, 403}},
    {"Ctrl+keypad 5 (xterm)", CSI "1;5E", {305}},
    {"Ctrl(+Shift)+digit row (modifyOtherKeys)", CSI "27;5;51~" CSI "27;6;35~", {303, 403}},
    {"shift keys alone (kitty)", CSI "57443u" CSI "57443;3:3u" CSI "57442u" CSI "57442;5:3u", {500, 500, 500, 500}},
    {"mouse kinds 0 ... 6",
     CSI "<0;5;5M" CSI "<32;6;5M" CSI "<0;6;5m" CSI "<0;6;5M" CSI "<0;6;5m" CSI "<2;9;9M" CSI "<34;9;8M" CSI "<2;9;8m",
     {-10, -12, -15, -14, -15, -11, -13, -16}},
};

#undef CSI
#undef SS3

// Test names may hold just letters, digits and underscores, which the `what` texts do not keep to,
// so the row's index is used.
INSTANTIATE_TEST_SUITE_P(Keys, KeyCodes, testing::ValuesIn(rows),
                         [](const auto& param) { return "row" + std::to_string(param.index); });

TEST_F(KeyCodes, DialogsAddAThousandForShiftWithAnExtendedKey) {
    // Shift+Tab is 1015 in the main loop and 2015 here; Ctrl+Shift+Right is 1116 + 1000 = 2116.
    // The last sequence is Del without Shift and stays 1083.
    EXPECT_EQ(decode("\x1b[Z\x1b[3;2~\x1b[2;2~\x1b[1;2D\x1b[1;6C\x1b[3~").dialog,
              (std::vector<int>{2015, 2083, 2082, 2075, 2116, 1083}));
    // Mouse kinds become the dialog event types; a right drag is dropped.
    EXPECT_EQ(decode("\x1b[<0;5;5M\x1b[<32;6;5M\x1b[<0;6;5m\x1b[<2;9;9M\x1b[<34;9;8M\x1b[<2;9;8m").dialog,
              (std::vector<int>{-EV_LEFT_DOWN, -EV_LEFT_DRAG, -EV_LEFT_UP, -EV_RIGHT_DOWN, -EV_RIGHT_UP}));
}

}  // namespace
