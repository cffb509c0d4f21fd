#pragma once
// Splits a command line by the POSIX shell's rules, for the targets that
// check what the program hands to the shell.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// The words of a command by the POSIX shell's rules, or none when anything
// in it would be interpreted (an operator, a substitution, a glob, a
// comment, a line end) rather than taken as it stands.
inline std::optional<std::vector<std::string>> shellWords(const std::string& s) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(word), word.clear(), inWord = false;
            continue;
        }
        if (c == '\'') {
            const size_t close = s.find('\'', i + 1);
            if (close == std::string::npos) return std::nullopt;
            word.append(s, i + 1, close - i - 1);
            i = close;
            inWord = true;
            continue;
        }
        if (c == '"') {
            // Inside double quotes a backslash escapes only $ ` " \ and the
            // line feed; an unescaped $ or ` would be interpreted.
            for (++i; i < s.size() && s[i] != '"'; ++i) {
                if (s[i] == '$' || s[i] == '`') return std::nullopt;
                if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\n') {
                    ++i;   // a joined line
                    continue;
                }
                if (s[i] == '\\' && i + 1 < s.size() && std::strchr("$`\"\\", s[i + 1])) ++i;
                word += s[i];
            }
            if (i >= s.size()) return std::nullopt;
            inWord = true;
            continue;
        }
        if (c == '\\' && i + 1 < s.size() && s[i + 1] != '\n') {
            word += s[++i];
            inWord = true;
            continue;
        }
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::strchr("/._-+,:@%=", c) != nullptr;
        if (!plain || (!inWord && c == '#')) return std::nullopt;
        word += c;
        inWord = true;
    }
    if (inWord) words.push_back(word);
    return words;
}
