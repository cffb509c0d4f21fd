/*
 * Splits text into lines and joins them again for the editor's copy and paste, which share the one
 * static instance that clipText returns.
 */
#include "editor/clip_text.h"

void ClipText::setText(const std::string& text) {
    lines.clear();
    size_t start = 0;
    for (;;) {
        size_t lf = text.find('\n', start);
        size_t end = lf == std::string::npos ? text.size() : lf;
        size_t cut = end;
        if (lf != std::string::npos && cut > start && text[cut - 1] == '\r') --cut;
        lines.emplace_back(text.substr(start, cut - start).c_str());
        // What follows the last LF is a line too: "a\n" gives "a" and "", and an empty text gives
        // one empty line.
        if (lf == std::string::npos) break;
        start = lf + 1;
    }
}

std::string ClipText::joined(const char* lineEnd) const {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += lineEnd;
        out.append(lines[i].c_str(), lines[i].length());
    }
    return out;
}

ClipText& clipText() {
    static ClipText clip;
    return clip;
}
