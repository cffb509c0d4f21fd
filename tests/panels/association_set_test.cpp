/*
 * Checks how a set of pairs turns a file name or a directory entry into a value. Each key is a
 * filter expression; a lookup tries the keys in the order they were added and copies out the value
 * of the first that holds. If none holds, it returns false and leaves the output alone.
 */
#include "panels/association_set.h"

#include <gtest/gtest.h>

#include "foundation/estring.h"
#include "panels/dir_entry.h"

TEST(AssociationSet, FirstMatchingKeyWinsInOrderOfAdding) {
    AssociationSet set;
    set.addPair("*.txt", "first");
    set.addPair("read*", "second");
    set.addPair("*", "catch-all");
    Estring value("unchanged");
    EXPECT_TRUE(set.lookupName("readme.txt", value));
    EXPECT_EQ(value, "first");
    // The upper-case name still matches "read*", since letter case does not count.
    EXPECT_TRUE(set.lookupName("README", value));
    EXPECT_EQ(value, "second");
    EXPECT_TRUE(set.lookupName("x.bin", value));
    EXPECT_EQ(value, "catch-all");
    EXPECT_EQ(set.count, 3);
    EXPECT_EQ(set.at(1)->key, "read*");
}

TEST(AssociationSet, NoMatchLeavesTheValue) {
    AssociationSet set;
    set.addPair("*.c|*.h", "cc");
    Estring value("before");
    EXPECT_FALSE(set.lookupName("main.cpp", value));
    EXPECT_EQ(value, "before");
    AssociationSet empty;
    EXPECT_FALSE(empty.lookupName("x", value));
}

TEST(AssociationSet, NameLookupSeesSizeZeroEntryLookupTheRealEntry) {
    AssociationSet set;
    set.addPair("*.log & %size>1k", "big log");
    set.addPair("*.log & %size=0", "empty log");
    Estring value;
    EXPECT_TRUE(set.lookupName("x.log", value));
    EXPECT_EQ(value, "empty log");

    DirEntry* e = allocateDirEntry("x.log");
    e->size = 5000;
    EXPECT_TRUE(set.lookupEntry(*e, value));
    EXPECT_EQ(value, "big log");
    // Ten bytes are neither above 1k nor equal to 0, so both keys fail.
    e->size = 10;
    value = "none";
    EXPECT_FALSE(set.lookupEntry(*e, value));
    EXPECT_EQ(value, "none");
    freeDirEntry(e);
}
