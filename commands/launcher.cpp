// executeCommand and the ways a program is started. The command text is
// shell syntax, so every program the user names runs through the command
// processor (globs, pipes, redirections and variables work as in a shell);
// what kind of program the first word names decides only how: in this
// terminal and waited for, detached for a graphical program when a desktop
// runs, through wine for a Windows program, or "Program not found".
#include "commands/launcher.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "panels/change_dir.h"
#include "panels/change_directory.h"
#include "commands/command_hooks.h"
#include "commands/job_commands.h"
#include "commands/jobs.h"
#include "commands/macros.h"
#include "dialogs/message_box.h"
#include "foundation/user_prompt.h"
#include "panels/resolve_path.h"
#include "foundation/os_services.h"
#include "foundation/std_file.h"
#include "panels/filter.h"
#include "panels/panel_display.h"
#include "panels/panel_state.h"
#include "panels/wildcard.h"
#include "platform/break_state.h"
#include "platform/codepage.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "platform/user_dirs.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "tree/dir_tree.h"
#include "foundation/config.h"

CommandHooks& commandHooks() {
    static CommandHooks hooks;
    return hooks;
}

namespace {

std::string lowerText(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(lowerCase[static_cast<unsigned char>(c)]);
    return out;
}

bool endsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && lowerText(s.substr(s.size() - n)) == tail;
}

std::string leafOf(const std::string& hostPath) {
    const size_t slash = hostPath.rfind('/');
    return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

bool executableFile(const std::string& hostPath) {
    const sys::ProgramKind k = sys::programKind(hostPath);
    return k == sys::ProgramKind::NATIVE || k == sys::ProgramKind::GRAPHICAL || k == sys::ProgramKind::WINDOWS;
}

// The host directories of a ";"-separated list of system paths.
void appendSystemList(std::vector<std::string>& dirs, const char* list) {
    std::string all(list ? list : "");
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        std::string entry = all.substr(start, end - start);
        std::string host;
        if (!entry.empty() && sys::toHost(entry, host) == 0) dirs.push_back(host);
        start = end + 1;
    }
}

// The SGR sequence for an attribute byte: the terminal's own 16 colours.
std::string sgrOf(uint8_t attribute) {
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int fg = (attribute & 0x08 ? 90 : 30) + ansi[attribute & 7];
    const int bg = (attribute & 0x80 ? 100 : 40) + ansi[(attribute >> 4) & 7];
    char buf[32];
    std::snprintf(buf, sizeof buf, "\x1b[0;%d;%dm", fg, bg);
    return buf;
}

std::string utf8Of(const std::string& codePageText) {
    std::string out;
    if (sys::translate(codePageText, sys::processCodePage(), 1208, out) != 0) return codePageText;
    return out;
}

std::string codePageOf(const std::string& utf8) {
    std::string out;
    if (sys::translate(utf8, 1208, sys::processCodePage(), out) != 0) return utf8;
    return out;
}

// A start that failed is offered again while the user asks for Retry.
int runWithRetry(const std::vector<std::string>& argv, const std::string& display, const std::string& name,
                 int& endSignal) {
    for (;;) {
        unsigned startError = 0;
        const int r = runInTerminal(argv, display, &startError, &endSignal);
        if (!startError) return r;
        int error = static_cast<int>(startError);
        bool giveUp = false;
        reportFileError(error, giveUp, name.c_str());
        if (giveUp) return -1;
    }
}

int startDetached(const std::string& command, const std::string& name) {
    for (;;) {
        int error = static_cast<int>(sys::runDetached(sys::commandProcessorArgs(command)));
        if (error == 0) return 0;
        bool giveUp = false;
        reportFileError(error, giveUp, name.c_str());
        if (giveUp) return -1;
    }
}

// "start [/switch ...] command": a session of its own.
bool isStart(const std::string& command, std::string& rest) {
    std::string tail;
    if (lowerText(firstWord(command, &tail)) != "start") return false;
    size_t i = 0;
    for (;;) {
        while (i < tail.size() && tail[i] == ' ') ++i;
        if (i < tail.size() && tail[i] == '/') {
            while (i < tail.size() && tail[i] != ' ') ++i;
            continue;
        }
        break;
    }
    rest = tail.substr(i);
    return true;
}

