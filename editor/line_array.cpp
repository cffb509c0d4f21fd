/*
 * Keeps a growing pointer array at one address by reserving its full extent first and committing
 * entries on demand, so reserve must succeed before ensure can grant any.
 */
#include "editor/line_array.h"

#include "platform/address_space.h"
#include "platform/errors.h"

namespace {
constexpr size_t pageBytes = 65536;
}

LineArray::~LineArray() { release(); }

unsigned LineArray::reserve() {
    release();
    for (int32_t n = maxLines;; n /= 2) {
        void* base = nullptr;
        unsigned rc = sys::reserveAddressSpace(size_t(n) * sizeof(char*), pageBytes, base);
        if (rc == sys::NO_ERROR) {
            data = static_cast<char**>(base);
            limit = n;
            break;
        }
        // Only lack of memory is retried, halving from 8388608 entries to 32768, nine attempts at
        // most.
        if (rc != sys::ERROR_NOT_ENOUGH_MEMORY || n <= minLines) return rc;
    }
    if (!ensure(1)) {
        release();
        return sys::ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}

bool LineArray::ensure(int32_t count) {
    // With 16384 committed, a count of 16385 adds one step, making 32768.
    while (count > committed) {
        if (committed >= limit) return false;
        int32_t step = committed + commitStep > limit ? limit - committed : commitStep;
        if (sys::commitAddressSpace(data + committed, size_t(step) * sizeof(char*)) != sys::NO_ERROR) return false;
        committed += step;
    }
    return true;
}

void LineArray::release() {
    if (!data) return;
    // Needs the reserved size, so limit is zeroed afterwards.
    sys::releaseAddressSpace(data, size_t(limit) * sizeof(char*));
    data = nullptr;
    committed = limit = 0;
}
