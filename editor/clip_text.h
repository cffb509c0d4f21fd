#pragma once
// ClipText: the editor's clipboard, one text per line, kept for the whole run
// of the program. With the PMClip setting on, copying also puts the text on
// the system clipboard (lines joined by CR LF) and pasting first takes the
// system clipboard's text into it.
#include <string>
#include <vector>

#include "foundation/estring.h"

struct ClipText {
    std::vector<Estring> lines;

    void clear() { lines.clear(); }
    bool empty() const { return lines.empty(); }
    // Sets the lines from a text: split at each LF, a CR before the LF dropped.
    void setText(const std::string& text);
    // The lines joined by `lineEnd`.
    std::string joined(const char* lineEnd) const;
};

ClipText& clipText();
