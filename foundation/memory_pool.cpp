#include "foundation/memory_pool.h"

#include "platform/address_space.h"
#include "platform/errors.h"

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
    freeHead_ = headerSize;
    BlockHeader* first = header(freeHead_);
    first->prevTag = 0;
    first->sizeWord = commitStep - headerSize;
    first->prevFree = none;
    first->nextFree = none;
    return sys::NO_ERROR;
}

// Commits `bytes` (whole steps) after the top block and adds them to it.
bool MemoryPool::growTop(uint32_t top, uint32_t bytes) {
    if (bytes > usableEnd_ - committedEnd_) return false;
    if (sys::commitAddressSpace(poolBase_ + committedEnd_, bytes)) return false;
    committedEnd_ += bytes;
    header(top)->sizeWord += bytes;
    return true;
}

void MemoryPool::unlink(uint32_t block) {
    BlockHeader* h = header(block);
    if (h->prevFree) header(h->prevFree)->nextFree = h->nextFree;
    else freeHead_ = h->nextFree;
    if (h->nextFree) header(h->nextFree)->prevFree = h->prevFree;
}

void MemoryPool::pushFront(uint32_t block) {
    BlockHeader* h = header(block);
    h->prevFree = none;
    h->nextFree = freeHead_;
    if (freeHead_) header(freeHead_)->prevFree = block;
    freeHead_ = block;
}

// Splits a free block so that the back part's caller memory begins at a 64 KB
// boundary. The front part keeps its place in the free list; the back part goes
// to the head of the list, or becomes the new top block when the front part was
// the top.
void MemoryPool::cutAtBoundary(uint32_t block, uint32_t back) {
    BlockHeader* front = header(block);
    BlockHeader* b = header(back);
    uint32_t d = back - block;
    b->prevTag = d;
    b->sizeWord = front->sizeWord - d;
    front->sizeWord = d;
    if (front->nextFree != none) {
        pushFront(back);
    } else {
        b->prevFree = block;
        b->nextFree = none;
        front->nextFree = back;
    }
}

// Hands out `need` bytes of a free block, leaving the rest as a free block in its
// place in the list. False only when the top block had to grow and could not.
bool MemoryPool::take(uint32_t block, uint32_t need) {
    BlockHeader* h = header(block);
    uint32_t size = sizeOf(block);
    if (size - need < minBlock) {
        // The top block is never handed out whole.
        if (h->nextFree == none) {
            if (!growTop(block, commitStep)) return false;
            size = sizeOf(block);
        } else {
            need = size;
        }
    }
    if (size > need) {
        uint32_t rest = block + need;
        BlockHeader* r = header(rest);
        r->prevTag = need | inUse;
        r->sizeWord = size - need;
        r->prevFree = h->prevFree;
        r->nextFree = h->nextFree;
        if (r->prevFree) header(r->prevFree)->nextFree = rest;
        else freeHead_ = rest;
        if (r->nextFree) {
            header(r->nextFree)->prevFree = rest;
            header(rest + r->sizeWord)->prevTag = r->sizeWord;
        }
        h->sizeWord = need | inUse;
    } else {
        unlink(block);
        h->sizeWord = size | inUse;
        header(block + size)->prevTag = h->sizeWord;
    }
    return true;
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
    uint32_t block = freeHead_;
    for (;;) {
        uint32_t size = sizeOf(block);
        if (size >= need) {
            uint32_t memory = block + headerSize;
            if (need > segmentLimit || memory % commitStep + (need - headerSize) <= commitStep)
                break;
            // It would reach across the next 64 KB boundary: start it there if the
            // block is long enough.
            uint32_t back = roundUp(memory, commitStep) - headerSize;
            if (size - (back - block) >= need) {
                cutAtBoundary(block, back);
                block = back;
                break;
            }
        }
        uint32_t next = header(block)->nextFree;
        if (next != none) {
            block = next;
            continue;
        }
        // The top block: grow it by what is missing, at least one step, and retry.
        uint32_t missing = need > size ? need - size : 1;
        if (!growTop(block, roundUp(missing, commitStep))) {
            error = sys::ERROR_NOT_ENOUGH_MEMORY;
            return nullptr;
        }
    }
    if (!take(block, need)) {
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

    uint32_t merged;
    if (h->prevTag != 0 && !(h->prevTag & inUse)) {
        merged = block - h->prevTag;
        header(merged)->sizeWord += size;
        header(next)->prevTag = header(merged)->sizeWord;
    } else {
        pushFront(block);
        merged = block;
    }

    BlockHeader* f = header(merged);
    BlockHeader* n = header(next);
    if (!(n->sizeWord & inUse)) {
        f->sizeWord += n->sizeWord;
        if (n->nextFree != none) {
            unlink(next);
        } else {
            // The merged block becomes the top: it takes the old top's place at
            // the end of the list. Read that place only after unlinking, since it
            // may have been the merged block itself.
            unlink(merged);
            f->prevFree = n->prevFree;
            f->nextFree = none;
            if (f->prevFree) header(f->prevFree)->nextFree = merged;
            else freeHead_ = merged;
        }
    }

    if (f->nextFree != none) {
        header(merged + f->sizeWord)->prevTag = f->sizeWord;
    } else if (f->sizeWord > giveBackAbove) {
        uint32_t k = (f->sizeWord - commitStep) / commitStep * commitStep;
        f->sizeWord -= k;
        committedEnd_ -= k;
        sys::decommitAddressSpace(poolBase_ + committedEnd_, k);
    }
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
    uint32_t n = 0;
    for (uint32_t b = freeHead_; b != none; b = header(b)->nextFree) ++n;
    return n;
}

uint32_t MemoryPool::topBlockSize() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!poolBase_) return 0;
    uint32_t b = freeHead_;
    while (header(b)->nextFree != none) b = header(b)->nextFree;
    return sizeOf(b);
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
    if (last + sizeOf(last) != committedEnd_) return "the blocks do not cover the committed part";
    uint32_t listed = 0, prev = none, tail = none;
    for (uint32_t b = freeHead_; b != none; b = header(b)->nextFree) {
        if (++listed > freeSeen) return "the free list is longer than the free blocks";
        if (header(b)->sizeWord & inUse) return "a block in use is on the free list";
        if (header(b)->prevFree != prev) return "a prevFree link is wrong";
        prev = tail = b;
    }
    if (listed != freeSeen) return "a free block is missing from the free list";
    if (tail != last) return "the top block is not the last element of the free list";
    if (committedEnd_ % commitStep != 0) return "the committed part does not end on a step";
    return nullptr;
}
