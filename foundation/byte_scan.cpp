/*
 * Scans a buffer for single bytes or for pairs of bytes a fixed gap apart, sixteen positions per
 * step with SSE2 and one at a time for the rest or without it. ByteClass::of condenses a table of
 * wanted bytes into a mask and a value, which the pair scans test at both ends of a pattern. A
 * class may admit more bytes than its table did, so a hit is a candidate that still needs a full
 * comparison.
 */
#include "foundation/byte_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Collects in differ each bit in which a member departs from the first one. 'A' (0x41) and 'a'
// (0x61) give mask 0x20 and value 0x61, an exact fit; 'A' and 'B' give mask 0x03 and value 0x43,
// which also admits 0x40 and 0x43.
ByteClass ByteClass::of(const bool member[256]) {
    int first = -1;
    unsigned char differ = 0;
    for (int b = 0; b < 256; ++b) {
        if (!member[b]) continue;
        if (first < 0) first = b;
        differ |= static_cast<unsigned char>(b ^ first);
    }
    ByteClass c;
    // Every bit in which members differ is set on both sides of the test; with
    // no member at all the class still holds one byte, which the caller rejects.
    c.mask = differ;
    c.value = static_cast<unsigned char>((first < 0 ? 0 : first) | differ);
    return c;
}

#if defined(__SSE2__)

namespace {

// Applies ByteClass::has to sixteen bytes at once; bit k of the result answers for byte k.
inline unsigned classMask(__m128i bytes, ByteClass c) {
    __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(static_cast<char>(c.mask)));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(folded, _mm_set1_epi8(static_cast<char>(c.value)))));
}

inline __m128i load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

}  // namespace

size_t findAnyOf(const unsigned char* p, size_t from, size_t to, unsigned char a, unsigned char b, unsigned char c) {
    const __m128i va = _mm_set1_epi8(static_cast<char>(a));
    const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
    const __m128i vc = _mm_set1_epi8(static_cast<char>(c));
    size_t i = from;
    for (; i + 16 <= to; i += 16) {
        __m128i x = load(p + i);
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)), _mm_cmpeq_epi8(x, vc));
        // The lowest set bit is the earliest hit in the block.
        if (unsigned m = static_cast<unsigned>(_mm_movemask_epi8(hit))) return i + static_cast<size_t>(__builtin_ctz(m));
    }
    for (; i < to; ++i)
        if (p[i] == a || p[i] == b || p[i] == c) return i;
    return scanNone;
}

size_t findPair(const unsigned char* p, size_t from, size_t to, ByteClass first, ByteClass last, size_t gap) {
    size_t i = from;
    for (; i + 16 <= to; i += 16) {
        // Bit k survives when p[i + k] and p[i + k + gap] both match. The second load ends at p[i
        // + 15 + gap], still within the readable range because i + 16 <= to.
        unsigned m = classMask(load(p + i), first) & classMask(load(p + i + gap), last);
        if (m) return i + static_cast<size_t>(__builtin_ctz(m));
    }
    for (; i < to; ++i)
        if (first.has(p[i]) && last.has(p[i + gap])) return i;
    return scanNone;
}

size_t findPairBackward(const unsigned char* p, size_t from, size_t to, ByteClass first, ByteClass last,
                        size_t gap) {
    size_t i = to;
    // Here i is the exclusive end of what remains. Comparing with from + 16 avoids i - 16, which
    // would wrap below zero near the start.
    for (; i >= from + 16; i -= 16) {
        unsigned m = classMask(load(p + i - 16), first) & classMask(load(p + i - 16 + gap), last);
        // The highest set bit is the last hit: for m = 0x12 (bits 1 and 4) clz is 27, so the
        // offset is 4.
        if (m) return i - 16 + static_cast<size_t>(31 - __builtin_clz(m));
    }
    while (i > from) {
        --i;
        if (first.has(p[i]) && last.has(p[i + gap])) return i;
    }
    return scanNone;
}

#else

size_t findAnyOf(const unsigned char* p, size_t from, size_t to, unsigned char a, unsigned char b, unsigned char c) {
    for (size_t i = from; i < to; ++i)
        if (p[i] == a || p[i] == b || p[i] == c) return i;
    return scanNone;
}

size_t findPair(const unsigned char* p, size_t from, size_t to, ByteClass first, ByteClass last, size_t gap) {
    for (size_t i = from; i < to; ++i)
        if (first.has(p[i]) && last.has(p[i + gap])) return i;
    return scanNone;
}

size_t findPairBackward(const unsigned char* p, size_t from, size_t to, ByteClass first, ByteClass last,
                        size_t gap) {
    for (size_t i = to; i > from;)
        if (--i, first.has(p[i]) && last.has(p[i + gap])) return i;
    return scanNone;
}

#endif
