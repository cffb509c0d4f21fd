/*
 * Creates launchers and symbolic links in the user's desktop directory and opens folders through
 * xdg-open. Both creators ask desktopDirectory for the place, try to make it, and derive the
 * object's name with fileNameFor. A launcher's text is built in memory, with its free-text values
 * escaped, and then handed to writeNewFile. Neither creator replaces an existing object: a name
 * already taken gives 80, and other system errors pass through fromErrno.
 */
#include "platform/desktop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/errors.h"
#include "platform/process.h"

namespace sys {

namespace {

std::string homeDirectory() {
    const char* h = std::getenv("HOME");
    return h && *h ? h : "/";
}

// A title made safe as a file name: no "/" and no leading dot.
std::string fileNameFor(const std::string& title) {
    // Example: "../a/b" becomes ".._a_b", then "_a_b" once the leading dots go.
    std::string out;
    for (char c : title) out += (c == '/' || c == '\n' || c == '\r') ? '_' : c;
    while (!out.empty() && out[0] == '.') out.erase(0, 1);
    return out.empty() ? "object" : out;
}

std::string leafOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates the file with the text exclusively: an existing object is kept.
unsigned writeNewFile(const std::string& path, const std::string& text, mode_t mode) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return errno == EEXIST ? 80 : fromErrno(errno, path);
    size_t done = 0;
    // write may take just part of the text, so the loop goes on from done; an interrupted call is
    // repeated.
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Taken before close and unlink, which may change errno. The partial file is removed
            // so that a retry does not meet it and get 80.
            const unsigned err = fromErrno(errno, path);
            ::close(fd);
            ::unlink(path.c_str());
            return err;
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return 0;
}

// A value of a desktop entry: backslash, newline, tab and return escaped.
std::string entryValue(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

}  // namespace

std::string desktopDirectory() {
    std::string dir;
    if (!findOnPath("xdg-user-dir").empty()) {
        if (FILE* p = ::popen("xdg-user-dir DESKTOP 2>/dev/null", "r")) {
            char buf[4096];
            // One line is read; its newline and trailing slashes are stripped below, and an empty
            // answer leads to the fallback.
            if (std::fgets(buf, sizeof buf, p)) dir = buf;
            ::pclose(p);
        }
    }
    while (!dir.empty() && (dir.back() == '\n' || dir.back() == '/')) dir.pop_back();
    if (dir.empty()) dir = homeDirectory() + "/Desktop";
    return dir;
}

// Applies the Exec quoting alone; createProgramObject still passes the result through entryValue.
// The argument a\b becomes "a\\b" here and "a\\\\b" in the file.
std::string desktopExecLine(const std::vector<std::string>& exec) {
    std::string line;
    for (const std::string& arg : exec) {
        if (!line.empty()) line += ' ';
        // An empty argument must be quoted, or it would vanish from the line.
        bool plain = !arg.empty();
        for (char c : arg)
            if (std::string(" \t\n\"'\\><~|&;$*?#()`%=").find(c) != std::string::npos) plain = false;
        if (plain) {
            line += arg;
            continue;
        }
        line += '"';
        for (char c : arg) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') line += '\\';
            // A percent sign starts a field code in Exec, so 50% is written as "50%%".
            if (c == '%') line += '%';
            line += c;
        }
        line += '"';
    }
    return line;
}

unsigned createProgramObject(const std::string& title, const std::vector<std::string>& exec,
                             const std::string& startDir, bool terminal) {
    const std::string dir = desktopDirectory();
    ::mkdir(dir.c_str(), 0755);
    std::string text = "[Desktop Entry]\nType=Application\n";
    text += "Name=" + entryValue(title) + "\n";
    text += "Exec=" + entryValue(desktopExecLine(exec)) + "\n";
    if (!startDir.empty()) text += "Path=" + entryValue(startDir) + "\n";
    text += std::string("Terminal=") + (terminal ? "true" : "false") + "\n";
    // Launchers on the desktop must be executable to be trusted.
    return writeNewFile(dir + "/" + fileNameFor(title) + ".desktop", text, 0755);
}

unsigned createShadowObject(const std::string& target) {
    const std::string dir = desktopDirectory();
    ::mkdir(dir.c_str(), 0755);
    const std::string link = dir + "/" + fileNameFor(leafOf(target));
    // The target text is stored as given, so a relative one resolves from the desktop directory.
    if (::symlink(target.c_str(), link.c_str()) != 0) return errno == EEXIST ? 80 : fromErrno(errno, link);
    return 0;
}

unsigned openFolderWindow(const std::string& directory) {
    if (findOnPath("xdg-open").empty()) return 2;
    return runDetached({"xdg-open", directory});
}

}  // namespace sys
