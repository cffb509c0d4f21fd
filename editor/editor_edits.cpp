// The editing primitives and undo. Each key starts a fresh `pending` record
// (an empty change at the cursor); a primitive fills in what it removed, the
// range it inserted and where the cursor ended, then pushes it. Changes
// within the cursor line work in lineBuffer; changes across lines go through
// the line array (removeRange, insertText).
#include <cstring>
#include <string>
#include <string_view>

#include "editor/editor_codepage.h"
#include "editor/text_file.h"
#include "editor/vn_editor.h"
#include "foundation/config.h"
#include "platform/codepage.h"
#include "foundation/display_text.h"

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }

int32_t indentLength(const char* text) {
    int32_t n = 0;
    while (isBlank(text[n])) ++n;
    return n;
}
}  // namespace


void VNEditor::resetPending() {
    pending.text = "";
    pending.beforeLine = pending.afterLine = cursorLine();
    pending.beforeCol = pending.afterCol = cursorByte;
    pending.inserted = TextRange{cursorLine(), cursorByte, cursorLine(), cursorByte, 0, 1};
}

void VNEditor::pushPending() {
    pending.afterLine = cursorLine();
    pending.afterCol = cursorByte;
    undoStack.push(pending);
    redoStack.clear();
    modified = 1;
}

void VNEditor::removeInLine(int32_t from, int32_t to) {
    std::memcpy(scratch, lineBuffer + from, to - from);
    scratch[to - from] = 0;
    pending.text += scratch;
    std::memmove(lineBuffer + from, lineBuffer + to, lineLength - to + 1);
    lineChanged = 1;
    refreshLineInfo();
}

bool VNEditor::deleteBlock() {
    if (blockEmpty()) {
        block.marked = 0;
        return false;
    }
    TextRange r = block;
    block.marked = 0;
    resetPending();
    pending.text = textIn(r);
    removeRange(r);
    goTo(r.startLine, r.startByte);
    pending.inserted = TextRange{r.startLine, r.startByte, r.startLine, r.startByte, 0, 1};
    pushPending();
    redraw = 1;
    resetPending();
    return true;
}

void VNEditor::typeByte(uint8_t byte) {
    if (byte == 0) return;
    if (editorUtf8OnByteScreen() && byte >= 0x80) {
        // A screen byte typed into UTF-8 text goes in as the character's
        // UTF-8, whole or not at all; its bytes make one undo step.
        const uint32_t* unicode = sys::codePageToUnicode(sys::processCodePage());
        if (!unicode || !unicode[byte]) return;
        std::string utf8;
        sys::appendUtf8(utf8, unicode[byte]);
        if (!roomForTyped(int32_t(utf8.size()))) return;
        for (const char c : utf8) typeTextByte(static_cast<uint8_t>(c));
        return;
    }
    if (editorUtf8() && byte >= 0x80) {
        // Typed UTF-8 comes byte by byte: a character the line has no room
        // for is dropped whole, its lead byte and the bytes after it.
        if (byte >= 0xC2 && byte < 0xF5) {
            const int32_t need = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
            droppedRest = roomForTyped(need) ? 0 : need - 1;
            if (droppedRest > 0) return;
        } else if (byte < 0xC0 && droppedRest > 0) {
            --droppedRest;
            return;
        }
    } else {
        droppedRest = 0;
    }
    if (editorUnicodeMap() && byte >= 0x80) {
        // A UTF-8 character typed into single-byte text: its bytes are
        // gathered, then it goes in as the text code page's byte for it.
        if (byte >= 0xC0) typed.clear();
        else if (typed.empty()) return;  // a stray continuation byte
        typed += static_cast<char>(byte);
        const auto lead = static_cast<unsigned char>(typed[0]);
        const size_t need = lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xF0 && lead < 0xF5 ? 4 : 1;
        if (typed.size() < need) return;  // more to come
        size_t at = 0;
        const int32_t u = sys::decodeUtf8(reinterpret_cast<const unsigned char*>(typed.data()), typed.size(), at);
        typed.clear();
        if (u < 0x80) return;
        const int b = sys::unicodeToCodePage(sys::canonicalCodePage(editorTranslationCodePage()), uint32_t(u));
        if (b < 0x80) {
            std::string shown;
            sys::appendUtf8(shown, uint32_t(u));
            showMissingCharacter(shown, "the key is ignored");
            return;
        }
        typeTextByte(static_cast<uint8_t>(b));
        return;
    }
    typeTextByte(byte);
}

