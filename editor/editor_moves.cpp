// Cursor movement of the editor. Moves within the line set cursorByte and
// derive the screen column; vertical moves keep the display column they
// started from in wantedColumn and convert it back into a byte on each line.
#include <cstring>

#include "editor/vn_editor.h"
#include "screen/screen.h"
#include "foundation/config.h"
#include "foundation/display_text.h"

namespace {
// Bytes from 0x80 to 0xFE count as letters, so the word steps do not stop inside a multi-byte
// UTF-8 character.
bool isWordByte(uint8_t b) {
    return b == '_' || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
           (b >= 0x80 && b <= 0xFE);
}
}  // namespace

void VNEditor::goTo(int32_t line, int32_t byte) {
    storeLine();
    if (line < 0) line = 0;
    if (line >= lineCount) line = lineCount - 1;
    if (line < topLine) {
        topLine = line;
        redraw = 1;
    } else if (line > topLine + lastTextRow()) {
        topLine = line - lastTextRow();
        redraw = 1;
    }
    cursorRow = line - topLine;
    if (currentLine != line) loadBuffer();
    // This clamp has to follow loadBuffer, because only then does lineLength belong to the new
    // line.
    cursorByte = byte < 0 ? 0 : byte > lineLength ? lineLength : byte;
    byteToColumn();
}

void VNEditor::moveLeft() {
    if (cursorByte == 0) {
        if (cursorLine() > 0) goTo(cursorLine() - 1, bufferSize);
        return;
    }
    cursorByte = int32_t(prevCharStart({lineBuffer, size_t(lineLength)}, size_t(cursorByte), editorUtf8()));
    byteToColumn();
}

void VNEditor::moveRight() {
    if (cursorByte >= lineLength) {
        if (cursorLine() + 1 < lineCount) goTo(cursorLine() + 1, 0);
        return;
    }
    cursorByte = int32_t(nextCharEnd({lineBuffer, size_t(lineLength)}, size_t(cursorByte), editorUtf8()));
    byteToColumn();
}

void VNEditor::moveUp() {
    if (cursorLine() == 0) return;
    // wantedColumn counts from the start of the line, not from the screen edge; a negative value
    // means unset, and handleKey resets it when a key is not vertical.
    if (wantedColumn < 0) wantedColumn = cursorCol + leftColumn;
    if (cursorRow == 0) {
        // topLine is above 0 here, as cursorLine() is not 0. The rows in view are shifted and only
        // the uncovered one is drawn, which spares a full redraw.
        --topLine;
        scroll(0, 1, screenCols, lastTextRow() + 1, -1);
        drawRow(0);
    } else {
        --cursorRow;
    }
    cursorCol = wantedColumn - leftColumn;
    syncLine();
}

void VNEditor::moveDown() {
    if (cursorLine() + 1 >= lineCount) return;
    if (wantedColumn < 0) wantedColumn = cursorCol + leftColumn;
    if (cursorRow == lastTextRow()) {
        ++topLine;
        scroll(0, 1, screenCols, lastTextRow() + 1, 1);
        drawRow(lastTextRow());
    } else {
        ++cursorRow;
    }
    cursorCol = wantedColumn - leftColumn;
    syncLine();
}

void VNEditor::lineStart() {
    cursorByte = 0;
    byteToColumn();
}

void VNEditor::lineEnd() {
    cursorByte = lineLength;
    byteToColumn();
}

// From byte 0 of "foo  bar", BriefWordRight stops at 3, the end of the word; the other mode goes
// on to 5, where the next word starts.
int32_t VNEditor::wordStepRight(int32_t p) const {
    const uint8_t* t = reinterpret_cast<const uint8_t*>(lineBuffer);
    if (config().BriefWordRight) {
        while (p < lineLength && !isWordByte(t[p])) ++p;
        while (p < lineLength && isWordByte(t[p])) ++p;
    } else {
        if (p < lineLength && t[p] >= 1 && t[p] <= 127) ++p;
        while (p < lineLength && isWordByte(t[p])) ++p;
        while (p < lineLength && !isWordByte(t[p])) ++p;
    }
    return p;
}

// Returns -1 when no word lies before p, as for p = 2 in "  foo"; 0 is a real word start.
int32_t VNEditor::wordStepLeft(int32_t p) const {
    const uint8_t* t = reinterpret_cast<const uint8_t*>(lineBuffer);
    while (p > 0 && !isWordByte(t[p - 1])) --p;
    if (p == 0) return -1;
    while (p > 0 && isWordByte(t[p - 1])) --p;
    return p;
}

void VNEditor::wordLeft() {
    if (cursorByte == 0) {
        moveLeft();
        return;
    }
    int32_t p = wordStepLeft(cursorByte);
    if (p < 0) {
        lineStart();
        moveLeft();
        return;
    }
    cursorByte = p;
    byteToColumn();
}

// At the end of a line the step goes to the next line in either mode, so that
// Ctrl+Right never gets stuck there.
void VNEditor::wordRight() {
    if (cursorByte >= lineLength) {
        moveRight();
        return;
    }
    cursorByte = wordStepRight(cursorByte);
    byteToColumn();
    // In this mode a step that found no further word goes straight on to the next line; on the
    // last line the cursor stays at the end.
    if (cursorByte >= lineLength && !config().BriefWordRight && cursorLine() + 1 < lineCount)
        goTo(cursorLine() + 1, 0);
}

void VNEditor::pageUp() {
    const int32_t page = screenRows - 4;
    if (wantedColumn < 0) wantedColumn = cursorCol + leftColumn;
    // With no page above, the cursor goes to the first column of the first line, and the wanted
    // column is dropped so that later moves start from there.
    if (topLine == 0) {
        cursorRow = 0;
        cursorCol = -leftColumn;
        wantedColumn = -1;
    } else {
        topLine = topLine > page ? topLine - page : 0;
        cursorCol = wantedColumn - leftColumn;
        redraw = 1;
    }
    syncLine();
}

void VNEditor::pageDown() {
    const int32_t page = screenRows - 4;
    // With no full page below, the view stays and the cursor goes to the end of the last line: 30
    // lines, topLine 10 and a page of 21 give row 19.
    if (topLine + page >= lineCount) {
        int32_t last = lineCount - 1 - topLine;
        cursorRow = last < lastTextRow() ? last : lastTextRow();
        wantedColumn = -1;
        syncLine();
        lineEnd();
        return;
    }
    if (wantedColumn < 0) wantedColumn = cursorCol + leftColumn;
    topLine += page;
    // The last page may be partly empty: with 50 lines and topLine now 41, a cursor on row 15 is
    // pulled up to row 8.
    if (cursorLine() >= lineCount) cursorRow = lineCount - 1 - topLine;
    cursorCol = wantedColumn - leftColumn;
    redraw = 1;
    syncLine();
}

void VNEditor::screenTop() {
    cursorRow = 0;
    cursorCol = -leftColumn;
    syncLine();
}

void VNEditor::screenBottom() {
    int32_t last = lineCount - 1 - topLine;
    cursorRow = last < lastTextRow() ? last : lastTextRow();
    // The line must be synced before lineEnd, which takes its position from the loaded line's
    // length.
    syncLine();
    lineEnd();
}

void VNEditor::textStart() { goTo(0, 0); }

void VNEditor::textEnd() {
    storeLine();
    int32_t first = lineCount - 1 - lastTextRow();
    if (first < 0) first = 0;
    if (first != topLine) redraw = 1;
    topLine = first;
    cursorRow = lineCount - 1 - topLine;
    loadBuffer();
    lineEnd();
}
