// editFile: loading a file into the editor, the editing loop, and leaving
// (remembering the position and both histories for the next run).
#include <cstring>
#include <string>

#include "dialogs/message_box.h"
#include "dialogs/message_lines.h"
#include "editor/edit_positions.h"
#include "editor/text_file.h"
#include "editor/vn_editor.h"
#include "foundation/os_services.h"
#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/input_event.h"
#include "platform/target_path.h"
#include "screen/input.h"
#include "screen/event_source.h"
#include "screen/screen.h"
#include "foundation/config.h"
#include "viewer/random_file.h"

namespace {

const char* const keyBarLabels[10] = {"1Help", "2Save", "3SaveAs", "4Cut", "5Copy",
                                      "6Paste", "7Search", "8Rplace", "", "10Quit"};

void showSystemError(unsigned error, const char* name) {
    Estring text;
    systemMessage(text, error);
    messageBox(text, name, MB_OK);
}

// A waiting Esc stops loading. Other waiting keys stay for the editor (the
// original consumed whatever key it looked at).
bool escWaiting() {
    sys::InputEvent ev;
    EventSource& src = eventSource();
    if (!src.peek(ev) || ev.kind != sys::InputKind::KEY || ev.key.ch != 0x1B) return false;
    src.next(ev, 0);
    return true;
}

// Loading splits long lines, drops NUL bytes and writes one kind of line end;
// the user is told once when saving would therefore not give the same bytes.
void warnIfNotKept(const LineLoader& loader, const char* name) {
    Estring text;
    auto add = [&](const char* what) {
        text += text.empty() ? "This file will not be saved back byte for byte:\n" : "\n";
        text += what;
    };
    if (loader.splitLine) add("lines longer than 65535 bytes were split");
    if (loader.droppedNul) add("NUL bytes were dropped");
    if (loader.sawCR && (loader.sawLF || loader.sawOtherEnd)) add("line ends will be written as CRLF");
    if (!text.empty()) messageBox(text, name, MB_OK | MB_NOTICE);
}

}  // namespace

bool VNEditor::load(const char* name, int64_t startOffset, int32_t markedLength) {
    std::string full;
    // A file found under a name of another case is saved back to itself.
    fileName = sys::fullPath(name, full) == sys::NO_ERROR ? sys::storedSpelling(full).c_str() : name;
    Estring source = fileName;
    const bool fromBackup = offerLeftoverBackup(fileName, source);
    RandomFile file(source, 2);
    bool missing = false;
    if (file.openError != 0) {
        if (file.openError != sys::ERROR_FILE_NOT_FOUND && file.openError != sys::ERROR_OPEN_FAILED) {
            showSystemError(file.openError, fileName);
            return false;
        }
        if (messageBox("File does not exist, Create?", fileName, MB_OK_CANCEL) != MB_RESULT_OK) return false;
        missing = true;
    }

    drawKeyBar(keyBarLabels);
    keyBarShift = 0;
    shortName = shortenPath(fileName, statusNameWidth());
    config().Clock = 0;

    if (unsigned rc = lines.reserve(); rc != 0) {
        showSystemError(rc, fileName);
        return false;
    }
    lineCount = 0;
    LineLoader loader(file);
    int32_t length = 0;
    bool startFound = false;
    while (!missing && loader.next(scratch, length)) {
        if (!lines.ensure(lineCount + 1)) {
            file.close();
            showSystemError(sys::ERROR_NOT_ENOUGH_MEMORY, fileName);
            return false;
        }
        char* copy = new char[length + 1];
        std::memcpy(copy, scratch, length + 1);
        lines.data[lineCount] = copy;
        if (startOffset >= 0 && !startFound && loader.offset >= uint64_t(startOffset)) {
            startFound = true;
            topLine = lineCount;
            cursorRow = 0;
            int64_t col = startOffset - int64_t(loader.lineStart);
            cursorByte = col < 0 ? 0 : col > length ? length : int32_t(col);
            int64_t end = cursorByte + int64_t(markedLength);
            block = TextRange{lineCount, cursorByte, lineCount, int32_t(end > length ? length : end), 1, markedLength > 0};
        }
        // Looking at the input once per 1024 lines keeps loading at the speed of
        // reading; an Esc still stops it at once to the eye.
        if ((lineCount++ & 1023) == 0 && escWaiting()) {
            file.close();
            return false;
        }
    }
    file.close();
    warnIfNotKept(loader, fileName);
    if (lineCount == 0) {
        lines.data[0] = new char[1];
        lines.data[0][0] = 0;
        lineCount = 1;
    }

    positionIndex = -1;
    if (startOffset < 0) {
        EditPositionTable& table = editPositions();
        positionIndex = table.find(fileName);
        if (EditPosition* e = table.entry(positionIndex)) {
            topLine = e->topLine;
            cursorRow = e->cursorRow;
            cursorCol = e->cursorCol;
            leftColumn = e->leftColumn;
            if (e->undo) undoStack = *e->undo;
            if (e->redo) redoStack = *e->redo;
        }
    }
    if (topLine < 0) topLine = 0;
    if (cursorRow < 0) cursorRow = 0;
    if (leftColumn < 0) leftColumn = 0;
    if (cursorLine() >= lineCount) {
        topLine = lineCount - (screenRows - 3);
        if (topLine < 0) topLine = 0;
        cursorRow = lineCount - 1 - topLine;
    }
    while (cursorRow > lastTextRow()) {
        ++topLine;
        --cursorRow;
    }
    // A text keeps CR LF when it has a CR in a line end; a new text, and one
    // without any line end yet, gets the host's LF.
    unixLineEnds = !loader.sawCR;
    modified = fromBackup ? 1 : 0;
    loadBuffer();
    if (startFound) byteToColumn();
    else columnToByte();
    redraw = 1;
    return true;
}

