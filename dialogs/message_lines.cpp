/*
 * Fits text to a width counted in screen cells. breakMessageLines takes one line per pass from a
 * remainder string and puts back what it cut off; shortenPath drops the middle or the end of a
 * single text.
 */
#include "dialogs/message_lines.h"

#include <algorithm>
#include <cstring>

#include "foundation/display_text.h"
#include <string>

std::vector<Estring> breakMessageLines(const char* message, int limit) {
    std::vector<Estring> lines;
    if (limit < 1) limit = 1;
    std::string rest = message ? message : "";
    while (static_cast<int>(lines.size()) < MESSAGE_MAX_LINES) {
        size_t feed = rest.find('\n');
        std::string line = rest.substr(0, feed);
        std::string after = feed == std::string::npos ? std::string() : rest.substr(feed + 1);
        if (displayWidth(line) > limit) {
            // Broken at the last blank within the limit, else after the
            // characters that fit (never inside one).
            const size_t fit = fitCells(line, limit);
            // A blank at position fit itself counts, since the text before it just fits: at limit
            // 10, "copy the file now" gives "copy the" and leaves "file now".
            size_t space = line.rfind(' ', fit);
            std::string tail;
            if (space != std::string::npos) {
                tail = line.substr(space + 1);
                line.resize(space);
            } else {
                // At least one character is taken even if it is wider than the limit, or the
                // remainder would not shrink.
                const size_t cut = std::max(fit, nextCharEnd(line, 0));
                tail = line.substr(cut);
                line.resize(cut);
            }
            after = feed == std::string::npos ? tail : tail + "\n" + after;
            // Any value but npos keeps the loop going for the tail when no line feed is left.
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
    // Measured in cells; the cuts fall between characters.
    const std::string_view all(text);
    if (displayWidth(all) <= limit) return Estring(text);
    if (limit < 1) return Estring();
    unsigned char c0 = static_cast<unsigned char>(text[0]);
    bool drive = ((c0 | 0x20) >= 'a' && (c0 | 0x20) <= 'z') && text[1] == ':';
    // The parts add up to the limit: at 20, 3 for the drive, 3 dots and 14 cells of the tail.
    if (drive && limit > 6) {
        std::string s(text, 3);
        s += "...";
        s.append(all.substr(tailForCells(all, limit - 6)));
        return Estring(s.c_str());
    }
    std::string s(all.substr(0, fitCells(all, limit - 1)));
    s += char(16);
    return Estring(s.c_str());
}
