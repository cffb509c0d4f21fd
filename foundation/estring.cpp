/*
 * A growable, zero-terminated string that keeps short texts in a buffer inside the object and
 * longer ones in a heap block it owns. The pointer text refers to one or the other, and capacity
 * counts the bytes there including the terminator. Length is not stored but measured with strlen,
 * so a zero byte ends the text. Changes go through assign and append, which replace the block when
 * it is too small; the slicing, padding and case functions build new strings and leave their
 * source alone.
 */
#include "foundation/estring.h"

#include <cstring>

namespace {

unsigned lengthOf(const char* s) { return s ? static_cast<unsigned>(std::strlen(s)) : 0; }

bool isSpace(unsigned char c) { return c == 32 || (c >= 9 && c <= 13); }

unsigned char foldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

}  // namespace

Estring::Estring() : text(inlineBuffer), capacity(inlineSize) { inlineBuffer[0] = 0; }

// The reserve leaves out the terminator, hence the extra byte and the >= test: a text of exactly
// inlineSize bytes no longer fits inline.
Estring::Estring(unsigned reserve) : Estring() {
    if (reserve >= inlineSize) takeBlock(reserve + 1);
}

Estring::Estring(const char* plain) : Estring() {
    unsigned len = lengthOf(plain);
    // A heap block starts with room for twice the text, so early appends need no new one.
    if (len >= inlineSize) takeBlock(2 * len + 1);
    if (len) std::memcpy(text, plain, len);
    text[len] = 0;
}

// Copies by content: the capacity follows from the text's length, not from the other string's
// block.
Estring::Estring(const Estring& other) : Estring(other.text) {}

// A move keeps the documented capacities: the heap block changes hands, an
// inline text is copied.
Estring::Estring(Estring&& other) noexcept : Estring() {
    if (other.isInline()) {
        std::memcpy(inlineBuffer, other.inlineBuffer, inlineSize);
    } else {
        text = other.text;
        capacity = other.capacity;
        // The source returns to its own empty buffer; otherwise both destructors would delete the
        // same block.
        other.text = other.inlineBuffer;
        other.capacity = inlineSize;
        other.inlineBuffer[0] = 0;
    }
}

// The u suffix selects the reserving constructor; a plain 20 would select this one again. Twenty
// bytes are ample, since the longest value, -2147483648, has 11 characters.
Estring::Estring(int32_t number) : Estring(20u) {
    Estring digits = fromNumber(number);
    std::memcpy(text, digits.text, digits.length() + 1);
}

Estring::Estring(int count, char fill) : Estring(static_cast<unsigned>(count < 0 ? 0 : count)) {
    unsigned n = count < 0 ? 0 : static_cast<unsigned>(count);
    std::memset(text, fill, n);
    text[n] = 0;
}

Estring::~Estring() {
    if (!isInline()) delete[] text;
}

Estring Estring::fromNumber(int64_t value, int radix) {
    if (radix < 2 || radix > 36) radix = 10;
    char buf[41];
    int pos = 40;
    buf[pos] = 0;
    bool negative = value < 0;
    // Negate as unsigned so that the most negative value has a magnitude too.
    uint64_t v = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // Digits come out lowest first and are written from right to left: 255 in radix 16 gives "FF".
    // Testing at the end makes zero yield "0" rather than nothing.
    do {
        unsigned digit = static_cast<unsigned>(v % static_cast<unsigned>(radix));
        v /= static_cast<unsigned>(radix);
        buf[--pos] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
    } while (v > 0);
    if (negative) buf[--pos] = '-';
    return Estring(buf + pos);
}

// Discards the current text; growKeeping is the variant that preserves it.
void Estring::takeBlock(unsigned newCapacity) {
    if (!isInline()) delete[] text;
    text = new char[newCapacity];
    capacity = newCapacity;
    text[0] = 0;
}

void Estring::growKeeping(unsigned newCapacity) {
    char* block = new char[newCapacity];
    // The old block must be copied before it is deleted.
    std::memcpy(block, text, std::strlen(text) + 1);
    if (!isInline()) delete[] text;
    text = block;
    capacity = newCapacity;
}

