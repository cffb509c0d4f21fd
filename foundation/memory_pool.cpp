#include "foundation/memory_pool.h"

#include "platform/address_space.h"
#include "platform/errors.h"

#include <bit>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr uint32_t inUse = 1;
constexpr uint32_t none = 0;  // no block: the first block starts at offset 8

constexpr uint32_t roundUp(uint32_t v, uint32_t step) { return (v + step - 1) / step * step; }

// Construct-once storage: the pool must work before main and until the very end
// of the process, so it is constant-initialised and its destructor never runs.
union ProcessPoolStorage {
    MemoryPool pool;
    constexpr ProcessPoolStorage() : pool() {}
    ~ProcessPoolStorage() {}
};

constinit ProcessPoolStorage processPoolStorage;

}  // namespace

MemoryPool& processPool() { return processPoolStorage.pool; }

void* poolAlloc(size_t n) {
    unsigned error = 0;
    void* p = processPool().allocate(n, error);
    if (!p) {
        std::printf("\nMemory allocation error %u\n", error);
        std::fflush(stdout);
        // No exit handlers: they might allocate again.
        std::_Exit(4);
    }
    return p;
}

void poolFree(void* p) { processPool().release(p); }

MemoryPool::~MemoryPool() {
    if (poolBase_) sys::releaseAddressSpace(poolBase_, rangeBytes_);
}

unsigned MemoryPool::classOf(uint32_t size) {
    if (size < exactLimit) return size / granule;
    unsigned level = static_cast<unsigned>(std::bit_width(size)) - 1;  // 10 .. 31
    return exactLimit / granule + (level - 10) * 8 + ((size >> (level - 3)) & 7);
}

unsigned MemoryPool::classAbove(uint32_t need) {
    if (need < exactLimit) return need / granule;
    unsigned level = static_cast<unsigned>(std::bit_width(need)) - 1;
    uint32_t step = 1u << (level - 3);
    uint64_t start = (uint64_t(need) + step - 1) & ~uint64_t(step - 1);
    return start >> 32 ? classCount : classOf(static_cast<uint32_t>(start));
}

unsigned MemoryPool::setUp() {
    usableEnd_ = rangeBytes_ / commitStep * commitStep;
    if (usableEnd_ == 0) return sys::ERROR_NOT_ENOUGH_MEMORY;
    void* base = nullptr;
    unsigned rc = sys::reserveAddressSpace(rangeBytes_, commitStep, base);
    if (rc) return rc;
    rc = sys::commitAddressSpace(base, commitStep);
    if (rc) {
        sys::releaseAddressSpace(base, rangeBytes_);
        return rc;
    }
    poolBase_ = static_cast<char*>(base);
    committedEnd_ = commitStep;
    top_ = headerSize;
    BlockHeader* first = header(top_);
    first->prevTag = 0;
    first->sizeWord = commitStep - headerSize;
    return sys::NO_ERROR;
}

// Commits `bytes` (whole steps) after the top block and adds them to it.
bool MemoryPool::growTop(uint32_t bytes) {
    if (bytes > usableEnd_ - committedEnd_) return false;
    if (sys::commitAddressSpace(poolBase_ + committedEnd_, bytes)) return false;
    committedEnd_ += bytes;
    header(top_)->sizeWord += bytes;
    return true;
}

// Puts a free block (not the top) at the head of its class.
void MemoryPool::link(uint32_t block) {
    unsigned cls = classOf(sizeOf(block));
    BlockHeader* h = header(block);
    h->prevFree = none;
    h->nextFree = classHead_[cls];
    if (h->nextFree) header(h->nextFree)->prevFree = block;
    classHead_[cls] = block;
    classUsed_[cls / 64] |= uint64_t(1) << (cls % 64);
}

// Takes a free block off its class list; its size must not have changed since link.
void MemoryPool::unlink(uint32_t block) {
    unsigned cls = classOf(sizeOf(block));
    BlockHeader* h = header(block);
    if (h->prevFree) header(h->prevFree)->nextFree = h->nextFree;
    else classHead_[cls] = h->nextFree;
    if (h->nextFree) header(h->nextFree)->prevFree = h->prevFree;
    if (!classHead_[cls]) classUsed_[cls / 64] &= ~(uint64_t(1) << (cls % 64));
}

unsigned MemoryPool::firstClassFrom(unsigned cls) const {
    for (unsigned w = cls / 64; w < bitmapWords; ++w) {
        uint64_t bits = classUsed_[w];
        if (w == cls / 64) bits &= ~uint64_t(0) << (cls % 64);
        if (bits) return w * 64 + static_cast<unsigned>(std::countr_zero(bits));
    }
    return classCount;
}

