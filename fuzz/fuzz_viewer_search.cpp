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

#include "foundation/os_services.h"
#include "viewer/random_file.h"
#include "viewer/search_text.h"
#include "viewer/viewer_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool tables = (buildCaseTables(), true);
    (void)tables;
    if (size < 7) return 0;
    const bool caseSensitive = data[0] & 1, wholeWord = data[0] & 2, reverse = data[0] & 4;
    static const unsigned codePages[] = {0, 437, 850, 866, 1251, 1252};
    const unsigned codePage = codePages[(data[0] >> 3) % 6];
    const size_t n = 1 + data[1] % 24;
    const uint32_t window = 16u * (1 + data[4]);
    if (size < 5 + n) return 0;
    const uint8_t* pattern = data + 5;
    const uint8_t* d = pattern + n;
    const size_t length = size - 5 - n;
    const int64_t start = int64_t((data[2] | data[3] << 8) % (length + 2)) - (reverse ? 1 : 0);

    // UTF-8 text without regard to case is compared by characters, whose
    // other case may differ in length; this plain comparison is of bytes.
    static const bool utf8 = systemCodePage() == 1208;
    bool ascii = true;
    for (size_t i = 0; i < n; ++i) ascii = ascii && pattern[i] < 0x80;
    if (!caseSensitive && !ascii && (codePage == 1208 || (codePage == 0 && utf8))) return 0;

    Estring text;
    for (size_t i = 0; i < n; ++i) text += pattern[i] ? char(pattern[i]) : ' ';  // no NUL in a typed text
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
    if (got != want) fprintf(stderr, "got %lld want %lld start %lld n %zu len %zu\n", (long long)got, (long long)want, (long long)start, n, length);
    if (got != want) std::abort();
    return 0;
}
