// The expansion walks the command once. Literal text is collected and, at
// the next expansion or the end, has its environment references replaced and
// is converted to the host's encoding; expansions are appended in host form,
// quoted for the point of the shell command they land at (outside quotes,
// inside the user's own '...' or "...", in a command substitution), which
// the shell context follows over everything appended. Environment references
// are looked for only in the literal text, so a file name holding "%HOME%"
// stays that name.
#include "commands/macros.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "commands/command_hooks.h"
#include "dialogs/dialog.h"
#include "foundation/os_services.h"
#include "panels/panel_display.h"
#include "panels/panel_state.h"
#include "panels/panel_tags.h"
#include "platform/codepage.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/shell_context.h"
#include "screen/screen.h"
#include "foundation/config.h"
#include "foundation/display_text.h"
#include "foundation/user_prompt.h"
#include "dialogs/message_box.h"

namespace {

constexpr size_t kListLimit = 1000;   // a tagged list stops before the command grows past this
constexpr int kPromptLength = 512;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Plain ASCII text is returned as it is; when the conversion of other text fails, the original
// bytes are kept.
std::string toHostText(const std::string& text) {
    bool ascii = true;
    for (unsigned char c : text)
        if (c >= 0x80) ascii = false;
    if (ascii) return text;
    std::string out;
    if (sys::translate(text, sys::processCodePage(), 1208, out) != 0) return text;
    return out;
}

// "%NAME%" references in literal text: NAME runs to a blank, "%" or "\";
// a set variable (as written, else in upper case) is replaced by its value
// with the closing "%"; an unset one leaves the text as it is.
// Where the name of a reference that starts at text[at] ends.
size_t environmentNameEnd(const std::string& text, size_t at) {
    while (at < text.size() && !isBlank(text[at]) && text[at] != '%' && text[at] != '\\') ++at;
    return at;
}

// The value a reference to `name` stands for, or null when it stands for none.
const char* environmentValue(const std::string& name) {
    if (name.empty()) return nullptr;
    if (const char* value = std::getenv(name.c_str())) return value;
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(upperCase[static_cast<unsigned char>(c)]);
    return std::getenv(upper.c_str());
}

std::string replaceEnvironment(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const size_t end = environmentNameEnd(text, i + 1);
        const char* value = environmentValue(text.substr(i + 1, end - i - 1));
        if (!value) {
            out += '%';
            continue;
        }
        out += value;
        i = end < text.size() && text[end] == '%' ? end : end - 1;
    }
    return out;
}

// Host path of a system path; the literal conversion when the drive table
// cannot translate it.
std::string hostPath(const Estring& systemPath) {
    std::string host;
    if (sys::toHost(systemPath.c_str(), host) != 0) return systemPath.c_str();
    return host;
}

std::string hostDirectory(const PanelState& p) { return hostPath(panelDiskDirectory(p)); }

// The host name of an entry of the panel's directory.
std::string hostName(const PanelState& p, const char* name) {
    std::string host;
    sys::systemNameToHost(hostDirectory(p), name, host);
    return host;
}

// A bare name as the program gets it: one starting with "-" is written
// "./-name", so that no program takes it for an option.
std::string nameWord(std::string host) {
    if (!host.empty() && host[0] == '-') host = "./" + host;
    return host;
}

// The name without its extension (cut at the last "." of the last
// component, when that is not its first character).
std::string withoutExtension(std::string name) {
    const size_t leaf = name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1;
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > leaf) name.resize(dot);
    return name;
}

const char* cursorName(const PanelState& p) {
    const DirEntry* e = p.current();
    return e ? e->name : "";
}

class Expander {
public:
    Expander(const std::string& command, const char* fileName, int side, int mode, const char* target)
        : in_(command), side_(side), mode_(mode), target_(target) {
        PanelState& p = panels[side];
        current_ = mode == MACRO_FILE && fileName ? fileName : cursorName(p);
    }

