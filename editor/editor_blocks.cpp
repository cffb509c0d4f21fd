// Blocks: the stream block marked with Shift and the cursor keys or the mouse,
// copy, cut and paste through ClipText, and indenting the block's lines.
//
// Before each key an unmarked block is an empty one at the cursor (the
// anchor). A cursor key with Shift marks from there: the end the cursor is on
// follows the cursor, and start and end change places when it passes the
// other one. A key without Shift keeps the block only when it is one of the
// few that work on a block without moving the cursor away from it.
#include <cstring>

#include "editor/clip_text.h"
#include "editor/editor_codepage.h"
#include "editor/text_file.h"
#include "editor/vn_editor.h"
#include "platform/clipboard.h"
#include "platform/codepage.h"
#include "platform/input_event.h"
#include "screen/input.h"
#include "foundation/config.h"

namespace {

constexpr int
    kEsc = 27, kCtrlC = 3, kF1 = 1059, kF7 = 1065, kShiftF7 = 1090, kAltF7 = 1110, kCtrlIns = 1146,
    kAltLeft = 1155, kAltRight = 1157;

bool before(int32_t l1, int32_t b1, int32_t l2, int32_t b2) { return l1 < l2 || (l1 == l2 && b1 < b2); }

// Keys after which a marked block stays marked (the cursor still at its
// moving end).
bool keepsBlock(int key) {
    switch (key) {
    case kAltLeft: case kAltRight: case kCtrlIns: case kCtrlC: case kF1: case kF7: case kShiftF7: case kAltF7:
    case kEsc: case 0: case KEY_SHIFT_CHANGE:
        return true;
    default: return false;
    }
}

bool isBlankByte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

bool VNEditor::blockEmpty() const {
    return !block.marked || (block.startLine == block.endLine && block.startByte == block.endByte);
}

void VNEditor::anchorBlock() {
    if (block.marked) return;
    block = TextRange{cursorLine(), cursorByte, cursorLine(), cursorByte, 1, 0};
}

void VNEditor::extendBlock() {
    if (!block.marked) {
        block.marked = 1;
        block.cursorAtEnd = 1;
    }
    if (block.cursorAtEnd) {
        block.endLine = cursorLine();
        block.endByte = cursorByte;
    } else {
        block.startLine = cursorLine();
        block.startByte = cursorByte;
    }
    if (before(block.endLine, block.endByte, block.startLine, block.startByte)) {
        std::swap(block.startLine, block.endLine);
        std::swap(block.startByte, block.endByte);
        block.cursorAtEnd = !block.cursorAtEnd;
    }
    redraw = 1;
}

void VNEditor::afterKey(int key, bool shifted) {
    if (shifted) {
        extendBlock();
        return;
    }
    if (!block.marked) return;
    const int32_t line = block.cursorAtEnd ? block.endLine : block.startLine;
    const int32_t byte = block.cursorAtEnd ? block.endByte : block.startByte;
    if (keepsBlock(key) && cursorLine() == line && cursorByte == byte) return;
    block.marked = 0;
    redraw = 1;
}

void VNEditor::copyBlock() {
    if (blockEmpty()) return;
    ClipText& clip = clipText();
    clip.clear();
    const uint8_t* map = editorToSystemMap();
    Estring text = textIn(block);
    if (map)
        for (int i = 0; i < text.length(); ++i)
            if (static_cast<uint8_t>(text[i]) >= 32) text[i] = static_cast<char>(map[static_cast<uint8_t>(text[i])]);
    clip.setText(editorTextToSystem(text.c_str()));
    if (config().PMClip) sys::putClipboardText(clip.joined("\r\n"));
}

void VNEditor::cutBlock() {
    if (blockEmpty()) return;
    copyBlock();
    deleteBlock();
}

void VNEditor::paste() {
    ClipText& clip = clipText();
    std::string pasted;
    if (takePastedText(pasted)) clip.setText(pasted);
    else if (config().PMClip) clip.setText(sys::getClipboardText());
    if (clip.empty() || (clip.lines.size() == 1 && clip.lines[0].empty())) return;
    const std::string joined = clip.joined("\n");
    bool complete = true;
    std::string text = editorTextFromSystem(joined, &complete);
    if (!complete) {
        // Nothing is pasted rather than a '?' for what the code page lacks.
        const auto* p = reinterpret_cast<const unsigned char*>(joined.data());
        for (size_t i = 0; i < joined.size();) {
            const size_t at = i;
            sys::decodeUtf8(p, joined.size(), i);
            bool whole = true;
            editorTextFromSystem(joined.substr(at, i - at), &whole);
            if (!whole) {
                showMissingCharacter(joined.substr(at, i - at), "nothing is pasted");
                return;
            }
        }
        return;
    }
    if (const uint8_t* map = editorFromSystemMap()) {
        for (char& c : text) {
            const auto b = static_cast<uint8_t>(c);
            if (b < 32) continue;
            if (map[b] == 0x7F && b != 0x7F) {
                showMissingCharacter(std::string(1, c), "nothing is pasted");
                return;
            }
            c = static_cast<char>(map[b]);
        }
    }
    // A paste that would make a line too long is ignored, block and all.
    {
        const bool withBlock = !blockEmpty();
        const int32_t fromByte = withBlock ? block.startByte : cursorByte;
        const int32_t toLine = withBlock ? block.endLine : cursorLine();
        const int32_t toByte = withBlock ? block.endByte : cursorByte;
        const size_t lf = text.find('\n'), lastLf = text.rfind('\n');
        const size_t first = lf == std::string::npos ? text.size() : lf;
        const size_t last = lastLf == std::string::npos ? text.size() : text.size() - lastLf - 1;
        const size_t tail = static_cast<size_t>(lengthOf(toLine) - toByte);
        bool fits = lf == std::string::npos ? fromByte + first + tail <= MAX_LINE_BYTES
                                            : fromByte + first <= MAX_LINE_BYTES && last + tail <= MAX_LINE_BYTES;
        for (size_t at = 0, next; fits && (next = text.find('\n', at)) != std::string::npos; at = next + 1)
            if (next - at > MAX_LINE_BYTES) fits = false;
        if (!fits) return;
    }
    deleteBlock();
    const int32_t line = cursorLine(), byte = cursorByte;
    TextRange inserted;
    if (!insertText(line, byte, text.data(), static_cast<int32_t>(text.size()), inserted)) {
        loadBuffer();
        return;
    }
    loadBuffer();
    goTo(inserted.endLine, inserted.endByte);
    pending.inserted = inserted;
    pushPending();
    redraw = 1;
}

void VNEditor::indentLines(int32_t change) {
    int32_t first = cursorLine(), last = cursorLine();
    if (block.marked && !blockEmpty()) {
        first = block.startLine;
        last = block.endLine;
        // A block that ends at the start of a line leaves that line alone.
        if (block.endByte == 0 && last > first) --last;
    }
    storeLine();
    const int32_t tab = config().TabWidth;
    Estring changed;
    bool any = false;
    for (int32_t l = first; l <= last; ++l) {
        const char* text = lines.data[l];
        int32_t n = 0, width = 0;
        while (isBlankByte(text[n])) {
            width += text[n] == '\t' ? tab - width % tab : 1;
            ++n;
        }
        if (l > first) changed += "\n";
        if (width + change < 0) {
            changed += text;
            continue;
        }
        changed += Estring(width + change, ' ');
        changed += text + n;
        any = true;
    }
    if (!any) return;
    for (int32_t i = 0, len = 0; i <= changed.length(); ++i, ++len)
        if (i == changed.length() || changed[i] == '\n') {
            if (len > MAX_LINE_BYTES) return;
            len = -1;
        }
    const TextRange whole{first, 0, last, lengthOf(last), 0, 1};
    pending.text = textIn(whole);
    pending.beforeLine = pending.afterLine = cursorLine();
    removeRange(whole);
    TextRange inserted;
    insertText(first, 0, changed.c_str(), changed.length(), inserted);
    loadBuffer();
    pending.inserted = inserted;
    const int32_t wanted = cursorByte;
    cursorByte = wanted > lineLength ? lineLength : wanted;
    byteToColumn();
    // The block keeps its lines; its bytes stay within them.
    if (block.marked) {
        if (block.startByte > lengthOf(block.startLine)) block.startByte = lengthOf(block.startLine);
        if (block.endByte > lengthOf(block.endLine)) block.endByte = lengthOf(block.endLine);
        if (block.cursorAtEnd) block.endByte = block.endLine == cursorLine() ? cursorByte : block.endByte;
        else block.startByte = block.startLine == cursorLine() ? cursorByte : block.startByte;
    }
    pushPending();
    redraw = 1;
}
