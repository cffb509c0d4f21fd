#pragma once
// The screen model: screenRows x screenCols cells of {code-page byte, attribute}
// in the process-wide video buffer, the four-byte console state, and the
// screen-wide primitives. Drawing only changes the buffer; the terminal sees it
// when input is awaited (flushScreen, called from the input loop) or when the
// cursor is placed now (placeCursor).
#include <cstdint>
#include <string>

#include "platform/video_buffer.h"

extern int screenRows;
extern int screenCols;

// Kept together so that it can be saved and restored as one 32-bit value.
struct ConsoleState {
    uint8_t attribute = 0x07;  // for the primitives and for windows made without a colour
    uint8_t cursorCol = 0;     // where the hardware cursor goes when input is read
    uint8_t cursorRow = 0;
    uint8_t cursorSize = 10;   // 0 hidden, else percent of the cell from the bottom
};
static_assert(sizeof(ConsoleState) == 4);

ConsoleState& consoleState();
sys::VideoBuffer& videoBuffer();

// Screen-wide primitives.
void putText(int col, int row, const char* text);
void putText(int col, int row, const char* text, int length);
void clearToLineEnd();
void setAttribute(uint8_t attribute);
uint8_t getAttribute();
void setCursorPos(int col, int row);
void getCursorPos(int& col, int& row);
void placeCursor();
uint32_t saveConsoleState();
void restoreConsoleState(uint32_t state);
void setCursorSize(int percent);
void clearScreen();
void drawKeyBar(const char* const labels[10]);
void setScreenLines(int rows);
// The terminal draws the mouse pointer itself (as the original did in a
// windowed session): these do nothing.
void showMousePointer();
void hideMousePointer();

// The 16 colours as exact VGA values or as the terminal's palette, by the
// ExactColours setting (EXACT_COLOURS_OFF, On or Auto: exact when the terminal
// announces 24-bit colour). The next flush repaints.
void setExactColours(int setting);

// Terminal glue. startScreen starts the terminal session and sizes the buffer
// to it (6 without a terminal); stopScreen restores the terminal. Idempotent.
unsigned startScreen();
void stopScreen();
// Sends what changed, and the cursor; nothing when nothing changed.
void flushScreen();
// The next flush repaints every cell (after a child program, SIGCONT).
void repaintScreen();
// Re-reads the terminal's size; on a change the buffer takes the new size
// (cells that fit keep their place) and true is returned.
bool adoptTerminalSize();
// Around a child program that gets the real terminal.
void suspendScreen();
void resumeScreen();
// The user screen (both panels off): the terminal's normal screen, where the
// output of the commands run stays, shows behind the command line and key
// bar; any window drawn above them brings vn's own screen back.
void setUserScreen(bool on);
bool userScreenWanted();
// The normal screen is showing now (the command line is on it).
bool userScreenShown();
// The row (from 1) a child program's output ended on; 0 when unknown.
void noteUserCursorRow(int row);
// The terminal's title, from code-page text.
void setTerminalTitle(const char* text);
// The code page the cells are drawn in.
void setScreenCodePage(int codePage);

// Tests: a fresh screen of the given size, drawn through a terminal session of
// its own into a string (screenTestOutput) that the test may read and clear.
void resetScreenForTest(int rows, int cols);
std::string& screenTestOutput();
// Tests: the size the test terminal reports from now on (a resize, or a mode
// change the terminal grants).
void setTestTerminalSize(int rows, int cols);
