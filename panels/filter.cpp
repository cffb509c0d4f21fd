#include "platform/clock.h"
#include "panels/filter.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <ctime>

#include "foundation/estring.h"
#include "panels/wildcard.h"
#include "platform/country.h"

// Parsing and evaluation happen together, left to right, over a stack of 100
// truth values. The original kept the stack and the error flag process-wide; here
// they live in one evaluation, so a worker thread (file find) can evaluate too.
//
// Bounds: an expression that needs more than the 100 values, or nests "(" and
// "!" deeper than they allow, is faulty and false; the parse stops there, so no
// input can overrun the stack or the recursion.

namespace {

constexpr int stackSize = 100;
constexpr int nestingLimit = 200;

struct Subject {
    const char* name;
    uint64_t size;
    uint16_t attributes;
    uint16_t date;
    uint16_t time;
};

struct DateFormat {
    int order;
    char separator;
};

std::atomic<int> chosenOrder{-1};
std::atomic<char> chosenSeparator{'/'};
std::atomic<int64_t> testClock{0};

DateFormat dateFormat() {
    const int order = chosenOrder.load();
    if (order >= 0) return {order, chosenSeparator.load()};
    static const DateFormat host = [] {
        const sys::CountryInfo c = sys::countryInfo();
        return DateFormat{static_cast<int>(c.dateFormat), c.dateSeparator};
    }();
    return host;
}

inline bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

// The leading decimal number of a text, as a 32-bit conversion gives it: no
// digits give 0, an overflow gives the largest value.
int32_t leadingNumber(const char* s) {
    int64_t v = 0;
    while (isDigit(*s)) {
        v = v * 10 + (*s++ - '0');
        if (v > INT32_MAX) {
            while (isDigit(*s)) ++s;
            return INT32_MAX;
        }
    }
    return static_cast<int32_t>(v);
}

// Calendar time of a local date at 00:00:00 (day and month as they come; the
// library normalises out-of-range values).
int64_t localMidnight(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}

int64_t packedToTime(uint16_t date, uint16_t time) { return static_cast<int64_t>(sys::fromPacked(date, time)); }

int64_t parseDate(const char* value, const DateFormat& f) {
    int n[3];
    const char* q = value;
    for (int i = 0; i < 3; ++i) {
        int32_t v = leadingNumber(q);
        n[i] = v > 100000 ? 100000 : v;
        // Without a further separator the same text is read again, so missing
        // numbers repeat the last one.
        if (const char* sep = std::strchr(q, f.separator); sep && f.separator) q = sep + 1;
    }
    int year, month, day;
    switch (f.order) {
    case sys::DATE_DMY: day = n[0]; month = n[1]; year = n[2]; break;
    case sys::DATE_YMD: year = n[0]; month = n[1]; day = n[2]; break;
    default: month = n[0]; day = n[1]; year = n[2]; break;
    }
    if (year < 100) year += year <= 70 ? 2000 : 1900;
    return localMidnight(year, month, day);
}

bool compareValues(int64_t v, int64_t r, char op, char second) {
    if (second == '=' && op != '!' && v == r) return true;
    switch (op) {
    case '!': return second == '=' && v != r;
    case '<': return v < r;
    case '=': return v == r;
    case '>': return v > r;
    default: return false;
    }
}

class Evaluator {
public:
    Evaluator(const char* text, const Subject& s) : p(text ? text : ""), subject(s) {}

    FilterResult run() {
        expression();
        skipSpaces();
        if (*p) error = true;  // an unbalanced ")": the rest is not evaluated
        FilterResult r;
        r.error = error;
        r.value = !overflow && top > 0 && stack[top - 1] != 0;
        return r;
    }

private:
    const char* p;
    const Subject& subject;
    int32_t stack[stackSize];
    int top = 0;
    int nesting = 0;
    bool error = false;
    bool overflow = false;

    // Too deep: mark, and stop the parse by moving to the end of the text.
    void giveUp() {
        error = overflow = true;
        p += std::strlen(p);
    }
    void push(int32_t v) {
        if (top < stackSize) stack[top++] = v;
        else giveUp();
    }
    int32_t pop() { return top > 0 ? stack[--top] : 0; }
    void skipSpaces() {
        while (*p == ' ' || *p == '\t') ++p;
    }

    void expression() {
        term();
        for (;;) {
            skipSpaces();
            if (*p != '|') return;
            ++p;
            term();
            const int32_t right = pop();
            if (top > 0) stack[top - 1] |= right;
        }
    }

