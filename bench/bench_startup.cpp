// vn against Midnight Commander (mc -u) in the same tmux, in the same run:
// the time from starting the program to its first complete frame (the key bar
// drawn), the time from the End key to the redrawn frame in a directory of
// 100,000 entries, and the bytes written to the terminal for one cursor step.
// The floors in the same run: a shell that prints the key bar's last label
// (the cost of a launch in tmux), and a bare getdents64 + fstatat walk of the
// 100,000 entries against vn's start in that directory.
// Screens are polled with capture-pane; the figures include that latency,
// which is the same for both programs.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/run_program.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string socketName;
int sessionCount = 0;

int run(const std::vector<std::string>& args, std::string* out = nullptr) { return e2e::runProgram(args, out); }

int tmux(std::vector<std::string> args, std::string* out = nullptr)
{
    args.insert(args.begin(), {"tmux", "-L", socketName, "-f", "/dev/null"});
    return run(args, out);
}

std::string screen()
{
    std::string s;
    tmux({"capture-pane", "-t", "b", "-p"}, &s);
    return s;
}

bool waitFor(const std::string& text, bool present = true, int ms = 20000)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    std::string last;
    while (Clock::now() < end) {
        last = screen();
        if ((last.find(text) != std::string::npos) == present)
            return true;
    }
    std::string dead;
    tmux({"display", "-t", "b", "-p", "#{pane_dead} #{pane_dead_status} #{pane_dead_signal}"}, &dead);
    std::fprintf(stderr, "timed out waiting for %s (pane dead/status/signal: %s); the screen was:\n%s\n",
                 text.c_str(), dead.c_str(), last.c_str());
    return false;
}

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Every session gets a server of its own: a server that is still going away
// after kill-server would refuse the next one.
void startSession(const fs::path& cwd, const std::vector<std::string>& command, const fs::path& home)
{
    socketName = "vn-bench-" + std::to_string(getpid()) + "-" + std::to_string(sessionCount++);
    std::vector<std::string> args = {"start-server", ";", "set", "-g", "status", "off", ";", "set", "-g", "remain-on-exit", "on", ";", "new-session", "-d",
                                     "-x", "80", "-y", "25", "-s", "b", "-c", cwd.string(), "-e", "HOME=" + home.string(),
                                     "-e", "LANG=C.UTF-8", "-e", "TERM=xterm-256color", "-e", "TZ=UTC"};
    args.insert(args.end(), command.begin(), command.end());
    tmux(args);
}

void stopSession() { tmux({"kill-server"}); }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Program {
    std::string name;
    std::vector<std::string> command;
};

double startToFrame(const Program& p, const fs::path& dir, const fs::path& home)
{
    std::vector<double> samples;
    for (int i = 0; i < 15; ++i) {
        const auto t0 = Clock::now();
        startSession(dir, p.command, home);
        if (waitFor("10Quit"))
            samples.push_back(msSince(t0));
        stopSession();
    }
    return median(samples);
}

double endKeyToFrame(const Program& p, const fs::path& big, const fs::path& home)
{
    std::vector<double> samples;
    startSession(big, p.command, home);
    if (!waitFor("10Quit") || !waitFor("f000000.txt")) {
        stopSession();
        return -1;
    }
    for (int i = 0; i < 5; ++i) {
        const auto t0 = Clock::now();
        tmux({"send-keys", "-t", "b", "End"});
        if (waitFor("f099999.txt"))
            samples.push_back(msSince(t0));
        tmux({"send-keys", "-t", "b", "Home"});
        waitFor("f099999.txt", false);
        waitFor("f000000.txt");
    }
    stopSession();
    return median(samples);
}

// Starting in the big directory until its first entry is shown.
double startInBig(const Program& p, const fs::path& big, const fs::path& home)
{
    std::vector<double> samples;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = Clock::now();
        startSession(big, p.command, home);
        if (waitFor("f000000.txt"))
            samples.push_back(msSince(t0));
        stopSession();
    }
    return median(samples);
}