// A command that begins with the Background prefix (Alt-Enter puts it in
// front): the prefix opens the session, the rest runs in it. An option after
// the prefix ("tmux new-window -d ...") belongs to the prefix's program: that
// command was typed for it and runs as it is.
bool isBackground(const std::string& command, std::string& prefix, std::string& rest) {
    prefix = config().Background.c_str();
    const size_t first = prefix.find_first_not_of(' '), last = prefix.find_last_not_of(' ');
    if (first == std::string::npos) return false;
    prefix = prefix.substr(first, last - first + 1);
    if (command.compare(0, prefix.size(), prefix) != 0) return false;
    if (command.size() > prefix.size() && command[prefix.size()] != ' ') return false;
    const size_t from = command.find_first_not_of(' ', prefix.size());
    rest = from == std::string::npos ? std::string() : command.substr(from);
    return rest.empty() || rest[0] != '-';
}

// The program's exit code, or -1 with the signal that ended it in endSignal
// (0 when it did not start or was not waited for).
int runProgram(const std::string& commandText, int flags, const std::string& display, int& endSignal) {
    endSignal = 0;
    std::string command = commandText;
    if (!command.empty() && command[0] == '#')
        return runWithRetry(sys::commandProcessorArgs(command.substr(1)), display, sys::commandProcessor(), endSignal);
    std::string sessionCommand, prefix;
    const bool start = isStart(command, sessionCommand);
    if (start) prefix = sys::sessionPrefix();
    if (start || isBackground(command, prefix, sessionCommand)) {
        if (sessionCommand.empty()) return 0;
        Estring dir;
        currentDirectory(dir, 0);
        std::string hostDir;
        sys::toHost(dir.c_str(), hostDir);
        if (sys::startSession(prefix, sessionCommand, hostDir)) return 0;
        command = sessionCommand;   // no window to open: run it here
    }
    std::string rest;
    const std::string name = firstWord(command, &rest);
    std::string full;
    bool onPath = false;
    const bool found = findProgram(name, full, nullptr, &onPath);
    if (!found) {
        if (flags & EXEC_NOT_FOUND) {
            askUser("Program not found", name.c_str(), MB_OK);
            return -1;
        }
        return runWithRetry(sys::commandProcessorArgs(command), display, sys::commandProcessor(), endSignal);
    }
    // A program found only where the host's search does not look is named by its path.
    if (!onPath && name.find('/') == std::string::npos) command = sys::quoteForShell(full) + rest;
    switch (sys::programKind(full)) {
    case sys::ProgramKind::GRAPHICAL:
        if (sys::desktopRunning()) return startDetached(command, name);
        break;
    case sys::ProgramKind::WINDOWS: {
        const std::string wine = sys::findOnPath("wine");
        if (wine.empty()) {
            askUser("Program not found", name.c_str(), MB_OK);
            return -1;
        }
        command = sys::quoteForShell(wine) + " " + sys::quoteForShell(full) + rest;
        break;
    }
    default: break;
    }
    return runWithRetry(sys::commandProcessorArgs(command), display, name, endSignal);
}

// The text from text[i] as the shell reads one word: quotes and escapes
// taken off; up to the first unquoted blank with stopAtBlank (i is left
// there), else to the end with the blanks kept.
std::string shellWord(const std::string& text, size_t& i, bool stopAtBlank) {
    std::string word;
    bool single = false, dbl = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (single) {
            if (c == '\'') single = false;
            else word += c;
        } else if (dbl) {
            if (c == '"') dbl = false;
            else if (c == '\\' && i + 1 < text.size() && std::strchr("\"\\$`", text[i + 1])) word += text[++i];
            else word += c;
        } else if (c == '\'') {
            single = true;
        } else if (c == '"') {
            dbl = true;
        } else if (c == '\\' && i + 1 < text.size()) {
            word += text[++i];
        } else if (stopAtBlank && (c == ' ' || c == '\t')) {
            break;
        } else {
            word += c;
        }
    }
    return word;
}

