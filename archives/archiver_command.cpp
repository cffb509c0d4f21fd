// The settings' command line is split into words as a shell would split it
// (blanks, single and double quotes), so "unzip -o" with the archive and a
// member becomes { "/usr/bin/unzip", "-o", archive, member } and runs without
// a shell. A command line with a redirection, a pipe or another shell
// operator outside quotes cannot run that way; it goes to the command
// processor as written, each argument of ours quoted for the shell.
#include "archives/archiver_command.h"

#include <algorithm>
#include <cstring>

#include "commands/launcher.h"
#include "dialogs/message_box.h"
#include "foundation/config.h"
#include "foundation/display_text.h"
#include "foundation/os_services.h"
#include "panels/dir_entry.h"
#include "platform/break_state.h"
#include "platform/codepage.h"
#include "platform/drives.h"
#include "platform/process.h"
#include "screen/screen.h"
#include "screen/window.h"

namespace {

ArchiverRunner testRunner = nullptr;

// The words of the settings' text; shell tells whether an operator stood
// outside quotes.
std::vector<std::string> splitWords(const std::string& text, bool& shell) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (char c : text) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                word += c;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            if (std::strchr("<>|&;`$(){}", c)) shell = true;
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

std::string leafOf(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string programKey(const std::string& program) {
    std::string leaf = leafOf(program);
    for (char& c : leaf) c = static_cast<char>(lowerCase[static_cast<unsigned char>(c)]);
    if (leaf.size() > 4 && leaf.compare(leaf.size() - 4, 4, ".exe") == 0) leaf.resize(leaf.size() - 4);
    return leaf;
}

// A file of the current directory (system name) by its host name.
std::string hostFileName(const std::string& name) {
    Estring dir;
    std::string hostDir, host;
    if (currentDirectory(dir, 0) == 0 && sys::toHost(dir.c_str(), hostDir) == 0 &&
        sys::toHost((dir.withBackslash() + name.c_str()).c_str(), host) == 0) {
        if (!hostDir.empty() && hostDir.back() != '/') hostDir += '/';
        if (host.compare(0, hostDir.size(), hostDir) == 0) return host.substr(hostDir.size());
    }
    std::string out = name;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// unzip reads member names as patterns: each pattern character stands in
// brackets, and so does a leading "-", which it would take for an option.
std::string bracketPatternChars(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '*' || c == '?' || c == '[' || (c == '-' && i == 0)) {
            out += '[';
            out += c;
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

// zip reads member names to delete as patterns too; there a backslash
// takes the pattern meaning away.
std::string escapePatternChars(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '*' || c == '?' || c == '[' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string slashes(std::string s) {
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

// The host word of one part of ours for the program `key`.
std::string hostWord(const ArchiverPart& part, int names, const std::string& key) {
    if (!part.isName) return part.text;
    std::string name;
    if (names == NAMES_FILES) {
        name = hostFileName(part.text);
        if (!name.empty() && name[0] == '-') name = "./" + name;
    } else {
        name = slashes(part.text);
        if (key == "unzip")
            name = bracketPatternChars(name);
        else if (key == "zip")
            name = escapePatternChars(name);
    }
    std::string word;
    const std::string pattern = part.pattern.empty() ? std::string("!") : part.pattern;
    for (char c : pattern) {
        if (c == '!')
            word += name;
        else
            word += c == '\\' ? '/' : c;
    }
    return word;
}

// Host text (the archiver's words, host paths) in the process code page.
std::string systemText(const std::string& host) {
    std::string out;
    if (sys::processCodePage() == 1208 || sys::translate(host, 1208, sys::processCodePage(), out) != 0)
        return host;
    return out;
}

// One line of output as a terminal would have left it: a carriage return
// starts it again, a backspace takes back a character.
std::string cleanLine(const std::string& raw) {
    std::string line, segment;
    for (size_t i = 0; i < raw.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(raw[i]);
        if (c == '\r') {
            if (segment.find_first_not_of(' ') != std::string::npos) line = segment;
            segment.clear();
        } else if (c == '\b') {
            while (!segment.empty() && (static_cast<unsigned char>(segment.back()) & 0xC0) == 0x80)
                segment.pop_back();
            if (!segment.empty()) segment.pop_back();
        } else if (c == 0x1B) {
            // CSI: parameters up to a final byte; anything else: the next byte.
            if (i + 1 < raw.size() && raw[i + 1] == '[') {
                i += 2;
                while (i < raw.size() && !(raw[i] >= 0x40 && raw[i] <= 0x7E)) ++i;
            } else {
                ++i;
            }
        } else if (c == '\t') {
            segment += ' ';
        } else if (c >= 0x20 && c != 0x7F) {
            segment += static_cast<char>(c);
        }
    }
    if (segment.find_first_not_of(' ') != std::string::npos) line = segment;
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

// While a watched archiver runs: a window with its command line and the
// last line it wrote, sent to the terminal a few times a second.
class ArchiverWindow {
public:
    explicit ArchiverWindow(const std::string& display)
        : command_(systemText(display)), relayout_([this] { place(); }) {
        place();
    }
    ~ArchiverWindow() {
        delete window_;
        flushScreen();
    }
    void show(const sys::WatchedRun& run) {
        std::vector<std::string> last = lastOutputLines(run.out, 1);
        if (last.empty()) last = lastOutputLines(run.err, 1);
        const std::string line = last.empty() ? std::string() : last[0];
        if (line != line_) {
            line_ = line;
            print();
            dirty_ = true;
        }
        const double now = secondsNow();
        if (!dirty_ || now - lastFlush_ < 0.2) return;
        lastFlush_ = now;
        dirty_ = false;
        flushScreen();
    }

private:
    int width() const { return std::max(20, std::min(76, screenCols - 4)); }
    void place() {
        const int c = colour(COLOUR_MESSAGES);
        if (window_)
            window_->relocate(-1, -3, width() + 2, 4, c, c);
        else
            window_ = new Win(-1, -3, width() + 2, 4, c, c);
        print();
        flushScreen();
    }
    void print() {
        const int w = width() - 2;
        window_->print(1, 0, padCells(command_, w).c_str());
        window_->print(1, 1, padCells(line_, w).c_str());
    }
    std::string command_, line_;
    Win* window_ = nullptr;
    double lastFlush_ = 0;
    bool dirty_ = false;  // printed since the last flush
    OnResize relayout_;
};

// runWatched for an archiver, with the window, Ctrl-C as its break and the
// break spent on it.
int runWatchedArchiver(const std::vector<std::string>& argv, const std::string& display, sys::WatchedRun& run,
                       unsigned* startError) {
    ArchiverWindow window(display);
    const uint8_t before = sys::busyState.load();
    if (before == sys::BUSY_REST) sys::busyState.store(sys::BUSY_WORKING);
    run.poll = [&] {
        window.show(run);
        return sys::busyState.load() == sys::BUSY_BREAK;
    };
    const int r = sys::runWatched(argv, std::string(), run, startError);
    run.poll = nullptr;
    sys::busyState.store(before == sys::BUSY_BREAK ? uint8_t(sys::BUSY_WORKING) : before);
    return r;
}

}  // namespace

std::vector<std::string> lastOutputLines(const std::string& output, size_t count) {
    std::vector<std::string> lines;
    size_t end = output.size();
    while (lines.size() < count && end > 0) {
        const size_t cut = output.rfind('\n', end - 1);
        const size_t start = cut == std::string::npos ? 0 : cut + 1;
        std::string line = cleanLine(output.substr(start, end - start));
        if (!line.empty()) lines.insert(lines.begin(), systemText(line));
        if (cut == std::string::npos) break;
        end = cut;
    }
    return lines;
}

std::string archiverFailureText(const ArchiverCall& call, int code) {
    const std::string program = archiverKey(call.command);
    std::string text;
    if (call.watched && call.watched->signal != 0)
        text = program + " was ended by signal " + std::to_string(call.watched->signal) + " (" +
               sys::signalDescription(call.watched->signal) + ")";
    else
        text = program + " ended with exit status " + std::to_string(code);
    if (!call.watched) return text;
    // Up to six lines: the errors' last ones (up to four) after the output's.
    const std::vector<std::string> errors = lastOutputLines(call.watched->err, 4);
    const std::vector<std::string> output = lastOutputLines(call.watched->out, 6 - errors.size());
    if (!errors.empty() || !output.empty()) text += ':';
    for (const std::string& l : output) text += '\n' + l;
    for (const std::string& l : errors) text += '\n' + l;
    return text;
}

Estring quoteArgument(const char* text) {
    const bool quote = std::strchr(text, ' ') || std::strchr(text, '%') || text[0] == '-';
    if (!quote) return Estring(text);
    return Estring("\"") + text + "\"";
}

bool resolveArchiver(Estring& command, int& tolerated, std::string* hostPath) {
    tolerated = 0;
    std::string rest;
    const std::string first = firstWord(command.c_str(), &rest);
    std::string full;
    const std::string own = programFile(INI_FILE_KIND).c_str();
    Estring ownDir;
    const size_t cut = own.rfind('\\');
    if (cut != std::string::npos) ownDir = Estring(own.substr(0, cut).c_str());
    if (first.empty() || !findProgram(first, full, ownDir.empty() ? nullptr : ownDir.c_str())) return false;
    if (hostPath) *hostPath = full;
    std::string shown;
    if (!sys::toSystem(full, shown)) shown = full;
    command = quoteArgument(shown.c_str()) + rest.c_str();
    if (programKey(full) == "unzip") tolerated = 1;
    return true;
}

std::vector<ArchiverPart> archiverArgument(const DirEntry& entry, const char* memberPrefix,
                                           const char* dirSpec) {
    std::vector<ArchiverPart> parts;
    const std::string name = std::string(memberPrefix ? memberPrefix : "") + entry.name;
    std::string pattern = entry.isDirectory() && dirSpec && *dirSpec ? dirSpec : "!";
    size_t i = 0;
    while (i < pattern.size()) {
        while (i < pattern.size() && pattern[i] == ' ') ++i;
        size_t end = pattern.find(' ', i);
        if (end == std::string::npos) end = pattern.size();
        if (end > i) {
            ArchiverPart p;
            p.isName = true;
            p.text = name;
            p.pattern = pattern.substr(i, end - i);
            parts.push_back(p);
        }
        i = end;
    }
    return parts;
}

std::string listFileLine(const ArchiverPart& part, int names) { return hostWord(part, names, std::string()); }

std::string partWord(const ArchiverPart& part) {
    if (!part.isName) return part.text;
    std::string word;
    for (char c : part.pattern.empty() ? std::string("!") : part.pattern) {
        if (c == '!')
            word += part.text;
        else
            word += c;
    }
    return word;
}

std::string hostNameOfFile(const std::string& systemName) { return hostFileName(systemName); }

std::string archiverKey(const Estring& command) {
    bool shell = false;
    const std::vector<std::string> words = splitWords(command.c_str(), shell);
    return words.empty() ? std::string() : programKey(words[0]);
}

ArchiverCommandLine buildArchiverCommand(const ArchiverCall& call) {
    ArchiverCommandLine line;
    bool shell = false;
    std::vector<std::string> words = splitWords(call.command.c_str(), shell);
    if (words.empty()) return line;
    line.program = words[0];
    Estring resolved = call.command;
    std::string hostProgram;
    line.found = resolveArchiver(resolved, line.tolerated, &hostProgram);
    if (!line.found) return line;
    const std::string key = programKey(hostProgram);
    // arj extracting ends with 1 for a warning (a link it does not restore);
    // members that were wanted and did not arrive are found afterwards.
    if (key == "arj" && words.size() > 1 && (words[1] == "x" || words[1] == "e")) line.tolerated = 1;

    // The words of ours, with "--" before the first name that looks like an
    // option for the programs that take it.
    struct Piece {
        std::string text;
        bool ours, glued;
    };
    std::vector<Piece> pieces;
    if (!call.archive.empty()) pieces.push_back({call.archive, true, false});
    bool guarded = call.names == NAMES_FILES || key == "unzip" || key == "lha";
    for (const ArchiverPart& part : call.parts) {
        std::string text = part.ours ? hostWord(part, call.names, key) : part.text;
        if (part.ours && part.isName && !guarded && !text.empty() && text[0] == '-') {
            pieces.push_back({"--", true, false});
            guarded = true;
        }
        pieces.push_back({text, part.ours, part.glued});
    }

    // The whole line for the command processor (also what is shown).
    std::string text = sys::quoteForShell(hostProgram);
    std::string rest;
    firstWord(call.command.c_str(), &rest);
    text += rest;
    for (const Piece& p : pieces) {
        if (!p.glued) text += ' ';
        text += p.ours ? sys::quoteForShell(p.text) : p.text;
        if (!p.ours) splitWords(p.text, shell);
    }
    line.display = text;

    if (shell) {
        line.shellText = text;
        return line;
    }
    line.argv.push_back(hostProgram);
    for (size_t i = 1; i < words.size(); ++i) line.argv.push_back(words[i]);
    for (const Piece& p : pieces) {
        std::vector<std::string> add;
        if (p.ours) {
            add.push_back(p.text);
        } else {
            bool ignored = false;
            add = splitWords(p.text, ignored);
        }
        for (size_t i = 0; i < add.size(); ++i) {
            if (i == 0 && p.glued && !line.argv.empty())
                line.argv.back() += add[i];
            else
                line.argv.push_back(add[i]);
        }
    }
    return line;
}

int runArchiverCall(const ArchiverCall& call, int& tolerated) {
    const ArchiverCommandLine line = buildArchiverCommand(call);
    tolerated = line.tolerated;
    if (!line.found) {
        const std::string name = line.program.empty() ? std::string(call.command.c_str()) : line.program;
        messageBox("Program not found", name.c_str(), MB_OK);
        return -1;
    }
    if (testRunner) return testRunner(line);
    std::vector<std::string> argv = line.argv.empty() ? sys::commandProcessorArgs(line.shellText) : line.argv;
    unsigned startError = 0;
    const int r = call.watched ? runWatchedArchiver(argv, line.display, *call.watched, &startError)
                               : runInTerminal(argv, line.display, &startError);
    if (startError) {
        int error = static_cast<int>(startError);
        bool giveUp = false;
        reportFileError(error, giveUp, argv[0].c_str());
        return -1;
    }
    return r;
}

void setArchiverRunner(ArchiverRunner runner) { testRunner = runner; }
