#pragma once
// VNEditor: the internal editor, a full-screen window holding one text file as
// an array of heap lines. The line under the cursor is copied into lineBuffer
// and edited there; it goes back into the array when the cursor leaves it (or
// before anything that works across lines). Every change pushes an UndoItem.
//
// Positions: cursorRow/cursorCol are screen-relative (text row, screen column);
// topLine + cursorRow is the cursor line, cursorCol + leftColumn the display
// column (tabs expanded), cursorByte the byte in lineBuffer.
#include <cstdint>
#include <string>

#include "editor/line_array.h"
#include "editor/undo.h"
#include "foundation/estring.h"
#include "screen/input.h"
#include "screen/window.h"

// The editor's text is UTF-8: the translation code page is 1208, or none is
// chosen and the process code page is UTF-8. The screen may still be single
// byte (editorUtf8OnByteScreen).
bool editorUtf8();

class VNEditor : public Win {
public:
    static constexpr int32_t bufferSize = 65536;

    VNEditor();
    ~VNEditor() override;

    // Loads the file, edits it until the user leaves, remembers the position and
    // releases the text. startOffset >= 0 puts the cursor at that byte of the
    // file and marks markedLength bytes there. The result is the key that ended
    // the run (27 when the editor did not start).
    int editFile(const char* fileName, int64_t startOffset = -1, int32_t markedLength = 0);

    // The parts of editFile.
    bool load(const char* fileName, int64_t startOffset, int32_t markedLength);  // false: do not edit
    int run();
    void rememberPosition();
    void releaseText();

    // Line store and load, and the column conversions.
    void storeLine();
    void loadBuffer();       // the cursor line into lineBuffer
    void syncLine();         // store, load the cursor line if it changed, column to byte
    void columnToByte();
    void byteToColumn();
    void codePageChanged();  // the text is read by another code page now
    int32_t widthOf(const char* text, int32_t n) const;
    int32_t byteForColumn(const char* text, int32_t length, int32_t column, int32_t& at) const;
    int32_t cursorLine() const { return topLine + cursorRow; }
    int32_t lastTextRow() const;  // rows - 3
    const char* textOf(int32_t line) const { return line == currentLine ? lineBuffer : lines.data[line]; }
    int32_t lengthOf(int32_t line) const;

    // Screen.
    void keepCursorVisible();
    void drawStatus();
    // The file name's width in the status line, in cells.
    static int statusNameWidth();
    void drawRow(int32_t row);
    void drawUtf8Row(int32_t row, const char* text, uint8_t normal, uint8_t marked);
    void drawText();
    void showCursor();

    // Cursor movement.
    void goTo(int32_t line, int32_t byte);  // scrolls the line into view
    void moveLeft();
    void moveRight();
    void moveUp();
    void moveDown();
    void lineStart();
    void lineEnd();
    void wordLeft();
    void wordRight();
    void pageUp();
    void pageDown();
    void screenTop();
    void screenBottom();
    void textStart();
    void textEnd();
    int32_t wordStepRight(int32_t from) const;  // the word rule within the cursor line
    int32_t wordStepLeft(int32_t from) const;   // -1: only non-word bytes before

    // Editing primitives; each records `pending` and pushes it.
    void resetPending();
    void pushPending();
    void typeByte(uint8_t byte);
    void typeTextByte(uint8_t byte);  // after the translation of what was typed
    std::string typed;                // the bytes of a UTF-8 character so far
    int32_t droppedRest = 0;          // bytes still to drop of a character that did not fit
    bool roomForTyped(int32_t n);
    void enter();
    void deleteChar();
    void backspace();
    void deleteLine();
    void deleteWordRight();
    void deleteWordLeft();
    bool deleteBlock();  // false when no block is marked
    void undo();
    void redo();
    bool applyUndo(const UndoItem& record, UndoItem& inverse);

    // Text across lines (the line buffer is stored first; the cursor is not moved).
    Estring textIn(const TextRange& range);
    void removeRange(const TextRange& range);
    bool insertText(int32_t line, int32_t byte, const char* text, int32_t length, TextRange& inserted);
    bool validPosition(int32_t line, int32_t byte);

