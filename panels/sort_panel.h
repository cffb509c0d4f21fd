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
// An array in `order` turned, in place, into what sortRange by the reverse
// order (o + 5, or o - 5) makes of it, equal entries kept as they stand.
// False, with the array untouched, when it is not in `order` (or the order is
// 4 or 9, whose reverse is the reading order). With `follow` (an entry of the
// array), *followedAt is the new index of the first entry of exactly its
// name, or -1 without it.
bool reverseSortedRange(int order, DirEntry** array, int count, const DirEntry* follow = nullptr,
                        int* followedAt = nullptr);
// sortKeepingCursor for a listing that was in `previousOrder` and is now to be
// in its reverse, p.sortOrder: turned round where it is in order, else sorted.
void reverseKeepingCursor(PanelState& p, int previousOrder);