// Hands out the first `need` bytes of a free block that is on no list, the top
// excepted; a rest of 16 bytes or more goes back to the classes as a free block.
void MemoryPool::hand(uint32_t block, uint32_t need) {
    BlockHeader* h = header(block);
    uint32_t size = sizeOf(block);
    if (size - need < minBlock) need = size;
    h->sizeWord = need | inUse;
    if (size > need) {
        uint32_t rest = block + need;
        BlockHeader* r = header(rest);
        r->prevTag = h->sizeWord;
        r->sizeWord = size - need;
        header(rest + r->sizeWord)->prevTag = r->sizeWord;
        link(rest);
    } else {
        header(block + size)->prevTag = h->sizeWord;
    }
}

// A block from the classes for `need` bytes, or none. Every block of the classes
// searched is large enough; only the 64 KB rule can turn one down, so a few
// candidates are tried before the top block is left to serve the request.
uint32_t MemoryPool::fromClasses(uint32_t need) {
    int tries = 16;
    for (unsigned cls = firstClassFrom(classAbove(need)); cls < classCount; cls = firstClassFrom(cls + 1)) {
        for (uint32_t block = classHead_[cls]; block != none; block = header(block)->nextFree) {
            uint32_t memory = block + headerSize;
            if (need > segmentLimit || memory % commitStep + (need - headerSize) <= commitStep) {
                unlink(block);
                hand(block, need);
                return block;
            }
            // It would reach across the next 64 KB boundary: start it there if the
            // block is long enough, leaving the front piece free.
            uint32_t size = sizeOf(block);
            uint32_t back = roundUp(memory, commitStep) - headerSize;
            uint32_t d = back - block;
            if (size - d >= need) {
                unlink(block);
                header(block)->sizeWord = d;
                link(block);
                BlockHeader* b = header(back);
                b->prevTag = d;
                b->sizeWord = size - d;
                hand(back, need);
                return back;
            }
            if (--tries == 0) return none;
        }
    }
    return none;
}

// A block for `need` bytes from the low end of the top block, which grows as
// needed and is never handed out whole; none when the range is exhausted.
uint32_t MemoryPool::fromTop(uint32_t need) {
    uint32_t memory = top_ + headerSize;
    uint32_t d = 0;
    if (need <= segmentLimit && memory % commitStep + (need - headerSize) > commitStep)
        d = roundUp(memory, commitStep) - memory;
    uint64_t wanted = uint64_t(d) + need + minBlock;
    uint32_t size = sizeOf(top_);
    if (size < wanted && !growTop(static_cast<uint32_t>(roundUp(static_cast<uint32_t>(wanted - size), commitStep))))
        return none;
    size = sizeOf(top_);
    uint32_t block = top_;
    if (d) {
        // The piece in front of the boundary stays free.
        header(block)->sizeWord = d;
        link(block);
        block += d;
        header(block)->prevTag = d;
        size -= d;
    }
    top_ = block + need;
    BlockHeader* t = header(top_);
    t->prevTag = need | inUse;
    t->sizeWord = size - need;
    header(block)->sizeWord = need | inUse;
    return block;
}

