/*
 * Tests the evaluator for filter expressions, which combine name patterns with conditions on size,
 * attributes, date and age. An expression is evaluated against a directory entry, or against a
 * bare name whose other fields count as zero. The detailed form also reports whether the
 * expression was faulty, apart from its truth value. Date order and the current time are global
 * settings, so the fixture sets the one before each test and resets the other afterwards.
 */
#include "panels/filter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "platform/country.h"

namespace {

// Builds an entry in a local buffer, so nothing has to be freed. The name is copied without a
// length check and must fit the buffer.
struct Entry {
    DirEntryBuffer buffer{};
    explicit Entry(const char* name, uint64_t size = 0, uint16_t attributes = 0x20,
                   uint16_t date = 0, uint16_t time = 0) {
        DirEntry& e = buffer.entry;
        e.size = size;
        e.attributes = attributes;
        e.date = date;
        e.time = time;
        std::strcpy(e.name, name);
    }
    const DirEntry& operator*() const { return buffer.entry; }
};

// The year since 1980 stands above four bits of month and five bits of day: 31 May 1999 is 19 *
// 512 + 5 * 32 + 31 = 9919.
constexpr uint16_t packDate(int y, int m, int d) { return uint16_t(((y - 1980) << 9) | (m << 5) | d); }
// Seconds are stored in steps of two, so 58 is kept as 29 and an odd second is rounded down.
constexpr uint16_t packTime(int h, int m, int s) { return uint16_t((h << 11) | (m << 5) | (s / 2)); }

int64_t localTime(int y, int mo, int d, int h, int mi, int s) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    // A negative value lets mktime find out whether summer time applies on that day.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

class Filter : public ::testing::Test {
protected:
    void SetUp() override { setFilterDateFormat(sys::DATE_DMY, '.'); }
    // Takes back the fixed time, which would otherwise stay in force for later tests.
    void TearDown() override { setFilterClockForTest(0); }
};

struct NameCase {
    const char* expression;
    const char* name;
    bool value;
};

// GoogleTest finds this function by its argument type and prints the case with it instead of its
// raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << "\"" << c.expression << "\" on \"" << c.name << "\" == " << c.value;
}

// Does not use the Filter fixture, so the date format is not set here and the cases must not
// depend on it.
class FilterNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FilterNames, Evaluates) {
    const NameCase& c = GetParam();
    EXPECT_EQ(evaluateFilterName(c.expression, c.name), c.value);
}

// For "x* | a* & *z" on "xq" the right side is false, but x* alone makes the whole true. With
// parentheses the left part is true and *z then makes it false. A faulty condition counts as
// false, so "%bogus>1 | a" can still be true through its other side.
INSTANTIATE_TEST_SUITE_P(Cases, FilterNames, ::testing::Values(
    NameCase{"*", "anything", true}, NameCase{"*.c | *.h", "a.h", true},
    NameCase{"*.c | *.h", "a.cpp", false}, NameCase{"!*.bak", "x.bak", false},
    NameCase{"!*.bak", "x.txt", true}, NameCase{"a* & *z", "abz", true},
    NameCase{"a* & *z", "abc", false},
    // "&" binds tighter than "|"; parentheses regroup
    NameCase{"x* | a* & *z", "xq", true}, NameCase{"(x* | a*) & *z", "xq", false},
    NameCase{"!(a* | b*)", "bob", false}, NameCase{"!!a*", "ab", true},
    // patterns keep inner spaces, lose trailing ones; quotes protect operators
    NameCase{"my file*", "my file.txt", true}, NameCase{"my file*   ", "my file", true},
    NameCase{"\"a|b\"", "a|b", true}, NameCase{"a|b", "a|b", false},
    NameCase{"\"(x)\"*", "(x).txt", true}, NameCase{"\"!\"x", "!x", true},
    // faulty expressions give some answer without harm
    NameCase{"(*.c", "a.c", true}, NameCase{"*.c)", "a.c", true}, NameCase{"", "a", false},
    NameCase{"%bogus>1", "a", false}, NameCase{"%bogus>1 | a", "a", true},
    NameCase{"|", "a", false}, NameCase{"&&&", "a", false}, NameCase{")(", "a", false},
    NameCase{"%", "a", false}, NameCase{"%size", "a", false}, NameCase{"%size|a", "a", true},
    NameCase{"\"unterminated", "unterminated", true}));

