#pragma once
// The files edited earlier in this run: for the last 100 of them the cursor
// position and both undo histories, so that editing a file again carries on
// where it was left.
#include <cstdint>
#include <memory>

#include "editor/undo.h"
#include "foundation/estring.h"

struct EditPosition {
    Estring fileName;  // full system path
    int32_t topLine = 0, cursorRow = 0, cursorCol = 0, leftColumn = 0;
    std::unique_ptr<UndoStack> undo, redo;
};

class EditPositionTable {
public:
    static constexpr int size = 100;

    // Index of the entry for a file name (national comparison), -1 for none.
    int find(const char* fileName) const;
    EditPosition* entry(int index) { return index >= 0 && index < size && used[index] ? &entries[index] : nullptr; }
    // The entry at index, or (index -1) a fresh one at the next ring position,
    // whose former contents are released. Returns the index used.
    int store(int index, const char* fileName, int32_t topLine, int32_t cursorRow, int32_t cursorCol,
              int32_t leftColumn, const UndoStack& undo, const UndoStack& redo);
    void clear();

    EditPosition entries[size];
    bool used[size] = {};
    int32_t newest = -1;  // ring position of the newest entry
};

// The process-wide table.
EditPositionTable& editPositions();
