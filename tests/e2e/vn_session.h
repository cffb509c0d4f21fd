#pragma once
// One run of the vn program in a private tmux server, for the end-to-end
// tests. Each session gets a fresh directory holding a copy of the program
// (with the help file beside it), a home directory, the XDG base directories
// (under xdg/, so that no test touches the user's own settings) and a work
// directory the panels start in. With no ini file beside the copy its settings
// live in the XDG directories; writeIni makes it a portable copy that keeps
// them beside itself. tmux runs through fork/exec with an
// argument vector; screens are waited for by polling capture-pane.
#include <gtest/gtest.h>

#include "e2e/run_program.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

// Sets a file's modification time with touch -d in UTC ("2024-01-02 15:04").
inline void setFileTime(const fs::path& p, const std::string& when)
{
    runProgram({"touch", "-d", when, p.string()}, nullptr, {"TZ=UTC"});
}

inline void writeFile(const fs::path& p, size_t size)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << std::string(size, 'x');
}

// The system form of a host path: the host root is drive C:.
inline std::string systemPath(const fs::path& p)
{
    std::string s = "C:" + p.string();
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

// Where sessions live: /tmp whatever TMPDIR says, so that the panel titles
// (shortened to the panel's width) do not depend on the length of the
// temporary directory's path; TMPDIR only when /tmp cannot be written.
inline fs::path shortTempDirectory()
{
    return access("/tmp", W_OK | X_OK) == 0 ? fs::path("/tmp") : fs::temp_directory_path();
}

class VnSession {
public:
    static constexpr int defaultWaitMs = 20000;

    VnSession()
    {
        static std::atomic<int> serial{0};
        const std::string id = std::to_string(getpid()) + "-" + std::to_string(serial++);
        root = shortTempDirectory() / ("vn-e2e-" + id);
        fs::remove_all(root);
        fs::create_directories(root / "home");
        fs::create_directories(root / "work");
        work = root / "work";
        program = root / "vn";
        fs::copy_file(fs::path(VN_BINARY_DIR) / "vn", program);
        // The help file the build puts beside the program goes beside the copy.
        std::error_code ec;
        fs::copy_file(fs::path(VN_BINARY_DIR) / "vn.vnh", root / "vn.vnh", ec);
        socket = "vn-e2e-" + id;
    }

    ~VnSession()
    {
        tmux({"kill-server"});
        std::error_code ec;
        for (auto& entry : fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }

    void writeIni(const std::string& generalOptions)
    {
        std::ofstream(root / "vn.ini", std::ios::binary) << "[General Options]\r\n" << generalOptions;
    }

    int tmux(std::vector<std::string> args, std::string* out = nullptr)
    {
        args.insert(args.begin(), {"tmux", "-L", socket, "-f", "/dev/null"});
        return runProgram(args, out, environment());
    }

    // Starts vn in the work directory (or `cwd`) on a terminal of cols x rows.
    bool start(int cols = 80, int rows = 25, const std::vector<std::string>& args = {}, fs::path cwd = {})
    {
        if (cwd.empty())
            cwd = work;
        std::vector<std::string> cmd = {"start-server", ";", "set", "-g", "remain-on-exit", "on", ";",
                                        "set", "-g", "status", "off", ";", "set", "-g", "escape-time", "50", ";",
                                        "new-session", "-d", "-x", std::to_string(cols), "-y", std::to_string(rows),
                                        "-s", "vn", "-c", cwd.string()};
        for (const std::string& e : environment())
            if (e.find('=') != std::string::npos)
                cmd.insert(cmd.end(), {"-e", e});
        // A shell waits behind vn and prints its exit status, so that the
        // terminal's state after the exit can still be asked for.
        if (!runAs.empty())
            cmd.insert(cmd.end(), {"runuser", "-u", runAs, "--"});
        cmd.insert(cmd.end(), {"/bin/sh", "-c", shellBefore + "\"$0\" \"$@\"; rc=$?; echo; echo vn-exit=$rc; exec sleep 600",
                               program.string()});
        cmd.insert(cmd.end(), args.begin(), args.end());
        return tmux(cmd) == 0;
    }

    void keys(const std::vector<std::string>& names)
    {
        std::vector<std::string> cmd = {"send-keys", "-t", "vn"};
        cmd.insert(cmd.end(), names.begin(), names.end());
        tmux(cmd);
    }
    void literal(const std::string& text) { tmux({"send-keys", "-t", "vn", "-l", text}); }
    // Raw bytes to the program, written as hexadecimal pairs.
    void bytes(const std::string& raw)
    {
        std::vector<std::string> cmd = {"send-keys", "-t", "vn", "-H"};
        static const char digits[] = "0123456789abcdef";
        for (unsigned char c : raw)
            cmd.push_back(std::string{digits[c >> 4], digits[c & 15]});
        tmux(cmd);
    }
    // An SGR mouse report; col and row count from 0.
    void mouse(int button, int col, int row, bool release)
    {
        bytes("\x1b[<" + std::to_string(button) + ";" + std::to_string(col + 1) + ";" + std::to_string(row + 1) +
              (release ? "m" : "M"));
    }
    void click(int col, int row)
    {
        mouse(0, col, row, false);
        mouse(0, col, row, true);
    }

    std::string screen()
    {
        std::string out;
        tmux({"capture-pane", "-t", "vn", "-p"}, &out);
        return out;
    }
    // The screen with the cursor's place, to see that a key had its effect.
    std::string screenAndCursor()
    {
        std::string out;
        tmux({"display-message", "-t", "vn", "-p", "#{cursor_x},#{cursor_y}"}, &out);
        return screen() + out;
    }
    // Sends one key and waits until the screen or the cursor shows its effect:
    // equal keys waiting at once are read as one auto-repeat.
    bool keyAndWait(const std::string& key, int ms = defaultWaitMs)
    {
        const std::string before = screenAndCursor();
        keys({key});
        for (int waited = 0; waited <= ms; waited += 20) {
            if (screenAndCursor() != before) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "no effect of " << key << "; the screen was:\n" << screen();
        return false;
    }
    std::string screenWithColours()
    {
        std::string out;
        tmux({"capture-pane", "-t", "vn", "-p", "-e"}, &out);
        return out;
    }
    std::vector<std::string> lines()
    {
        std::vector<std::string> rows;
        std::istringstream in(screen());
        for (std::string l; std::getline(in, l);)
            rows.push_back(l);
        return rows;
    }
    std::string row(int r)
    {
        std::vector<std::string> all = lines();
        return r >= 0 && r < static_cast<int>(all.size()) ? all[static_cast<size_t>(r)] : std::string();
    }
    std::string display(const std::string& format)
    {
        std::string out;
        tmux({"display", "-t", "vn", "-p", format}, &out);
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    // Polls the screen every 50 ms for up to 20 s; on failure the test fails
    // with the last screen. The limit is generous because the suite runs
    // many sessions at once on a loaded machine; a passing wait ends early.
    bool waitUntil(const std::function<bool(const std::string&)>& ok, const std::string& what, int ms = defaultWaitMs)
    {
        std::string last;
        for (int waited = 0; waited <= ms; waited += 50) {
            last = screen();
            if (ok(last))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "timed out waiting for " << what << "; the screen was:\n" << last;
        return false;
    }
    bool waitFor(const std::string& text, int ms = defaultWaitMs)
    {
        return waitUntil([&](const std::string& s) { return s.find(text) != std::string::npos; },
                         "\"" + text + "\"", ms);
    }
    bool waitGone(const std::string& text, int ms = defaultWaitMs)
    {
        return waitUntil([&](const std::string& s) { return s.find(text) == std::string::npos; },
                         "\"" + text + "\" to go", ms);
    }
    bool waitRow(int r, const std::string& text, int ms = defaultWaitMs)
    {
        return waitUntil(
            [&](const std::string& s) {
                std::istringstream in(s);
                std::string l;
                for (int i = 0; i <= r && std::getline(in, l); ++i) {
                }
                return l.find(text) != std::string::npos;
            },
            "\"" + text + "\" on row " + std::to_string(r), ms);
    }

    // Row r of a captured screen.
    static std::string rowOf(const std::string& scr, int r)
    {
        std::istringstream in(scr);
        std::string l;
        for (int i = 0; i <= r && std::getline(in, l); ++i) {
        }
        return l;
    }

    // Presses `key` until row r holds `text`, at most `steps` times. Each
    // press waits until the row has changed: two equal keys queued back to
    // back are taken for auto-repeat and collapse into one.
    bool stepUntilRow(int r, const std::string& text, const std::string& key = "Down", int steps = 20)
    {
        for (int i = 0;; ++i) {
            const std::string before = row(r);
            if (before.find(text) != std::string::npos)
                return true;
            if (i == steps)
                break;
            keys({key});
            if (!waitUntil([&](const std::string& scr) { return rowOf(scr, r) != before; },
                           "row " + std::to_string(r) + " to change after " + key))
                return false;
        }
        ADD_FAILURE() << "\"" << text << "\" never reached row " << r << "; the screen was:\n" << screen();
        return false;
    }

    // Waits for the program to end; its exit status, or -1 (a signal shows as
    // 128 + the signal number).
    int waitExit(int ms = defaultWaitMs)
    {
        std::string last;
        for (int waited = 0; waited <= ms; waited += 50) {
            last = screen();
            const size_t at = last.find("vn-exit=");
            if (at != std::string::npos)
                return std::atoi(last.c_str() + at + 8);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "vn did not exit; the screen was:\n" << last;
        return -1;
    }

    void resize(int cols, int rows)
    {
        tmux({"resize-window", "-t", "vn", "-x", std::to_string(cols), "-y", std::to_string(rows)});
    }

    std::vector<std::string> environment() const
    {
        const std::string home = (root / "home").string();
        std::vector<std::string> env = {"HOME=" + home, "LANG=C.UTF-8", "LC_ALL", "TZ=UTC",
                                        "XDG_DATA_HOME=" + home + "/.local/share", "XDG_RUNTIME_DIR", "VN_DRIVES",
                                        "DISPLAY", "WAYLAND_DISPLAY", "TMUX", "ESCDELAY", "PAGER", "VISUAL", "EDITOR",
                                        "TERMINAL",
                                        "COLORTERM", "TERM=tmux-256color"};
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
            env.push_back(xdgUnset ? std::string(name) : std::string(name) + "=" + xdgHome(name).string());
        env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
        return env;
    }

    // The session's XDG base directory named by the variable ("XDG_STATE_HOME").
    fs::path xdgHome(const std::string& variable) const
    {
        std::string kind = variable.substr(4, variable.size() - 9);  // CONFIG, STATE, CACHE
        for (char& c : kind)
            c = char(c - 'A' + 'a');
        return root / "xdg" / kind;
    }
    // Where vn keeps the settings of a copy with no ini file beside it.
    fs::path configDir() const { return xdgHome("XDG_CONFIG_HOME") / "vn"; }
    fs::path stateDir() const { return xdgHome("XDG_STATE_HOME") / "vn"; }
    fs::path cacheDir() const { return xdgHome("XDG_CACHE_HOME") / "vn"; }

    // Hands the session's directories to `user` and runs vn as that user
    // (for tests about permissions when the tests run as root).
    bool runAsUser(const std::string& user)
    {
        if (runProgram({"sh", "-c", "command -v runuser"}) != 0 ||
            runProgram({"chown", "-R", user, root.string()}) != 0)
            return false;
        runAs = user;
        return true;
    }

    // The process running this session's copy of vn, or -1.
    pid_t processId() const
    {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator("/proc", ec)) {
            const std::string name = e.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            if (fs::read_symlink(e.path() / "exe", ec) == program)
                return static_cast<pid_t>(std::stoi(name));
        }
        return -1;
    }

    fs::path root, work, program;
    std::string shellBefore;  // shell commands run before vn, each ending in ";" ("ulimit -f 1024;")
    std::vector<std::string> extraEnvironment;  // after the defaults, so it wins ("VN_DRIVES=T=...")
    bool xdgUnset = false;  // XDG_CONFIG_HOME, XDG_STATE_HOME and XDG_CACHE_HOME left unset
    std::string socket;
    std::string runAs;
};

}  // namespace e2e
