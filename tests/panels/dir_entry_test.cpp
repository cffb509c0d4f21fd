#include <gtest/gtest.h>

#include "panels/dir_entry.h"
#include "panels/panel_state.h"
#include "panels/read_panel.h"
#include "panels/sort_panel.h"

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

TEST(DirEntry, BlockHoldsTheNameWithinNameLengthPlus32)
{
    DirEntry* e = allocateDirEntry("hello.txt");
    EXPECT_STREQ(e->name, "hello.txt");
    EXPECT_EQ(e->size, 0u);
    EXPECT_EQ(e->tagged, 0);
    EXPECT_EQ(e->sortGroup, 0);
    DirEntry* c = copyDirEntry(*e);
    EXPECT_STREQ(c->name, "hello.txt");
    freeDirEntry(e);
    // The copy is a block of its own, so both have to be freed.
    freeDirEntry(c);
    DirEntry* d = makeDotDotEntry();
    EXPECT_TRUE(d->isDotDot());
    EXPECT_TRUE(d->isDirectory());
    EXPECT_EQ(d->sortGroup, 'A');
    freeDirEntry(d);
}

TEST(DirEntry, SortGroups)
{
    EXPECT_EQ(sortGroupOf(0x10), 'A');
    // The directory bit 0x10 outranks the hidden bit 0x02, so both together still give 'A'.
    EXPECT_EQ(sortGroupOf(0x12), 'A');
    EXPECT_EQ(sortGroupOf(0x02), 'B');
    EXPECT_EQ(sortGroupOf(0x04), 'C');
    EXPECT_EQ(sortGroupOf(0x21), 'C');
}

TEST(DirEntry, NamesOfOrdersStylesAndTypes)
{
    EXPECT_STREQ(sortOrderName(9), "unsorted");
    EXPECT_STREQ(sortOrderName(6), "rextension");
    EXPECT_EQ(sortOrderFromName("RTIME"), 7);
    // The number 9 also has the name "unsorted", but the name reads back as 4, so going from
    // number to name and back does not always return the same number.
    EXPECT_EQ(sortOrderFromName("unsorted"), 4);
    EXPECT_EQ(sortOrderFromName("bogus"), -1);
    EXPECT_EQ(styleFromName("tree"), 3);
    EXPECT_STREQ(styleName(1), "brief");
    EXPECT_EQ(panelTypeFromName("info"), 1);
    EXPECT_STREQ(panelTypeName(0), "files");
}

TEST(PanelState, TableStartsAt4096AndDoubles)
{
    PanelState p;
    EXPECT_EQ(p.capacity, 4096);
    for (int i = 0; i < 5000; ++i)
        appendEntry(p, allocateDirEntry("x"));
    // 5000 entries do not fit into 4096 places, and one doubling to 8192 is enough.
    EXPECT_EQ(p.capacity, 8192);
    EXPECT_EQ(p.count, 5000);
    p.clearEntries();
    EXPECT_EQ(p.count, 0);
}

