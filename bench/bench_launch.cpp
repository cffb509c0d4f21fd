// Launching a typed command: from Enter to the child's first output, and from
// the child's last output to the redrawn panels, for vn and for Midnight
// Commander (mc -u, no subshell) in the same run. Each program runs on a
// pseudo-terminal that this program reads, answering the terminal queries
// (cursor position, device attributes) as a terminal would. The runs alternate
// between the two programs, so both see the same load on the machine.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Session {
    pid_t pid = -1;
    int fd = -1;
    std::string seen;   // output not yet matched

    // Reads for up to `ms`, answering queries; true once `marker` arrived
    // (the output up to and including it is dropped).
    bool waitFor(const std::string& marker, int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const size_t at = seen.find(marker);
            if (at != std::string::npos) {
                seen.erase(0, at + marker.size());
                return true;
            }
            const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
            if (left <= 0) return false;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) continue;
            char buf[65536];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) return false;
            std::string chunk(buf, static_cast<size_t>(n));
            answer(chunk);
            seen += chunk;
            if (seen.size() > (1u << 20)) seen.erase(0, seen.size() - (1u << 16));
        }
    }
    void answer(const std::string& chunk) {
        if (chunk.find("\x1b[6n") != std::string::npos) send("\x1b[24;1R");
        if (chunk.find("\x1b[c") != std::string::npos) send("\x1b[?62;22c");
    }
    void send(const std::string& s) { (void)!write(fd, s.data(), s.size()); }
    void drain(int ms) { waitFor("\x01never\x02", ms); seen.clear(); }
    // Reads until `quietMs` pass without output; the time of the last byte.
    Clock::time_point lastOutput(int quietMs) {
        Clock::time_point last = Clock::now();
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, quietMs) <= 0) return last;
            char buf[65536];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) return last;
            last = Clock::now();
            answer(std::string(buf, static_cast<size_t>(n)));
        }
    }
};

Session start(const std::vector<std::string>& argv, const fs::path& home, const fs::path& cwd) {
    Session s;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    s.pid = forkpty(&s.fd, nullptr, nullptr, &ws);
    if (s.pid == 0) {
        chdir(cwd.c_str());
        setenv("HOME", home.c_str(), 1);
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        setenv("SHELL", "/bin/sh", 1);
        unsetenv("DISPLAY");
        unsetenv("TMUX");
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return s;
}

void stop(Session& s) {
    kill(s.pid, SIGKILL);
    waitpid(s.pid, nullptr, 0);
    close(s.fd);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One program under test: its session in a directory of its own and the
// times of each run.
struct Subject {
    const char* name = "";
    fs::path root;
    Session session;
    bool ready = false;
    std::vector<double> toStart, toRedraw, toQuiet;
};

bool open(Subject& s, const std::vector<std::string>& argv, const std::string& ready) {
    s.root = fs::temp_directory_path() / ("vn-bench-launch-" + std::string(s.name) + "-" + std::to_string(getpid()));
    fs::remove_all(s.root);
    fs::create_directories(s.root / "home");
    fs::create_directories(s.root / "work");
    for (int i = 0; i < 50; ++i) std::fclose(std::fopen((s.root / "work" / ("file" + std::to_string(i))).c_str(), "w"));
    s.session = start(argv, s.root / "home", s.root / "work");
    if (!s.session.waitFor(ready, 5000)) {
        std::printf("%s did not start\n", s.name);
        return false;
    }
    s.session.drain(300);
    s.ready = true;
    return true;
}

// One typed command run with Enter; false when it did not come back.
bool runOnce(Subject& subject, const std::string& redrawn) {
    Session& s = subject.session;
    // The printed markers differ from the echoed command ("" between the halves).
    s.send("echo CHILD\"\"START; echo CHILD\"\"END");
    s.drain(100);
    const auto enter = Clock::now();
    s.send("\r");
    if (!s.waitFor("CHILDSTART", 3000)) return false;
    const auto started = Clock::now();
    if (!s.waitFor("CHILDEND", 3000)) return false;
    const auto ended = Clock::now();
    if (!s.waitFor(redrawn, 3000)) return false;
    const auto back = Clock::now();
    const auto quiet = s.lastOutput(100);
    subject.toStart.push_back(std::chrono::duration<double, std::milli>(started - enter).count());
    subject.toRedraw.push_back(std::chrono::duration<double, std::milli>(back - ended).count());
    subject.toQuiet.push_back(std::chrono::duration<double, std::milli>(quiet - ended).count());
    s.seen.clear();
    return true;
}

void close(Subject& s) {
    if (s.session.pid > 0) stop(s.session);
    fs::remove_all(s.root);
}

void report(const Subject& s) {
    std::printf("launch %s: Enter to child start %.2f ms, child end to redrawn panels %.2f ms, "
                "to the last update %.2f ms (median of %zu)\n",
                s.name, median(s.toStart), median(s.toRedraw), median(s.toQuiet), s.toStart.size());
}

std::string onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        const std::string candidate = list.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

}  // namespace

int main() {
    const int runs = 30;
    const std::string vnPath = std::string(VN_BINARY_DIR) + "/vn";
    const std::string mcPath = onPath("mc");
    // Both redraw the panel frames and the key bar; the bar's last label ends
    // the redraw. The runs alternate between the two, so both see the same
    // load on the machine.
    Subject vn, mc;
    vn.name = "vn";
    mc.name = "mc";
    if (!open(vn, {vnPath}, "Quit")) return 1;
    if (mcPath.empty()) std::printf("launch mc: not installed (make bench installs it)\n");
    else open(mc, {mcPath, "-u", "-X", "--nocolor"}, "Quit");
    for (int i = 0; i < runs; ++i) {
        if (vn.ready) vn.ready = runOnce(vn, "Quit");
        if (mc.ready) mc.ready = runOnce(mc, "Quit");
    }
    report(vn);
    if (!mc.toStart.empty()) report(mc);
    close(vn);
    close(mc);
    return 0;
}
