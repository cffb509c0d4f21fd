/*
 * Folds case for names and compares them without regard to it. Under a single-byte code page this
 * goes through two 256-byte tables; under UTF-8 the comparisons and foldedName draw upper-cased
 * bytes from FoldedBytes instead. buildCaseTables sets both the tables and the flag that chooses
 * between the two ways, so it has to run again if the process code page changes.
 */
#include "foundation/os_services.h"

#include "platform/codepage.h"
#include "platform/glyphs.h"

namespace {

bool utf8Names = false;  // the process code page is UTF-8

// Before buildCaseTables runs, the tables map ASCII letters only.
struct AsciiTables {
    AsciiTables() {
        for (int i = 0; i < 256; ++i) upperCase[i] = lowerCase[i] = (unsigned char)i;
        for (int i = 'a'; i <= 'z'; ++i) {
            upperCase[i] = (unsigned char)(i - 32);
            lowerCase[i - 32] = (unsigned char)i;
        }
    }
};

}  // namespace

unsigned char upperCase[256];
unsigned char lowerCase[256];
static AsciiTables asciiTables;

void buildCaseTables() {
    unsigned char mapped[256];
    sys::upperCaseMap(sys::processCodePage(), mapped);
    utf8Names = sys::processCodePage() == 1208;
    for (int i = 0; i < 256; ++i) {
        upperCase[i] = mapped[i];
        // Starts as identity, so a code that is no other code's upper-case form stays its own
        // lower case.
        lowerCase[i] = (unsigned char)i;
    }
    // Several codes may share one upper-case form: the lowest becomes its lower case.
    for (int i = 255; i >= 0; --i)
        if (upperCase[i] != i) lowerCase[upperCase[i]] = (unsigned char)i;
}

void toUpperText(char* text) {
    for (; *text; ++text) *text = char(upperCase[(unsigned char)*text]);
}

void toLowerText(char* text) {
    for (; *text; ++text) *text = char(lowerCase[(unsigned char)*text]);
}

FoldedBytes::FoldedBytes(const char* text)
    : p_(reinterpret_cast<const unsigned char*>(text ? text : "")), utf8_(utf8Names) {}

// Decodes one character, queues the UTF-8 bytes of its upper-case form in pending_ and returns the
// first. The queue is needed because one character can yield several bytes.
int FoldedBytes::unit() {
    // A NUL is never a continuation byte: the decoder stops before the end.
    size_t i = 0;
    const int32_t u = sys::decodeUtf8(p_, 4, i);
    // A byte that does not decode passes through unchanged and alone, so malformed names still
    // compare byte by byte.
    if (u < 0) return *p_++;
    p_ += i;
    char bytes[7];
    uint8_t len = 0;
    sys::appendUtf8(char32_t(sys::upperCodePoint(uint32_t(u))), bytes, len);
    for (uint8_t k = 0; k < len; ++k) pending_[k] = static_cast<unsigned char>(bytes[k]);
    count_ = len;
    // Byte 0 is returned here, so reading resumes at index 1.
    at_ = 1;
    return pending_[0];
}

std::string foldedName(const char* text) {
    std::string out;
    FoldedBytes f(text);
    for (int c; (c = f.next()) != 0;) out += char(c);
    return out;
}

int compareNational(const char* a, const char* b) {
    if (utf8Names) {
        FoldedBytes p(a), q(b);
        int x, y;
        do x = p.next(), y = q.next();
        while (x && x == y);
        return x - y;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    while (*p && *q && upperCase[*p] == upperCase[*q]) ++p, ++q;
    return int(upperCase[*p]) - int(upperCase[*q]);
}

// Works like compareNational, but an underscore at the first difference counts as 1 and so sorts
// ahead of letters and digits. "a_b" against "a1" gives 1 - 49, negative, where the plain codes
// would give 95 - 49. The end of a name is 0, so "a" still precedes "a_".
int compareNames(const char* a, const char* b) {
    if (utf8Names) {
        FoldedBytes p(a), q(b);
        int x, y;
        do x = p.next(), y = q.next();
        while (x && x == y);
        if (x == '_') x = 1;
        if (y == '_') y = 1;
        return x - y;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    while (*p && *q && upperCase[*p] == upperCase[*q]) ++p, ++q;
    int x = upperCase[*p], y = upperCase[*q];
    if (x == '_') x = 1;
    if (y == '_') y = 1;
    return x - y;
}
