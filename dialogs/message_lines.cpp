#include "dialogs/message_lines.h"

#include <cstring>
#include <string>

std::vector<Estring> breakMessageLines(const char* message, int limit) {
    std::vector<Estring> lines;
    if (limit < 1) limit = 1;
    std::string rest = message ? message : "";
    while (static_cast<int>(lines.size()) < MESSAGE_MAX_LINES) {
        size_t feed = rest.find('\n');
        std::string line = rest.substr(0, feed);
        std::string after = feed == std::string::npos ? std::string() : rest.substr(feed + 1);
        if (static_cast<int>(line.size()) > limit) {
            size_t space = line.rfind(' ', static_cast<size_t>(limit));
            std::string tail;
            if (space != std::string::npos) {
                tail = line.substr(space + 1);
                line.resize(space);
            } else {
                tail = line.substr(static_cast<size_t>(limit));
                line.resize(static_cast<size_t>(limit));
            }
            after = feed == std::string::npos ? tail : tail + "\n" + after;
            feed = 0;
        }
        lines.push_back(Estring(line.c_str()));
        if (feed == std::string::npos) break;
        rest = after;
    }
    return lines;
}

Estring shortenPath(const char* text, int limit) {
    if (!text) return Estring();
    int len = static_cast<int>(std::strlen(text));
    if (len <= limit) return Estring(text);
    if (limit < 1) return Estring();
    unsigned char c0 = static_cast<unsigned char>(text[0]);
    bool drive = ((c0 | 0x20) >= 'a' && (c0 | 0x20) <= 'z') && text[1] == ':';
    if (drive && limit > 6) {
        std::string s(text, 3);
        s += "...";
        s.append(text + len - (limit - 6), static_cast<size_t>(limit - 6));
        return Estring(s.c_str());
    }
    std::string s(text, static_cast<size_t>(limit - 1));
    s += char(16);
    return Estring(s.c_str());
}