void* MemoryPool::allocate(size_t n, unsigned& error) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!poolBase_) {
        error = setUp();
        if (error) return nullptr;
    }
    if (n > usableEnd_) {
        error = sys::ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    uint32_t need = roundUp(static_cast<uint32_t>(n) + headerSize, granule);
    uint32_t block = fromClasses(need);
    if (block == none) block = fromTop(need);
    if (block == none) {
        error = sys::ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    error = sys::NO_ERROR;
    return poolBase_ + block + headerSize;
}

uint32_t MemoryPool::blockOf(const void* p) const {
    if (!poolBase_ || !p) return none;
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    uintptr_t base = reinterpret_cast<uintptr_t>(poolBase_);
    if (a < base + 2 * headerSize || a >= base + committedEnd_ || (a - base) % granule != 0)
        return none;
    uint32_t block = static_cast<uint32_t>(a - base) - headerSize;
    uint32_t word = header(block)->sizeWord;
    uint32_t size = word & ~3u;
    if (!(word & inUse) || size < minBlock || size >= committedEnd_ - block) return none;
    return block;
}

void MemoryPool::release(void* p) {
    if (!p) return;
    std::lock_guard<std::mutex> guard(lock_);
    uint32_t block = blockOf(p);
    if (block == none) return;
    BlockHeader* h = header(block);
    h->sizeWord &= ~inUse;
    uint32_t size = h->sizeWord;
    uint32_t next = block + size;

    uint32_t merged = block;
    bool listed = false;  // merged is a free block still on its class list
    if (h->prevTag != 0 && !(h->prevTag & inUse)) {
        merged = block - h->prevTag;
        listed = true;
        size += h->prevTag;
    }
    BlockHeader* f = header(merged);
    if (next == top_) {
        if (listed) unlink(merged);
        f->sizeWord = size + sizeOf(top_);
        top_ = merged;
        if (f->sizeWord > giveBackAbove) {
            uint32_t k = (f->sizeWord - commitStep) / commitStep * commitStep;
            f->sizeWord -= k;
            committedEnd_ -= k;
            sys::decommitAddressSpace(poolBase_ + committedEnd_, k);
        }
        return;
    }
    if (!(header(next)->sizeWord & inUse)) {
        unlink(next);
        size += sizeOf(next);
    }
    // A block freed after its neighbour mostly stays in the neighbour's class
    // (the classes above 1 KB are wide): it then keeps its place in the list.
    if (listed && classOf(sizeOf(merged)) != classOf(size)) {
        unlink(merged);
        listed = false;
    }
    f->sizeWord = size;
    header(merged + size)->prevTag = size;
    if (!listed) link(merged);
}

bool MemoryPool::owns(const void* p) {
    std::lock_guard<std::mutex> guard(lock_);
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    uintptr_t base = reinterpret_cast<uintptr_t>(poolBase_);
    return poolBase_ && a >= base && a < base + committedEnd_;
}

uint32_t MemoryPool::blockSize(const void* p) {
    std::lock_guard<std::mutex> guard(lock_);
    uint32_t block = blockOf(p);
    return block == none ? 0 : sizeOf(block);
}

uint32_t MemoryPool::committedBytes() {
    std::lock_guard<std::mutex> guard(lock_);
    return committedEnd_;
}

uint32_t MemoryPool::freeBlockCount() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!poolBase_) return 0;
    uint32_t n = 1;  // the top block
    for (uint32_t head : classHead_)
        for (uint32_t b = head; b != none; b = header(b)->nextFree) ++n;
    return n;
}

uint32_t MemoryPool::topBlockSize() {
    std::lock_guard<std::mutex> guard(lock_);
    return poolBase_ ? sizeOf(top_) : 0;
}

uint32_t MemoryPool::usedBytes() {
    std::lock_guard<std::mutex> guard(lock_);
    uint32_t used = 0;
    for (uint32_t b = poolBase_ ? headerSize : committedEnd_; b < committedEnd_; b += sizeOf(b))
        if (header(b)->sizeWord & inUse) used += sizeOf(b);
    return used;
}

const char* MemoryPool::check() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!poolBase_) return nullptr;
    uint32_t freeSeen = 0, prevWord = 0, last = none;
    bool prevFree = false;
    for (uint32_t b = headerSize; b < committedEnd_;) {
        BlockHeader* h = header(b);
        uint32_t size = h->sizeWord & ~3u;
        if (h->prevTag != prevWord) return "a prevTag does not describe the block before it";
        if (size < minBlock || size > committedEnd_ - b) return "a block size is out of range";
        bool isFree = !(h->sizeWord & inUse);
        if (isFree && prevFree) return "two free blocks are neighbours";
        if (!isFree && (b + headerSize) % granule != 0) return "a block is misaligned";
        if (isFree) ++freeSeen;
        prevFree = isFree;
        prevWord = h->sizeWord;
        last = b;
        b += size;
    }
    if (last == none || (header(last)->sizeWord & inUse)) return "the top block is in use";
    if (last != top_) return "the top block is not the last block";
    if (last + sizeOf(last) != committedEnd_) return "the blocks do not cover the committed part";
    uint32_t listed = 0;
    for (unsigned cls = 0; cls < classCount; ++cls) {
        bool used = (classUsed_[cls / 64] >> (cls % 64)) & 1;
        if (used != (classHead_[cls] != none)) return "the class bitmap does not match the lists";
        uint32_t prev = none;
        for (uint32_t b = classHead_[cls]; b != none; b = header(b)->nextFree) {
            if (++listed >= freeSeen) return "the free lists are longer than the free blocks";
            if (header(b)->sizeWord & inUse) return "a block in use is on a free list";
            if (b == top_) return "the top block is on a free list";
            if (classOf(sizeOf(b)) != cls) return "a free block is in the wrong class";
            if (header(b)->prevFree != prev) return "a prevFree link is wrong";
            prev = b;
        }
    }
    if (listed + 1 != freeSeen) return "a free block is missing from the free lists";
    if (committedEnd_ % commitStep != 0) return "the committed part does not end on a step";
    return nullptr;
}
