// The contents search of file find on arbitrary text and bytes: the skip
// search finds the first match a plain byte-by-byte comparison finds, with
// and without regard to case and as a whole word. The first byte picks the
// options, the second the pattern's length and the third where to start.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/os_services.h"
#include "tools/text_search.h"
#include "viewer/search_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool tables = (buildCaseTables(), true);
    (void)tables;
    if (size < 4) return 0;
    const bool caseSensitive = data[0] & 1, wholeWord = data[0] & 2;
    const size_t m = 1 + data[1] % 32;
    if (size < 3 + m) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 3), m);
    const uint8_t* d = data + 3 + m;
    const size_t n = size - 3 - m;
    const size_t from = n ? data[2] % (n + 1) : 0;
    auto fold = [&](uint8_t c) { return caseSensitive ? c : uint8_t(upperCase[c]); };
    int64_t want = -1;
    for (size_t s = from; s + m <= n && want < 0; ++s) {
        bool same = true;
        for (size_t i = 0; i < m && same; ++i) same = fold(d[s + i]) == fold(uint8_t(text[i]));
        if (same && wholeWord) same = (s == 0 || !isWordByte(d[s - 1])) && (s + m == n || !isWordByte(d[s + m]));
        if (same) want = int64_t(s);
    }
    const TextPattern pattern(text, caseSensitive, wholeWord);
    if (pattern.find(d, n, from, n) != want) std::abort();
    return 0;
}
