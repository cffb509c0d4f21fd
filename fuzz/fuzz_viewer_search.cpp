// The viewer's text search on arbitrary bytes read from memory, through small
// windows so that matches across window edges are common: forward it finds
// the lowest match from start - (length - 1) on, in reverse the highest at or
// before start, as a plain comparison of the shown form finds them. The
// first bytes pick the options, the code page, the pattern's length, where
// to start and the window's size.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/codepage.h"

#include "foundation/os_services.h"
#include "viewer/random_file.h"
#include "viewer/search_text.h"
#include "viewer/viewer_state.h"

namespace {

void check(int64_t want, int64_t got, int64_t start, size_t n, size_t length) {
    if (got == want) return;
    fprintf(stderr, "got %lld want %lld start %lld n %zu len %zu\n", (long long)got, (long long)want,
            (long long)start, n, length);
    std::abort();
}

// A character of the buffer at o: its code point, or 0x110000 + the byte for
// a byte that is not UTF-8; len 0 at the end.
int64_t characterAt(const uint8_t* d, size_t length, size_t o, size_t& len) {
    if (o >= length) return len = 0, -1;
    size_t i = o;
    const int32_t u = sys::decodeUtf8(d, length, i);
    if (u < 0) return len = 1, 0x110000 + d[o];
    len = i - o;
    return u;
}

uint32_t folded(int64_t c) { return c >= 0x110000 ? uint32_t(c) : sys::upperCodePoint(uint32_t(c)); }

// The search by characters, on the whole buffer at once: a match starts where
// a character starts (not inside a sequence that covers the byte) and its
// characters' upper-case forms are the pattern's.
int64_t foldedSearch(const uint8_t* d, size_t length, const Estring& pattern, int64_t start, bool reverse,
                     bool wholeWord) {
    std::vector<uint32_t> want;
    const auto* p = reinterpret_cast<const uint8_t*>(pattern.c_str());
    for (size_t i = 0, len; i < size_t(pattern.length()); i += len)
        want.push_back(folded(characterAt(p, size_t(pattern.length()), i, len)));
    std::vector<bool> starts(length, true);
    for (size_t i = 0, len; i < length; i += len) {
        characterAt(d, length, i, len);
        for (size_t k = 1; k < len; ++k) starts[i + k] = false;
    }
    auto matchesAt = [&](size_t at) {
        size_t o = at, len;
        for (uint32_t c : want) {
            const int64_t u = characterAt(d, length, o, len);
            if (len == 0 || folded(u) != c) return false;
            o += len;
        }
        return !wholeWord || ((at == 0 || !isWordByte(d[at - 1])) && (o >= length || !isWordByte(d[o])));
    };
    const size_t back = size_t(pattern.length()) - 1;
    if (!reverse) {
        for (size_t at = start > int64_t(back) ? size_t(start) - back : 0; at < length; ++at)
            if (starts[at] && matchesAt(at)) return int64_t(at);
    } else if (start >= 0 && size_t(start) < length) {
        for (size_t at = size_t(start) + 1; at-- > 0;)
            if (starts[at] && matchesAt(at)) return int64_t(at);
    }
    return SEARCH_NOT_FOUND;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool tables = (buildCaseTables(), true);
    (void)tables;
    if (size < 7) return 0;
    const bool caseSensitive = data[0] & 1, wholeWord = data[0] & 2, reverse = data[0] & 4;
    static const unsigned codePages[] = {0, 437, 850, 866, 1251, 1252, 1208};
    const unsigned codePage = codePages[(data[0] >> 3) % 7];
    const size_t n = 1 + data[1] % 24;
    const uint32_t window = 16u * (1 + data[4]);
    if (size < 5 + n) return 0;
    const uint8_t* pattern = data + 5;
    const uint8_t* d = pattern + n;
    const size_t length = size - 5 - n;
    const int64_t start = int64_t((data[2] | data[3] << 8) % (length + 2)) - (reverse ? 1 : 0);

    Estring text;
    for (size_t i = 0; i < n; ++i) text += pattern[i] ? char(pattern[i]) : ' ';  // no NUL in a typed text
    // UTF-8 text without regard to case is compared by characters, whose
    // other case may differ in length: checked against a search by
    // characters over the whole buffer.
    static const bool utf8 = systemCodePage() == 1208;
    bool ascii = true;
    for (size_t i = 0; i < n; ++i) ascii = ascii && pattern[i] < 0x80;
    if (!caseSensitive && !ascii && (codePage == 1208 || (codePage == 0 && utf8))) {
        RandomFile file(RandomFile::Bytes{d, length});
        check(foldedSearch(d, length, text, start, reverse, wholeWord),
              searchText(file, start, text, reverse, false, wholeWord, codePage, window), start, n, length);
        return 0;
    }
    uint8_t map[256];
    const uint8_t* translated = codePageMap(codePage);
    for (int i = 0; i < 256; ++i) map[i] = caseSensitive ? translated[i] : upperCase[translated[i]];
    auto matches = [&](size_t s) {
        for (size_t k = 0; k < n; ++k) {
            const uint8_t b = static_cast<uint8_t>(text[static_cast<unsigned>(k)]);
            if (map[d[s + k]] != (caseSensitive ? b : upperCase[b])) return false;
        }
        return !wholeWord || ((s == 0 || !isWordByte(d[s - 1])) && (s + n == length || !isWordByte(d[s + n])));
    };
    int64_t want = SEARCH_NOT_FOUND;
    if (length >= n) {
        if (!reverse) {
            for (size_t s = start > int64_t(n) - 1 ? size_t(start) - (n - 1) : 0; s + n <= length; ++s)
                if (matches(s)) {
                    want = int64_t(s);
                    break;
                }
        } else if (start >= 0 && size_t(start) < length) {
            for (int64_t s = std::min<int64_t>(start, int64_t(length - n)); s >= 0; --s)
                if (matches(size_t(s))) {
                    want = s;
                    break;
                }
        }
    }
    RandomFile file(RandomFile::Bytes{d, length});
    const int64_t got = searchText(file, start, text, reverse, caseSensitive, wholeWord, codePage, window);
    check(want, got, start, n, length);
    return 0;
}