TEST_F(Filter, FaultsAreFlagged) {
    Entry e("a.c");
    EXPECT_FALSE(evaluateFilterDetailed("*.c | *.h", *e).error);
    // The flag is independent of the value: this same expression evaluates to true for a.c.
    EXPECT_TRUE(evaluateFilterDetailed("(*.c", *e).error);
    EXPECT_TRUE(evaluateFilterDetailed("%colour=red", *e).error);
    EXPECT_TRUE(evaluateFilterDetailed("%attribute=r", *e).error);
}

TEST_F(Filter, Size) {
    // The units are powers of 1024, so 100k is 102400 and only 102401 is greater. In the last
    // large case the number is cut to 2147483647 before g is applied, which gives just under 2^61,
    // and 2^62 is greater; the uncut number would have given nearly 2^63.
    struct {
        const char* expression;
        uint64_t size;
        bool value;
    } cases[] = {
        {"%size=0", 0, true}, {"%size=0", 1, false}, {"%size>100k", 102400, false},
        {"%size>100k", 102401, true}, {"%size>=1m", 1048576, true}, {"%size>=1M", 1048575, false},
        {"%size<1g", 1073741823, true}, {"%size<1G", 1073741824, false},
        {"%size <= 10", 10, true}, {"%size==10", 10, true}, {"%size!=10", 10, false},
        {"%size!=10", 11, true}, {"%size!10", 11, false}, {"%size=<10", 5, false},
        {"%size#10", 10, false}, {"%SIZE>5", 6, true},
        // a reference too large for 32 bits is clamped as a 32-bit conversion does
        {"%size>99999999999999999999", 3000000000ull, true},
        {"%size=2147483647", 2147483647, true}, {"%size>8589934591g", 1ull << 62, true},
        {"%size>k", 1, true},  // no digits: 0 kB
    };
    for (const auto& c : cases) {
        Entry e("f", c.size);
        EXPECT_EQ(evaluateFilter(c.expression, *e), c.value) << c.expression << " size " << c.size;
    }
}

TEST_F(Filter, Attributes) {
    // "=" asks that all named bits are set and ignores the others: RH is 0x03, which 0x23 contains
    // and 0x01 does not.
    struct {
        const char* expression;
        uint16_t attributes;
        bool value;
    } cases[] = {
        {"%attrib=RH", 0x03, true}, {"%attrib=RH", 0x01, false}, {"%attrib=rh", 0x23, true},
        {"%attrib!=A", 0x20, false}, {"%attrib!=A", 0x01, true}, {"!(%attrib=H)", 0x02, false},
        {"!(%attrib=H)", 0x20, true}, {"%attrib=S", 0x04, true}, {"%attrib=D", 0x10, true},
        {"%attrib=XYZ", 0x37, true},  // no known letter: an empty mask equals itself
    };
    for (const auto& c : cases) {
        Entry e("f", 0, c.attributes);
        EXPECT_EQ(evaluateFilter(c.expression, *e), c.value) << c.expression << " attr " << c.attributes;
    }
}

TEST_F(Filter, DateInCountryOrder) {
    // The two entries lie two seconds apart on either side of midnight, so a comparison that mixed
    // up the days would show at once.
    Entry may31("f", 0, 0, packDate(1999, 5, 31), packTime(23, 59, 58));
    Entry june1("f", 0, 0, packDate(1999, 6, 1), packTime(0, 0, 0));
    EXPECT_FALSE(evaluateFilter("%date>=1.6.99", *may31));
    EXPECT_TRUE(evaluateFilter("%date>=1.6.99", *june1));
    EXPECT_TRUE(evaluateFilter("%date=1.6.1999", *june1));  // the time of day is ignored
    EXPECT_TRUE(evaluateFilter("%date<1.6.99 & *", *may31));

    Entry y2005("f", 0, 0, packDate(2005, 5, 5));
    // A single 5 is read as 5.5.5, the fifth of May 2005.
    EXPECT_TRUE(evaluateFilter("%date=5", *y2005));       // missing numbers repeat the last
    EXPECT_TRUE(evaluateFilter("%date=5.5", *y2005));
    Entry y2070("f", 0, 0, packDate(2070, 1, 2));
    EXPECT_TRUE(evaluateFilter("%date=2.1.70", *y2070));  // 70 and below: 20xx
    // A packed date cannot go below 1980, so the entry carries that year, and a reference in 1971
    // must not equal it.
    Entry y1971("f", 0, 0, packDate(1980, 1, 2));
    EXPECT_FALSE(evaluateFilter("%date=2.1.71", *y1971)); // 71 is 1971

    setFilterDateFormat(sys::DATE_MDY, '/');
    EXPECT_TRUE(evaluateFilter("%date=6/1/99", *june1));
    // In this order 1/6/99 is the sixth of January.
    EXPECT_FALSE(evaluateFilter("%date=1/6/99", *june1));
    setFilterDateFormat(sys::DATE_YMD, '-');
    EXPECT_TRUE(evaluateFilter("%date=1999-6-1", *june1));
    EXPECT_TRUE(evaluateFilter("%date>99-5-31", *june1));
    EXPECT_FALSE(evaluateFilter("%date=99999999999-99999-99999", *june1));
}

