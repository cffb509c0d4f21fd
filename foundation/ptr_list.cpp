/*
 * Stores owned pointers in one array and walks them with a cursor kept in the list itself. Because
 * first, next, last, at, removeCurrent and clear share that cursor, nested walks over one list
 * disturb each other. Items leave through the virtual releaseItem, which decides how they are
 * freed.
 */
#include "foundation/ptr_list.h"

#include "foundation/estring.h"

#include <cstring>
#include <new>

PtrList::PtrList() : items(new void*[initialSlots]) {}

PtrList::~PtrList() {
    clear();
    delete[] items;
}

void PtrList::add(void* item) {
    if (count == slots) {
        // 30 % more at a time: 10, 13, 16, 20, 26, 33, 42 ...
        int32_t grown = count * 13 / 10;
        // Guarantees growth where 30 % rounds away: 3 * 13 / 10 is 3 again, so 4 is used.
        if (grown <= count) grown = count + 1;
        void** bigger = new void*[grown];
        std::memcpy(bigger, items, sizeof(void*) * static_cast<size_t>(count));
        delete[] items;
        items = bigger;
        slots = grown;
    }
    items[count++] = item;
}

void* PtrList::first() {
    cursor = -1;
    return next();
}

void* PtrList::next() {
    ++cursor;
    return (cursor >= 0 && cursor < count) ? items[cursor] : nullptr;
}

void* PtrList::last() {
    cursor = count - 1;
    return count > 0 ? items[cursor] : nullptr;
}

void* PtrList::at(int32_t i) {
    cursor = i;
    return (i >= 0 && i < count) ? items[i] : nullptr;
}

void PtrList::removeCurrent() {
    if (cursor < 0 || cursor >= count) return;
    releaseItem(items[cursor]);
    std::memmove(items + cursor, items + cursor + 1,
                 sizeof(void*) * static_cast<size_t>(count - cursor - 1));
    --count;
}

void PtrList::clear() {
    for (cursor = 0; cursor < count; ++cursor) releaseItem(items[cursor]);
    count = 0;
}

void PtrList::releaseItem(void* item) { ::operator delete(item); }

// Clearing here leaves count at 0, so the base destructor's own clear() finds nothing to release
// with the wrong function.
EstringStore::~EstringStore() { clear(); }

void EstringStore::releaseItem(void* item) { delete static_cast<Estring*>(item); }
