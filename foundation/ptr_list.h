#pragma once
// PtrList: the one growable list of pointers behind every collection of the
// program, with a built-in cursor. A list owns its items: clearing or destroying
// it hands each item to releaseItem, which each kind of list overrides.
//
// A derived list must call clear() in its own destructor: by the time the base
// destructor runs, the derived releaseItem is no longer reachable.

#include <cstdint>

class Estring;

class PtrList {
public:
    static constexpr int32_t initialSlots = 10;

    PtrList();
    virtual ~PtrList();
    PtrList(const PtrList&) = delete;
    PtrList& operator=(const PtrList&) = delete;

    void add(void* item);          // appends; the list takes ownership
    void* first();                 // cursor to 0; null when empty
    void* next();                  // cursor + 1; null past the end
    void* last();                  // cursor to count - 1; null when empty
    void* at(int32_t i);           // cursor to i; null when out of range
    // Releases the current item and closes the gap; the cursor then designates the
    // item that followed, so a following next() passes over that one.
    void removeCurrent();
    void clear();                  // releases every item; cursor ends at the old count

    int32_t cursor = 0;
    int32_t count = 0;
    void** items;                  // owned; `slots` entries
    int32_t slots = initialSlots;

protected:
    // Frees one item. The plain list frees the block without running a destructor,
    // so its items are blocks from ::operator new.
    virtual void releaseItem(void* item);
};

// A list of heap Estrings, created by the caller with new and handed over with add.
class EstringStore : public PtrList {
public:
    EstringStore() = default;
    ~EstringStore() override;

    void add(Estring* s) { PtrList::add(s); }
    Estring* first() { return static_cast<Estring*>(PtrList::first()); }
    Estring* next() { return static_cast<Estring*>(PtrList::next()); }
    Estring* last() { return static_cast<Estring*>(PtrList::last()); }
    Estring* at(int32_t i) { return static_cast<Estring*>(PtrList::at(i)); }

protected:
    void releaseItem(void* item) override;
};