// Room in the cursor line for a character of n bytes typed now: a marked
// block goes first, and in overstrike mode the character under the cursor.
bool VNEditor::roomForTyped(int32_t n) {
    if (deleteBlock()) resetPending();
    const bool over = config().OverStrike && cursorByte < lineLength;
    const std::string_view line(lineBuffer, size_t(lineLength));
    const int32_t freed = over ? int32_t(nextCharEnd(line, size_t(cursorByte), true)) - cursorByte : 0;
    return lineLength - freed + n <= MAX_LINE_BYTES;
}

void VNEditor::typeTextByte(uint8_t byte) {
    if (const uint8_t* map = editorFromSystemMap(); map && byte >= 32) {
        if (map[byte] == 0x7F) {
            showMissingCharacter(std::string(1, static_cast<char>(byte)), "the key is ignored");
            return;
        }
        byte = map[byte];
    }
    if (deleteBlock()) resetPending();
    bool over = config().OverStrike && cursorByte < lineLength;
    if (over && editorUtf8()) {
        // Over a character of several bytes, or with one: the typed character
        // replaces the whole one, its bytes going in one at a time.
        const auto b = static_cast<unsigned char>(byte);
        const size_t end = nextCharEnd({lineBuffer, size_t(lineLength)}, size_t(cursorByte), true);
        if (b >= 0x80 && b < 0xC0) {
            over = false;  // the rest of a character being typed
        } else if (end - size_t(cursorByte) > 1 || b >= 0xC0) {
            pending.text = Estring(std::string(lineBuffer + cursorByte, end - size_t(cursorByte)).c_str());
            std::memmove(lineBuffer + cursorByte, lineBuffer + end, size_t(lineLength) - end + 1);
            lineLength -= int32_t(end - size_t(cursorByte));
            over = false;
        }
    }
    if (!over && lineLength >= MAX_LINE_BYTES) return;
    if (over) {
        pending.text = Estring(1, lineBuffer[cursorByte]);
        lineBuffer[cursorByte] = static_cast<char>(byte);
    } else {
        std::memmove(lineBuffer + cursorByte + 1, lineBuffer + cursorByte, lineLength - cursorByte + 1);
        lineBuffer[cursorByte] = static_cast<char>(byte);
    }
    lineChanged = 1;
    refreshLineInfo();
    ++cursorByte;
    byteToColumn();
    // The rest of a UTF-8 character joins the undo step of its first byte, so
    // that undo never leaves half a character.
    if (editorUtf8() && byte >= 0x80 && byte < 0xC0 && !undoStack.empty()) {
        UndoItem& last = *undoStack.items[undoStack.top];
        if (last.inserted.endLine == cursorLine() && last.inserted.endByte == cursorByte - 1 &&
            last.afterLine == cursorLine() && last.afterCol == cursorByte - 1) {
            last.inserted.endByte = cursorByte;
            last.afterCol = cursorByte;
            redoStack.clear();
            modified = 1;
            return;
        }
    }
    pending.inserted.endByte = cursorByte;
    pushPending();
}

void VNEditor::enter() {
    const int32_t line = cursorLine();
    const int32_t at = cursorByte;
    Estring indent;
    int32_t keep = at;  // bytes that stay on this line
    if (config().AutoIndent) {
        int32_t own = indentLength(lineBuffer);
        int32_t source = line;
        if (at < own || own == lineLength) {
            source = -1;
            for (int32_t l = line - 1; l >= 0; --l) {
                const char* t = textOf(l);
                if (t[indentLength(t)] != 0) {
                    source = l;
                    break;
                }
            }
        }
        if (source >= 0) {
            const char* t = textOf(source);
            indent = Estring(t).left(indentLength(t));
        }
        while (keep < lineLength && lineBuffer[keep] == ' ') ++keep;
        if (keep > at) {
            std::memcpy(scratch, lineBuffer + at, keep - at);
            scratch[keep - at] = 0;
            pending.text = scratch;
        }
    }
    if (indent.length() + (lineLength - keep) > MAX_LINE_BYTES || !lines.ensure(lineCount + 1)) {
        pending.text = "";
        return;
    }
    Estring rest = indent + (lineBuffer + keep);
    lineBuffer[keep] = 0;
    lineChanged = 1;
    refreshLineInfo();
    storeLine();
    insertLines(line + 1, 1);
    setLine(line + 1, rest, rest.length());
    currentLine = -1;
    goTo(line + 1, indent.length());
    pending.inserted = TextRange{line, at, line + 1, indent.length(), 0, 1};
    pushPending();
    redraw = 1;
}