    int run(std::string& result, MacroUse& use) {
        const char m = config().CmdChar;
        if (mode_ == MACRO_FILE && in_.find(m) == std::string::npos) {
            if (!in_.empty()) in_.push_back(' ');
            in_.push_back(m);
        }
        for (size_t i = 0; i < in_.size(); ++i) {
            if (in_[i] != m) {
                literal_ += in_[i];
                continue;
            }
            const char letter = i + 1 < in_.size() ? in_[i + 1] : 0;
            if (mode_ == MACRO_PROMPTS) {
                if (letter == 'i') {
                    if (!prompt(i)) return -1;
                    continue;
                }
                if (letter == 't') use.target = true;
                literal_ += m;
                if (letter) literal_ += letter, ++i;
                continue;
            }
            bool consumed = true;
            bool ok = true;
            if (letter == m) {
                literal_ += m;
                ++i;
                continue;
            }
            switch (letter) {
            case 'f': ok = fullPath(panels[side_], current_); break;
            case 'F': ok = fullPath(panels[side_ ^ 1], cursorName(panels[side_ ^ 1])); break;
            case 'p': ok = expansion(hostDirectory(panels[side_]), panels[side_].path); break;
            case 'P': ok = expansion(hostDirectory(panels[side_ ^ 1]), panels[side_ ^ 1].path); break;
            case 's': ok = expansion(withSlash(hostDirectory(panels[side_])), panels[side_].path); break;
            case 'S': ok = expansion(withSlash(hostDirectory(panels[side_ ^ 1])), panels[side_ ^ 1].path); break;
            case 'x':
                // Cut from the real name, not from the panel's form of it (whose
                // stand-ins for line feeds or bytes that are not UTF-8 name no file).
                ok = expansion(std::strchr(current_, '\\') ? withoutExtension(hostPath(current_))
                                                            : nameWord(withoutExtension(hostName(panels[side_], current_))),
                               current_);
                break;
            case 'l': ok = tagList(panels[side_], false, use); break;
            case 'L': ok = tagList(panels[side_ ^ 1], true, use); break;
            case '@': ok = listFile(); break;
            case 't':
                use.target = true;
                ok = plainName(target_ ? target_ : current_);
                break;
            case 'i':
                if (!prompt(i)) return -1;
                continue;
            case 'n': break;
            default:
                consumed = false;
                ok = plainName(current_);
                break;
            }
            if (!ok) return -1;
            if (consumed && letter) ++i;
        }
        flush();
        result = out_;
        return use.target ? 1 : 0;
    }

private:
    static std::string withSlash(std::string dir) {
        if (dir.empty() || dir.back() != '/') dir += '/';
        return dir;
    }

    void flush() {
        if (literal_.empty()) return;
        if (mode_ == MACRO_PROMPTS) {
            out_ += literal_;
        } else {
            put(replaceEnvironment(toHostText(literal_)));
        }
        literal_.clear();
    }

    // `word` (host form) quoted for where it lands, appended. False (the
    // command is not run, and the user is told of `shown`, the system form)
    // when that point of the command is one where no quoting can be sure to
    // keep the word a word.
    bool append(const std::string& word, const char* shown) {
        std::string quoted;
        if (!shell_.quote(word, quoted)) {
            askUser("The name cannot be quoted at this point of the command", shown, MB_OK);
            return false;
        }
        put(quoted);
        return true;
    }

    // Text for the shell as it is. A "#" that begins the command asks for
    // the command processor and is taken off before the shell reads the rest
    // (executeCommand): it starts no comment.
    void put(const std::string& text) {
        const bool mark = out_.empty() && !text.empty() && text[0] == '#';
        out_ += text;
        shell_.feed(mark ? text.substr(1) : text);
    }

    bool expansion(const std::string& word, const char* shown) {
        flush();
        return append(word, shown);
    }

    // An archive member named without a path is taken out first.
    bool memberCopy(PanelState& p, const char* name, Estring& systemPath) {
        // False means an ordinary file or a name with its own path, and the caller goes on with
        // the name. True means the member case was dealt with here: systemPath holds the extracted
        // copy, or is empty when the hook is not set or failed, which fullPath and plainName
        // report as failure.
        if (!p.archive || std::strchr(name, '\\')) return false;
        if (!commandHooks().extractMember || commandHooks().extractMember(p, name, systemPath) != 0) {
            systemPath = "";
            return true;
        }
        return true;
    }

    bool fullPath(PanelState& p, const char* name) {
        Estring copy;
        if (memberCopy(p, name, copy)) return !copy.empty() && expansion(hostPath(copy), name);
        Estring full = std::strchr(name, '\\') ? Estring(name) : panelDiskDirectory(p).withBackslash() + name;
        return expansion(hostPath(full), full.c_str());
    }

    bool plainName(const char* name) {
        PanelState& p = panels[side_];
        Estring copy;
        if (memberCopy(p, name, copy)) return !copy.empty() && expansion(hostPath(copy), name);
        if (std::strchr(name, '\\')) return expansion(hostPath(name), name);
        return expansion(nameWord(hostName(p, name)), name);
    }