// The cd target as a system path. A host path ("/..." or "~", as the keys
// that put paths on the command line quote it) is read as the shell reads
// it and goes through the drive table; anything else is in the system's
// form, where a backslash separates directories: only the quotes are taken off.
std::string cdTarget(const std::string& text) {
    size_t at = 0;
    std::string host = shellWord(text, at, false);
    while (!host.empty() && (host.back() == ' ' || host.back() == '\t')) host.pop_back();
    if (!host.empty() && host[0] == '~' && text[0] == '~') {
        // "~" is HOME, "~user" that user's home; an unknown user stays a name, as in the shell.
        const size_t slash = std::min(host.find('/'), host.size());
        std::string home;
        if (slash == 1) {
            const char* env = std::getenv("HOME");
            home = env ? env : "/";
        } else {
            home = sys::homeOf(host.substr(1, slash - 1));
        }
        if (!home.empty()) host = home + host.substr(slash);
    }
    if (!host.empty() && host[0] == '/') {
        std::string system;
        if (sys::toSystem(host, system)) return system;
    }
    std::string word;
    bool single = false, dbl = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (single) {
            if (c == '\'') single = false;
            else word += c;
        } else if (c == '\'' && !dbl) {
            single = true;
        } else if (c == '"') {
            dbl = !dbl;
        } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\'') {
            word += '\'';
            ++i;
        } else {
            word += c;
        }
    }
    while (!word.empty() && (word.back() == ' ' || word.back() == '\t')) word.pop_back();
    std::string cp;
    if (sys::translate(word, 1208, sys::processCodePage(), cp) == 0) word = cp;
    for (char& c : word)
        if (c == '/') c = '\\';
    return word;
}

bool driveCommand(const char* command) {
    return std::strlen(command) == 2 && command[1] == ':' && std::isalpha(static_cast<unsigned char>(command[0]));
}

}  // namespace

std::string firstWord(const std::string& text, std::string* rest) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::string word = shellWord(text, i, true);
    if (rest) *rest = text.substr(i);
    return word;
}

bool findProgram(const std::string& name, std::string& hostPath, const char* extraDirectory, bool* onPath) {
    if (onPath) *onPath = false;
    if (name.empty()) return false;
    static const char* const suffixes[] = {".com", ".exe", ".cmd", ".bat"};
    const bool hasExtension = leafOf(name).find('.') != std::string::npos;
    auto probe = [&](const std::string& base) {
        if (sys::programKind(base) != sys::ProgramKind::MISSING && sys::programKind(base) != sys::ProgramKind::PLAIN)
            return base;
        if (!hasExtension)
            for (const char* s : suffixes)
                if (sys::programKind(base + s) != sys::ProgramKind::MISSING) return base + s;
        return std::string();
    };
    if (name.find('/') != std::string::npos) {
        hostPath = probe(name);
        return !hostPath.empty();
    }
    std::vector<std::string> first, last;
    if (extraDirectory && *extraDirectory) appendSystemList(first, extraDirectory);
    for (const std::string& d : first)
        if (!(hostPath = probe(d + "/" + name)).empty()) return true;
    const std::string onHostPath = sys::findOnPath(name);
    if (!onHostPath.empty()) {
        hostPath = onHostPath;
        if (onPath) *onPath = true;
        return true;
    }
    appendSystemList(last, config().PathAppend.c_str());
    for (const std::string& d : last)
        if (!(hostPath = probe(d + "/" + name)).empty()) return true;
    hostPath.clear();
    return false;
}

int programType(const std::string& hostPath) {
    const std::string leaf = leafOf(hostPath);
    if (endsWith(leaf, ".cmd")) return 6;
    if (endsWith(leaf, ".bat")) return 7;
    if (endsWith(leaf, ".inf")) return 2;
    switch (sys::programKind(hostPath)) {
    case sys::ProgramKind::GRAPHICAL: return 1;
    case sys::ProgramKind::NATIVE: return 5;
    case sys::ProgramKind::WINDOWS: return 4;
    default: return 3;
    }
}

bool runnableFile(const char* systemPath) {
    std::string host;
    if (sys::toHost(systemPath, host) != 0) return false;
    const char* slash = std::strrchr(systemPath, '\\');
    if (evaluateFilterName("*.exe|*.com|*.cmd|*.bat", slash ? slash + 1 : systemPath)) return true;
    return executableFile(host);
}

