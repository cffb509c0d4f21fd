#include "viewer/search_text.h"

#include <vector>

#include "foundation/os_services.h"
#include "platform/break_state.h"
#include "viewer/random_file.h"
#include "viewer/viewer_state.h"

bool isWordByte(int b) {
    return b == '_' || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
           (b >= 0x80 && b <= 0xFE);
}

int64_t searchText(RandomFile& file, int64_t start, const Estring& pattern, bool reverse, bool caseSensitive,
                   bool wholeWord, unsigned codePage) {
    const int64_t n = pattern.length();
    if (n == 0) return SEARCH_BROKEN_OFF;

    uint8_t map[256];
    const uint8_t* translated = codePageMap(codePage);
    for (int i = 0; i < 256; ++i) map[i] = caseSensitive ? translated[i] : upperCase[translated[i]];
    std::vector<uint8_t> pat(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        auto b = static_cast<uint8_t>(pattern[static_cast<unsigned>(i)]);
        pat[i] = caseSensitive ? b : upperCase[b];
    }
    // A wider table than the original's signed bytes, so patterns of any length work.
    int64_t skip[256];
    for (auto& s : skip) s = -1;
    for (int64_t i = 0; i < n; ++i)
        if (!reverse || skip[pat[i]] < 0) skip[pat[i]] = i;

    auto mapped = [&](int64_t at) {
        int b = at < 0 ? -1 : file.byteAt(static_cast<uint64_t>(at));
        return b < 0 ? -1 : int(map[b]);
    };
    auto matchesAt = [&](int64_t d) {
        if (d < 0) return false;
        for (int64_t i = 0; i < n; ++i)
            if (mapped(d + i) != pat[i]) return false;
        if (!wholeWord) return true;
        if (d > 0 && isWordByte(file.byteAt(static_cast<uint64_t>(d - 1)))) return false;
        int after = file.byteAt(static_cast<uint64_t>(d + n));
        return after < 0 || !isWordByte(after);
    };

    const uint8_t oldBusy = sys::busyState.load();
    sys::busyState.store(sys::BUSY_WORKING);
    int64_t found = SEARCH_NOT_FOUND;
    bool broken = false;
    int64_t a = start;
    while (a >= 0) {
        int b = mapped(a);
        if (b < 0) break;
        if (sys::busyState.load(std::memory_order_relaxed) == sys::BUSY_BREAK) {
            broken = true;
            break;
        }
        int64_t s = skip[b];
        if (s < 0) {
            a += reverse ? -n : n;
            continue;
        }
        int64_t d = a - s;
        if (matchesAt(d)) {
            found = d;
            break;
        }
        a = reverse ? d - 1 : d + n;
    }
    sys::busyState.store(oldBusy);
    return broken ? SEARCH_BROKEN_OFF : found;
}
