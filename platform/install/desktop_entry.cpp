#include "platform/install/desktop_entry.h"

#include <cstring>

namespace sys {

std::string escapeValue(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (c == ' ' && i == 0) out += "\\s";
        else out += c;
    }
    return out;
}

std::string quoteExecArgument(const std::string& arg) {
    // The reserved characters of the desktop entry format's Exec key.
    static const char reserved[] = " \t\n\"'\\><~|&;$*?#()`";
    bool quote = arg.empty();
    for (char c : arg)
        if (c != '\0' && std::strchr(reserved, c)) quote = true;
    std::string out;
    if (quote) out += '"';
    for (char c : arg) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    if (quote) out += '"';
    return out;
}

std::vector<std::string> splitParameters(const std::string& parameters) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : parameters) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

std::string desktopEntryText(const DesktopEntry& entry) {
    std::string exec;
    for (const std::string& arg : entry.exec) {
        if (!exec.empty()) exec += ' ';
        exec += quoteExecArgument(arg);
    }
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Version=1.0\n";
    text += "Name=" + escapeValue(entry.name) + "\n";
    // The quoting above is undone after the string escapes, so the Exec line
    // goes through both (a literal backslash in a quoted argument becomes four).
    text += "Exec=" + escapeValue(exec) + "\n";
    if (!entry.path.empty()) text += "Path=" + escapeValue(entry.path) + "\n";
    // Every program the installer names is a text-mode program.
    text += "Terminal=true\n";
    text += "X-Vn-Setup=" + escapeValue(entry.setup) + "\n";
    return text;
}

}  // namespace sys
