/*
 * Exercises an allocator that splits free blocks, joins them again on release and grows or shrinks
 * its committed memory at the top. The MemoryPool tests each build a pool of their own, take and
 * release blocks, and let check() go over the bookkeeping; it returns null when all is well. After
 * everything is released, a single free block shows that neighbours were joined. The ProcessPool
 * tests use the shared pool behind new and delete, where other code holds blocks too, so they look
 * at ownership, alignment and consistency, not at block counts.
 */
#include "foundation/memory_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

uintptr_t addressOf(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure
// the caller therefore still receives null.
void* take(MemoryPool& pool, size_t n) {
    unsigned error = 0;
    void* p = pool.allocate(n, error);
    EXPECT_NE(p, nullptr) << "allocate(" << n << ") failed with " << error;
    return p;
}

// Made by a static initialiser, before main and before any test ran.
std::string* const earlyString = new std::string(100, 'e');

}  // namespace

TEST(MemoryPool, BlockSizesFollowTheRequest) {
    MemoryPool pool(4 << 20);
    // A block is the request plus 8 bytes, rounded up to a multiple of 16 and at least 16. So 8
    // gives 16, 9 gives 17 and thus 32, and 32760 gives exactly 32768.
    struct Case { size_t n; uint32_t block; } cases[] = {
        {0, 16}, {1, 16}, {7, 16}, {8, 16}, {9, 32}, {24, 32}, {25, 48}, {1000, 1008}, {32760, 32768},
    };
    for (const Case& c : cases) {
        void* p = take(pool, c.n);
        EXPECT_EQ(pool.blockSize(p), c.block) << "n = " << c.n;
        EXPECT_EQ(addressOf(p) % 16, 0u) << "n = " << c.n;
    }
    EXPECT_EQ(pool.check(), nullptr);
}

TEST(MemoryPool, SmallBlockIsPlacedAtTheNext64KBoundary) {
    MemoryPool pool(4 << 20);
    void* big = take(pool, 60000);  // fills the first segment up to offset 60024
    uint32_t freeBefore = pool.freeBlockCount();
    // From offset 60024 there are 5512 bytes left before 65536, too few for 16384. The block moves
    // up to the boundary, and the gap becomes a free block of its own.
    void* p = take(pool, 16384);
    EXPECT_EQ(addressOf(p) % 65536, 0u);
    EXPECT_EQ(pool.freeBlockCount(), freeBefore + 1) << "the piece in front stays free";
    EXPECT_EQ(pool.check(), nullptr);
    // The free front piece serves small requests that fit before the boundary.
    void* small = take(pool, 100);
    EXPECT_GT(addressOf(small), addressOf(big));
    EXPECT_LT(addressOf(small), addressOf(p));
    EXPECT_EQ(pool.check(), nullptr);
}

TEST(MemoryPool, LargeBlockIgnoresTheBoundary) {
    MemoryPool pool(4 << 20);
    void* big = take(pool, 60000);
    void* p = take(pool, 40000);
    // 60000 plus 8, rounded up to 16, is 60016, so the distance equals the first block's size and
    // nothing was left out between the two.
    EXPECT_EQ(addressOf(p), addressOf(big) + 60016) << "placed right behind, across the boundary";
    EXPECT_EQ(pool.check(), nullptr);
}

TEST(MemoryPool, FreedBlockIsReused) {
    MemoryPool pool(4 << 20);
    void* a = take(pool, 100);
    void* b = take(pool, 100);
    void* c = take(pool, 100);
    pool.release(b);
    EXPECT_EQ(pool.check(), nullptr);
    EXPECT_EQ(take(pool, 100), b) << "exact fit handed out whole";
    pool.release(b);
    // The freed block has 112 bytes and this request needs 48, so the remaining 64 are split off
    // as a free block.
    void* d = take(pool, 40);
    EXPECT_EQ(d, b) << "front of the freed block";
    EXPECT_EQ(pool.blockSize(d), 48u);
    // Releasing d last puts it between free space on both sides. It has to join with both to leave
    // the single free block expected below.
    pool.release(a);
    pool.release(c);
    pool.release(d);
    EXPECT_EQ(pool.freeBlockCount(), 1u);
    EXPECT_EQ(pool.check(), nullptr);
}

