#include "panels/sort_panel.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/os_services.h"
#include "panels/filter.h"
#include "platform/break_state.h"
#include "panels/panel_state.h"
#include "panels/read_panel.h"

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
    // Equal keys and nothing more to tell them by.
    static int more(const Keyed&, const Keyed&) { return 0; }
};

// By extension: where the two keys hold all of the extension, equal keys are
// equal extensions and the name's first sixteen bytes decide next.
struct ExtensionKeyed : Keyed {
    bool wholeExtension = false;
    uint64_t nameKey = 0, nameKey2 = 0;
    static int more(const ExtensionKeyed& a, const ExtensionKeyed& b) {
        if (!a.wholeExtension || !b.wholeExtension) return 0;
        if (a.nameKey != b.nameKey) return a.nameKey < b.nameKey ? -1 : 1;
        if (a.nameKey2 != b.nameKey2) return a.nameKey2 < b.nameKey2 ? -1 : 1;
        return 0;
    }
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
    case SORT_TIME: k.key = ~((uint64_t(e->date) << 16) | e->time); k.key2 = textKey(e->name, 0); break;
    case SORT_SIZE: k.key = ~e->size; k.key2 = textKey(e->name, 0); break;
    default: k.key = textKey(e->name, 0); k.key2 = textKey(e->name, 8); break;
    }
    return k;
}

ExtensionKeyed extensionKeyOf(DirEntry* e)
{
    // Both keys hold the extension: the name decides only after all of it.
    ExtensionKeyed k;
    k.entry = e;
    k.group = e->sortGroup;
    const char* extension = extensionOf(e->name);
    k.key = textKey(extension, 0, false);
    k.key2 = textKey(extension, 8, false);
    k.wholeExtension = textKey(extension, 16, false) == 0;
    if (k.wholeExtension) {
        k.nameKey = textKey(e->name, 0);
        k.nameKey2 = textKey(e->name, 8);
    }
    return k;
}

// A merge sort: it stays within the array even if a pair of odd names (an
// underscore against a control byte) makes the comparison inconsistent.
template <class Item>
void sortItems(std::vector<Item>& items, EntryCompare full, bool reversed)
{
    auto before = [full](const Item& a, const Item& b) {
        if (a.group != b.group)
            return a.group < b.group;
        if (a.key != b.key)
            return a.key < b.key;
        if (a.key2 != b.key2)
            return a.key2 < b.key2;
        if (const int r = Item::more(a, b))
            return r < 0;
        return full(a.entry, b.entry) < 0;
    };
    // Reversed orders keep the groups in their order and turn the rest round.
    if (reversed)
        std::stable_sort(items.begin(), items.end(), [before](const Item& a, const Item& b) {
            return a.group != b.group ? a.group < b.group : before(b, a);
        });
    else
        std::stable_sort(items.begin(), items.end(), before);
}

template <class Item, class KeyOf>
void sortEntries(DirEntry** array, int count, KeyOf keyOfEntry, EntryCompare full, bool reversed)
{
    std::vector<Item> items(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        items[size_t(i)] = keyOfEntry(array[i]);
    sortItems(items, full, reversed);
    for (int i = 0; i < count; ++i)
        array[i] = items[size_t(i)].entry;
}

}  // namespace

void sortRange(int order, DirEntry** array, int count)
{
    if (order < 0 || order >= SORT_ORDER_COUNT || order == SORT_UNSORTED || order == SORT_RUNSORTED)
        return;
    if (count < 2)
        return;
    const EntryCompare full = entryCompares[order];
    const bool reversed = order >= 5;
    if (order % 5 == SORT_EXTENSION)
        sortEntries<ExtensionKeyed>(array, count, extensionKeyOf, full, reversed);
    else
        sortEntries<Keyed>(array, count, [order](DirEntry* e) { return keyOf(order, e); }, full, reversed);
}