TEST_F(Filter, AgeCountsFromNow) {
    // A fixed noon makes the ages exact: the entries are 6 days, 8 days and 3600 seconds old,
    // whatever the time zone's rules today.
    setFilterClockForTest(localTime(2024, 3, 10, 12, 0, 0));
    Entry sixDays("f", 0, 0, packDate(2024, 3, 4), packTime(12, 0, 0));
    Entry eightDays("f", 0, 0, packDate(2024, 3, 2), packTime(12, 0, 0));
    Entry oneHour("f", 0, 0, packDate(2024, 3, 10), packTime(11, 0, 0));
    EXPECT_TRUE(evaluateFilter("%age<=7d", *sixDays));
    EXPECT_FALSE(evaluateFilter("%age<=7d", *eightDays));
    EXPECT_TRUE(evaluateFilter("%age=1h", *oneHour));
    EXPECT_TRUE(evaluateFilter("%age=60m", *oneHour));
    // Without a unit the number counts seconds.
    EXPECT_TRUE(evaluateFilter("%age=3600", *oneHour));
    EXPECT_TRUE(evaluateFilter("%age>3599 & %age<3601", *oneHour));
}

TEST_F(Filter, NameOnlyEntryHasZeroFields) {
    EXPECT_TRUE(evaluateFilterName("%size=0", "x"));
    EXPECT_FALSE(evaluateFilterName("%size>0", "x"));
    EXPECT_FALSE(evaluateFilterName("%attrib=A", "x"));
}

// Nesting beyond the 100-value stack is faulty and false, never a crash.
TEST_F(Filter, DeepNestingStaysInBounds) {
    Entry e("a");
    std::string open(5000, '('), close(5000, ')');
    // Value and flag are both checked, because a fault alone does not make an expression false.
    FilterResult r = evaluateFilterDetailed((open + "a" + close).c_str(), *e);
    EXPECT_FALSE(r.value);
    EXPECT_TRUE(r.error);

    std::string chain;
    // Each round leaves a value and an open parenthesis waiting, so 300 rounds need far more than
    // 100 places, while the 40 further down fit.
    for (int i = 0; i < 300; ++i) chain += "b|(";
    r = evaluateFilterDetailed((chain + "a").c_str(), *e);
    EXPECT_TRUE(r.error);
    EXPECT_FALSE(r.value);

    // The number of negations is even, so full evaluation would give true for "a"; false shows
    // that the limit took effect.
    std::string nots(100000, '!');
    EXPECT_FALSE(evaluateFilter((nots + "a").c_str(), *e));

    // 40 levels fit
    std::string ok;
    for (int i = 0; i < 40; ++i) ok += "b|(";
    ok += "a";
    ok += std::string(40, ')');
    r = evaluateFilterDetailed(ok.c_str(), *e);
    EXPECT_TRUE(r.value);
    EXPECT_FALSE(r.error);

    // a long flat chain needs only two values at a time
    std::string flat = "a";
    // Each "b&c" is reduced before the next "|", so the stack does not grow with the length, and
    // the leading "a" keeps the result true.
    for (int i = 0; i < 10000; ++i) flat += "|b&c";
    EXPECT_TRUE(evaluateFilter(flat.c_str(), *e));
}

}  // namespace
