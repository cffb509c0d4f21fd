/*
 * Remembers where files were left in a fixed ring of slots, found by a linear search on the name.
 * An index from find makes store rewrite that slot; an index that is out of range or unused makes
 * it open the next one.
 */
#include "editor/edit_positions.h"

#include "foundation/os_services.h"

int EditPositionTable::find(const char* fileName) const {
    for (int i = 0; i < size; ++i)
        if (used[i] && compareNational(entries[i].fileName, fileName) == 0) return i;
    return -1;
}

int EditPositionTable::store(int index, const char* fileName, int32_t topLine, int32_t cursorRow, int32_t cursorCol,
                             int32_t leftColumn, const UndoStack& undo, const UndoStack& redo) {
    if (index < 0 || index >= size || !used[index]) {
        // newest starts at -1, so the first entry lands in slot 0; after slot 99 it wraps to 0 and
        // replaces what was there. Rewriting an existing entry does not move newest.
        newest = (newest + 1) % size;
        index = newest;
        entries[index] = EditPosition{};
        used[index] = true;
    }
    EditPosition& e = entries[index];
    e.fileName = fileName;
    e.topLine = topLine;
    e.cursorRow = cursorRow;
    e.cursorCol = cursorCol;
    e.leftColumn = leftColumn;
    // A slot just reset has null stacks, and the assignments below dereference them.
    if (!e.undo) e.undo = std::make_unique<UndoStack>();
    if (!e.redo) e.redo = std::make_unique<UndoStack>();
    *e.undo = undo;
    *e.redo = redo;
    return index;
}

void EditPositionTable::clear() {
    for (int i = 0; i < size; ++i) {
        entries[i] = EditPosition{};
        used[i] = false;
    }
    newest = -1;
}

EditPositionTable& editPositions() {
    static EditPositionTable table;
    return table;
}