void VNEditor::deleteChar() {
    if (cursorByte < lineLength) {
        const std::string_view line(lineBuffer, size_t(lineLength));
        const int32_t to = int32_t(nextCharEnd(line, size_t(cursorByte), editorUtf8()));
        removeInLine(cursorByte, to);
        pushPending();
        return;
    }
    const int32_t line = cursorLine();
    if (line + 1 >= lineCount) return;
    if (lineLength + lengthOf(line + 1) > MAX_LINE_BYTES) return;
    const int32_t at = cursorByte;
    pending.text = "\n";
    removeRange(TextRange{line, at, line + 1, 0, 0, 1});
    goTo(line, at);
    pushPending();
    redraw = 1;
}

void VNEditor::backspace() {
    if (cursorByte == 0 && cursorLine() == 0) return;
    const int32_t line = cursorLine(), byte = cursorByte;
    moveLeft();
    resetPending();
    pending.beforeLine = line;
    pending.beforeCol = byte;
    deleteChar();
}

void VNEditor::deleteLine() {
    const int32_t line = cursorLine();
    pending.text = lineBuffer;
    if (line + 1 < lineCount) {
        pending.text += "\n";
        storeLine();
        eraseLines(line, 1);
        currentLine = -1;
        goTo(line, 0);
        redraw = 1;
    } else {
        lineBuffer[0] = 0;
        lineChanged = 1;
        refreshLineInfo();
        cursorByte = 0;
        byteToColumn();
    }
    pending.inserted = TextRange{line, 0, line, 0, 0, 1};
    pushPending();
}

void VNEditor::deleteWordRight() {
    if (cursorByte >= lineLength) {
        deleteChar();
        return;
    }
    removeInLine(cursorByte, wordStepRight(cursorByte));
    pushPending();
}

void VNEditor::deleteWordLeft() {
    if (cursorByte == 0) {
        backspace();
        return;
    }
    int32_t p = wordStepLeft(cursorByte);
    if (p < 0) p = 0;
    const int32_t to = cursorByte;
    cursorByte = p;
    byteToColumn();
    pending.inserted = TextRange{cursorLine(), p, cursorLine(), p, 0, 1};
    removeInLine(p, to);
    pushPending();
}

bool VNEditor::applyUndo(const UndoItem& record, UndoItem& inverse) {
    if (cursorLine() != record.afterLine || cursorByte != record.afterCol) {
        goTo(record.afterLine, record.afterCol);
        return false;
    }
    inverse = UndoItem{};
    inverse.beforeLine = record.afterLine;
    inverse.beforeCol = record.afterCol;
    inverse.afterLine = record.beforeLine;
    inverse.afterCol = record.beforeCol;
    int32_t line = record.afterLine, byte = record.afterCol;
    if (record.inserted.marked) {
        inverse.text = textIn(record.inserted);
        removeRange(record.inserted);
        line = record.inserted.startLine;
        byte = record.inserted.startByte;
    }
    if (!insertText(line, byte, record.text, record.text.length(), inverse.inserted))
        inverse.inserted = TextRange{line, byte, line, byte, 0, 1};
    currentLine = -1;
    goTo(record.beforeLine, record.beforeCol);
    modified = 1;
    redraw = 1;
    return true;
}

namespace {
// Positions of an item that no longer fit the text (a file changed since its
// history was kept) make it unusable.
bool fits(VNEditor& e, const UndoItem& r) {
    if (!e.validPosition(r.afterLine, r.afterCol)) return false;
    if (r.inserted.marked &&
        (!e.validPosition(r.inserted.startLine, r.inserted.startByte) ||
         !e.validPosition(r.inserted.endLine, r.inserted.endByte) ||
         r.inserted.startLine > r.inserted.endLine ||
         (r.inserted.startLine == r.inserted.endLine && r.inserted.startByte > r.inserted.endByte)))
        return false;
    return true;
}

void step(VNEditor& e, UndoStack& from, UndoStack& to) {
    UndoItem record, inverse;
    if (!from.peek(record)) return;
    if (!fits(e, record)) {
        from.pop();
        return;
    }
    if (!e.applyUndo(record, inverse)) return;
    from.pop();
    to.push(inverse);
}
}  // namespace

void VNEditor::undo() {
    block.marked = 0;
    step(*this, undoStack, redoStack);
}

void VNEditor::redo() {
    block.marked = 0;
    step(*this, redoStack, undoStack);
}
