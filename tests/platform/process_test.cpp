// Child programs: the kind of a file, programs run with separate arguments
// and their output read back, the signals a child starts with, and a child
// that stops.
#include "platform/process.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path = fs::temp_directory_path() / ("vn-process-test-" + std::to_string(getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

void writeFile(const fs::path& p, const std::string& text, bool executable) {
    std::ofstream(p, std::ios::binary) << text;
    if (executable) fs::permissions(p, fs::perms::owner_exec, fs::perm_options::add);
}

TEST(ProcessTest, ProgramKindFromPermissionsAndFirstBytes) {
    TempDir t;
    writeFile(t.path / "script", "#!/bin/sh\n", true);
    writeFile(t.path / "notes", "#!/bin/sh\n", false);
    writeFile(t.path / "setup.exe", "MZ\x90\0", false);
    writeFile(t.path / "data", "plain", true);
    struct Row {
        fs::path path;
        sys::ProgramKind kind;
    };
    const Row rows[] = {
        {"/bin/sh", sys::ProgramKind::NATIVE},           {t.path / "script", sys::ProgramKind::NATIVE},
        {t.path / "notes", sys::ProgramKind::PLAIN},     {t.path / "setup.exe", sys::ProgramKind::WINDOWS},
        {t.path / "data", sys::ProgramKind::PLAIN},      {t.path, sys::ProgramKind::PLAIN},
        {t.path / "missing", sys::ProgramKind::MISSING},
    };
    for (const Row& r : rows) EXPECT_EQ(sys::programKind(r.path.string()), r.kind) << r.path;
}

// Each argument arrives whole, however a shell would have read it.
TEST(ProcessTest, CapturedRunPassesArgumentsAsTheyAre) {
    TempDir t;
    const std::vector<std::string> words = {"a;touch pwned", "$(touch pwned)", "`touch pwned`", "it's", "-rf",
                                            "two  spaces",   "line\nbreak",    "caf\xc3\xa9",   "*",    ""};
    std::vector<std::string> argv = {"printf", "[%s]"};
    argv.insert(argv.end(), words.begin(), words.end());
    std::string out;
    EXPECT_EQ(sys::runCaptured(argv, t.path.string(), &out), 0);
    std::string want;
    for (const std::string& w : words) want += "[" + w + "]";
    EXPECT_EQ(out, want);
    EXPECT_FALSE(fs::exists(t.path / "pwned"));
}

TEST(ProcessTest, CapturedRunReportsExitCodeDirectoryAndFailures) {
    TempDir t;
    std::string out;
    unsigned error = 99;
    // Both output streams, the directory given, nothing to read on input.
    EXPECT_EQ(sys::runCaptured({"sh", "-c", "pwd; echo err >&2; cat; exit 3"}, t.path.string(), &out, &error),
              3);
    EXPECT_EQ(out, t.path.string() + "\nerr\n");
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(sys::runCaptured({"sh", "-c", "kill -9 $$"}, "", &out), -1);
    EXPECT_EQ(sys::runCaptured({"no-such-program-vn-test"}, "", &out, &error), -1);
    EXPECT_EQ(error, 2u);
    EXPECT_EQ(sys::runCaptured({"true"}, (t.path / "missing").string(), &out, &error), -1);
    EXPECT_NE(error, 0u);
    // Output past the limit is read (the program is not stopped by a full
    // pipe) but not kept.
    EXPECT_EQ(sys::runCaptured({"sh", "-c", "head -c 300000 /dev/zero"}, "", &out, nullptr, 1000), 0);
    EXPECT_EQ(out.size(), 1000u);
    EXPECT_EQ(sys::runCaptured({"sh", "-c", "exit 5"}, "", nullptr), 5);
}