void Estring::assign(const char* src, unsigned len) {
    // A new block gets about 30 percent to spare: 100 bytes take one of 131.
    if (capacity < len + 1) {
        // The source may live in our own buffer only when it fits, so taking a
        // new block first cannot lose it.
        takeBlock(len * 13 / 10 + 1);
    }
    // The source may be a part of this very text, such as its tail, so the ranges can overlap.
    std::memmove(text, src, len);
    text[len] = 0;
}

// Adds len bytes, which must be the whole length of src, because the self-append branch copies src
// up to its terminator. Growth to twice the new total keeps repeated appends from allocating each
// time.
void Estring::append(const char* src, unsigned len) {
    unsigned own = static_cast<unsigned>(std::strlen(text));
    unsigned total = own + len;
    if (capacity < total + 1) {
        // growKeeping deletes the block src points into, so the bytes are saved first.
        if (src >= text && src < text + capacity) {
            Estring copy(src);          // appending to itself from its own buffer
            growKeeping(2 * total + 1);
            std::memcpy(text + own, copy.text, len);
            text[total] = 0;
            return;
        }
        growKeeping(2 * total + 1);
    }
    std::memmove(text + own, src, len);
    text[total] = 0;
}

Estring& Estring::operator=(const Estring& other) {
    if (this != &other) assign(other.text, lengthOf(other.text));
    return *this;
}

Estring& Estring::operator=(Estring&& other) noexcept {
    if (this == &other) return *this;
    // Takes over the other block just when it is larger than ours; otherwise the text is copied
    // and the source keeps its own. Capacity never shrinks below inlineSize, so that copy always
    // fits without allocating, as noexcept requires.
    if (other.isInline() || capacity >= other.capacity) {
        assign(other.text, lengthOf(other.text));
    } else {
        if (!isInline()) delete[] text;
        text = other.text;
        capacity = other.capacity;
        other.text = other.inlineBuffer;
        other.capacity = inlineSize;
        other.inlineBuffer[0] = 0;
    }
    return *this;
}

Estring& Estring::operator=(const char* plain) {
    // Null empties the string but keeps its block for reuse.
    if (!plain) {
        text[0] = 0;
        return *this;
    }
    assign(plain, lengthOf(plain));
    return *this;
}

Estring& Estring::operator+=(const Estring& other) {
    append(other.text, lengthOf(other.text));
    return *this;
}

Estring& Estring::operator+=(const char* plain) {
    if (plain) append(plain, lengthOf(plain));
    return *this;
}

Estring& Estring::operator+=(char byte) {
    unsigned len = static_cast<unsigned>(std::strlen(text));
    // Room is needed for the new byte and the terminator. Appending a zero byte leaves the length
    // as it was.
    if (capacity < len + 2) growKeeping(2 * len + 1);
    text[len] = byte;
    text[len + 1] = 0;
    return *this;
}

int Estring::length() const { return static_cast<int>(std::strlen(text)); }

int Estring::find(char byte) const {
    // strchr would find the terminator and report the length as a position.
    if (byte == 0) return -1;
    const char* p = std::strchr(text, byte);
    return p ? static_cast<int>(p - text) : -1;
}

int Estring::findLast(char byte) const {
    if (byte == 0) return -1;
    const char* p = std::strrchr(text, byte);
    return p ? static_cast<int>(p - text) : -1;
}

namespace {
// Copies len bytes into a new string; the callers have already clamped the range to the text.
Estring slice(const char* from, unsigned len) {
    Estring out(len);
    std::memcpy(out.text, from, len);
    out.text[len] = 0;
    return out;
}
}  // namespace

Estring Estring::left(int n) const {
    int len = length();
    if (n < 0) n = 0;
    if (n > len) n = len;
    return slice(text, static_cast<unsigned>(n));
}