// getdents64 + fstatat over a directory, the floor of any listing.
double listingFloor(const fs::path& dir)
{
    std::vector<double> samples;
    static char buf[1 << 16];
    for (int i = 0; i < 5; ++i) {
        const auto t0 = Clock::now();
        int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        long n, count = 0;
        while ((n = syscall(SYS_getdents64, fd, buf, sizeof buf)) > 0) {
            for (long off = 0; off < n;) {
                const char* name = buf + off + 19;
                struct stat st;
                if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) ++count;
                off += *reinterpret_cast<unsigned short*>(buf + off + 16);
            }
        }
        ::close(fd);
        if (count > 0) samples.push_back(msSince(t0));
    }
    return median(samples);
}

long bytesForOneStep(const Program& p, const fs::path& dir, const fs::path& home)
{
    startSession(dir, p.command, home);
    if (!waitFor("10Quit") || !waitFor("f010.txt")) {
        std::fprintf(stderr, "%s did not show its listing\n", p.name.c_str());
        stopSession();
        return -1;
    }
    // Settle: one step there and back so both programs have drawn their cursor once.
    tmux({"send-keys", "-t", "b", "Down"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tmux({"send-keys", "-t", "b", "Up"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const fs::path log = dir.parent_path() / (p.name + ".bytes");
    fs::remove(log);
    tmux({"pipe-pane", "-t", "b", "-O", "cat > '" + log.string() + "'"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tmux({"send-keys", "-t", "b", "Down"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    tmux({"pipe-pane", "-t", "b"});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stopSession();
    std::error_code ec;
    const auto size = fs::file_size(log, ec);
    if (ec)
        std::fprintf(stderr, "%s: no output was logged\n", p.name.c_str());
    return ec ? -1 : static_cast<long>(size);
}

}  // namespace

int main()
{
    const fs::path root = fs::temp_directory_path() / ("vn-bench-" + std::to_string(getpid()));
    const fs::path home = root / "home", small = root / "small", big = root / "big";
    fs::create_directories(home);
    fs::create_directories(small);
    fs::create_directories(big);
    for (int i = 0; i < 40; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%03d.txt", i);
        std::ofstream(small / name) << "x";
    }
    for (int i = 0; i < 100000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%06d.txt", i);
        std::ofstream(big / name);
    }
    // VN_BENCH_BINARY measures another build of vn (an older one, say) in its place.
    const char* other = std::getenv("VN_BENCH_BINARY");
    fs::copy_file(other && *other ? fs::path(other) : fs::path(VN_BINARY_DIR) / "vn", root / "vn");

    std::vector<Program> programs = {{"vn", {(root / "vn").string(), "/r", (root / "small").string()}}};
    std::string which;
    const bool haveMc = run({"sh", "-c", "command -v mc"}, &which) == 0;
    if (haveMc)
        programs.push_back({"mc", {"mc", "-u"}});
    else
        std::printf("mc is not installed: only vn is measured\n");

    std::printf("%-6s %20s %26s %22s %24s\n", "", "start to frame (ms)", "End in 100,000 (ms)", "bytes per step",
                "start in 100,000 (ms)");
    for (const Program& p : programs) {
        const double start = startToFrame(p, small, home);
        // vn shows the small directory on its right, so that both programs
        // list the big one once.
        const double end = endKeyToFrame(p, big, home);
        const long bytes = bytesForOneStep(p, small, home);
        const double inBig = startInBig(p, big, home);
        std::printf("%-6s %20.1f %26.1f %22ld %24.1f\n", p.name.c_str(), start, end, bytes, inBig);
    }
    const Program launch{"floor", {"sh", "-c", "printf '10Quit'; exec sleep 60"}};
    std::printf("%-6s %20.1f %26s %22s %24.1f\n", "floor", startToFrame(launch, small, home), "", "",
                listingFloor(big));
    std::printf("(medians of 15 starts and of 5 of the rest; tmux capture-pane polling included in all but the listing floor)\n");
    fs::remove_all(root);
    return 0;
}
