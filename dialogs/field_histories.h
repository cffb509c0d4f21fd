#pragma once
// The eleven histories of the text fields (lists 0 ... 10, oldest entry first).
// They live as long as the program runs. The history file keeps them between
// runs; until it is read they start empty.
#include "foundation/estring.h"
#include "foundation/ptr_list.h"

enum : int { FIELD_HISTORY_COUNT = 11, NO_HISTORY = 12 };

struct FieldHistories {
    EstringStore lists[FIELD_HISTORY_COUNT];
};

// The session's record (until one is bound, a record of this process's).
FieldHistories& fieldHistories();
void bindFieldHistories(FieldHistories* record);
// History n (0 ... 10); nullptr for any other n.
EstringStore* fieldHistory(int n);
// Adds a text to history n: an equal entry (compared without regard to case)
// is removed first, then the text is appended as the newest entry. Empty
// texts and unknown lists are ignored.
void addToHistory(int n, const char* text);
// What else happens to a text a field adds to history n while the program runs
// (the history file keeps it); none by default.
using FieldHistoryKeeper = void (*)(const char* text, int n);
void setFieldHistoryKeeper(FieldHistoryKeeper keeper);
// A field's text entered into history n: added as addToHistory does, then
// handed to the keeper.
void rememberFieldText(int n, const char* text);
// Tests: empties every list.
void resetFieldHistories();