// A count of 0 means the rest: on "abcdef", mid(2, 0) gives "cdef" and mid(4, 5) gives "ef". A
// position past the end gives an empty string.
Estring Estring::mid(unsigned pos, unsigned count) const {
    unsigned len = static_cast<unsigned>(length());
    if (pos > len) pos = len;
    unsigned rest = len - pos;
    // Comparing with rest avoids pos + count, which could wrap for a huge count.
    if (count == 0 || count > rest) count = rest;
    return slice(text + pos, count);
}

Estring Estring::right(unsigned n) const {
    unsigned len = static_cast<unsigned>(length());
    if (n > len) n = len;
    return slice(text + len - n, n);
}

Estring Estring::trimRight() const {
    unsigned len = static_cast<unsigned>(length());
    while (len > 0 && isSpace(static_cast<unsigned char>(text[len - 1]))) --len;
    return slice(text, len);
}

Estring Estring::trimLeft() const {
    const char* p = text;
    while (*p && isSpace(static_cast<unsigned char>(*p))) ++p;
    return Estring(p);
}

Estring Estring::trim() const { return trimLeft().trimRight(); }

// Gives exactly width bytes, cutting a longer text at its end.
Estring Estring::padRight(unsigned width) const {
    unsigned len = static_cast<unsigned>(length());
    Estring out(width);
    unsigned keep = len < width ? len : width;
    std::memcpy(out.text, text, keep);
    std::memset(out.text + keep, ' ', width - keep);
    out.text[width] = 0;
    return out;
}

// Right-aligns in width bytes. A longer text loses its beginning, so with width 3 "7" becomes "
// 7" and "12345" becomes "345".
Estring Estring::padLeft(unsigned width) const {
    unsigned len = static_cast<unsigned>(length());
    Estring out(width);
    if (len >= width) {
        std::memcpy(out.text, text + len - width, width);
    } else {
        std::memset(out.text, ' ', width - len);
        std::memcpy(out.text + width - len, text, len);
    }
    out.text[width] = 0;
    return out;
}

// Changes ASCII letters alone; other bytes pass through whatever the code page.
Estring Estring::upper() const {
    Estring out(*this);
    for (char* p = out.text; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 32);
    return out;
}

Estring Estring::lower() const {
    Estring out(*this);
    for (char* p = out.text; *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p + 32);
    return out;
}

Estring Estring::dropRight(unsigned n) const {
    unsigned len = static_cast<unsigned>(length());
    // The test keeps len - n from wrapping when more is dropped than there is.
    return slice(text, n >= len ? 0 : len - n);
}

Estring Estring::withBackslash() const {
    int len = length();
    // An empty path stays empty, since a lone backslash would name the root directory.
    if (len == 0 || text[len - 1] == '\\') return *this;
    return *this + "\\";
}

// Removes a single backslash, also from a root: "C:\" becomes "C:".
Estring Estring::withoutBackslash() const {
    int len = length();
    if (len > 0 && text[len - 1] == '\\') return left(len - 1);
    return *this;
}

// Orders by bytes with ASCII letters folded to lower case, and treats null as empty. Folding
// downwards puts '_' (0x5F) before the letters, which start at 0x61. Comparing unsigned bytes
// keeps codes above 127 after ASCII.
int Estring::compare(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        unsigned char cx = foldAscii(*x), cy = foldAscii(*y);
        if (cx != cy) return cx < cy ? -1 : 1;
        if (cx == 0) return 0;
    }
}

Estring operator+(const Estring& a, const Estring& b) {
    // Reserving the full length up front lets both appends run without another allocation.
    Estring out(static_cast<unsigned>(a.length() + b.length()));
    out += a;
    out += b;
    return out;
}

Estring operator+(const Estring& a, const char* b) {
    unsigned lb = b ? static_cast<unsigned>(std::strlen(b)) : 0;
    // Null counts as length 0 here, and += then adds nothing for it.
    Estring out(static_cast<unsigned>(a.length()) + lb + 1);
    out += a;
    out += b;
    return out;
}

Estring operator+(const char* a, const Estring& b) {
    unsigned la = a ? static_cast<unsigned>(std::strlen(a)) : 0;
    Estring out(la + static_cast<unsigned>(b.length()) + 1);
    out += a;
    out += b;
    return out;
}
