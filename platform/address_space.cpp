/*
 * Maps a range once without access, then changes only the protection and contents of its pages
 * until it is unmapped; failures come back as numbers translated from errno.
 */
#include "platform/address_space.h"

#include "platform/errors.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <sys/mman.h>

namespace sys {

namespace {

unsigned lastError() { return fromErrno(errno, std::string()); }

}  // namespace

unsigned reserveAddressSpace(size_t bytes, size_t alignment, void*& base) {
    base = nullptr;
    if (bytes == 0 || alignment == 0 || (alignment & (alignment - 1)) != 0)
        return ERROR_INVALID_PARAMETER;
    // Over-reserve by the alignment and unmap the ends that do not fit.
    size_t span = bytes + alignment;
    void* p = ::mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return lastError();
    uintptr_t start = reinterpret_cast<uintptr_t>(p);
    // Rounds up: start 0x13000 with alignment 0x10000 gives 0x20000, so 0xD000 bytes go from the
    // front; with bytes 0x10000 the tail from 0x30000 to 0x33000 goes too.
    uintptr_t aligned = (start + alignment - 1) & ~(static_cast<uintptr_t>(alignment) - 1);
    if (aligned > start) ::munmap(p, aligned - start);
    uintptr_t end = start + span;
    if (end > aligned + bytes) ::munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
    base = reinterpret_cast<void*>(aligned);
    return NO_ERROR;
}

unsigned commitAddressSpace(void* p, size_t bytes) {
    return ::mprotect(p, bytes, PROT_READ | PROT_WRITE) == 0 ? NO_ERROR : lastError();
}

unsigned decommitAddressSpace(void* p, size_t bytes) {
    // Dropping the pages makes a later commit read zeros; mprotect alone would keep their
    // contents. If mprotect then fails, the contents are already gone.
    if (::madvise(p, bytes, MADV_DONTNEED) != 0) return lastError();
    return ::mprotect(p, bytes, PROT_NONE) == 0 ? NO_ERROR : lastError();
}

unsigned releaseAddressSpace(void* base, size_t bytes) {
    return ::munmap(base, bytes) == 0 ? NO_ERROR : lastError();
}

}  // namespace sys
