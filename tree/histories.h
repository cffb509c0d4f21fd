#pragma once
// What the user typed and visited: the command history and the directory
// history (oldest entry first, no two exactly equal), and the operations that
// add to them and to the eleven text-field histories (dialogs/field_histories.h).
// Additions made while the program runs are appended to the history file at
// once (history_file.h); additions made while it is read are not.
#include <cstdint>

#include "foundation/ptr_list.h"

struct Histories {
    static constexpr int32_t directoryLimit = 100;

    EstringStore commands;      // command lines run from the command line
    EstringStore directories;   // directories the panels have left, this run only
};

// The session's record (until one is bound, a record of this process's).
Histories& histories();
void bindHistories(Histories* record);

// Entry i (0 = oldest) of a history list; "" when out of range. Does not move
// the list's cursor, so it reads a const list.
const char* historyEntry(const EstringStore& list, int32_t i);

// Leading white space is skipped; an exactly equal entry is removed and the
// text appended as the newest. Unless loading, the text goes to the history
// file as one line. Empty texts are ignored.
void addCommandHistory(const char* text, bool loading);

// Text-field history n (0 ... 10): an equal entry (case-insensitive) is removed
// and the text appended; unless loading, "n", character 25 and the text go to
// the history file. Other list numbers and empty texts are ignored.
void addFieldHistory(const char* text, int list, bool loading);
// Appends "n", character 25 and the text to the history file (the keeper of
// the fields' histories while the program runs).
void keepFieldHistoryLine(const char* text, int list);

// The directory being left: an exactly equal entry is removed, the path
// appended, and the oldest dropped while there are more than 100.
void addDirectoryHistory(const char* path);
// Back to the previous directory (Ctrl-_): removes the newest entry when it
// equals the path exactly.
void dropNewestDirectoryHistory(const char* path);

// Tests: empties the command and directory histories and the field histories.
void resetHistories();
