#include "viewer/search_text.h"

#include <vector>

#include "foundation/byte_scan.h"
#include "foundation/os_services.h"
#include "platform/break_state.h"
#include "platform/codepage.h"
#include "viewer/random_file.h"
#include "viewer/scan_window.h"
#include "viewer/viewer_state.h"

bool isWordByte(int b) {
    return b == '_' || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
           (b >= 0x80 && b <= 0xFE);
}

namespace {

// Ctrl+Break is looked at once per this many candidate positions.
constexpr size_t breakStep = 65536;

bool breakRequested() { return sys::busyState.load(std::memory_order_relaxed) == sys::BUSY_BREAK; }

// The UTF-8 character at offset through the window: its code point (the byte
// itself, with 0x110000 added, when it is not UTF-8) and its length.
int32_t codePointAt(ScanWindow& w, uint64_t offset, int& length) {
    unsigned char bytes[4];
    int n = 0;
    for (; n < 4; ++n) {
        const int b = w.byteAt(offset + uint64_t(n));
        if (b < 0 || (n > 0 && (b & 0xC0) != 0x80)) break;
        bytes[n] = static_cast<unsigned char>(b);
        if (n == 0 && b < 0x80) {
            ++n;
            break;
        }
    }
    if (n == 0) {
        length = 0;
        return -1;
    }
    size_t i = 0;
    const int32_t u = sys::decodeUtf8(bytes, size_t(n), i);
    length = u < 0 ? 1 : int(i);
    return u < 0 ? 0x110000 + bytes[0] : u;
}

// UTF-8 text without regard to case: each character of the file is compared
// by its upper-case form with the pattern's, so that forms of another length
// in bytes match too.
int64_t searchFolded(RandomFile& file, int64_t start, const Estring& pattern, bool reverse, bool wholeWord,
                     uint32_t windowBytes) {
    std::vector<uint32_t> want;
    {
        const auto* p = reinterpret_cast<const unsigned char*>(pattern.c_str());
        const size_t n = pattern.length();
        for (size_t i = 0; i < n;) {
            const size_t at = i;
            const int32_t u = sys::decodeUtf8(p, n, i);
            want.push_back(u < 0 ? 0x110000 + p[at] : sys::upperCodePoint(uint32_t(u)));
        }
    }
    ScanWindow w(file, windowBytes);
    const uint64_t length = file.length;
    auto matchesAt = [&](uint64_t at) {
        uint64_t o = at;
        for (uint32_t c : want) {
            int len;
            const int32_t u = codePointAt(w, o, len);
            if (len == 0) return false;
            const uint32_t folded = u >= 0x110000 ? uint32_t(u) : sys::upperCodePoint(uint32_t(u));
            if (folded != c) return false;
            o += uint64_t(len);
        }
        if (!wholeWord) return true;
        if (at > 0 && isWordByte(w.byteAt(at - 1))) return false;
        return o >= length || !isWordByte(w.byteAt(o));
    };
    // A continuation byte starts a character of its own (a byte that is not
    // UTF-8) unless a lead byte before it begins a sequence that covers it.
    auto startsCharacter = [&](uint64_t at) {
        const int b = w.byteAt(at);
        if (b < 0) return false;
        if ((b & 0xC0) != 0x80) return true;
        for (uint64_t k = 1; k <= 3 && k <= at; ++k) {
            const int lead = w.byteAt(at - k);
            if (lead < 0 || (lead & 0xC0) == 0x80) continue;
            int len = 0;
            codePointAt(w, at - k, len);
            return uint64_t(len) <= k;
        }
        return true;
    };
    const uint8_t oldBusy = sys::busyState.load();
    sys::busyState.store(sys::BUSY_WORKING);
    int64_t found = SEARCH_NOT_FOUND;
    bool broken = false;
    const uint64_t back = pattern.length() > 0 ? pattern.length() - 1 : 0;
    if (!reverse) {
        for (uint64_t at = uint64_t(start) > back ? uint64_t(start) - back : 0; at < length; ++at) {
            if ((at & (breakStep - 1)) == 0 && (broken = breakRequested())) break;
            if (startsCharacter(at) && matchesAt(at)) {
                found = int64_t(at);
                break;
            }
        }
    } else if (start >= 0 && uint64_t(start) < length) {
        for (uint64_t at = uint64_t(start) + 1; at-- > 0;) {
            if ((at & (breakStep - 1)) == 0 && (broken = breakRequested())) break;
            if (startsCharacter(at) && matchesAt(at)) {
                found = int64_t(at);
                break;
            }
        }
    }
    sys::busyState.store(oldBusy);
    return broken ? SEARCH_BROKEN_OFF : found;
}

}  // namespace

