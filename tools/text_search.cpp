// Horspool's skip search over folded bytes: the byte under the pattern's last
// position decides how far the pattern moves, so a search touches about one
// byte in `length` of a file that does not hold the text. Blocks overlap by
// the pattern's length plus one byte, so that a match across two reads and
// the word test on either side of it are seen.
#include "tools/text_search.h"

#include <algorithm>
#include <cstring>

#include "foundation/os_services.h"
#include "viewer/search_text.h"

TextPattern::TextPattern(const std::string& text, bool caseSensitive, bool wholeWord) : wholeWord_(wholeWord) {
    for (int i = 0; i < 256; ++i) fold_[i] = caseSensitive ? uint8_t(i) : uint8_t(upperCase[i]);
    for (char c : text) pattern_.push_back(fold_[uint8_t(c)]);
    const size_t m = pattern_.size();
    for (size_t& s : shift_) s = m ? m : 1;
    for (size_t i = 0; i + 1 < m; ++i) shift_[pattern_[i]] = m - 1 - i;
}

bool TextPattern::matchesAt(const uint8_t* p) const {
    for (size_t i = pattern_.size() - 1; i-- > 0;)
        if (fold_[p[i]] != pattern_[i]) return false;
    return true;
}

int64_t TextPattern::find(const uint8_t* d, size_t n, size_t from, size_t lastStart) const {
    const size_t m = pattern_.size();
    if (m == 0 || n < m) return -1;
    lastStart = std::min(lastStart, n - m);
    const uint8_t last = pattern_[m - 1];
    for (size_t s = from; s <= lastStart;) {
        const uint8_t c = fold_[d[s + m - 1]];
        if (c == last && matchesAt(d + s)) {
            if (!wholeWord_) return int64_t(s);
            const bool freeBefore = s == 0 || !isWordByte(d[s - 1]);
            const bool freeAfter = s + m == n || !isWordByte(d[s + m]);
            if (freeBefore && freeAfter) return int64_t(s);
        }
        s += shift_[c];
    }
    return -1;
}

int64_t TextPattern::searchFile(sys::FileHandle handle, std::vector<uint8_t>& buffer,
                                const std::atomic<bool>* stop, uint64_t knownSize) const {
    const size_t m = pattern_.size();
    if (m == 0) return TEXT_NOT_FOUND;
    if (buffer.size() < blockSize + m + 1) buffer.resize(blockSize + m + 1);
    uint8_t* buf = buffer.data();
    size_t kept = 0, from = 0;
    int64_t base = 0;  // file offset of buf[0]
    for (;;) {
        if (stop && stop->load(std::memory_order_relaxed)) return TEXT_BROKEN_OFF;
        uint32_t got = 0;
        if (unsigned rc = sys::readFile(handle, buf + kept, uint32_t(blockSize), got)) return -3 - int64_t(rc);
        const size_t n = kept + got;
        const bool atEnd = got == 0 || (knownSize && uint64_t(base) + n >= knownSize);
        // Before the end of the file a whole-word start needs the byte after
        // the match in this block; blocks keep one byte before their first
        // unchecked start, so a start at 0 is only ever the file's first byte.
        if (n >= m && (atEnd || !wholeWord_ || n > m)) {
            const size_t lastStart = !atEnd && wholeWord_ ? n - m - 1 : n - m;
            const int64_t at = find(buf, n, from, lastStart);
            if (at >= 0) return base + at;
            from = std::max(from, lastStart + 1);
        }
        if (atEnd) return TEXT_NOT_FOUND;
        const size_t keepFrom = from > 0 ? from - 1 : 0;
        kept = n - keepFrom;
        std::memmove(buf, buf + keepFrom, kept);
        base += int64_t(keepFrom);
        from -= keepFrom;
    }
}
