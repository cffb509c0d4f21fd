/*
 * Keeps one text in the process and, when allowed, exchanges it with the desktop by running a
 * command-line tool over pipes. A read asks the paste tool, turns its UTF-8 into process code-page
 * bytes and stores that as the private text before returning it. A write stores the private text
 * first, then hands a UTF-8 form to the copy tool and to the terminal. The tool is looked up
 * afresh at each call, and one lock covers a whole call, so calls run one after another.
 */
#include "platform/clipboard.h"

#include "platform/codepage.h"
#include "platform/terminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace sys {
namespace {

// Guards the two variables below and stays held while a tool runs, so a slow tool also delays
// other callers.
std::mutex clipLock;
std::string privateText;
bool useDesktop = true;

bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        // An empty PATH entry, as in "/bin::/usr/bin", stands for the current directory.
        if (dir.empty()) dir = ".";
        std::string full = dir + "/" + program;
        if (access(full.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Argument lists end in nullptr because execvp needs that terminator; an empty list means there is
// no tool to run.
struct Tool { std::vector<const char*> copy, paste; };

// The desktop's clipboard tool, or none (empty vectors).
Tool desktopTool() {
    Tool t;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    if (wayland && *wayland && onPath("wl-copy") && onPath("wl-paste")) {
        t.copy = {"wl-copy", nullptr};
        t.paste = {"wl-paste", "--no-newline", nullptr};
    } else if (x11 && *x11 && onPath("xclip")) {
        t.copy = {"xclip", "-selection", "clipboard", "-in", nullptr};
        t.paste = {"xclip", "-selection", "clipboard", "-out", nullptr};
    } else if (x11 && *x11 && onPath("xsel")) {
        t.copy = {"xsel", "--clipboard", "--input", nullptr};
        t.paste = {"xsel", "--clipboard", "--output", nullptr};
    }
    return t;
}

// Runs argv with `input` on its stdin; its stdout is collected into `output`
// when given, else thrown away. True when it ran and exited with 0.
bool runTool(const std::vector<const char*>& argv, const std::string& input, std::string* output) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]), close(in[1]);
        return false;
    }
    pid_t pid = fork();
    if (pid < 0) {
        close(in[0]), close(in[1]), close(out[0]), close(out[1]);
        return false;
    }
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(in[0], 0);
        // The dup2 copies lose close-on-exec while the original pipe ends close at exec. With no
        // output wanted, stdout is /dev/null, so a tool that leaves a background process behind
        // cannot hold the read loop below open.
        dup2(output ? out[1] : null, 1);
        dup2(null, 2);
        execvp(argv[0], const_cast<char* const*>(argv.data()));
        // _exit skips the exit handlers and stdio flushing inherited from the parent; 127 makes a
        // failed exec count as failure in the final test.
        _exit(127);
    }
    close(in[0]);
    // While the parent held this write end, the read loop would never see end of file.
    close(out[1]);
    // A tool that dies early must not kill us with SIGPIPE.
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    size_t done = 0;
    while (done < input.size()) {
        ssize_t n = write(in[1], input.data() + done, input.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // Closing the pipe tells the tool its input is complete, so it must come before waiting for
    // output.
    close(in[1]);
    sigaction(SIGPIPE, &old, nullptr);
    char buf[4096];
    for (;;) {
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (output) output->append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string toUtf8(const std::string& text) {
    std::string out;
    if (translate(text, processCodePage(), 1208, out) != 0) return text;
    return out;
}

std::string fromUtf8(const std::string& text) {
    std::string out;
    if (translate(text, 1208, processCodePage(), out) != 0) return text;
    return out;
}

std::string base64(const std::string& data) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        unsigned v = (unsigned char)data[i] << 16 | (unsigned char)data[i + 1] << 8 | (unsigned char)data[i + 2];
        out += digits[v >> 18 & 63], out += digits[v >> 12 & 63], out += digits[v >> 6 & 63], out += digits[v & 63];
    }
    if (i < data.size()) {
        unsigned v = (unsigned char)data[i] << 16;
        if (i + 1 < data.size()) v |= (unsigned char)data[i + 1] << 8;
        // The last one or two bytes are padded with '='. For "Hi", v is 0x486900, the digits are
        // 18, 6 and 36, and the result is "SGk=".
        out += digits[v >> 18 & 63], out += digits[v >> 12 & 63];
        out += i + 1 < data.size() ? digits[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace

std::string getClipboardText() {
    std::lock_guard<std::mutex> hold(clipLock);
    if (useDesktop) {
        Tool t = desktopTool();
        std::string got;
        // Without a tool, or when it fails, the text kept from the last call is returned
        // unchanged.
        if (!t.paste.empty() && runTool(t.paste, std::string(), &got)) privateText = fromUtf8(got);
    }
    return privateText;
}

void putClipboardText(const std::string& text) {
    std::lock_guard<std::mutex> hold(clipLock);
    privateText = text;
    if (!useDesktop) return;
    Tool t = desktopTool();
    std::string utf8 = toUtf8(text);
    if (!t.copy.empty()) runTool(t.copy, utf8, nullptr);
    Terminal& term = terminal();
    if (term.started() && !term.onSink() && !term.suspended())
        term.write("\x1b]52;c;" + base64(utf8) + "\x07");
}

void setClipboardUsesDesktop(bool on) {
    std::lock_guard<std::mutex> hold(clipLock);
    useDesktop = on;
}

}  // namespace sys
