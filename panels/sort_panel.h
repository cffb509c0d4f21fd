#pragma once
// Sorting a panel's listing. Directories come first, then hidden files, then
// the others, in every order; within a group the order's key decides, reversed
// for orders 5 to 9. A subdirectory's ".." entry stays first.
#include "panels/dir_entry.h"

struct PanelState;

// -1, 0, 1 style result (sign only) of one order's key with its ties, not yet
// directed and without the group.
using EntryCompare = int (*)(const DirEntry* a, const DirEntry* b);
// name, extension, time, size, name (unsorted); then the same five again.
extern const EntryCompare entryCompares[SORT_ORDER_COUNT];

// Full comparison for an order: group first, then the directed key.
int compareEntries(int order, const DirEntry* a, const DirEntry* b);

void sortPanel(PanelState& p);
// sortPanel with the cursor kept on the entry it was on.
void sortKeepingCursor(PanelState& p);
// Sorts any array of entries by an order; orders 4 and 9 leave it as it is.
void sortRange(int order, DirEntry** array, int count);