// The file is scanned a window at a time. Candidates are found by the bytes
// that can stand for the pattern's first and last byte (a letter in both cases
// without case sensitivity), sixteen positions at a time, and only they are
// compared in full. Forward, the first match is the lowest offset from
// start - (length - 1) on, so a match that covers start is found; in reverse it
// is the highest offset at or before start.
int64_t searchText(RandomFile& file, int64_t start, const Estring& pattern, bool reverse, bool caseSensitive,
                   bool wholeWord, unsigned codePage, uint32_t windowBytes) {
    const size_t n = pattern.length();
    if (n == 0) return SEARCH_BROKEN_OFF;
    // UTF-8 text and a pattern beyond ASCII: by characters.
    const unsigned fileCodePage = codePage != 0 ? sys::canonicalCodePage(codePage) : systemCodePage();
    if (!caseSensitive && fileCodePage == 1208) {
        bool ascii = true;
        for (size_t i = 0; i < n; ++i) ascii = ascii && static_cast<unsigned char>(pattern[unsigned(i)]) < 0x80;
        if (!ascii) return searchFolded(file, start, pattern, reverse, wholeWord, windowBytes);
    }

    uint8_t map[256];
    const uint8_t* translated = codePageMap(codePage);
    for (int i = 0; i < 256; ++i) map[i] = caseSensitive ? translated[i] : upperCase[translated[i]];
    std::vector<uint8_t> pat(n);
    for (size_t i = 0; i < n; ++i) {
        auto b = static_cast<uint8_t>(pattern[static_cast<unsigned>(i)]);
        pat[i] = caseSensitive ? b : upperCase[b];
    }
    bool firstSet[256], lastSet[256];
    for (int b = 0; b < 256; ++b) {
        firstSet[b] = map[b] == pat[0];
        lastSet[b] = map[b] == pat[n - 1];
    }
    const ByteClass first = ByteClass::of(firstSet), last = ByteClass::of(lastSet);

    // Room for the pattern, the bytes on either side of it and a long run of
    // candidates in every window.
    const uint64_t wanted = uint64_t(n) * 4 + 64;
    ScanWindow w(file, windowBytes < wanted ? static_cast<uint32_t>(wanted) : windowBytes);
    const size_t edge = wholeWord ? 1 : 0;  // bytes needed on either side of a candidate

    // Whether the candidate at window index i (all n bytes in the window, and
    // the neighbours a whole word needs unless the file ends there) matches.
    auto matchesAt = [&](size_t i) {
        const unsigned char* p = w.bytes + i;
        for (size_t k = 0; k < n; ++k)
            if (map[p[k]] != pat[k]) return false;
        if (!wholeWord) return true;
        if (w.start + i > 0 && isWordByte(p[-1])) return false;
        return i + n >= w.count || !isWordByte(p[n]);
    };

    const uint8_t oldBusy = sys::busyState.load();
    sys::busyState.store(sys::BUSY_WORKING);
    int64_t found = SEARCH_NOT_FOUND;
    bool broken = false;
    if (!reverse) {
        uint64_t at = start > int64_t(n) - 1 ? uint64_t(start) - (n - 1) : 0;  // next candidate
        for (;;) {
            uint64_t from = at >= edge ? at - edge : 0;
            if (!w.load(from) || w.count < n) break;
            size_t lo = static_cast<size_t>(at - from);
            size_t to = w.count - n + 1 - (w.atEnd() ? 0 : edge);
            for (size_t i = lo; i < to && found < 0 && !broken;) {
                size_t end = to - i > breakStep ? i + breakStep : to;
                size_t c = findPair(w.bytes, i, end, first, last, n - 1);
                if (c == scanNone) {
                    i = end;
                    broken = breakRequested();
                } else if (matchesAt(c)) {
                    found = static_cast<int64_t>(w.start + c);
                } else {
                    i = c + 1;
                }
            }
            if (found >= 0 || broken || w.atEnd()) break;
            at = w.start + to;
        }
    } else if (start >= 0 && uint64_t(start) < file.length) {
        uint64_t high = uint64_t(start);  // highest candidate still to look at
        for (;;) {
            uint64_t until = high + n + edge;  // bytes the window must reach
            uint64_t from = until > w.size ? until - w.size : 0;
            if (!w.load(from)) break;
            size_t lo = from > 0 ? edge : 0;
            size_t need = n + (w.atEnd() ? 0 : edge);
            if (w.count >= need) {
                size_t to = static_cast<size_t>(high - from) + 1;
                if (to > w.count - need + 1) to = w.count - need + 1;
                for (size_t i = to; i > lo && found < 0 && !broken;) {
                    size_t begin = i - lo > breakStep ? i - breakStep : lo;
                    size_t c = findPairBackward(w.bytes, begin, i, first, last, n - 1);
                    if (c == scanNone) {
                        i = begin;
                        broken = breakRequested();
                    } else if (matchesAt(c)) {
                        found = static_cast<int64_t>(w.start + c);
                    } else {
                        i = c;
                    }
                }
            }
            if (found >= 0 || broken || from == 0) break;
            high = from + lo - 1;
        }
    }
    sys::busyState.store(oldBusy);
    return broken ? SEARCH_BROKEN_OFF : found;
}
