// Keys through tmux 3.3a, the dialect the end-to-end tests speak: this test
// program runs itself in a private tmux server as the child, which logs the
// keys its input reader decodes into a file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/input_reader.h"
#include "platform/terminal.h"

using namespace sys;

namespace {

// Returns the exit code of the program, 127 if it could not be started, or -1 if a signal ended
// it. The argv pointers borrow the strings in args, which live until the exec, and the list must
// end in a null pointer.
int run(const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that does not exist yet reads as an empty string, so waitFor may begin before the child
// has made its log.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool waitFor(const std::string& path, const std::string& text) {
    for (int i = 0; i < 600; ++i) {  // up to 30 s on a loaded machine
        if (slurp(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The child: logs each key until 'q'.
void childLog(const char* path) {
    std::ofstream log(path);
    Terminal& t = terminal();
    if (t.start() != 0) return;
    InputReaderOptions o;
    o.useX11 = false;
    InputReader& r = inputReader();
    r.start(t, o);
    // The log is flushed after each entry because the parent polls the file while this process is
    // still running.
    log << "READY " << static_cast<int>(r.protocol()) << std::endl;
    for (;;) {
        InputEvent e;
        // Ten seconds without an event also end the loop, so a child left alone does not stay for
        // ever.
        if (!r.wait(e, Millis{10000})) break;
        if (e.kind == InputKind::POINTER) log << "P" << int(e.pointer.kind) << '@' << e.pointer.col << ',' << e.pointer.row << ' ' << std::flush;
        if (e.kind != InputKind::KEY) continue;
        if (e.key.ch == 'q') break;
        log << keyName(e.key) << ' ' << std::flush;
    }
    log << "END" << std::endl;
    r.stop();
    t.stop();
}

TEST(InputReaderTmux, KeysAsTmuxSendsThem) {
    // Both processes enter this same test; the variable tells the child its role, and it must
    // return before it would start a tmux of its own.
    if (const char* child = std::getenv("VN_INPUT_LOG")) {
        childLog(child);
        return;
    }
    if (run({"sh", "-c", "command -v tmux >/dev/null"}) != 0) GTEST_SKIP() << "tmux is not installed";
    std::string dir = testing::TempDir() + "vn-input-tmux-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::string log = dir + "/keys.log";
    std::string sock = "vn-input-" + std::to_string(getpid());
    std::string self = std::filesystem::read_symlink("/proc/self/exe");
    auto tmux = [&](std::vector<std::string> args) {
        // A socket of its own and an empty configuration keep the user's tmux server and key
        // bindings out of the test.
        args.insert(args.begin(), {"tmux", "-L", sock, "-f", "/dev/null"});
        return run(args);
    };
    // The variable is passed into the new session, and the filter makes the child run this test
    // alone.
    ASSERT_EQ(tmux({"new-session", "-d", "-x", "80", "-y", "25", "-s", "vn", "-e", "VN_INPUT_LOG=" + log,
                    self + " --gtest_filter=InputReaderTmux.KeysAsTmuxSendsThem"}),
              0);
    ASSERT_TRUE(waitFor(log, "READY")) << slurp(log);
    tmux({"send-keys", "-t", "vn", "F1", "Home", "End", "C-Left", "S-F5", "F12", "BTab", "C-a", "Enter", "BSpace",
          "M-x", "DC", "PPage"});
    // PPage was sent last, so when PgUp is in the log the keys before it have been handled.
    ASSERT_TRUE(waitFor(log, "PgUp")) << slurp(log);
    // A click, as raw bytes.
    tmux({"send-keys", "-t", "vn", "-H", "1b", "5b", "3c", "30", "3b", "35", "3b", "36", "4d"});
    ASSERT_TRUE(waitFor(log, "P0@")) << slurp(log);
    tmux({"send-keys", "-t", "vn", "q"});
    bool ended = waitFor(log, "END");
    EXPECT_TRUE(ended) << slurp(log);
    if (!ended) tmux({"kill-server"});  // the server ends by itself with its only pane
    std::string got = slurp(log);
    EXPECT_NE(got.find("READY 1"), std::string::npos) << "tmux gets modifyOtherKeys: " << got;
    EXPECT_NE(got.find("F1 Home End Ctrl+Left Shift+F5 F12 Shift+Tab Ctrl+A Enter Backspace Alt+X Del PgUp P0@4,5"),
              std::string::npos)
        << got;
    std::filesystem::remove_all(dir);
}

}  // namespace