bool reverseSortedRange(int order, DirEntry** array, int count, const DirEntry* follow, int* followedAt)
{
    if (order < 0 || order >= SORT_ORDER_COUNT || order == SORT_UNSORTED || order == SORT_RUNSORTED)
        return false;
    // One pass over the neighbours proves the order and finds the runs of
    // equal entries, which a stable sort by the reverse order leaves as they
    // are: each is turned round first, so that turning its group round
    // restores it. The entries named as `follow` are found on the way by time
    // and by size; by name and by extension they compare equal to it, and a
    // search in each group finds them.
    const bool keyedByName = order % 5 == SORT_NAME || order % 5 == SORT_EXTENSION;
    std::vector<std::pair<int, int>> ties;  // first and last index of each run
    std::vector<int> groups = {0};          // where each group begins
    std::vector<int> named;
    auto sameName = [follow](const DirEntry* e) {
        return e == follow || (e->name[0] == follow->name[0] && std::strcmp(e->name, follow->name) == 0);
    };
    const bool scan = follow && !keyedByName;
    if (count > 0 && scan && sameName(array[0]))
        named.push_back(0);
    for (int i = 1; i < count; ++i) {
        const int c = compareEntries(order, array[i - 1], array[i]);
        if (c > 0)
            return false;
        if (array[i]->sortGroup != array[i - 1]->sortGroup)
            groups.push_back(i);
        if (c == 0) {
            if (!ties.empty() && ties.back().second == i - 1)
                ties.back().second = i;
            else
                ties.emplace_back(i - 1, i);
        }
        if (scan && sameName(array[i]))
            named.push_back(i);
    }
    if (follow && keyedByName) {
        auto less = [order](const DirEntry* a, const DirEntry* b) {
            return entryCompares[order](a, b) * (order >= 5 ? -1 : 1) < 0;
        };
        for (size_t g = 0; g < groups.size(); ++g) {
            const int first = groups[g], end = g + 1 < groups.size() ? groups[g + 1] : count;
            DirEntry** from = std::lower_bound(array + first, array + end, follow, less);
            DirEntry** to = std::upper_bound(from, array + end, follow, less);
            for (DirEntry** e = from; e < to; ++e)
                if (sameName(*e))
                    named.push_back(int(e - array));
        }
    }
    for (const auto& [first, last] : ties)
        std::reverse(array + first, array + last + 1);
    for (int& at : named)
        for (const auto& [first, last] : ties)
            if (at >= first && at <= last) {
                at = first + last - at;
                break;
            }
    // The groups keep their order; within each, the order turns round.
    for (size_t g = 0; g < groups.size(); ++g) {
        const int first = groups[g], end = g + 1 < groups.size() ? groups[g + 1] : count;
        std::reverse(array + first, array + end);
        for (int& at : named)
            if (at >= first && at < end)
                at = first + end - 1 - at;
    }
    if (followedAt)
        *followedAt = named.empty() ? -1 : *std::min_element(named.begin(), named.end());
    return true;
}

namespace {

int firstSorted(const PanelState& p)
{
    return !p.isRoot() && p.count > 0 && p.entries[0]->isDotDot() ? 1 : 0;
}

}  // namespace

void sortPanel(PanelState& p)
{
    const int first = firstSorted(p);
    sortRange(p.sortOrder, p.entries + first, p.count - first);
}

void sortKeepingCursor(PanelState& p)
{
    std::string name;
    if (const DirEntry* e = p.current())
        name = e->name;
    sortPanel(p);
    if (!name.empty())
        findName(p, name.c_str());
}

void reverseKeepingCursor(PanelState& p, int previousOrder)
{
    const DirEntry* current = p.current();
    std::string name;
    if (current)
        name = current->name;
    const int first = firstSorted(p);
    // The cursor's entry lies in the turned range: the pass finds its name
    // where findName would, as the first entry so named.
    const bool inRange = current && p.currentIndex() >= first;
    int found = -1;
    if (!reverseSortedRange(previousOrder, p.entries + first, p.count - first, inRange ? current : nullptr, &found))
        sortPanel(p);
    if (found >= 0)
        placeCursor(p, first + found);
    else if (!name.empty())
        findName(p, name.c_str());
}
