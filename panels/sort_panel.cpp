#include "panels/sort_panel.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/os_services.h"

#include "foundation/os_services.h"
#include "panels/filter.h"
#include "platform/break_state.h"
#include "panels/panel_state.h"

namespace {

int byName(const DirEntry* a, const DirEntry* b) { return compareNames(a->name, b->name); }

const char* extensionOf(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    return dot ? dot + 1 : "";
}

int byExtension(const DirEntry* a, const DirEntry* b)
{
    int r = compareNational(extensionOf(a->name), extensionOf(b->name));
    return r ? r : byName(a, b);
}

int byTime(const DirEntry* a, const DirEntry* b)
{
    if (a->date != b->date)
        return a->date > b->date ? -1 : 1;     // later first
    if (a->time != b->time)
        return a->time > b->time ? -1 : 1;
    return byName(a, b);
}

int bySize(const DirEntry* a, const DirEntry* b)
{
    if (a->size != b->size)
        return a->size > b->size ? -1 : 1;     // larger first
    return byName(a, b);
}

}  // namespace

const EntryCompare entryCompares[SORT_ORDER_COUNT] = {
    byName, byExtension, byTime, bySize, byName,
    byName, byExtension, byTime, bySize, byName,
};

int compareEntries(int order, const DirEntry* a, const DirEntry* b)
{
    if (a->sortGroup != b->sortGroup)
        return a->sortGroup < b->sortGroup ? -1 : 1;
    int r = entryCompares[order](a, b);
    return order >= 5 ? -r : r;
}

namespace {

// Sorting works on (group, 64-bit key, entry) records: the key holds the first
// eight bytes of the name or extension as the comparison maps them (upper case,
// underscore as 1), or the packed date and time, or the size, so most
// comparisons never touch the entries themselves. Equal keys fall back to the
// full comparison.
struct Keyed {
    uint64_t key, key2;
    DirEntry* entry;
    char group;
};

// Eight bytes of text from position `skip` (the text may end before it).
// Names count an underscore as 1 (compareNames); extensions compare plainly
// through the upper-case table (compareNational).
uint64_t textKey(const char* text, size_t skip, bool underscoreFirst = true)
{
    FoldedBytes f(text);
    for (size_t i = 0; i < skip; ++i)
        if (!f.next())
            return 0;
    uint64_t k = 0;
    int i = 0;
    for (unsigned c; i < 8 && (c = unsigned(f.next())) != 0; ++i)
        k = (k << 8) | (underscoreFirst && c == '_' ? 1u : c);
    return i ? k << (8 * (8 - i)) : 0;
}

Keyed keyOf(int order, DirEntry* e)
{
    Keyed k{0, 0, e, e->sortGroup};
    switch (order % 5) {
    case SORT_EXTENSION:
        // Both keys hold the extension: the name decides only after all of it.
        k.key = textKey(extensionOf(e->name), 0, false);
        k.key2 = textKey(extensionOf(e->name), 8, false);
        break;
    case SORT_TIME: k.key = ~((uint64_t(e->date) << 16) | e->time); k.key2 = textKey(e->name, 0); break;
    case SORT_SIZE: k.key = ~e->size; k.key2 = textKey(e->name, 0); break;
    default: k.key = textKey(e->name, 0); k.key2 = textKey(e->name, 8); break;
    }
    return k;
}

}  // namespace

void sortRange(int order, DirEntry** array, int count)
{
    if (order < 0 || order >= SORT_ORDER_COUNT || order == SORT_UNSORTED || order == SORT_RUNSORTED)
        return;
    if (count < 2)
        return;
    std::vector<Keyed> items(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        items[size_t(i)] = keyOf(order, array[i]);
    // A merge sort: it stays within the array even if a pair of odd names (an
    // underscore against a control byte) makes the comparison inconsistent.
    EntryCompare full = entryCompares[order];
    if (order >= 5) {
        std::stable_sort(items.begin(), items.end(), [full](const Keyed& a, const Keyed& b) {
            if (a.group != b.group)
                return a.group < b.group;
            if (a.key != b.key)
                return a.key > b.key;
            if (a.key2 != b.key2)
                return a.key2 > b.key2;
            return full(b.entry, a.entry) < 0;
        });
    } else {
        std::stable_sort(items.begin(), items.end(), [full](const Keyed& a, const Keyed& b) {
            if (a.group != b.group)
                return a.group < b.group;
            if (a.key != b.key)
                return a.key < b.key;
            if (a.key2 != b.key2)
                return a.key2 < b.key2;
            return full(a.entry, b.entry) < 0;
        });
    }
    for (int i = 0; i < count; ++i)
        array[i] = items[size_t(i)].entry;
}

void sortPanel(PanelState& p)
{
    int first = 0;
    if (!p.isRoot() && p.count > 0 && p.entries[0]->isDotDot())
        first = 1;
    sortRange(p.sortOrder, p.entries + first, p.count - first);
}