namespace {

// The command line a child runs, as its job shows it (code page): the text
// given to the command processor, else the arguments joined as a shell would
// read them.
std::string commandOf(const std::vector<std::string>& argv) {
    if (argv.size() == 3 && argv[0] == sys::commandProcessor() && argv[1] == "-c") return codePageOf(argv[2]);
    std::string out;
    for (const std::string& a : argv) out += (out.empty() ? "" : " ") + sys::quoteForShell(a);
    return codePageOf(out);
}

// The terminal handed over for `run`, which starts or continues a child and
// waits for it (given the terminal's descriptor, -1 for none, and where to
// report a stop): vn's screen is left, the display text and then `echo`
// (both code page) written, and afterwards the terminal taken back and
// repainted. A child that stopped becomes job `number` (0: a new number) and
// its line is shown. WaitDOS pauses only after a program.
int inTerminal(const std::string& display, const std::string& echo, const std::string& command, int number,
               const std::function<int(int, int*)>& run, bool program = true) {
    sys::Terminal& term = sys::terminal();
    const bool live = term.started() && !term.onSink();
    const int tty = live ? term.inputFd() : -1;
    sys::holdInterrupts();
    // The reader lets go of the terminal first, so no key meant for the child is taken.
    suspendInput();
    suspendScreen();
    if (!display.empty()) term.writeSuspended(sgrOf(colour(COLOUR_COMMAND_LINE)) + utf8Of(display) + "\x1b[0m\r\n");
    if (!echo.empty()) term.writeSuspended(utf8Of(echo) + "\r\n");
    const uint8_t before = sys::busyState.exchange(sys::BUSY_CHILD);
    int stoppedGroup = 0;
    const int r = run(tty, &stoppedGroup);
    sys::busyState.store(before);
    std::string stopLine;
    if (stoppedGroup) {
        stopLine = jobLine(addStoppedJob(stoppedGroup, command, number));
        // Below the "^Z" the terminal echoed, as a shell writes it.
        if (live) term.writeSuspended("\r\n" + utf8Of(stopLine) + "\r\n");
    }
    if (live) {
        // A stopped program is no program that ended: no pause after it.
        if (config().WaitDOS && program && !stoppedGroup) sys::pauseForKey(tty, "Press any key to return to vn...");
        int row = 0, col = 0;
        std::string typeAhead;
        const bool known = sys::cursorPosition(tty, row, col, &typeAhead);
        if (!typeAhead.empty()) putBackInput(typeAhead);
        if (known && col > 1) {
            term.writeSuspended("\r\n");
            int rows = screenRows, cols = screenCols;
            term.size(rows, cols);
            row = std::min(row + 1, rows);
        }
        noteUserCursorRow(row);
    }
    resumeScreen();
    // The screen is back at once; the re-read panels follow.
    flushScreen();
    resumeInput();
    sys::releaseInterrupts();
    if (stoppedGroup && commandHooks().programLine) commandHooks().programLine(stopLine.c_str());
    return r;
}

}  // namespace

int runInTerminal(const std::vector<std::string>& argv, const std::string& display, unsigned* startError,
                  int* endSignal) {
    return inTerminal(display, "", commandOf(argv), 0, [&](int tty, int* stoppedGroup) {
        return sys::runForeground(argv, tty, startError, stoppedGroup, endSignal);
    });
}

int continueInTerminal(const StoppedJob& job, const std::string& display, int* endSignal) {
    const StoppedJob taken = job;
    removeJob(taken.group);
    return inTerminal(display, taken.command, taken.command, taken.number, [&](int tty, int* stoppedGroup) {
        return sys::continueForeground(taken.group, tty, stoppedGroup, endSignal);
    });
}

std::string failureLine(const std::string& command, int result, int endSignal) {
    // The command processor tells of a program a signal ended by 128 + its number.
    if (endSignal == 0 && result > 128 && result < 160) endSignal = result - 128;
    // As in a shell, an interrupt the user gave or a closed pipe needs no word.
    if (endSignal == SIGINT || endSignal == SIGPIPE) return "";
    std::string what;
    if (endSignal > 0)
        what = "killed by signal " + std::to_string(endSignal) + " (" + sys::signalName(endSignal) + ")";
    else if (result == 127)   // the command processor found no such command
        what = "not found (127)";
    else if (result > 0)
        what = "exit status " + std::to_string(result);
    else
        return "";
    std::string name = firstWord(!command.empty() && command[0] == '#' ? command.substr(1) : command);
    if (name.empty()) name = command;
    return name + ": " + what;
}

void writeOnUserScreen(const std::string& display, const std::string& text) {
    const auto write = [&](int, int*) {
        sys::terminal().writeSuspended(utf8Of(text));
        return 0;
    };
    inTerminal(display, "", "", 0, write, false);
}

int changeDirCommand(const char* command, int side, Estring& out, Estring* typed, bool fromCurrent) {
    std::string text(command);
    text = text.size() > 2 ? text.substr(2) : std::string();
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string rest = text.substr(i);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
    // "cd -": back to the directory the panel showed before the last change.
    std::string target = rest == "-" ? std::string(panels[side].previousPath) : cdTarget(rest);
    if (rest == "-" && target.empty()) target = panels[side].path;
    if (target.size() > 299) target.resize(299);
    if (target.empty()) {
        const char* home = std::getenv("HOME");
        std::string system;
        if (home && sys::toSystem(home, system)) target = system;
    }
    if (typed) *typed = target.c_str();
    Estring path(target.c_str());
    if (resolvePath(path, fromCurrent ? nullptr : &panels[side]) != 0) {
        askUser("Invalid path", target.c_str(), MB_OK);
        return -1;
    }
    out = path;
    return 0;
}