// Mixed sizes taken and given back at random: blocks never overlap, keep their
// contents, small ones never reach across a 64 KB boundary, and the pool's
// bookkeeping stays whole throughout.
TEST(MemoryPool, RandomTrafficKeepsBlocksApartAndInPlace) {
    MemoryPool pool(64 << 20);
    // A fixed seed makes a failure repeatable.
    std::mt19937 rng(11);
    struct Live { unsigned char* p; size_t n; unsigned char fill; };
    std::vector<Live> live;
    for (int i = 0; i < 40000; ++i) {
        // Three steps in five allocate, so the number of live blocks climbs. At 2000 a step can
        // only release, and with none live it can only allocate.
        if (live.size() < 2000 && (live.empty() || rng() % 5 < 3)) {
            // About one request in eight may reach 70000 bytes, which covers sizes above and below
            // the segment limit. The others run from 0 to 599, so empty requests occur too.
            size_t n = rng() % 8 == 0 ? 1 + rng() % 70000 : rng() % 600;
            auto* p = static_cast<unsigned char*>(take(pool, n));
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(addressOf(p) % 16, 0u);
            // The first and last byte must lie in the same 64 KB segment. A request of 0 is left
            // out because n - 1 would wrap around.
            if (n > 0 && n + 8 <= MemoryPool::segmentLimit) {
                ASSERT_EQ(addressOf(p) / 65536, (addressOf(p) + n - 1) / 65536) << "n = " << n;
            }
            auto fill = static_cast<unsigned char>(i);
            std::memset(p, fill, n);
            live.push_back({p, n, fill});
        } else {
            size_t k = rng() % live.size();
            Live l = live[k];
            // The two end bytes are where a neighbour writing past its block would show first. An
            // empty block has neither.
            if (l.n) {
                ASSERT_EQ(l.p[0], l.fill);
                ASSERT_EQ(l.p[l.n - 1], l.fill);
            }
            pool.release(l.p);
            // The last entry fills the gap, which avoids moving the rest; the order of the list
            // does not matter.
            live[k] = live.back();
            live.pop_back();
        }
        if (i % 5000 == 0) {
            ASSERT_EQ(pool.check(), nullptr) << "after " << i << " steps";
        }
    }
    // Once sorted by address, comparing each block with the one before it is enough to find any
    // overlap.
    std::sort(live.begin(), live.end(), [](const Live& a, const Live& b) { return a.p < b.p; });
    for (size_t k = 1; k < live.size(); ++k) EXPECT_LE(live[k - 1].p + live[k - 1].n, live[k].p);
    for (const Live& l : live) pool.release(l.p);
    EXPECT_EQ(pool.check(), nullptr);
    EXPECT_EQ(pool.freeBlockCount(), 1u);
    EXPECT_EQ(pool.usedBytes(), 0u);
}

TEST(MemoryPool, TopBlockIsNeverHandedOutWhole) {
    MemoryPool pool(4 << 20);
    // 65512 plus 8 is 65520, which would use up the top block. The pool commits a second 64 KB,
    // giving 131072, so that a top block remains behind this one.
    void* p = take(pool, 65512);  // exactly the size of the fresh top block less its header
    EXPECT_EQ(pool.committedBytes(), 131072u);
    EXPECT_GE(pool.topBlockSize(), 16u);
    EXPECT_EQ(pool.check(), nullptr);
    pool.release(p);
    EXPECT_EQ(pool.freeBlockCount(), 1u);
}

