#pragma once
// Address space for the memory pool: a range reserved once with no access, then
// committed and given back in page-multiple pieces. The original system's
// DosAllocMem / DosSetMem(PAG_COMMIT | PAG_DECOMMIT) map to mmap(PROT_NONE),
// mprotect and madvise(MADV_DONTNEED). Results are the original numbers.
//
// These calls never allocate from the heap: the pool that serves the heap sits
// on top of them.
#include <cstddef>

namespace sys {

// Reserves `bytes` of address space starting at a multiple of `alignment` (a power
// of two, at least the page size). Nothing is committed.
unsigned reserveAddressSpace(size_t bytes, size_t alignment, void*& base);
// Makes [p, p + bytes) readable and writable; new pages read as zero.
unsigned commitAddressSpace(void* p, size_t bytes);
// Gives the pages back to the system and removes access; the range stays reserved.
unsigned decommitAddressSpace(void* p, size_t bytes);
// Unreserves a range taken with reserveAddressSpace.
unsigned releaseAddressSpace(void* base, size_t bytes);

}  // namespace sys