    // The tagged names of a panel, each followed by a space (with the
    // panel's directory in front and only between them for the other
    // panel), untagged as they are used, stopping before the command would
    // pass the length limit.
    bool tagList(PanelState& p, bool withDirectory, MacroUse& use) {
        flush();
        if (mode_ != MACRO_RUN || p.taggedCount == 0) return withDirectory || plainName(current_);
        const std::string dir = withSlash(hostDirectory(p));
        const size_t rest = in_.size();
        bool first = true;
        std::vector<int> used;   // untagged once the whole list is in
        for (int i = 0; i < p.count; ++i) {
            DirEntry* e = p.entries[i];
            if (!e->tagged) continue;
            const std::string word = withDirectory ? dir + hostName(p, e->name) : nameWord(hostName(p, e->name));
            std::string quoted;
            if (!first && shell_.quote(word, quoted) && out_.size() + quoted.size() + 1 + rest > kListLimit) {
                use.listLeft = true;
                break;
            }
            if (withDirectory && !first) put(" ");
            if (!append(word, e->name)) return false;
            if (!withDirectory) put(" ");
            first = false;
            used.push_back(i);
        }
        for (int i : used) setTag(p, i, -1);
        return true;
    }

    // The list file: the tagged names (or the current one), one a line.
    bool listFile() {
        Estring name;
        if (tempFileName(name) != 0) return false;
        PanelState& p = panels[side_];
        const std::string dir = hostDirectory(p);
        std::string text;
        auto addName = [&](const char* n) {
            std::string host;
            sys::systemNameToHost(dir, n, host);
            text += host + "\n";
        };
        if (p.taggedCount > 0) {
            for (int i = 0; i < p.count; ++i)
                if (p.entries[i]->tagged) addName(p.entries[i]->name);
        } else if (*current_) {
            addName(current_);
        }
        const std::string host = hostPath(name);
        sys::FileHandle h = 0;
        if (sys::openFile(name.c_str(), sys::OPEN_ACTION_OPEN_IF_EXISTS | sys::OPEN_ACTION_CREATE_IF_NEW,
                          sys::OPEN_ACCESS_WRITEONLY | sys::OPEN_SHARE_DENYWRITE, h) != 0)
            return false;
        uint32_t done = 0;
        sys::writeFile(h, text.data(), static_cast<uint32_t>(text.size()), done);
        sys::closeFile(h);
        return expansion(host, name.c_str());
    }

    // The prompt macro at in_[at]: asks, puts the answer in place of it (and
    // of a prompt text in double quotes right after it).
    bool prompt(size_t& at) {
        std::string text = "?";
        // Index just after the macro letter. For a command starting with !i"Name" the closing
        // quote is at 7, end becomes 8 and at is set to 7, so the caller's loop continues at 8.
        size_t end = at + 2;
        if (end < in_.size() && in_[end] == '"') {
            const size_t close = in_.find('"', end + 1);
            if (close != std::string::npos) {
                text = in_.substr(end + 1, close - end - 1);
                if (displayWidth(text) > screenCols - 8)
                    text.resize(fitCells(text, std::max(screenCols - 8, 1)));
                end = close + 1;
            }
        }
        char answer[kPromptLength + 1] = {};
        const int width = std::max(displayWidth(text), 20);
        int key;
        {
            Dialog d(-1, -3, width + 4, 5, colour(COLOUR_MESSAGES));
            d.printCentred(0, text.c_str());
            d.addStringField(1, 2, true, answer, width, kPromptLength, 0);
            key = d.run();
        }
        // Esc is the one key that cancels; an empty answer is valid and puts nothing in place of
        // the macro.
        if (key == KEY_ESC) return false;
        literal_ += answer;
        at = end - 1;
        return true;
    }

    std::string in_;
    int side_;
    int mode_;
    const char* target_;
    const char* current_ = "";
    std::string literal_;
    std::string out_;
    sys::ShellContext shell_;   // where the next text lands in the shell command
};

}  // namespace

int expandMacros(std::string& command, const char* fileName, int side, int mode, const char* target, MacroUse* use) {
    MacroUse local;
    MacroUse& u = use ? *use : local;
    u = MacroUse();
    std::string result;
    Expander e(command, fileName, side, mode, target);
    const int r = e.run(result, u);
    if (r < 0) return -1;
    command = result;
    return r;
}

int expandMacrosInString(Estring& command, const char* fileName, int side, int mode) {
    std::string text(command.c_str());
    const int r = expandMacros(text, fileName, side, mode);
    if (r >= 0) command = text.c_str();
    return r;
}

