/*
 * Runs an InputReader on a pipe, with the test playing the terminal at the other end. Replies to
 * the start-up queries are written first, start lets the reader choose its key protocol from them,
 * and later bytes come back as events through next(). The sink collects the queries and mode
 * strings in the order they were sent, so tests can check what was switched on and taken back.
 * busyState is global, so the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <future>
#include <string>

#include "platform/break_state.h"
#include "platform/input_reader.h"
#include "platform/terminal.h"

using namespace sys;

namespace {

// A reader on a pipe, writing its queries and modes into a sink terminal.
class ReaderOnPipe : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pipe2(pipe_, O_CLOEXEC), 0);
        term_.startOnSink(&sink_, 25, 80);
        resetBusyState();
    }
    // The reader stops first: it still reads the pipe, and it takes its modes back through the
    // terminal. Some tests have stopped it already, so a second stop must do no harm.
    void TearDown() override {
        reader_.stop();
        term_.stop();
        close(pipe_[0]);
        close(pipe_[1]);
        resetBusyState();
    }
    void start(const std::string& replies, int timeoutMs = 500, std::function<void()> onHangUp = nullptr) {
        // The replies are in the pipe before the reader starts, so the queries are answered at
        // once. Without any, the start has to run into queryTimeout.
        send(replies);
        InputReaderOptions o;
        o.onHangUp = std::move(onHangUp);
        o.useX11 = false;
        o.escDelay = Millis{50};
        o.queryTimeout = Millis{timeoutMs};
        ASSERT_EQ(reader_.startOnFd(pipe_[0], term_, o), 0u);
    }
    void send(const std::string& bytes) { ASSERT_EQ(write(pipe_[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    InputEvent next() {
        InputEvent e;
        // On a timeout the default event is returned, so the test goes on and its own comparison
        // reports the failure.
        EXPECT_TRUE(reader_.wait(e, Millis{5000})) << "no event came";
        return e;
    }
    int pipe_[2] = {-1, -1};
    std::string sink_;
    Terminal term_;
    InputReader reader_;
};

const char* const DA1 = "\x1b[?62;22c";

TEST_F(ReaderOnPipe, KittyAnswerPushesFlags31) {
    start(std::string("\x1b[?0u\x1bP>|kitty(0.26.5)\x1b\\\x1b[>1;4000;26c") + DA1);
    EXPECT_EQ(reader_.protocol(), KeyProtocol::KITTY);
    EXPECT_EQ(reader_.terminalVersion(), "kitty(0.26.5)");
    reader_.stop();
    EXPECT_NE(sink_.find("\x1b[?u\x1b[>0q\x1b[>c\x1b[c"), std::string::npos);
    // The push must come before the pop; stop was called above so that the pop is already in the
    // sink.
    size_t push = sink_.find("\x1b[>31u"), pop = sink_.find("\x1b[<u");
    ASSERT_NE(push, std::string::npos);
    ASSERT_NE(pop, std::string::npos);
    EXPECT_LT(push, pop);
}

TEST_F(ReaderOnPipe, XTermGetsModifyOtherKeysAndMetaSendsEscape) {
    start(std::string("\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c") + DA1);
    EXPECT_EQ(reader_.protocol(), KeyProtocol::MODIFY_OTHER_KEYS);
    reader_.stop();
    EXPECT_NE(sink_.find("\x1b[>4;2m"), std::string::npos);
    EXPECT_NE(sink_.find("\x1b[?1036s\x1b[?1036h"), std::string::npos);
    EXPECT_NE(sink_.find("\x1b[>4m"), std::string::npos);
    EXPECT_NE(sink_.find("\x1b[?1036r"), std::string::npos);
}

TEST_F(ReaderOnPipe, OtherTerminalsAndSilenceStayLegacy) {
    start(std::string("\x1b[>1;115;0c") + DA1 + "z");
    EXPECT_EQ(reader_.protocol(), KeyProtocol::LEGACY);
    EXPECT_EQ(next(), InputEvent::ofKey('z', 0x2C));  // keys typed during the queries are kept
    reader_.stop();
    // The fixture is torn down and set up by hand to get a fresh pipe for the second case; the
    // usual TearDown then closes that one.
    ReaderOnPipe::TearDown();
    SetUp();
    start("", 30);
    EXPECT_EQ(reader_.protocol(), KeyProtocol::LEGACY);
}

TEST_F(ReaderOnPipe, CtrlCBreaksOnlyWhileBusy) {
    start(DA1);
    send("\x03");
    EXPECT_EQ(next(), InputEvent::ofKey(3, 0x2E, SHIFT_CTRL));
    busyState = BUSY_WORKING;
    send("\x03" "x");
    // Once 'x' has arrived, the Ctrl-C before it has been handled, so busyState can be read
    // without waiting.
    EXPECT_EQ(next(), InputEvent::ofKey('x', 0x2D));  // Ctrl-C was taken, not queued
    EXPECT_EQ(busyState.load(), BUSY_BREAK);
}

TEST_F(ReaderOnPipe, CtrlPauseBreaksWhileBusyAndIsAKeyAtRest) {
    start(std::string("\x1b[?0u") + DA1);
    busyState = BUSY_WORKING;
    // 57362 is kitty's Pause key, and modifier 5 is 1 plus 4 for Ctrl.
    send("\x1b[57362;5uy");
    EXPECT_EQ(next().key.ch, 'y');
    EXPECT_EQ(busyState.load(), BUSY_BREAK);
    resetBusyState();
    send("\x1b[57362;5u");
    EXPECT_TRUE(next().key.flags & KEY_BREAK);
}

TEST_F(ReaderOnPipe, MouseDoubleClickAndWheel) {
    start(DA1);
    // Reports count from 1, so 5;5 becomes cell 4,4. A second press there soon after the first is
    // the double click, and one wheel step gives three Down keys marked KEY_WHEEL.
    send("\x1b[<0;5;5M\x1b[<0;5;5m\x1b[<0;5;5M\x1b[<65;1;1M");
    EXPECT_EQ(next().pointer.kind, MOUSE_LEFT_DOWN);
    EXPECT_EQ(next().pointer.kind, MOUSE_LEFT_UP);
    InputEvent dbl = next();
    EXPECT_EQ(dbl.pointer, (PointerEvent{MOUSE_DOUBLE_CLICK, 4, 4, 0}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(next(), InputEvent::ofKey(0xE0, 0x50, 0, KEY_WHEEL));
}

TEST_F(ReaderOnPipe, ParkedReaderLeavesTheTtyAlone) {
    start(DA1);
    reader_.park();
    send("a");
    InputEvent e;
    // The byte stays in the pipe while the reader is parked, so it is neither delivered nor lost.
    EXPECT_FALSE(reader_.wait(e, Millis{50}));
    reader_.unpark();
    EXPECT_EQ(next(), InputEvent::ofKey('a', 0x1E));
}

TEST_F(ReaderOnPipe, KittyModifiersAndFocusLoss) {
    start(std::string("\x1b[?0u") + DA1);
    send("\x1b[57442u");
    EXPECT_EQ(next(), InputEvent::ofShift(SHIFT_CTRL));
    EXPECT_EQ(reader_.shiftState(), SHIFT_CTRL);
    // Ctrl's release would go to the window that now has the focus, so the reader has to forget
    // the held keys itself.
    send("\x1b[O");
    EXPECT_EQ(next(), InputEvent::ofShift(0));  // focus lost: nothing held any more
}

TEST_F(ReaderOnPipe, PasteAndLoneEsc) {
    start(DA1);
    send("\x1b[200~dir\x1b[201~\x1b");
    InputEvent p = next();
    EXPECT_EQ(p.kind, InputKind::PASTE);
    EXPECT_EQ(p.text, "dir");
    EXPECT_EQ(next(), InputEvent::ofKey(0x1B, 0x01));  // after the Esc delay
}

// The terminal's end (a read of 0 bytes here; EIO on a pty) is a hang-up even
// when no SIGHUP arrives.
TEST_F(ReaderOnPipe, EndOfTheTerminalIsAHangUp) {
    std::promise<void> hungUp;
    start(DA1, 500, [&] { hungUp.set_value(); });
    send("a");
    EXPECT_EQ(next(), InputEvent::ofKey('a', 0x1E));
    close(pipe_[1]);
    // Keeps TearDown from closing a descriptor number that may have been given out again.
    pipe_[1] = -1;
    EXPECT_EQ(hungUp.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
}

}  // namespace
