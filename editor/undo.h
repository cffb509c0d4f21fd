#pragma once
// The undo model of the editor: one UndoItem per change (what it removed, where
// the cursor was before and after, and the range it inserted) and a bounded
// stack of them. The oldest item is forgotten once 1000 are held.
#include <cstdint>

#include "foundation/estring.h"

// A range of text from (startLine, startByte) up to (endLine, endByte); start is
// never after end. The block and the inserted range of an UndoItem share it.
struct TextRange {
    int32_t startLine = 0, startByte = 0, endLine = 0, endByte = 0;
    uint8_t cursorAtEnd = 0;
    uint8_t marked = 0;  // for an UndoItem: the range is present
};

struct UndoItem {
    Estring text;  // removed text, lines joined with "\n"
    int32_t beforeCol = 0, beforeLine = 0;
    int32_t afterCol = 0, afterLine = 0;
    TextRange inserted;
};

class UndoStack {
public:
    static constexpr int capacity = 1000;

    UndoStack() = default;
    ~UndoStack();
    UndoStack(const UndoStack& other);
    UndoStack& operator=(const UndoStack& other);

    // At capacity the oldest item's object is reused for the new top.
    void push(const UndoItem& item);
    // Copies the top item out; false when empty.
    bool peek(UndoItem& out) const;
    void pop();
    void clear();
    bool empty() const { return top < 0; }
    int size() const { return top + 1; }
    const UndoItem& at(int i) const { return *items[i]; }

    int32_t top = -1;
    UndoItem* items[capacity] = {};  // owned; 0..top are in use
};