// The extension key is the whole text behind the last dot, compared plainly
// through the upper-case table (no underscore rule); the name only breaks ties.
TEST(SortRange, ExtensionOrderUsesTheWholeExtension)
{
    using Names = std::vector<std::string>;
    // In the first case '_' (0x5F) is compared with 'A' (0x41), the upper-case form of a, so g.a
    // comes before f._x although f precedes g.
    struct Case {
        int order;
        Names input, expected;
    } cases[] = {
        {SORT_EXTENSION, {"f._x", "g.a"}, {"g.a", "f._x"}},
        {SORT_EXTENSION, {"a.abcdefghY", "b.abcdefghX"}, {"b.abcdefghX", "a.abcdefghY"}},
        {SORT_EXTENSION, {"b.txt", "a.txt", "noext"}, {"noext", "a.txt", "b.txt"}},
        {SORT_REXTENSION, {"g.a", "f._x"}, {"f._x", "g.a"}},
        {SORT_NAME, {"ab", "a_b"}, {"a_b", "ab"}},
        // Equal extensions: the name decides, its underscore rule included,
        // beyond its first sixteen bytes too, and turned round in reverse.
        {SORT_EXTENSION, {"ab.txt", "a_b.txt", "b.TXT"}, {"a_b.txt", "ab.txt", "b.TXT"}},
        {SORT_EXTENSION, {"prefix_of_sixteen_b.c", "prefix_of_sixteen_a.c"}, {"prefix_of_sixteen_a.c", "prefix_of_sixteen_b.c"}},
        {SORT_REXTENSION, {"a.txt", "c.doc", "b.txt"}, {"b.txt", "a.txt", "c.doc"}},
        // Extensions longer than both keys: the full comparison decides.
        {SORT_EXTENSION, {"b.abcdefghijklmnopZ", "a.abcdefghijklmnopZ", "c.abcdefghijklmnop"},
         {"c.abcdefghijklmnop", "a.abcdefghijklmnopZ", "b.abcdefghijklmnopZ"}},
    };
    for (const Case& c : cases) {
        std::vector<DirEntry*> entries;
        for (const std::string& n : c.input) {
            entries.push_back(allocateDirEntry(n.c_str()));
            // One common group for all entries, so that only the extension and the name can decide
            // the order.
            entries.back()->sortGroup = 'C';
        }
        sortRange(c.order, entries.data(), int(entries.size()));
        Names got;
        for (DirEntry* e : entries) {
            // The name is copied before the entry is freed, because it lives inside that block.
            got.push_back(e->name);
            freeDirEntry(e);
        }
        EXPECT_EQ(got, c.expected) << "order " << c.order << ", first " << c.input[0];
    }
}

// Turning a sorted listing round in place gives exactly what a sort by the
// reverse order makes of it, with many entries equal under each order (names
// that differ only in case, equal sizes and times) and the groups kept first.
TEST(SortRange, ReversingInPlaceMatchesSortingByTheReverseOrder)
{
    const char* const names[] = {"a", "A", "ab", "AB", "a_b", "A_B", "b.txt", "B.TXT", "c.txt", "c.Txt", "x.a", "X.A"};
    std::mt19937 rng(7);
    bool plainReversalDiffers = false;
    for (int round = 0; round < 40; ++round) {
        std::vector<DirEntry*> entries;
        const int count = 2 + int(rng() % 60);
        for (int i = 0; i < count; ++i) {
            DirEntry* e = allocateDirEntry(names[rng() % std::size(names)]);
            e->sortGroup = "ABC"[rng() % 3];
            e->size = rng() % 3;
            e->date = uint16_t(rng() % 2);
            e->time = uint16_t(rng() % 2);
            entries.push_back(e);
        }
        for (int order : {SORT_NAME, SORT_EXTENSION, SORT_TIME, SORT_SIZE, SORT_RNAME, SORT_REXTENSION, SORT_RTIME,
                          SORT_RSIZE}) {
            SCOPED_TRACE("round " + std::to_string(round) + ", order " + std::to_string(order));
            const int reverse = order < 5 ? order + 5 : order - 5;
            sortRange(order, entries.data(), count);
            std::vector<DirEntry*> resorted = entries, reversed = entries;
            sortRange(reverse, resorted.data(), count);
            ASSERT_TRUE(reverseSortedRange(order, reversed.data(), count));
            EXPECT_EQ(reversed, resorted);
            std::vector<DirEntry*> plain = entries;
            std::reverse(plain.begin(), plain.end());
            plainReversalDiffers |= plain != resorted;
        }
        for (DirEntry* e : entries)
            freeDirEntry(e);
    }
    EXPECT_TRUE(plainReversalDiffers);

    // Not in the order asked, or unsorted: nothing moves, the caller sorts.
    std::vector<DirEntry*> entries = {allocateDirEntry("b"), allocateDirEntry("a")};
    for (DirEntry* e : entries)
        e->sortGroup = 'C';
    const std::vector<DirEntry*> before = entries;
    EXPECT_FALSE(reverseSortedRange(SORT_NAME, entries.data(), 2));
    EXPECT_FALSE(reverseSortedRange(SORT_UNSORTED, entries.data(), 2));
    EXPECT_EQ(entries, before);
    for (DirEntry* e : entries)
        freeDirEntry(e);
}
