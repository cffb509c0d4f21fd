/*
 * Feeds scripted keys, mouse events, pastes, resizes and idle steps to readEvent and escPressed,
 * and checks what comes out and which hooks run. A test sets its hooks, hands a script to play,
 * which installs it as the event source, and then calls read for one result at a time. A script
 * that has run out answers with Esc, so a read cannot wait forever. Source, hooks and input state
 * are global, so the fixture resets them on both sides of a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input_event.h"
#include "platform/key_decoder.h"
#include "platform/mouse_tracker.h"
#include "screen/event_source.h"
#include "screen/input.h"
#include "screen/screen.h"

using namespace sys;
using Src = ScriptedEventSource;

namespace {

// What one readEvent call gave. The code is a character, 0 for an extended key that only the scan
// code identifies, 300 or 400 plus a digit for Ctrl or Ctrl+Shift with a keypad digit, 500 for a
// shift key alone, or -1 for a mouse event.
struct Result {
    int code;
    int scan;
    uint16_t shift;
    bool operator==(const Result&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace of Result.
void PrintTo(const Result& r, std::ostream* os) {
    *os << "code " << r.code << " scan " << r.scan << " shift " << r.shift;
}

class ReadEventTest : public testing::Test {
protected:
    void SetUp() override {
        resetScreenForTest(25, 80);
        resetInputState();
        inputHooks() = InputHooks{};
    }
    void TearDown() override {
        // The source is detached first, because source_ is destroyed with the fixture and the
        // global pointer must not outlive it.
        setEventSource(nullptr);
        inputHooks() = InputHooks{};
        resetInputState();
    }
    // The fixture owns the source and the input code gets a bare pointer, good until the next play
    // or TearDown. Input state is not reset here, so it carries over from one script to the next
    // within a test.
    void play(std::vector<Src::Step> script) {
        source_ = std::make_unique<Src>(std::move(script));
        setEventSource(source_.get());
    }
    Result read() {
        // Scan and shift start with values that no test expects, so a readEvent that leaves one
        // unwritten fails the comparison instead of passing by chance with 0.
        uint8_t scan = 0xFF;
        MouseEvent m;
        m.shift = 0xFFFF;
        int code = readEvent(&scan, &m);
        last_ = m;
        return {code, scan, m.shift};
    }
    std::unique_ptr<Src> source_;
    MouseEvent last_;
};

TEST_F(ReadEventTest, KeyCodes) {
    struct Case { Src::Step in; int code, scan; uint16_t shift; const char* what; };
    // The 0xE0 prefix is dropped for grey Right, which then equals the keypad key, but it matters
    // with Ctrl: grey Ctrl+Left stays an extended key with code 0 and does not become a 300 code.
    const Case cases[] = {
        {Src::key(0, 0x3B), 0, 0x3B, 0, "F1: extended, 1000 + 59"},
        {Src::key(0xE0, 0x4D), 0, 77, 0, "grey Right equals its keypad twin"},
        {Src::key(0, 0x4D), 0, 77, 0, "keypad Right"},
        {Src::key(0, 0x8F, SHIFT_CTRL), 305, 0x8F, SHIFT_CTRL, "Ctrl+keypad 5"},
        {Src::key(0, 0x8F, SHIFT_CTRL | SHIFT_LEFT), 405, 0x8F, SHIFT_CTRL | SHIFT_LEFT, "Ctrl+Shift+keypad 5"},
        {Src::key(0, 0x92, SHIFT_CTRL | SHIFT_RIGHT), 400, 0x92, SHIFT_CTRL | SHIFT_RIGHT, "right Shift counts too"},
        {Src::key(0xE0, 0x73, SHIFT_CTRL), 0, 0x73, SHIFT_CTRL, "grey Ctrl+Left is not keypad 4"},
        {Src::key('a', 0x1E), 'a', 0x1E, 0, "character"},
        {Src::key(8, 0x23, SHIFT_CTRL), 8, 0x23, SHIFT_CTRL, "Ctrl-H"},
        {Src::key(8, 0x0E), 8, 0x0E, 0, "Backspace, same character, other scan"},
        {Src::key(0, 0x2D, SHIFT_ALT), 0, 0x2D, SHIFT_ALT, "Alt+X"},
    };
    for (const Case& c : cases) {
        play({c.in});
        EXPECT_EQ(read(), (Result{c.code, c.scan, c.shift})) << c.what;
    }
}

TEST_F(ReadEventTest, ShiftKeysAloneGive500OnPressAndRelease) {
    // Traced: Alt goes down (500), Num Lock changes while Alt is held (swallowed), Alt goes up
    // (500 with only the lock bit left), then the character. So two of the three shift steps are
    // reported.
    play({Src::shift(SHIFT_ALT), Src::shift(SHIFT_ALT | SHIFT_NUM), Src::shift(SHIFT_NUM), Src::key('z', 0x2C)});
    EXPECT_EQ(read(), (Result{500, 0, SHIFT_ALT}));
    // Still Alt alone: the first read has not run ahead into the next steps.
    EXPECT_EQ(currentShiftState(), SHIFT_ALT);
    EXPECT_EQ(read(), (Result{500, 0, SHIFT_NUM}));  // the lock change alone was not reported
    EXPECT_EQ(read().code, 'z');
}

TEST_F(ReadEventTest, MouseEventsAndPointerMoves) {
    play({Src::mouse(MOUSE_MOVED, 3, 4), Src::mouse(MOUSE_LEFT_DOWN, 10, 5, SHIFT_CTRL), Src::mouse(MOUSE_DOUBLE_CLICK, 10, 5)});
    // The plain move before the click is consumed without a result, so the first read already
    // returns the button press with its own shift state.
    EXPECT_EQ(read(), (Result{-1, 0, SHIFT_CTRL}));
    EXPECT_EQ(last_.kind, MOUSE_LEFT_DOWN);
    EXPECT_EQ(last_.col, 10);
    EXPECT_EQ(last_.row, 5);
    EXPECT_EQ(read().code, -1);
    EXPECT_EQ(last_.kind, MOUSE_DOUBLE_CLICK);
}

TEST_F(ReadEventTest, PasteIsShiftInsWithTheTextForOneRead) {
    play({Src::paste("notes.txt")});
    EXPECT_EQ(read(), (Result{0, 0x52, SHIFT_LEFT}));
    std::string text;
    // The key only announces the paste; the text is fetched separately. Taking it empties the
    // store, so a second call returns false.
    ASSERT_TRUE(takePastedText(text));
    EXPECT_EQ(text, "notes.txt");
    EXPECT_FALSE(takePastedText(text));
}

TEST_F(ReadEventTest, RepeatedCursorKeysCollapse) {
    // Three equal Down keys give one result. Without this, a held key whose repeats pile up would
    // keep the cursor moving after its release.
    play({Src::key(0xE0, 0x50), Src::key(0xE0, 0x50), Src::key(0xE0, 0x50), Src::key(0xE0, 0x50, SHIFT_LEFT),
          Src::key('a', 0x1E), Src::key('a', 0x1E)});
    EXPECT_EQ(read(), (Result{0, 0x50, 0}));
    EXPECT_EQ(read(), (Result{0, 0x50, SHIFT_LEFT}));  // other shift state: a key of its own
    EXPECT_EQ(read().code, 'a');                        // characters are not collapsed
    EXPECT_EQ(read().code, 'a');
}

// Terminal bytes through the key decoder and the mouse tracker, queued all at
// once as the input reader queues them, then read: the moves readEvent gives.
TEST_F(ReadEventTest, WheelKeysAllArriveWhileRepeatBacklogsCollapse) {
    // These are SGR mouse reports: button, column, row. Button 64 is wheel up and 65 wheel down,
    // and Ctrl adds 16, so 81 is Ctrl with wheel down.
    const std::string down = "\x1b[<65;9;5M", up = "\x1b[<64;9;5M", ctrlDown = "\x1b[<81;9;5M", key = "\x1b[B";
    struct Case { std::string bytes; std::vector<int> scans; const char* what; };
    const Case cases[] = {
        {down, {0x50, 0x50, 0x50}, "one notch: three lines"},
        {down + down, std::vector<int>(6, 0x50), "two reports (Alacritty sends two per notch): six"},
        {up + down, {0x48, 0x48, 0x48, 0x50, 0x50, 0x50}, "up, then down"},
        {ctrlDown + ctrlDown, {0x51, 0x51}, "Ctrl+wheel: a page per notch"},
        {key + key + key + key + key, {0x50}, "a backlog of the real key collapses"},
        {key + key + down, {0x50, 0x50, 0x50, 0x50}, "real keys collapse, the notch behind them does not"},
    };
    for (const Case& c : cases) {
        KeyDecoderOptions o;
        o.escDelay = Millis{50};
        KeyDecoder decoder(o);
        MouseTracker tracker;
        decoder.feed(c.bytes);
        std::vector<Src::Step> script;
        while (std::optional<InputEvent> e = decoder.next(Millis{0})) {
            // A mouse report is replaced by the events the tracker makes of it, at the same place
            // in the script, so the order between keys and wheel turns is kept. One notch becomes
            // three Down keys.
            if (e->kind != InputKind::MOUSE_REPORT) {
                script.push_back(*e);
                continue;
            }
            std::vector<InputEvent> made;
            tracker.onReport(e->report, Millis{0}, made);
            script.insert(script.end(), made.begin(), made.end());
        }
        play(script);
        std::vector<int> scans;
        // The Esc at the end of the script ends the loop. An event that is not an extended key is
        // stored as its negated code, so an unexpected one breaks the comparison rather than
        // vanishing.
        for (Result r = read(); r.code != 27; r = read()) scans.push_back(r.code == 0 ? r.scan : -r.code);
        EXPECT_EQ(scans, c.scans) << c.what;
    }
}

TEST_F(ReadEventTest, CtrlBreakAtRestGoesToTheHook) {
    int breaks = 0;
    inputHooks().ctrlBreak = [&] { ++breaks; };
    play({Src::key(0, 0, SHIFT_CTRL, KEY_BREAK), Src::key('q', 0x10)});
    // The break itself is not returned: the same read calls the hook and goes on to the next key.
    EXPECT_EQ(read().code, 'q');
    EXPECT_EQ(breaks, 1);
}

TEST_F(ReadEventTest, ScriptEndsInEscForever) {
    play({Src::key('a', 0x1E)});
    EXPECT_EQ(read().code, 'a');
    EXPECT_EQ(read().code, 27);
    EXPECT_EQ(read().code, 27);
    EXPECT_EQ(source_->escapesGiven(), 2);
}

TEST_F(ReadEventTest, ClockIsDrawnOncePerSecondWhileWaiting) {
    int draws = 0;
    inputHooks().drawClock = [&] { ++draws; };
    std::vector<Src::Step> script(300, Src::idle());  // about 21.5 s of waiting passes
    script.push_back(Src::key('k', 0x25));
    play(script);
    EXPECT_EQ(read().code, 'k');
    // 21.5 s over 300 idle steps is about 72 ms each. The range leaves room for where the first
    // second begins and ends.
    EXPECT_GE(draws, 21);
    EXPECT_LE(draws, 23);
}

TEST_F(ReadEventTest, HotCornerStartsTheSaverAfterFiftyPasses) {
    int runs = 0;
    inputHooks().runScreenSaver = [&] { ++runs; };
    inputHooks().saverMinutes = [] { return 5; };
    std::vector<Src::Step> script{Src::mouse(MOUSE_MOVED, 79, 0)};
    // The pointer move and 49 idle steps make 50 passes in the top right corner, just short of the
    // start. The second script below has 52 idle steps and crosses the limit once.
    for (int i = 0; i < 49; ++i) script.push_back(Src::idle());
    script.push_back(Src::key('a', 0x1E));
    play(script);
    EXPECT_EQ(read().code, 'a');
    EXPECT_EQ(runs, 0);  // not yet after 50 passes
    // With the saver enabled the source is asked for all pointer motion, since the corner could
    // not be noticed otherwise; with minutes below 1 the request is off again.
    EXPECT_TRUE(source_->allMotion());

    script = {Src::mouse(MOUSE_MOVED, 79, 0)};
    for (int i = 0; i < 52; ++i) script.push_back(Src::idle());
    script.push_back(Src::key('b', 0x30));
    play(script);
    EXPECT_EQ(read().code, 'b');
    EXPECT_EQ(runs, 1);

    for (int off : {0, -1, -30}) {  // below 1 the saver is off, even in the corner
        SCOPED_TRACE(off);
        inputHooks().saverMinutes = [off] { return off; };
        play(script);
        EXPECT_EQ(read().code, 'b');
        EXPECT_EQ(runs, 1);
        EXPECT_FALSE(source_->allMotion());
    }
}

TEST_F(ReadEventTest, ScreenSaverConsumesTheKeyThatEndsItAndRestoresTheScreen) {
    putText(0, 0, "panels");
    inputHooks().saverMinutes = [] { return 1; };
    std::vector<Src::Step> script{Src::mouse(MOUSE_MOVED, 79, 0)};
    // About 50 steps are needed to start the saver, so 60 leave some for it to run on. It reads
    // from the same script: "x" ends it and is lost, and "y" is the first key the caller sees.
    for (int i = 0; i < 60; ++i) script.push_back(Src::idle());  // readEvent's passes, then the saver's ticks
    script.push_back(Src::key('x', 0x2D));
    script.push_back(Src::key('y', 0x15));
    play(script);
    EXPECT_EQ(read().code, 'y');
    EXPECT_EQ(videoBuffer().at(0, 0).ch, 'p');
}

TEST_F(ReadEventTest, ResizeEndsTheScreenSaverAndIsPassedOn) {
    putText(0, 0, "panels");
    inputHooks().saverMinutes = [] { return 1; };
    std::vector<std::pair<int, char>> resizes;  // the size, and what the screen showed then
    // The hook notes the first cell at the moment of the call. A 'p' shows that the saver had
    // already put the panels back, so a handler that redraws is not overwritten afterwards.
    inputHooks().resized = [&](int rows, int) { resizes.push_back({rows, static_cast<char>(videoBuffer().at(0, 0).ch)}); };
    InputEvent resize;
    resize.kind = InputKind::RESIZE;
    resize.value = 30;
    resize.value2 = 100;
    std::vector<Src::Step> script{Src::mouse(MOUSE_MOVED, 79, 0)};
    for (int i = 0; i < 60; ++i) script.push_back(Src::idle());
    script.push_back(resize);
    script.push_back(Src::key('y', 0x15));
    play(script);
    // Unlike a key, the resize ends the saver by itself, so "y" is not swallowed.
    EXPECT_EQ(read().code, 'y');
    EXPECT_EQ(resizes, (std::vector<std::pair<int, char>>{{30, 'p'}}));
}

TEST_F(ReadEventTest, EscPressedLooksAtOneKey) {
    play({Src::key('a', 0x1E), Src::key(27, 0x01), Src::idle(), Src::key('b', 0x30)});
    // Each call uses up one waiting key whether or not it is Esc, and an idle step counts as
    // nothing waiting. The 'b' is left for readEvent because no call has looked at it.
    EXPECT_FALSE(escPressed());  // 'a' consumed
    EXPECT_TRUE(escPressed());
    EXPECT_FALSE(escPressed());  // nothing waiting
    EXPECT_EQ(read().code, 'b');
}

TEST_F(ReadEventTest, EscPressedPassesAResizeOnAndStillSeesTheEsc) {
    int resizes = 0;
    inputHooks().resized = [&](int rows, int cols) {
        ++resizes;
        EXPECT_EQ(rows, 30);
        EXPECT_EQ(cols, 100);
    };
    InputEvent resize;
    resize.kind = InputKind::RESIZE;
    resize.value = 30;
    resize.value2 = 100;
    play({resize, Src::key(27, 0x01)});
    // A resize does not count as the one key looked at: it goes to the hook, and the same call
    // continues to the Esc behind it.
    EXPECT_TRUE(escPressed());
    EXPECT_EQ(resizes, 1);
}

TEST(AltKeyChar, MapsAltKeysBackToTheirCharacters) {
    struct Case { int code; uint16_t shift; int expected; };
    // Codes are 1000 plus the scan code: 1030 is scan 30, the A key. What has no entry comes back
    // unchanged, such as letters with Shift (1030), Shift with 1127, or 65, which is no Alt code
    // at all.
    const Case cases[] = {
        {1030, 0, 'a'},        {1016, 0, 'q'},       {1050, 0, 'm'},        {1120, SHIFT_LEFT, '!'},
        {1120, 0, '1'},        {1129, 0, '0'},       {1129, SHIFT_RIGHT, ')'}, {1127, SHIFT_LEFT, 1127},
        {1104, 0, 1104},       {1043, 0, '\\'},      {1130, SHIFT_LEFT, '_'}, {1131, 0, '='},
        {1041, SHIFT_LEFT, '~'}, {1026, 0, '['},     {1051, 0, ','},        {1030, SHIFT_LEFT, 1030},
        {65, 0, 65},
    };
    for (const Case& c : cases) EXPECT_EQ(altKeyChar(c.code, c.shift), c.expected) << c.code << " shift " << c.shift;
}

}  // namespace