    // Keys: the editing loop's dispatch; commandKey takes the command keys.
    // dispatchKey is one key with the block rules around it.
    void dispatchKey(int key, uint8_t scan, uint16_t shift);
    void handleKey(int key, uint16_t shift);
    bool commandKey(int key, uint16_t shift);
    int save();  // stores the line and writes the text; 0 or -1
    int saveAs();  // asks for a name; 0 saved, 1 cancelled, -1 failed
    bool leaveAllowed();
    int helpTopic() const;  // F1: user menu file, ini file, or the editor's page
    void drawKeyBarFor(uint16_t shift);
    void refreshScreen();  // what the loop draws before it reads a key

    // Blocks and the clipboard (editor_blocks.cpp).
    bool blockEmpty() const;
    void anchorBlock();   // an unmarked block becomes an empty one at the cursor
    void extendBlock();   // after a Shift key: the cursor's end follows the cursor
    void afterKey(int key, bool shifted);
    void copyBlock();
    void cutBlock();
    void paste();
    void indentLines(int32_t change);

    // Search, replace, go to line, brackets (editor_search.cpp). search is 0
    // when found (or something was replaced), 1 when not, -1 when cancelled
    // or the search text is empty; line and byte follow the find.
    int search(int32_t& line, int32_t& byte, bool dialog, bool replace);
    void findCommand(bool dialog, bool flip);
    void replaceCommand();
    // Bytes put in for the match, -1 when the line would grow too long.
    int32_t replaceAt(int32_t line, int32_t byte, int32_t length);
    void showFound(int32_t line, int32_t byte, int32_t length, bool atTop);
    void goToLineCommand();
    void matchBracket();

    // The mouse (editor_mouse.cpp): a key-bar click gives its key, else 0.
    int handleMouse(const MouseEvent& m);
    void pointTo(int col, int row);
    void repeatKey(int key);

    LineArray lines;
    char* lineBuffer;        // bufferSize bytes, owned
    char* scratch;           // bufferSize bytes, owned
    Win* window;             // not owned: the editor itself
    int32_t currentLine = 0;
    int32_t lineCount = 0;
    int32_t leftColumn = 0;
    int32_t cursorByte = 0;
    int32_t topLine = 0;
    int32_t cursorRow = 0;
    int32_t cursorCol = 0;
    int32_t wantedColumn = -1;
    int32_t lineWidth = 0;
    int32_t lineLength = 0;
    uint8_t lineChanged = 0;
    uint8_t modified = 0;
    uint8_t redraw = 1;
    MouseEvent mouse;
    TextRange block;
    UndoItem pending;
    UndoStack undoStack;
    UndoStack redoStack;

    // One run.
    Estring fileName;        // full system path
    Estring shortName;       // for the status line
    int32_t positionIndex = -1;
    int32_t quitRequest = 0;  // 1 leave, asking when modified; 2 save and leave
    bool literalNext = false;
    int keyBarPress = -1;     // slot of a button press on the key bar
    bool keyBarRight = false;
    uint16_t keyBarShift = 0xFFFF;  // the shift state the key bar shows
    bool discarded = false;
    int32_t savedClock = 0;

private:
    void refreshLineInfo();
    void setLine(int32_t line, const char* text, int32_t length);
    bool insertLines(int32_t at, int32_t count);
    void eraseLines(int32_t at, int32_t count);
    void removeInLine(int32_t from, int32_t to);  // in lineBuffer, recorded in pending.text
};

// Runs the internal editor on a file (the /e start mode and the edit key).
int editFile(const char* fileName, int64_t startOffset = -1, int32_t markedLength = 0);

// Colours of the editor's text, its block and its status line.
uint8_t editorTextColour();
uint8_t editorBlockColour();
uint8_t editorStatusColour();

// The code page the edited text is taken to be in (0: the system's): the
// viewer's translation code page.
unsigned& editorTranslationCodePage();
// The replace text of F8, kept between runs.
Estring& editorReplaceText();
