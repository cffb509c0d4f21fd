/*
 * Keeps the edited text, the cursor and the scroll as byte positions, and turns them into screen
 * cells only when the line is drawn. Editing and history calls change the state without drawing;
 * draw then clips the cursor, fits the scroll to the width, writes the row and places the screen
 * cursor. The history is passed in by the caller, and historyPos remembers how far back the walk
 * has gone between calls.
 */
#include "shell/command_line_editor.h"

#include "foundation/display_text.h"

#include <algorithm>
#include <cctype>

#include "screen/screen.h"
#include "foundation/ptr_list.h"
#include "tree/histories.h"

namespace {

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

bool startsWithNoCase(const std::string& s, const std::string& prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

}  // namespace

void CommandLineEditor::clear()
{
    text.clear();
    cursor = 0;
    scroll = 0;
}

bool CommandLineEditor::insertChar(char c)
{
    // A UTF-8 character arrives one byte at a time: it goes in whole or not at all.
    const auto b = static_cast<unsigned char>(c);
    // The remaining bytes of a refused character are dropped here even if there is room for them,
    // since a single byte of it would be broken text.
    if (skipBytes > 0 && b >= 0x80 && b < 0xC0) {
        --skipBytes;
        return false;
    }
    skipBytes = 0;
    // The first byte tells the length of the whole character: 0xC3 needs 2 bytes, 0xE2 needs 3.
    // With 510 bytes in the line, 0xE2 would make 513, so it is refused and skipBytes becomes 2.
    const int need = !utf8Display() || b < 0xC2 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF5 ? 4 : 1;
    if (static_cast<int>(text.size()) + need > maxLength) {
        skipBytes = need - 1;
        return false;
    }
    // The fields are public and the text can be replaced from outside, so the cursor is brought
    // into range before it is used as an index.
    cursor = std::clamp(cursor, 0, static_cast<int>(text.size()));
    text.insert(text.begin() + cursor, c);
    ++cursor;
    return true;
}

bool CommandLineEditor::insertText(const std::string& s)
{
    if (s.empty() || static_cast<int>(text.size() + s.size()) > maxLength)
        return false;
    cursor = std::clamp(cursor, 0, static_cast<int>(text.size()));
    text.insert(static_cast<size_t>(cursor), s);
    cursor += static_cast<int>(s.size());
    return true;
}

void CommandLineEditor::backspace()
{
    if (cursor > 0 && cursor <= static_cast<int>(text.size())) {
        // Goes back to the start of the character, so one of several bytes is removed whole.
        const size_t from = prevCharStart(text, static_cast<size_t>(cursor));
        text.erase(from, static_cast<size_t>(cursor) - from);
        cursor = static_cast<int>(from);
    }
}

void CommandLineEditor::deleteAtCursor()
{
    if (cursor >= 0 && cursor < static_cast<int>(text.size()))
        text.erase(static_cast<size_t>(cursor), nextCharEnd(text, static_cast<size_t>(cursor)) - static_cast<size_t>(cursor));
}

int CommandLineEditor::wordLeftPos() const
{
    int i = std::min(cursor, static_cast<int>(text.size()));
    // Steps over what separates words, then over the word itself: from the end of "copy a.txt" the
    // result is 7, the "t" behind the dot.
    while (i > 0 && !isWordChar(text[i - 1]))
        --i;
    while (i > 0 && isWordChar(text[i - 1]))
        --i;
    return i;
}

int CommandLineEditor::wordRightPos(bool briefWordRight) const
{
    const int n = static_cast<int>(text.size());
    int i = std::min(cursor, n);
    // The order of the two loops decides where the cursor stops. From the start of "foo bar" the
    // brief way gives 4, the start of the next word; the other gives 3, the end of this one.
    if (briefWordRight) {
        while (i < n && isWordChar(text[i]))
            ++i;
        while (i < n && !isWordChar(text[i]))
            ++i;
    } else {
        while (i < n && !isWordChar(text[i]))
            ++i;
        while (i < n && isWordChar(text[i]))
            ++i;
    }
    return i;
}

void CommandLineEditor::deleteWordBefore()
{
    const int from = wordLeftPos();
    const int to = std::min(cursor, static_cast<int>(text.size()));
    text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    cursor = from;
}

void CommandLineEditor::deleteWordAfter(bool briefWordRight)
{
    const int to = wordRightPos(briefWordRight);
    const int from = std::min(cursor, static_cast<int>(text.size()));
    text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

void CommandLineEditor::wordLeft() { cursor = wordLeftPos(); }
void CommandLineEditor::wordRight(bool briefWordRight) { cursor = wordRightPos(briefWordRight); }

bool CommandLineEditor::left()
{
    if (cursor <= 0)
        return false;
    cursor = static_cast<int>(prevCharStart(text, static_cast<size_t>(cursor)));
    return true;
}

bool CommandLineEditor::right()
{
    if (cursor >= static_cast<int>(text.size()))
        return false;
    cursor = static_cast<int>(nextCharEnd(text, static_cast<size_t>(cursor)));
    return true;
}

void CommandLineEditor::takeHistory(const EstringStore& h)
{
    // Position 1 is the newest entry, stored last: with 5 entries, position 1 reads index 4 and
    // position 5 reads index 0.
    text = historyEntry(h, h.count - historyPos);
    if (static_cast<int>(text.size()) > maxLength)
        text.resize(maxLength);
    cursor = static_cast<int>(text.size());
}

void CommandLineEditor::historyBack(const EstringStore& h)
{
    if (h.count == 0)
        return;
    const int n = h.count;
    // Counts 1 to n and starts over: with n = 3, 0 gives 1, 2 gives 3 and 3 gives 1.
    historyPos = historyPos % n + 1;
    takeHistory(h);
}

void CommandLineEditor::historyForward(const EstringStore& h)
{
    if (h.count == 0)
        return;
    const int n = h.count;
    historyPos = historyPos - 1;
    // From 0 (no walk yet) or 1 (the newest) the step forward wraps to the oldest entry. A
    // position beyond n, possible when the history has shrunk, lands there too.
    if (historyPos < 1 || historyPos > n)
        historyPos = n;
    takeHistory(h);
}

bool CommandLineEditor::complete(const EstringStore& h)
{
    const int n = h.count;
    if (n == 0)
        return false;
    const int keep = std::clamp(cursor, 0, static_cast<int>(text.size()));
    const std::string prefix = text.substr(0, static_cast<size_t>(keep));
    int pos = std::clamp(historyPos, 0, n);
    // Tries each entry once, beginning one step older than historyPos and coming to the current
    // position last.
    for (int step = 0; step < n; ++step) {
        pos = pos % n + 1;
        const std::string candidate = historyEntry(h, n - pos);
        if (startsWithNoCase(candidate, prefix) && candidate.size() <= static_cast<size_t>(maxLength)) {
            historyPos = pos;
            text = candidate;
            // The cursor stays behind the typed prefix, so calling again looks for the same prefix
            // and finds the next older match.
            cursor = keep;
            return true;
        }
    }
    return false;
}

void CommandLineEditor::fitScroll(int promptLength, int width)
{
    // Positions are bytes, always between characters; room is counted in cells.
    const int n = static_cast<int>(text.size());
    cursor = std::clamp(cursor, 0, n);
    scroll = std::min(scroll, static_cast<int>(tailForCells(text, 40)));
    // After these two limits scroll lies between 0 and the cursor, which the substr below needs.
    scroll = std::min(scroll, cursor);
    scroll = std::max(scroll, 0);
    const std::string_view before = std::string_view(text).substr(0, static_cast<size_t>(cursor));
    // One cell is kept free for the cursor. With a prompt of 10 and a width of 80, 70 cells before
    // the cursor are too many, and the scroll is set so that at most 69 remain.
    if (promptLength + displayWidth(before.substr(static_cast<size_t>(scroll))) >= width)
        scroll = static_cast<int>(tailForCells(before, width - 1 - promptLength));
}

void CommandLineEditor::draw(const std::string& prompt, int row, int width, unsigned char attribute)
{
    const int plen = displayWidth(prompt);
    fitScroll(plen, width);
    std::string line = prompt;
    if (scroll < static_cast<int>(text.size()))
        line += text.substr(static_cast<size_t>(scroll));
    // Padding to the full width overwrites what a longer line left on the row.
    line = padCells(line, std::max(width, 0));
    setAttribute(attribute);
    putText(0, row, line.c_str(), static_cast<int>(line.size()));
    placeScreenCursor(plen, row);
}

void CommandLineEditor::placeScreenCursor(int promptLength, int row) const
{
    // The cursor may have moved left of scroll since the last fitScroll; the smaller of the two
    // keeps the length below from going negative.
    const int from = std::min(scroll, cursor);
    setCursorPos(promptLength + displayWidth(std::string_view(text).substr(static_cast<size_t>(from), static_cast<size_t>(cursor - from))), row);
}