void invalidDirectory(const Estring& target) {
    std::string host, text = target.c_str();
    if (sys::toHost(target.c_str(), host) == 0) {
        const std::string why = sys::enterProblem(host);
        if (!why.empty()) text += ": " + codePageOf(why);
    }
    askUser("Invalid directory", text.c_str(), MB_OK);
}

void visualCd(const char* command, int side) {
    PanelState& p = panels[side];
    const Estring dir = tempDirectory();
    const Estring handBack = dir.withBackslash() + "zo2cd.$$$";
    std::string host;
    sys::toHost(handBack.c_str(), host);
    std::string args = std::strlen(command) > 3 ? std::string(command + 3) : std::string();
    std::string vcd = "vcdpgm" + args + " >" + sys::quoteForShell(host);
    executeCommand(vcd.c_str(), side, "", 0);
    StdFile f;
    char first[PanelState::pathSize] = {}, second[PanelState::pathSize] = {};
    const bool readable = f.open(handBack.c_str(), StdFile::OPEN_READ) == 0;
    if (readable) {
        f.readLine(first, sizeof first);
        f.readLine(second, sizeof second);
        f.close();
    }
    if (!readable || std::strlen(first) < 2) {
        sys::forceDelete(handBack.c_str());
        changePanelDir(panels, side, "");
        return;
    }
    char drive[4] = {first[0], ':', '\\', 0};
    p.setPath(drive);
    askUser(second, "", MB_OK);
    sys::forceDelete(handBack.c_str());
    if (const char* quote = std::strchr(second, '"')) {
        std::string rest(quote + 1);
        if (!rest.empty()) rest.pop_back();
        p.setPath((std::string(drive, 2) + rest).c_str());
    }
    changePanelDir(panels, side, "");
}

int executeCommand(const char* command, int side, const char* display, int flags) {
    PanelState& p = panels[side];
    const std::string text(command ? command : "");
    int jobResult = 0;
    if (runJobCommand(text, display ? display : "", jobResult)) return jobResult;
    if (wildcardMatch("cd[\\. ]*", text.c_str()) || text == "cd") {
        Estring target, typed;
        if (changeDirCommand(text.c_str(), side, target, &typed) != 0) return -1;
        if (!changeDirectory(p, target)) {
            // A name found in the drive's tree, below the current directory first.
            Estring found;
            DirNode* here = p.treeRoot ? findDirNode(p.treeRoot, p.path, true) : nullptr;
            const bool inTree = !typed.empty() && ((here && here->child && findInTree(here->child, typed, found, true)) ||
                                                   (p.treeRoot && findInTree(p.treeRoot, typed, found, true)));
            if (!inTree || !changeDirectory(p, found)) {
                invalidDirectory(target);
                return -1;
            }
        }
        p.top = 0;
        p.cursorRow = 0;
        changePanelDir(panels, side, "");
        return 0;
    }
    if (driveCommand(text.c_str())) {
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        Estring dir = currentDirectoryOf(letter);
        if (dir.empty() || !changeDirectory(p, dir)) return -1;
        setCurrentDrive(letter);
        p.top = 0;
        p.cursorRow = 0;
        changePanelDir(panels, side, "");
        return 0;
    }
    if (evaluateFilterName("vcd|vcd[\\ ]*", text.c_str())) {
        visualCd(text.c_str(), side);
        setCurrentPath(panelDiskDirectory(p));
        return 0;
    }
    if (!(flags & EXEC_KEEP_DIR)) {
        const Estring dir = panelDiskDirectory(p);
        if (const unsigned err = setCurrentPath(dir)) {
            Estring message;
            systemMessage(message, err);
            askUser(message, dir, MB_OK);
            return -1;
        }
    }
    setTerminalTitle((std::string("ZU/2: ") + text).c_str());
    int endSignal = 0;
    const int result = runProgram(text, flags, display ? display : "", endSignal);
    if (commandHooks().restoreTitle) commandHooks().restoreTitle();
    if (commandHooks().programRan) commandHooks().programRan();
    // Said on the command row, so a failure is no silent flicker of the screen.
    const std::string failed = failureLine(codePageOf(text), result, endSignal);
    if (!failed.empty() && commandHooks().programLine) commandHooks().programLine(failed.c_str());
    return result;
}
