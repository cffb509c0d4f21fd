/*
 * Pins down how PtrList grows, moves its cursor and releases items, then checks that EstringStore
 * returns its strings' memory to the process pool. RecordingList holds heap ints and notes each
 * value as it is released, which makes the release order visible. The cursor is a plain index that
 * first, next, last and at move, and removeCurrent acts on whatever it points to.
 */
#include "foundation/estring.h"
#include "foundation/memory_pool.h"
#include "foundation/ptr_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Items are small ints on the heap; the list records what it releases.
class RecordingList : public PtrList {
public:
    // Clearing has to happen here: once the base destructor runs, virtual calls no longer reach
    // this class's releaseItem and nothing would be recorded.
    ~RecordingList() override { clear(); }
    void addValue(int v) { add(new int(v)); }
    std::vector<int> released;

protected:
    void releaseItem(void* item) override {
        int* p = static_cast<int*>(item);
        // The value is read before the delete, and -1 marks a null item so that it is recorded
        // too.
        released.push_back(p ? *p : -1);
        delete p;
    }
};

int valueAt(PtrList& list, int i) { return *static_cast<int*>(list.at(i)); }

}  // namespace

TEST(PtrList, EmptyListGivesNull) {
    PtrList list;
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.last(), nullptr);
    EXPECT_EQ(list.at(0), nullptr);
    EXPECT_EQ(list.at(-1), nullptr);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.slots, 10);
}

TEST(PtrList, ArrayGrowsByThirtyPercent) {
    RecordingList list;
    std::vector<int> sizes;
    for (int i = 0; i < 120; ++i) {
        list.addValue(i);
        if (sizes.empty() || sizes.back() != list.slots) sizes.push_back(list.slots);
    }
    // Each size is the previous one times 1.3, rounded down: 13 gives 16.9, so 16, and 16 gives
    // 20.8, so 20. The 120 items no longer fit in 118 slots, hence the last step to 153.
    EXPECT_EQ(sizes, (std::vector<int>{10, 13, 16, 20, 26, 33, 42, 54, 70, 91, 118, 153}));
    for (int i = 0; i < 120; ++i) ASSERT_EQ(valueAt(list, i), i);
}

TEST(PtrList, EleventhAndFourteenthAddGrowTheArray) {
    RecordingList list;
    for (int i = 0; i < 10; ++i) list.addValue(i);
    EXPECT_EQ(list.slots, 10);
    list.addValue(10);
    EXPECT_EQ(list.slots, 13);
    list.addValue(11);
    list.addValue(12);
    EXPECT_EQ(list.slots, 13);
    list.addValue(13);
    EXPECT_EQ(list.slots, 16);
}

TEST(PtrList, CursorWalk) {
    RecordingList list;
    for (int i = 0; i < 3; ++i) list.addValue(i * 10);
    EXPECT_EQ(*static_cast<int*>(list.first()), 0);
    EXPECT_EQ(*static_cast<int*>(list.next()), 10);
    EXPECT_EQ(*static_cast<int*>(list.next()), 20);
    EXPECT_EQ(list.next(), nullptr);
    EXPECT_EQ(*static_cast<int*>(list.last()), 20);
    EXPECT_EQ(list.cursor, 2);
    // at() stores the index even when it is out of range, so the cursor ends up at 3, one past the
    // last item.
    EXPECT_EQ(list.at(3), nullptr);
    EXPECT_EQ(list.cursor, 3);
}

TEST(PtrList, RemoveCurrentOnTheOnlyItem) {
    RecordingList list;
    list.addValue(7);
    list.first();
    list.removeCurrent();
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.released, std::vector<int>{7});
    EXPECT_EQ(list.first(), nullptr);
}

TEST(PtrList, RemoveCurrentOutsideTheListDoesNothing) {
    RecordingList list;
    list.addValue(1);
    list.addValue(2);
    // 2 and -1 are the nearest positions outside a list of two.
    list.at(2);
    list.removeCurrent();
    list.at(-1);
    list.removeCurrent();
    EXPECT_EQ(list.count, 2);
    EXPECT_TRUE(list.released.empty());
}

TEST(PtrList, RemovingWhileWalkingSkipsTheFollowingItem) {
    RecordingList list;
    for (int i = 0; i < 6; ++i) list.addValue(i);
    std::vector<int> visited;
    for (void* p = list.first(); p; p = list.next()) {
        int v = *static_cast<int*>(p);
        visited.push_back(v);
        // Removal leaves the cursor where it is. With 1 gone from index 1, 2 slides into that
        // place and next() goes on to index 2, which now holds 3.
        if (v == 1 || v == 3) list.removeCurrent();
    }
    // 2 and 4 moved into the removed items' places and were passed over.
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 3, 5}));
    EXPECT_EQ(list.released, (std::vector<int>{1, 3}));
    ASSERT_EQ(list.count, 4);
    EXPECT_EQ(valueAt(list, 1), 2);
    EXPECT_EQ(valueAt(list, 2), 4);
}

TEST(PtrList, ClearAndDestroyReleaseEveryItemInOrder) {
    std::vector<int> released;
    {
        RecordingList list;
        for (int i = 0; i < 4; ++i) list.addValue(i);
        list.add(nullptr);
        list.clear();
        EXPECT_EQ(list.count, 0);
        // clear() leaves the cursor at the old count, five with the null item, and not at 0.
        EXPECT_EQ(list.cursor, 5);
        EXPECT_EQ(list.released, (std::vector<int>{0, 1, 2, 3, -1}));
        list.released.clear();
        list.addValue(9);
        list.addValue(8);
        list.last();
        list.removeCurrent();
        EXPECT_EQ(list.released, std::vector<int>{8});
    }
    // A plain list frees untyped blocks (leak checkers watch this one).
    PtrList plain;
    plain.add(::operator new(100));
    plain.add(::operator new(5000));
    plain.add(nullptr);
}

TEST(EstringStore, ReleasesStringsAndTheirHeapText) {
    // Read only when the pool is in use, so it would count as unused under VN_SYSTEM_ALLOCATOR.
    [[maybe_unused]] const char* heapText = nullptr;
    {
        EstringStore store;
        store.add(new Estring("short"));
        Estring* longOne = new Estring(std::string(100, 'x').c_str());
        // Kept only to ask the pool about the block; after clear() the pointer must not be read
        // through.
        heapText = longOne->text;
        store.add(longOne);
        store.add(nullptr);
        EXPECT_EQ(store.count, 3);
        // Estring comparison ignores case, so the stored "short" matches.
        EXPECT_EQ(*store.first(), "SHORT");
        EXPECT_EQ(store.next()->length(), 100);
#ifndef VN_SYSTEM_ALLOCATOR
        EXPECT_GT(processPool().blockSize(heapText), 100u);
#endif
        store.clear();
        EXPECT_EQ(store.count, 0);
#ifndef VN_SYSTEM_ALLOCATOR
        EXPECT_EQ(processPool().blockSize(heapText), 0u) << "the long text's block went back to the pool";
#endif
        // Left in the store so that its destructor has a long string to release.
        store.add(new Estring(std::string(50, 'y').c_str()));
    }
}
