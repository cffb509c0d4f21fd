// The input reader on a real pty: the start-up queries go out on the tty, the
// parent answers as xterm would, and keys typed then reach the queue (raw mode:
// Ctrl-C is a key, or the Ctrl-Break request while busy).
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/break_state.h"
#include "platform/input_reader.h"
#include "platform/terminal.h"

using namespace sys;

namespace {

// Runs in the forked child with the pty as its terminal. Each failure has its own exit code: 2 for
// the terminal, 3 for the reader, 4 for a minute without events. _exit avoids running the test
// program's exit handlers a second time.
void childMain() {
    Terminal& t = terminal();
    if (t.start() != 0) _exit(2);
    InputReaderOptions o;
    o.useX11 = false;
    InputReader& r = inputReader();
    if (r.start(t, o) != 0) _exit(3);
    t.write(r.protocol() == KeyProtocol::MODIFY_OTHER_KEYS ? "READY" : "LEGACY");
    for (;;) {
        InputEvent e;
        if (!r.wait(e, Millis{60000})) _exit(4);
        if (e.kind != InputKind::KEY) continue;
        if (e.key.ch == 'b') {
            // Set before "BUSY" is written, so the parent's Ctrl-C cannot arrive while the child
            // still counts as idle.
            busyState = BUSY_WORKING;
            t.write("BUSY");
            // This loop takes no events, so the break has to come from the reader itself; it waits
            // about 30 seconds at most.
            for (int i = 0; i < 6000 && busyState.load() != BUSY_BREAK; ++i) std::this_thread::sleep_for(Millis{5});
            t.write(busyState.load() == BUSY_BREAK ? "BROKEN" : "NOTBROKEN");
            busyState = BUSY_REST;
            continue;
        }
        if (e.key.ch == 'q') break;
        t.write("EV[" + keyName(e.key) + "]");
    }
    r.stop();
    t.stop();
}

TEST(InputReaderPty, NegotiatesAndReadsKeysFromATty) {
    int master = -1;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        childMain();
        _exit(0);
    }
    std::string out;
    bool answered = false, typed = false, broke = false;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0) break;  // generous: the machine may be loaded
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        // Once the child is gone, Linux fails the read with EIO, which is the normal way out of
        // the loop.
        if (n <= 0) break;
        // The output is kept whole because a marker may be split between two reads. It stays
        // there, so the flags below make each answer go out once.
        out.append(buf, static_cast<size_t>(n));
        auto send = [&](const std::string& s) { (void)!write(master, s.data(), s.size()); };
        if (!answered && out.find("\x1b[c") != std::string::npos) {
            answered = true;
            send("\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1b[?64;1;2c");
        }
        if (!typed && out.find("READY") != std::string::npos) {
            typed = true;
            // In order: Ctrl-C, Ctrl+Left, Ctrl+Enter in the modifyOtherKeys form, F1, and 'b',
            // which starts the busy loop.
            send("\x03\x1b[1;5D\x1b[27;5;13~\x1bOPb");
        }
        if (!broke && out.find("BUSY") != std::string::npos) {
            broke = true;
            send("\x03");
        }
        // "NOTBROKEN" contains "BROKEN", so the child is told to quit in either case and the
        // checks below tell them apart. The text added to the output serves as the sent flag.
        if (out.find("BROKEN") != std::string::npos && out.find("q-sent") == std::string::npos) {
            send("q");
            out += "q-sent";
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("\x1b[?u\x1b[>0q\x1b[>c\x1b[c"), std::string::npos);
    EXPECT_NE(out.find("\x1b[>4;2m"), std::string::npos) << "modifyOtherKeys for xterm";
    EXPECT_NE(out.find("EV[Ctrl+C]EV[Ctrl+Left]EV[Ctrl+Enter]EV[F1]"), std::string::npos) << out;
    EXPECT_NE(out.find("BUSY"), std::string::npos);
    EXPECT_NE(out.find("BROKEN"), std::string::npos);
    EXPECT_EQ(out.find("NOTBROKEN"), std::string::npos);
    // Taken back at exit.
    EXPECT_NE(out.find("\x1b[>4m"), std::string::npos);
    EXPECT_NE(out.find("\x1b[?1036r"), std::string::npos);
}

}  // namespace