// A watched program keeps its two streams apart (the error it wrote last is
// not buried under output it flushed at its end), keeps only their ends, has
// no terminal to ask a question on, and is ended when the watcher says so.
TEST(ProcessTest, WatchedRunKeepsTheEndsOfBothStreamsAndCanBeStopped) {
    TempDir t;
    sys::WatchedRun run;
    run.keepBytes = 100;
    unsigned error = 99;
    const std::string script =
        "head -c 5000 /dev/zero | tr '\\0' x; echo; echo last out; echo first err >&2; echo last err >&2;"
        "if (exec 3</dev/tty) 2>/dev/null; then echo TTY; fi; read answer && echo READ; exit 50";
    EXPECT_EQ(sys::runWatched({"sh", "-c", script}, t.path.string(), run, &error), 50);
    EXPECT_EQ(error, 0u);
    EXPECT_LE(run.out.size(), 2 * run.keepBytes + 1);
    EXPECT_EQ(run.out.substr(run.out.size() - 9), "last out\n");
    EXPECT_EQ(run.out.find("TTY"), std::string::npos);
    EXPECT_EQ(run.out.find("READ"), std::string::npos);
    EXPECT_EQ(run.err, "first err\nlast err\n");
    EXPECT_FALSE(run.stopped);

    int polls = 0;
    run.poll = [&] { return ++polls == 3; };
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(sys::runWatched({"sh", "-c", "echo going; sleep 30"}, "", run), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.signal, SIGTERM);
    EXPECT_EQ(run.out, "going\n");
    // One that ignores SIGTERM is killed.
    polls = 0;
    EXPECT_EQ(sys::runWatched({"sh", "-c", "trap '' TERM; sleep 30"}, "", run), -1);
    EXPECT_EQ(run.signal, SIGKILL);

    run.poll = nullptr;
    EXPECT_EQ(sys::runWatched({"no-such-program-vn-test"}, "", run, &error), -1);
    EXPECT_EQ(error, 2u);
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// While vn ignores the terminal's signals and blocks others in its threads,
// a child still starts as from a login shell: every signal at its default
// action (glibc's own two included) and none blocked, however it is started.
TEST(ProcessTest, ChildStartsWithDefaultSignalsAndNothingBlocked) {
    TempDir t;
    const fs::path report = t.path / "status";
    const std::string readOwnStatus = "grep -E '^Sig(Ign|Blk)' /proc/self/status";
    const std::string clean = "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n";
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    sigaddset(&block, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    struct sigaction ignore {}, oldPipe {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &oldPipe);
    sys::holdInterrupts();
    EXPECT_EQ(sys::runForeground({"sh", "-c", readOwnStatus + " > " + report.string()}, -1), 0);
    std::string captured;
    EXPECT_EQ(sys::runCaptured({"sh", "-c", readOwnStatus}, "", &captured), 0);
    const fs::path detached = t.path / "detached";
    EXPECT_EQ(sys::runDetached({"sh", "-c", readOwnStatus + " > " + detached.string() + ".part && mv " +
                                               detached.string() + ".part " + detached.string()}),
              0u);
    for (int i = 0; i < 500 && !fs::exists(detached); ++i) usleep(10000);
    sys::releaseInterrupts();
    sigaction(SIGPIPE, &oldPipe, nullptr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    EXPECT_EQ(slurp(report), clean) << "in the terminal";
    EXPECT_EQ(captured, clean) << "with its output read";
    EXPECT_EQ(slurp(detached), clean) << "detached";
}

// A child that stops is handed back stopped; continued it goes on where it
// stopped; ended it gets the hang-up a shell sends and is gone.
TEST(ProcessTest, StoppedChildIsReportedContinuedAndEnded) {
    TempDir t;
    const fs::path trace = t.path / "trace";
    const std::string stopTwice = "echo one >> " + trace.string() + "; kill -TSTP $$; echo two >> " +
                                  trace.string() + "; kill -STOP $$; echo three >> " + trace.string() + "; exit 7";
    int group = 0;
    EXPECT_EQ(sys::runForeground({"sh", "-c", stopTwice}, -1, nullptr, &group), -1);
    ASSERT_GT(group, 0);
    EXPECT_EQ(getpgid(group), group) << "still there, in a group of its own";
    EXPECT_EQ(slurp(trace), "one\n");
    int again = 0;
    EXPECT_EQ(sys::continueForeground(group, -1, &again), -1);
    EXPECT_EQ(again, group);
    EXPECT_EQ(slurp(trace), "one\ntwo\n");
    int result = 0;
    EXPECT_FALSE(sys::childEnded(group, &result));
    EXPECT_EQ(sys::continueForeground(group, -1, &again), 7);
    EXPECT_EQ(again, 0);
    EXPECT_EQ(slurp(trace), "one\ntwo\nthree\n");

    // Without a place for the group, a stop is continued at once.
    EXPECT_EQ(sys::runForeground({"sh", "-c", "kill -STOP $$; exit 4"}, -1), 4);

    // A stopped child ended by the hang-up, and one killed while it was stopped.
    EXPECT_EQ(sys::runForeground({"sh", "-c", "kill -STOP $$; exit 0"}, -1, nullptr, &group), -1);
    ASSERT_GT(group, 0);
    sys::endStopped(group);
    EXPECT_NE(getpgid(group), group) << "the hang-up ended it and it was waited for";
    EXPECT_EQ(sys::runForeground({"sh", "-c", "kill -STOP $$; exit 0"}, -1, nullptr, &group), -1);
    ASSERT_GT(group, 0);
    kill(-group, SIGKILL);
    for (int i = 0; i < 200 && !sys::childEnded(group, &result); ++i) usleep(10000);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(sys::continueForeground(group, -1, &again), -1) << "nothing left to continue";
    EXPECT_EQ(again, 0);
}

TEST(ProcessTest, ForegroundRunTellsTheSignalThatEndedIt) {
    int signal = -1;
    EXPECT_EQ(sys::runForeground({"sh", "-c", "kill -TERM $$"}, -1, nullptr, nullptr, &signal), -1);
    EXPECT_EQ(signal, SIGTERM);
    EXPECT_EQ(sys::runForeground({"sh", "-c", "exit 3"}, -1, nullptr, nullptr, &signal), 3);
    EXPECT_EQ(signal, 0);
    EXPECT_EQ(sys::signalName(SIGKILL), "SIGKILL");
}

// Keys typed just before the terminal's answer are handed back, whatever
// they hold, and the answer is still found.
TEST(ProcessTest, CursorPositionKeepsTheKeysTypedBeforeTheAnswer) {
    struct Row {
        std::string typed;
        int row, col;
        bool answered;
    };
    const Row rows[] = {
        {"", 5, 7, true},
        {"ls\x0f", 12, 1, true},
        {"\x1b[A\x1bOP", 3, 80, true},  // cursor and function keys
        {"typed", 0, 0, false},
    };
    for (const Row& r : rows) {
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        std::string input = r.typed;
        if (r.answered) input += "\x1b[" + std::to_string(r.row) + ";" + std::to_string(r.col) + "R";
        ASSERT_EQ(write(master, input.data(), input.size()), static_cast<ssize_t>(input.size()));
        int row = 0, col = 0;
        std::string typeAhead;
        EXPECT_EQ(sys::cursorPosition(slave, row, col, &typeAhead), r.answered) << r.typed;
        EXPECT_EQ(typeAhead, r.typed);
        if (r.answered) {
            EXPECT_EQ(row, r.row);
            EXPECT_EQ(col, r.col);
        }
        close(slave);
        close(master);
    }
}

}  // namespace