TEST(MemoryPool, FreeingEverythingInAnyOrderLeavesOneBlockAndGivesMemoryBack) {
    MemoryPool pool(16 << 20);
    std::mt19937 rng(7);
    std::vector<void*> blocks;
    // Sizes from 16 to 2015 average about 1 KB, so 3000 blocks take roughly 3 MB, well above the 2
    // MB checked next.
    for (int i = 0; i < 3000; ++i) blocks.push_back(take(pool, 16 + rng() % 2000));
    EXPECT_GT(pool.committedBytes(), 2u << 20);
    // A random order releases blocks with no free neighbour, with one and with two, so each way of
    // joining is used.
    std::shuffle(blocks.begin(), blocks.end(), rng);
    for (size_t i = 0; i < blocks.size(); ++i) {
        pool.release(blocks[i]);
        if (i % 500 == 0) {
            ASSERT_EQ(pool.check(), nullptr) << "after " << i << " frees";
        }
    }
    EXPECT_EQ(pool.check(), nullptr);
    EXPECT_EQ(pool.freeBlockCount(), 1u);
    EXPECT_LE(pool.committedBytes(), 131072u);
    EXPECT_GE(pool.topBlockSize(), 65536u);
}

TEST(MemoryPool, TopShrinksAboveTheLastBlockInUse) {
    MemoryPool pool(16 << 20);
    // This block stays at the bottom throughout and must survive the shrinking above it.
    void* keep = take(pool, 1000);
    std::vector<void*> blocks;
    for (int i = 0; i < 1000; ++i) blocks.push_back(take(pool, 1000));
    uint32_t grown = pool.committedBytes();
    // Each block takes 1008 bytes and 65 of them fit in 64 KB. The 1001 blocks therefore need 16
    // segments, and 16 * 65536 is 1048576.
    EXPECT_EQ(grown, 1048576u);
    // No more than 256 KB ever stay free at the top; when more would, it shrinks
    // to less than 128 KB.
    int shrinks = 0;
    // Going from the last block to the first makes each release border on the top block and
    // enlarge it, so the shrink limit is reached again and again.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
        uint32_t before = pool.committedBytes();
        pool.release(*it);
        uint32_t top = pool.topBlockSize();
        ASSERT_LE(top, 262144u);
        if (pool.committedBytes() < before) {
            ++shrinks;
            EXPECT_GE(top, 65536u);
            EXPECT_LT(top, 131072u);
        }
    }
    // Four times 196608 taken from 1048576 leaves the 262144 expected on the next line.
    EXPECT_EQ(shrinks, 4) << "1 MB given back in 192 KB pieces";
    EXPECT_EQ(pool.committedBytes(), 262144u);
    EXPECT_EQ(pool.freeBlockCount(), 1u);
    EXPECT_EQ(pool.blockSize(keep), 1008u);
    EXPECT_EQ(pool.check(), nullptr);
    // Committed again on demand, contents writable.
    void* again = take(pool, 500000);
    std::memset(again, 0x5a, 500000);
    EXPECT_EQ(pool.check(), nullptr);
}

TEST(MemoryPool, ForeignAndRepeatedFreesAreIgnored) {
    MemoryPool pool(4 << 20);
    void* a = take(pool, 64);
    void* b = take(pool, 64);
    int onStack = 0;
    void* fromMalloc = std::malloc(32);
    pool.release(&onStack);
    pool.release(fromMalloc);
    // This address is aligned like a real block but lies inside one, so alignment alone cannot
    // tell the pool to refuse it.
    pool.release(static_cast<char*>(a) + 16);
    pool.release(nullptr);
    pool.release(a);
    pool.release(a);
    EXPECT_EQ(pool.check(), nullptr);
    // 64 plus 8 rounds up to 80. The neighbour's size is unchanged, so the ignored calls did not
    // disturb it.
    EXPECT_EQ(pool.blockSize(b), 80u);
    // The pool left this pointer alone, so it still belongs to malloc and is freed there.
    std::free(fromMalloc);
}

TEST(MemoryPool, ExhaustionReportsNotEnoughMemory) {
    MemoryPool pool(1 << 20);
    unsigned error = 0;
    // Twice the pool's whole size, so it is refused while the pool is still empty.
    EXPECT_EQ(pool.allocate(2 << 20, error), nullptr);
    EXPECT_EQ(error, 8u);
    std::vector<void*> blocks;
    void* p;
    while ((p = pool.allocate(100000, error)) != nullptr) blocks.push_back(p);
    EXPECT_EQ(error, 8u);
    // Each block takes 100016 bytes. Ten make 1000160 and fit in 1048576; an eleventh would need
    // 1100176.
    EXPECT_EQ(blocks.size(), 10u);
    EXPECT_EQ(pool.check(), nullptr);
    for (void* q : blocks) pool.release(q);
    EXPECT_NE(pool.allocate(100000, error), nullptr) << "usable again after frees";
}

