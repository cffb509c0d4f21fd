#include "foundation/os_services.h"

#include "platform/codepage.h"

namespace {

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
    for (int i = 0; i < 256; ++i) {
        upperCase[i] = mapped[i];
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

int compareNational(const char* a, const char* b) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    while (*p && *q && upperCase[*p] == upperCase[*q]) ++p, ++q;
    return int(upperCase[*p]) - int(upperCase[*q]);
}

int compareNames(const char* a, const char* b) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    while (*p && *q && upperCase[*p] == upperCase[*q]) ++p, ++q;
    int x = upperCase[*p], y = upperCase[*q];
    if (x == '_') x = 1;
    if (y == '_') y = 1;
    return x - y;
}
