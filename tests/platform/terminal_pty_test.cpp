// The terminal session on a real pty: raw mode and modes on start, everything
// back on stop and on a fatal signal.
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct PtyRun {
    std::string output;
    int status = 0;
    termios during {};
    termios after {};
    bool sawDuring = false;
};

// Runs `body` in a child whose controlling terminal is a fresh pty.
template <class Body>
PtyRun runOnPty(Body body) {
    PtyRun run;
    int master = -1;
    winsize ws {};
    ws.ws_row = 24;
    ws.ws_col = 80;
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        body();
        _exit(0);
    }
    if (pid < 0) return run;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        run.output.append(buf, static_cast<size_t>(n));
        if (!run.sawDuring && run.output.find("READY") != std::string::npos) {
            run.sawDuring = tcgetattr(master, &run.during) == 0;
            (void)!write(master, "g", 1);
        }
    }
    tcgetattr(master, &run.after);
    waitpid(pid, &run.status, 0);
    close(master);
    return run;
}

// The child waits for the parent to look at termios before going on.
void readyAndWait(sys::Terminal& t) {
    t.write("READY");
    char c;
    while (read(t.inputFd(), &c, 1) < 0) {}
}

TEST(TerminalOnPty, StartsRawAndRestoresOnStop) {
    PtyRun run = runOnPty([] {
        sys::Terminal t;
        if (t.start() != 0) _exit(2);
        int rows = 0, cols = 0;
        if (!t.size(rows, cols) || rows != 24 || cols != 80) _exit(3);
        readyAndWait(t);
        t.stop();
        t.stop();
    });
    ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
    ASSERT_EQ(WEXITSTATUS(run.status), 0);
    ASSERT_TRUE(run.sawDuring);
    EXPECT_EQ(run.during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(run.during.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_NE(run.after.c_lflag & ICANON, 0u);
    EXPECT_NE(run.after.c_lflag & ISIG, 0u);
    EXPECT_NE(run.output.find("\x1b[?1049h"), std::string::npos);
    size_t leave = run.output.find("\x1b[?1049l");
    ASSERT_NE(leave, std::string::npos);
    EXPECT_EQ(run.output.find("\x1b[?1049l", leave + 1), std::string::npos);  // the second stop sent nothing
    EXPECT_NE(run.output.find("\x1b[23;0t"), std::string::npos);
}

TEST(TerminalOnPty, EverySignalThatEndsTheProgramRestoresFirst) {
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE, SIGXCPU}) {
        SCOPED_TRACE(strsignal(sig));
        PtyRun run = runOnPty([sig] {
            sys::Terminal t;
            if (t.start() != 0) _exit(2);
            readyAndWait(t);
            raise(sig);
            _exit(4);
        });
        ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status;
        EXPECT_EQ(WTERMSIG(run.status), sig);
        EXPECT_NE(run.after.c_lflag & ICANON, 0u);
        EXPECT_NE(run.output.find("\x1b[?1049l"), std::string::npos);
        EXPECT_NE(run.output.find("\x1b[23;0t"), std::string::npos);
    }
}

// SIGINT (Ctrl-C is a key in raw mode) and SIGXFSZ (a write past the file-size
// limit must fail, not kill) leave the program running in raw mode.
TEST(TerminalOnPty, InterruptAndFileSizeSignalsAreIgnored) {
    PtyRun run = runOnPty([] {
        sys::Terminal t;
        if (t.start() != 0) _exit(2);
        raise(SIGINT);
        raise(SIGXFSZ);
        readyAndWait(t);
        t.stop();
        _exit(7);
    });
    ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 7);
    ASSERT_TRUE(run.sawDuring);
    EXPECT_EQ(run.during.c_lflag & ICANON, 0u);
}

TEST(TerminalOnPty, ChildHandOverLeavesAndReentersModes) {
    PtyRun run = runOnPty([] {
        sys::Terminal t;
        if (t.start() != 0) _exit(2);
        t.suspend();
        termios mid;
        tcgetattr(t.inputFd(), &mid);
        if (!(mid.c_lflag & ICANON)) _exit(5);
        t.resume();
        readyAndWait(t);
        t.stop();
    });
    ASSERT_TRUE(WIFEXITED(run.status));
    ASSERT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.during.c_lflag & ICANON, 0u);
    // Entered twice, left twice, the title pushed and popped once.
    auto count = [&](const char* s) {
        int n = 0;
        for (size_t p = run.output.find(s); p != std::string::npos; p = run.output.find(s, p + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("\x1b[?1049h"), 2);
    EXPECT_EQ(count("\x1b[?1049l"), 2);
    EXPECT_EQ(count("\x1b[22;0t"), 1);
    EXPECT_EQ(count("\x1b[23;0t"), 1);
}

}  // namespace