TEST(MemoryPoolDeathTest, ProcessPoolEndsTheProgramWhenExhausted) {
    // In this style the child process starts the test binary afresh instead of going on from a
    // fork, which matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(poolAlloc(size_t(1) << 40), testing::ExitedWithCode(4), "");
}

TEST(MemoryPool, ThreadsAllocateAndFreeConcurrently) {
    MemoryPool pool(64 << 20);
    constexpr int threads = 8;
    std::vector<std::thread> workers;
    // Each thread writes to its own element alone, so no lock is needed, and the main thread reads
    // them after the joins.
    std::vector<int> faults(threads, 0);
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&pool, &faults, t] {
            std::mt19937 rng(static_cast<unsigned>(t));
            std::vector<std::pair<unsigned char*, size_t>> mine;
            for (int i = 0; i < 20000; ++i) {
                if (mine.size() < 200 && (mine.empty() || rng() % 3 != 0)) {
                    // The size is at least 1, so the check of the last byte further down has a
                    // byte to read.
                    size_t n = 1 + rng() % (rng() % 10 == 0 ? 40000 : 300);
                    unsigned error = 0;
                    auto* p = static_cast<unsigned char*>(pool.allocate(n, error));
                    if (!p) { ++faults[t]; continue; }
                    // Each thread fills with its own value from 1 to 8, so a block handed to two
                    // threads at once shows up as a foreign byte.
                    std::memset(p, t + 1, n);
                    mine.emplace_back(p, n);
                } else {
                    size_t k = rng() % mine.size();
                    auto [p, n] = mine[k];
                    if (p[0] != t + 1 || p[n - 1] != t + 1) ++faults[t];
                    pool.release(p);
                    mine[k] = mine.back();
                    mine.pop_back();
                }
            }
            for (auto [p, n] : mine) pool.release(p);
        });
    }
    // The checks of the pool below wait until no thread is changing it any more.
    for (auto& w : workers) w.join();
    for (int t = 0; t < threads; ++t) EXPECT_EQ(faults[t], 0) << "thread " << t;
    EXPECT_EQ(pool.check(), nullptr);
    EXPECT_EQ(pool.freeBlockCount(), 1u);
}

#ifndef VN_SYSTEM_ALLOCATOR

TEST(ProcessPool, ServesNewFromStaticInitialisersOnAndEveryThread) {
    EXPECT_TRUE(processPool().owns(earlyString));
    EXPECT_EQ(earlyString->size(), 100u);
    auto* s = new std::string(50, 'x');
    EXPECT_TRUE(processPool().owns(s));
    delete s;

    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([] {
            std::vector<std::string*> keep;
            // Lengths run from 0 to 69, so some strings keep their text inside the object and
            // others need a second allocation. Deleting the oldest on every third step mixes
            // releases with new requests.
            for (int i = 0; i < 5000; ++i) {
                keep.push_back(new std::string(static_cast<size_t>(i % 70), 'q'));
                if (i % 3 == 0) {
                    delete keep.front();
                    keep.erase(keep.begin());
                }
            }
            for (auto* k : keep) delete k;
        });
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(processPool().check(), nullptr);
}

TEST(ProcessPool, OverAlignedNewHonoursTheAlignment) {
    // 128 is more than the 16 bytes the pool gives on its own, so new and delete go through their
    // aligned forms.
    struct alignas(128) Wide { char bytes[300]; };
    std::vector<Wide*> all;
    for (int i = 0; i < 20; ++i) {
        all.push_back(new Wide);
        EXPECT_EQ(addressOf(all.back()) % 128, 0u);
        std::memset(all.back()->bytes, i, sizeof(Wide::bytes));
    }
    for (Wide* w : all) delete w;
    // Arrays use operators of their own, so they are tested apart from single objects.
    auto* arr = new Wide[3];
    EXPECT_EQ(addressOf(arr) % 128, 0u);
    delete[] arr;
    EXPECT_EQ(processPool().check(), nullptr);
}

#endif