void VNEditor::refreshScreen() {
    keepCursorVisible();
    drawStatus();
    if (redraw) {
        drawText();
        redraw = 0;
    } else {
        drawRow(cursorRow);
    }
    showCursor();
}

void VNEditor::drawKeyBarFor(uint16_t shift) {
    // Shift and Alt change what F7 and F10 do; the bar says so while they are
    // held (where the terminal reports Shift, Ctrl and Alt on their own).
    static const char* const shifted[10] = {"1", "2", "3", "4", "5", "6", "7Next", "8", "", "10SvQuit"};
    static const char* const alted[10] = {"1", "2", "3", "4", "5", "6", "7Prev", "8", "", "10"};
    const uint16_t state = shift & (sys::SHIFT_LEFT | sys::SHIFT_RIGHT | sys::SHIFT_ALT | sys::SHIFT_CTRL);
    if (state == keyBarShift) return;
    keyBarShift = state;
    if (state & sys::SHIFT_ALT) drawKeyBar(alted);
    else if (state & (sys::SHIFT_LEFT | sys::SHIFT_RIGHT)) drawKeyBar(shifted);
    else drawKeyBar(keyBarLabels);
}

namespace {
// A resize while the editor is open: the editor's window takes the whole new
// screen, the cursor stays on a text row, and everything is drawn again at once.
class EditorResize : public ResizeListener {
public:
    explicit EditorResize(VNEditor& e) : e_(e) {}
    void screenResized() override {
        e_.relocate(0, 0, screenCols - 1, screenRows - 1, editorTextColour());
        e_.shortName = shortenPath(e_.fileName, VNEditor::statusNameWidth());
        while (e_.cursorRow > e_.lastTextRow() && e_.cursorRow > 0) {
            ++e_.topLine;
            --e_.cursorRow;
        }
        e_.keepCursorVisible();
        e_.keyBarShift = 0xFFFF;  // the bar is drawn again whatever it showed
        e_.drawKeyBarFor(currentShiftState());
        e_.drawStatus();
        e_.drawText();
        e_.showCursor();
    }

private:
    VNEditor& e_;
};
}  // namespace

int VNEditor::run() {
    EditorResize resize(*this);
    ResizeListening listening(&resize);
    int key = 0;
    for (;;) {
        resetPending();
        refreshScreen();

        uint8_t scan = 0;
        int code = readEvent(&scan, &mouse);
        if (code == KEY_SHIFT_CHANGE) {
            drawKeyBarFor(mouse.shift);
            continue;
        }
        key = code == 0 ? 1000 + scan : code;
        if (code == KEY_MOUSE) {
            if (!block.marked) anchorBlock();
            key = handleMouse(mouse);
            if (key) dispatchKey(key, 0, 0);
        } else {
            dispatchKey(key, scan, mouse.shift);
        }
        if (cursorLine() != currentLine) syncLine();
        if (quitRequest && leaveAllowed()) break;
        quitRequest = 0;
    }
    return key;
}

void VNEditor::rememberPosition() {
    // A run started at an offset did not look its file up; one entry per file.
    if (positionIndex < 0) positionIndex = editPositions().find(fileName);
    positionIndex = editPositions().store(positionIndex, fileName, topLine, cursorRow, cursorCol, leftColumn,
                                          undoStack, redoStack);
}

int VNEditor::editFile(const char* name, int64_t startOffset, int32_t markedLength) {
    int key = 27;
    savedClock = config().Clock;
    if (load(name, startOffset, markedLength)) {
        key = run();
        if (!discarded) rememberPosition();
    }
    config().Clock = savedClock;
    releaseText();
    return key;
}

int editFile(const char* fileName, int64_t startOffset, int32_t markedLength) {
    VNEditor editor;
    return editor.editFile(fileName, startOffset, markedLength);
}
