#pragma once
// Block scans for the long walks over file contents (loading a text, searching
// it, counting its lines): sixteen bytes at a time where the processor allows,
// a byte at a time elsewhere. Every function looks only at [p + from, p + to).
#include <cstddef>
#include <cstdint>

// A set of byte values given as "value once the bits of mask are set": one
// byte (mask 0), a letter in both cases (mask 0x20), or a superset of any set.
struct ByteClass {
    unsigned char mask = 0;
    unsigned char value = 0;
    bool has(unsigned char b) const { return (b | mask) == value; }
    // The smallest such class that holds every byte b with member[b] set.
    static ByteClass of(const bool member[256]);
};

constexpr size_t scanNone = ~size_t(0);

// The first i in [from, to) with p[i] equal to a, b or c; scanNone when none.
size_t findAnyOf(const unsigned char* p, size_t from, size_t to, unsigned char a, unsigned char b, unsigned char c);

// The first i in [from, to) with first.has(p[i]) and last.has(p[i + gap]), the
// candidates of a pattern gap + 1 bytes long; scanNone when none. The bytes up
// to p[to - 1 + gap] must be readable.
size_t findPair(const unsigned char* p, size_t from, size_t to, ByteClass first, ByteClass last, size_t gap);
// The same, the last such i; scanNone when none.
size_t findPairBackward(const unsigned char* p, size_t from, size_t to, ByteClass first, ByteClass last,
                        size_t gap);
