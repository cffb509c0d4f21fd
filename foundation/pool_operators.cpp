// Global allocation operators; served by the memory pool unless VN_SYSTEM_ALLOCATOR
// (sanitizer and fuzz builds, which need the C++ library's allocator).
#ifndef VN_SYSTEM_ALLOCATOR

#include "foundation/memory_pool.h"

#include <cstdint>
#include <new>

namespace {

// Over-aligned requests take a block with room to move the start up to the
// alignment; the pool's own pointer is kept in the 8 bytes before it (there are
// always at least 16, since pool memory is 16-aligned and the start moves).
void* allocateAligned(std::size_t n, std::align_val_t alignment) {
    std::size_t a = static_cast<std::size_t>(alignment);
    if (a <= MemoryPool::granule) return poolAlloc(n);
    char* raw = static_cast<char*>(poolAlloc(n + a));
    uintptr_t start = (reinterpret_cast<uintptr_t>(raw) + a) & ~static_cast<uintptr_t>(a - 1);
    reinterpret_cast<void**>(start)[-1] = raw;
    return reinterpret_cast<void*>(start);
}

void releaseAligned(void* p, std::align_val_t alignment) {
    if (!p) return;
    if (static_cast<std::size_t>(alignment) <= MemoryPool::granule) poolFree(p);
    else poolFree(static_cast<void**>(p)[-1]);
}

}  // namespace

void* operator new(std::size_t n) { return poolAlloc(n); }
void* operator new[](std::size_t n) { return poolAlloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return poolAlloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return poolAlloc(n); }
void* operator new(std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned(n, a); }

void operator delete(void* p) noexcept { poolFree(p); }
void operator delete[](void* p) noexcept { poolFree(p); }
void operator delete(void* p, std::size_t) noexcept { poolFree(p); }
void operator delete[](void* p, std::size_t) noexcept { poolFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { poolFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { poolFree(p); }
void operator delete(void* p, std::align_val_t a) noexcept { releaseAligned(p, a); }
void operator delete[](void* p, std::align_val_t a) noexcept { releaseAligned(p, a); }
void operator delete(void* p, std::size_t, std::align_val_t a) noexcept { releaseAligned(p, a); }
void operator delete[](void* p, std::size_t, std::align_val_t a) noexcept { releaseAligned(p, a); }
void operator delete(void* p, std::align_val_t a, const std::nothrow_t&) noexcept { releaseAligned(p, a); }
void operator delete[](void* p, std::align_val_t a, const std::nothrow_t&) noexcept { releaseAligned(p, a); }

#endif
