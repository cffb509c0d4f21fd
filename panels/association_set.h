#pragma once
// AssociationSet: an ordered list of key/value string pairs in which the key is a
// filter expression ("*.txt", "*.c|*.h", "%size>1m") and lookup hands back the
// value of the first pair whose key matches. Used for the extension
// associations and the viewer/editor program lists.

#include "foundation/estring.h"
#include "foundation/ptr_list.h"

struct DirEntry;

// Both strings of a pair live in one block.
struct EstringPair {
    Estring key;
    Estring value;
};

class AssociationSet : public PtrList {
public:
    AssociationSet() = default;
    ~AssociationSet() override;

    // Appends a pair; the order of adding is the order of lookup.
    void addPair(const char* key, const char* value);

    // First pair whose key matches a bare name (size, date, time and attributes
    // taken as zero). On a match the value is assigned to `value` and the result
    // is true; otherwise `value` is left as it was.
    bool lookupName(const char* name, Estring& value);
    // The same against a real directory entry, so size, date and attribute tests
    // apply.
    bool lookupEntry(const DirEntry& entry, Estring& value);

    EstringPair* first() { return static_cast<EstringPair*>(PtrList::first()); }
    EstringPair* next() { return static_cast<EstringPair*>(PtrList::next()); }
    EstringPair* last() { return static_cast<EstringPair*>(PtrList::last()); }
    EstringPair* at(int32_t i) { return static_cast<EstringPair*>(PtrList::at(i)); }

protected:
    void releaseItem(void* item) override;
};
