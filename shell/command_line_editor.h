#pragma once
// The command line of the main screen: up to 511 characters with a cursor, a
// horizontal scroll, the word-wise keys and the walk through the command
// history. Drawn on the second-to-last screen line behind its prompt.
#include <string>

class EstringStore;

class CommandLineEditor {
public:
    static constexpr int maxLength = 511;

    std::string text;
    int cursor = 0;          // insertion point
    int scroll = 0;          // first character shown
    int skipBytes = 0;       // the rest of a UTF-8 character that did not fit
    int historyPos = 0;      // steps gone back in the history (0 = none)

    bool empty() const { return text.empty(); }
    void clear();
    // A typed character; nothing when the line already holds maxLength.
    bool insertChar(char c);
    // The whole text at the cursor, or nothing when the line would grow past maxLength.
    bool insertText(const std::string& s);

    void backspace();
    void deleteAtCursor();
    void deleteWordBefore();                 // Ctrl-Backspace
    void deleteWordAfter(bool briefWordRight);  // Ctrl-Del
    void wordLeft();
    void wordRight(bool briefWordRight);
    void home() { cursor = 0; }
    void end() { cursor = static_cast<int>(text.size()); }
    bool left();                             // false at the start
    bool right();                            // false at the end

    // The previous / next command of the history (newest first, wrapping).
    void historyBack(const EstringStore& h);
    void historyForward(const EstringStore& h);
    // The next older command (from historyPos, wrapping) that begins with the
    // text before the cursor; false when none does.
    bool complete(const EstringStore& h);

    // Clips the cursor, fixes the scroll for a prompt of promptLength on a
    // screen `width` wide.
    void fitScroll(int promptLength, int width);
    // Draws "prompt" and the visible text on the row in the attribute and puts
    // the screen cursor on the cursor.
    void draw(const std::string& prompt, int row, int width, unsigned char attribute);
    // Places the screen cursor again (after other drawing moved it).
    void placeScreenCursor(int promptLength, int row) const;

private:
    int wordLeftPos() const;
    int wordRightPos(bool briefWordRight) const;
    void takeHistory(const EstringStore& h);
};
