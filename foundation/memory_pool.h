#pragma once
// MemoryPool: the program's own heap. One range of address space is reserved
// once and committed in 64 KB steps from its low end as it fills; it is carved
// into blocks with boundary tags and immediate coalescing. Every global new and
// delete of the program goes through poolAlloc / poolFree (pool_operators.cpp),
// unless VN_SYSTEM_ALLOCATOR is set.
//
// Block layout: an 8-byte header (prevTag: the sizeWord of the block before, 0
// for the first block; sizeWord: size with bit 0 set while in use), then the
// caller's memory. A free block keeps its free-list links (32-bit offsets from
// the pool base, 0 for none) in its first 8 bytes of caller memory, so no block
// is smaller than 16 bytes.
//
// Free blocks are kept on segregated lists, one per size class: exact classes
// of 16 bytes below 1 KB, above that eight classes per power of two. A request
// takes the head of the smallest non-empty class whose every block is large
// enough (a bitmap finds it), so allocation and release are constant time; a
// walk along the free list, as first fit does, grew with the number of free
// blocks and made loading a file of many lines quadratic. The top block (the
// last committed one) is kept apart from the classes and serves what they
// cannot.
//
// Where we differ from the original 32-bit system: caller memory is aligned to 16
// bytes (what operator new must give on a 64-bit host; the original gave 4), so
// block sizes are multiples of 16 and blocks start 8 bytes past a multiple of 16.
// The first block therefore starts 8 bytes into the range, and a block that must
// not reach across a 64 KB boundary is placed with its caller memory starting at
// the boundary (its header just before it).
//
// Invariants: the top block is always free and on no class list; after every
// release no two free blocks are neighbours; memory freed at the top is given
// back once more than 256 KB lie free there.

#include <cstddef>
#include <cstdint>
#include <mutex>

class MemoryPool {
public:
    // The original reserved 100,000,000 bytes; a program that ends when it needs
    // more is no use on today's machines (a large file in the editor), and
    // reserving address space costs nothing, so the range is as large as the
    // 32-bit block links comfortably allow.
    static constexpr uint32_t defaultRange = 2'000'000'000;
    static constexpr uint32_t commitStep = 65536;
    static constexpr uint32_t granule = 16;        // alignment of the caller's memory
    static constexpr uint32_t headerSize = 8;
    static constexpr uint32_t minBlock = 16;
    static constexpr uint32_t segmentLimit = 32768;  // blocks up to this size stay in one 64 KB segment
    static constexpr uint32_t giveBackAbove = 262144;

    constexpr explicit MemoryPool(uint32_t rangeBytes = defaultRange) : rangeBytes_(rangeBytes) {}
    ~MemoryPool();  // gives the range back (private pools; the process pool is never destroyed)
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // Memory for n bytes, aligned to `granule`. Null only when the range cannot be
    // reserved or is exhausted; `error` then holds the system result.
    void* allocate(size_t n, unsigned& error);
    // Gives back memory from allocate. Null, pointers outside the pool and blocks
    // that are not in use are ignored.
    void release(void* p);

    // Inspection for tests and diagnostics; each takes the pool lock.
    bool owns(const void* p);
    uint32_t blockSize(const void* p);  // header included; 0 when p is no block in use
    uint32_t committedBytes();
    uint32_t freeBlockCount();
    uint32_t topBlockSize();
    uint32_t usedBytes();  // headers included: what the blocks in use cover
    const char* check();  // null when every invariant holds, else what is broken

private:
    struct BlockHeader {
        uint32_t prevTag;
        uint32_t sizeWord;
        uint32_t prevFree;  // free blocks only
        uint32_t nextFree;  // free blocks only
    };

    static constexpr unsigned exactLimit = 1024;  // below: one class per 16 bytes
    static constexpr unsigned classCount = exactLimit / granule + (32 - 10) * 8;
    static constexpr unsigned bitmapWords = (classCount + 63) / 64;
    static unsigned classOf(uint32_t size);    // the class a free block of this size is kept in
    static unsigned classAbove(uint32_t need);  // the lowest class whose blocks all hold need

    BlockHeader* header(uint32_t block) const { return reinterpret_cast<BlockHeader*>(poolBase_ + block); }
    uint32_t sizeOf(uint32_t block) const { return header(block)->sizeWord & ~3u; }
    unsigned setUp();
    bool growTop(uint32_t bytes);
    void link(uint32_t block);
    void unlink(uint32_t block);
    unsigned firstClassFrom(unsigned cls) const;  // classCount when every class from cls is empty
    uint32_t fromClasses(uint32_t need);
    uint32_t fromTop(uint32_t need);
    void hand(uint32_t block, uint32_t need);
    uint32_t blockOf(const void* p) const;  // 0 when p is not a block in use

    char* poolBase_ = nullptr;
    uint32_t rangeBytes_;
    uint32_t usableEnd_ = 0;     // committing stops here: the range in whole steps
    uint32_t committedEnd_ = 0;  // offset of the end of the committed part
    uint32_t top_ = 0;
    uint32_t classHead_[classCount] = {};
    uint64_t classUsed_[bitmapWords] = {};  // bit set: that class has a block
    std::mutex lock_;
};

// The process pool, usable from static initialisers on and never torn down.
MemoryPool& processPool();

// Never returns null: when the pool cannot serve a request the process writes
// "Memory allocation error <code>" to standard output and ends with exit code 4.
void* poolAlloc(size_t n);
void poolFree(void* p);