bool commandLineWord(const std::string& before, const std::string& word, std::string& out) {
    out.clear();
    if (word.empty()) return false;
    // The text before the cursor as the shell will read it: a "#" that begins
    // the command is taken off first (executeCommand). Macros there expand to
    // words that leave the shell where they found it.
    const size_t start = before.find_first_not_of(' ');
    std::string read = start == std::string::npos ? std::string() : before.substr(start);
    if (!read.empty() && read[0] == '#') read.erase(0, 1);
    sys::ShellContext shell;
    shell.feed(read);
    // A piece of the word ends after each "%" that a variable's name
    // follows; an empty pair of quotes behind it keeps that name from being
    // read as a reference.
    std::string text;
    for (size_t from = 0; from < word.size();) {
        size_t percent = word.find('%', from);
        while (percent != std::string::npos &&
               !environmentValue(word.substr(percent + 1, environmentNameEnd(word, percent + 1) - percent - 1)))
            percent = word.find('%', percent + 1);
        const size_t end = percent == std::string::npos ? word.size() : percent + 1;
        std::string quoted;
        if (!shell.quote(word.substr(from, end - from), quoted)) return false;
        shell.feed(quoted);
        text += quoted;
        if (percent != std::string::npos) {
            const std::string gap = shell.emptyWord();
            shell.feed(gap);
            text += gap;
        }
        from = end;
    }
    // A space ends the word, unless a directory's path waits for a name or
    // the user's quotes are still open around it.
    if (word.back() != '/' && !shell.insideQuotes()) text += ' ';
    std::string typed;
    const char m = config().CmdChar;
    for (char c : text) {
        typed += c;
        if (c == m) typed += c;
    }
    // Typed text is in the code page; the expansion converts it to the host's encoding.
    bool ascii = true;
    for (unsigned char c : typed)
        if (c >= 0x80) ascii = false;
    if (!ascii && sys::processCodePage() != 1208) {
        std::string cp;
        if (sys::translate(typed, 1208, sys::processCodePage(), cp) != 0 || toHostText(cp) != typed) return false;
        typed = cp;
    }
    out = typed;
    return true;
}

std::string hostPathWord(const char* systemPath) {
    std::string host = hostPath(systemPath);
    // A directory given with its trailing backslash keeps it, as a "/".
    const size_t n = std::strlen(systemPath);
    if (n > 0 && systemPath[n - 1] == '\\' && (host.empty() || host.back() != '/')) host += '/';
    return host;
}

std::string hostNameWord(const PanelState& p, const char* name) { return nameWord(hostName(p, name)); }

Estring doubleMacroChars(const char* text) {
    Estring out;
    const char m = config().CmdChar;
    for (const char* s = text; *s; ++s) {
        out += *s;
        if (*s == m) out += m;
    }
    return out;
}

Estring tempDirectory() {
    std::string system;
    const std::string host = sys::privateTempDirectory();
    if (host.empty() || !sys::toSystem(host, system)) return Estring();
    return Estring(system.c_str());
}

namespace {

// Uses the low 16 bits of the process id, so process 70000 gets "VN$4464.". Creation and removal
// must share this prefix.
Estring tempPrefix() {
    char buf[32];
    std::snprintf(buf, sizeof buf, "VN$%u.", sys::processId() & 0xFFFFu);
    return Estring(buf);
}

}  // namespace

unsigned tempFileName(Estring& out, const char* directory) {
    Estring dir = directory && *directory ? Estring(directory) : tempDirectory();
    if (dir.empty()) return 3;
    // Creating the file, instead of testing for its name first, leaves no gap in which another
    // process could take the name. Result 80 moves on to the next number; any other error ends the
    // search.
    for (int n = 0; n < 100000; ++n) {
        Estring name = dir.withBackslash() + tempPrefix() + Estring::fromNumber(n);
        std::string host;
        if (sys::toHost(name.c_str(), host) != 0) return 3;
        const unsigned r = sys::createNewFile(host);
        if (r == 0) {
            out = name;
            return 0;
        }
        if (r != 80) return r;
    }
    return 80;
}

void removeTempFiles() {
    Estring dir = tempDirectory();
    if (dir.empty()) return;
    const Estring prefix = tempPrefix();
    Estring pattern = dir.withBackslash() + prefix + "*";
    sys::FindHandle h = 0;
    sys::FindRecord rec;
    // The names are gathered first and deleted after the search is closed, so the deletions cannot
    // disturb the search.
    std::vector<std::string> names;
    if (sys::findFirst(pattern.c_str(), 0, h, rec) != 0) return;
    do {
        if (std::strncmp(rec.name.c_str(), prefix.c_str(), static_cast<size_t>(prefix.length())) == 0)
            names.push_back(rec.name);
    } while (sys::findNext(h, rec) == 0);
    sys::findClose(h);
    for (const std::string& n : names) sys::forceDelete((dir.withBackslash() + n.c_str()).c_str());
}
