/*
 * Owns its pairs as heap blocks and looks them up by testing filter keys in order until one
 * matches.
 */
#include "panels/association_set.h"

#include "panels/filter.h"

// Cleared here because a virtual call made in the base destructor no longer reaches this class's
// releaseItem.
AssociationSet::~AssociationSet() { clear(); }

void AssociationSet::addPair(const char* key, const char* value) {
    EstringPair* pair = new EstringPair;
    pair->key = key;
    pair->value = value;
    add(pair);
}

bool AssociationSet::lookupName(const char* name, Estring& value) {
    // The loop moves the list's own cursor, so don't nest lookups on one set.
    for (EstringPair* pair = first(); cursor < count; pair = next()) {
        if (pair && evaluateFilterName(pair->key, name)) {
            value = pair->value;
            return true;
        }
    }
    return false;
}

bool AssociationSet::lookupEntry(const DirEntry& entry, Estring& value) {
    for (EstringPair* pair = first(); cursor < count; pair = next()) {
        if (pair && evaluateFilter(pair->key, entry)) {
            value = pair->value;
            return true;
        }
    }
    return false;
}

void AssociationSet::releaseItem(void* item) { delete static_cast<EstringPair*>(item); }
