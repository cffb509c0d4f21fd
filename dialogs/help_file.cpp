/*
 * Turns plain help text into the binary records of the help file and looks single topics up in
 * them. The compiler gathers the lines by topic in a sorted map, checks them, and writes the
 * records only once the whole source has been read. The lookup reads the same layout back, walking
 * from header to header, and checks lengths because the data may be cut short. Both rely on topic
 * 30000 being the last record.
 */
#include "dialogs/help_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// Low byte first, sign kept: 0x30 0x75 gives 30000, and 0xFF 0xFF gives -1.
int16_t readWord(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

void putWord(std::string& out, int value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

}  // namespace

HelpPage findHelpPage(const uint8_t* data, size_t size, int topic) {
    HelpPage page;
    size_t at = 0;
    while (at + 4 <= size) {
        const int number = readWord(data + at);
        const int length = readWord(data + at + 2);
        // A length below 4 is refused before the cast; 0 would leave the walk standing on the same
        // record for ever.
        if (length < 4 || at + static_cast<size_t>(length) > size) break;
        if (number == topic || number == HELP_LAST_TOPIC) {
            page.topic = number;
            const char* text = reinterpret_cast<const char*>(data + at + 4);
            const size_t n = static_cast<size_t>(length) - 4;
            size_t start = 0;
            while (start < n && page.lines.size() < HELP_MAX_LINES) {
                const void* nul = std::memchr(text + start, 0, n - start);
                // Text without a closing NUL runs to the end of the record, and two NULs in a row
                // give an empty line.
                const size_t end = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : n;
                page.lines.emplace_back(text + start, std::min<size_t>(end - start, HELP_LINE_WIDTH));
                start = end + 1;
            }
            return page;
        }
        at += static_cast<size_t>(length);
    }
    return page;
}

std::string compileHelpSource(const std::string& source, std::string& error) {
    std::map<int, std::vector<std::string>> topics;
    std::vector<std::string>* current = nullptr;
    int lineNumber = 0;
    size_t pos = 0;
    error.clear();
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNumber) + ": " + why;
        return std::string();
    };
    while (pos < source.size()) {
        size_t end = source.find('\n', pos);
        if (end == std::string::npos) end = source.size();
        std::string line = source.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        // The carriage return goes first, or the blanks before it would not be trailing.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (line.rfind("@#", 0) == 0) continue;
        if (line.rfind("@topic", 0) == 0) {
            char* rest = nullptr;
            const char* digits = line.c_str() + 6;
            long number = std::strtol(digits, &rest, 10);
            if (rest == digits || *rest != 0 || number < 0 || number > HELP_LAST_TOPIC)
                return fail("a topic number from 0 to 30000 must follow @topic");
            if (topics.count(static_cast<int>(number))) return fail("topic " + std::to_string(number) + " given twice");
            current = &topics[static_cast<int>(number)];
            continue;
        }
        if (!current) continue;
        if (line.find('\0') != std::string::npos || line.find('\t') != std::string::npos)
            return fail("tabs and NUL bytes cannot be shown");
        if (line.size() > HELP_LINE_WIDTH) return fail("longer than 72 characters");
        current->push_back(line);
    }
    if (!topics.count(HELP_LAST_TOPIC)) return fail("topic 30000 (the page for unknown topics) is missing");

    std::string out;
    auto emit = [&](int number, std::vector<std::string>& lines) {
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        if (lines.size() > HELP_MAX_LINES) {
            error = "topic " + std::to_string(number) + " has more than 218 lines";
            return false;
        }
        std::string text;
        for (const std::string& l : lines) text += l + '\0';
        // 32767 is the greatest length readWord returns as positive, which leaves 32763 bytes for
        // the text.
        if (text.size() + 4 > 32767) {
            error = "topic " + std::to_string(number) + " is too long for one record";
            return false;
        }
        putWord(out, number);
        putWord(out, static_cast<int>(text.size() + 4));
        out += text;
        return true;
    };
    for (auto& [number, lines] : topics)
        if (number != HELP_LAST_TOPIC && !emit(number, lines)) return std::string();
    // findHelpPage stops at topic 30000, so a record after it would never be reached. Its header
    // alone makes a good result at least 4 bytes long, so an empty string can stand for failure.
    if (!emit(HELP_LAST_TOPIC, topics[HELP_LAST_TOPIC])) return std::string();
    return out;
}