    void term() {
        factor();
        for (;;) {
            skipSpaces();
            if (*p != '&') return;
            ++p;
            factor();
            const int32_t right = pop();
            if (top > 0) stack[top - 1] &= right;
        }
    }

    void factor() {
        skipSpaces();
        if (*p == '!' || *p == '(') {
            if (++nesting > nestingLimit) {
                giveUp();
                return;
            }
            if (*p == '!') {
                ++p;
                factor();
                if (top > 0) stack[top - 1] = !stack[top - 1];
            } else {
                ++p;
                expression();
                skipSpaces();
                if (*p == ')') ++p;
                else error = true;
            }
            --nesting;
            return;
        }
        if (*p == '%') test();
        else pattern();
    }

    void pattern() {
        Estring text;
        bool quoted = false;
        for (; *p; ++p) {
            const char c = *p;
            if (c == '"') {
                quoted = !quoted;
                continue;
            }
            if (!quoted && (c == '|' || c == '&' || c == ')')) break;
            text += c;
        }
        int n = text.length();
        while (n > 0 && text[n - 1] == ' ') text[--n] = 0;
        push(wildcardMatch(text, subject.name) ? 1 : 0);
    }

    void test() {
        ++p;  // '%'
        char keyword[8];
        int k = 0;
        bool tooLong = false;
        for (; isLetter(*p); ++p) {
            if (k < 7) keyword[k++] = lowerAscii(*p);
            else tooLong = true;
        }
        keyword[k] = 0;
        skipSpaces();
        // An operator is any one character but the end and the expression's own
        // "|", "&" and ")", which a test without an operator must leave alone.
        char op = 0, second = 0;
        if (*p && *p != '|' && *p != '&' && *p != ')') {
            op = *p++;
            if (*p == '=') second = *p++;
        }
        skipSpaces();
        const DateFormat f = dateFormat();
        Estring value;
        for (; isLetter(*p) || isDigit(*p) || (*p == f.separator && f.separator); ++p) value += *p;

        int64_t v = 0, r = 0;
        const int n = value.length();
        const char last = n > 0 ? lowerAscii(value[n - 1]) : 0;
        if (tooLong) {
            error = true;
            push(0);
            return;
        }
        if (std::strcmp(keyword, "size") == 0) {
            r = leadingNumber(value);
            if (last == 'k') r *= 1024;
            else if (last == 'm') r *= 1048576;
            else if (last == 'g') r *= 1073741824;
            v = static_cast<int64_t>(subject.size);
        } else if (std::strcmp(keyword, "date") == 0) {
            r = parseDate(value, f);
            v = packedToTime(subject.date, 0);
        } else if (std::strcmp(keyword, "age") == 0) {
            r = leadingNumber(value);
            if (last == 'd') r *= 86400;
            else if (last == 'h') r *= 3600;
            else if (last == 'm') r *= 60;
            const int64_t fixed = testClock.load();
            const int64_t now = fixed ? fixed : static_cast<int64_t>(std::time(nullptr));
            v = now - packedToTime(subject.date, subject.time);
        } else if (std::strcmp(keyword, "attrib") == 0) {
            for (int i = 0; i < n; ++i) {
                switch (lowerAscii(value[i])) {
                case 'r': r |= 0x01; break;
                case 'h': r |= 0x02; break;
                case 's': r |= 0x04; break;
                case 'd': r |= 0x10; break;
                case 'a': r |= 0x20; break;
                default: break;
                }
            }
            v = subject.attributes & r;
        } else {
            error = true;
            push(0);
            return;
        }
        push(compareValues(v, r, op, second) ? 1 : 0);
    }
};

Subject subjectOf(const DirEntry& e) { return {e.name, e.size, e.attributes, e.date, e.time}; }

}  // namespace

FilterResult evaluateFilterDetailed(const char* expression, const DirEntry& entry) {
    return Evaluator(expression, subjectOf(entry)).run();
}

bool evaluateFilter(const char* expression, const DirEntry& entry) {
    return Evaluator(expression, subjectOf(entry)).run().value;
}

bool evaluateFilterName(const char* expression, const char* name) {
    const Subject s{name ? name : "", 0, 0, 0, 0};
    return Evaluator(expression, s).run().value;
}

void setFilterDateFormat(int dateOrder, char dateSeparator) {
    chosenSeparator.store(dateSeparator);
    chosenOrder.store(dateOrder < 0 || dateOrder > 2 ? 0 : dateOrder);
}

void setFilterClockForTest(int64_t now) { testClock.store(now); }
