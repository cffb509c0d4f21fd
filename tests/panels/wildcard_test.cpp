#include "panels/wildcard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct Case {
    const char* pattern;
    const char* name;
    bool match;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << "wildcardMatch(\"" << c.pattern << "\", \"" << c.name << "\") == " << c.match;
}

class WildcardTable : public ::testing::TestWithParam<Case> {};

TEST_P(WildcardTable, Matches) {
    const Case& c = GetParam();
    EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.match);
}

INSTANTIATE_TEST_SUITE_P(Cases, WildcardTable, ::testing::Values(
    // empty pattern and plain characters, case of ASCII letters ignored
    Case{"", "", true}, Case{"", "a", false}, Case{"a", "", false},
    Case{"README.TXT", "readme.txt", true}, Case{"readme.txt", "readme.tx", false},
    Case{"\x84", "\x8e", false},  // code-page letters compare as they are
    // star
    Case{"*", "", true}, Case{"*", "noext", true}, Case{"*.*", "noext", false},
    Case{"*.*", "a.b", true}, Case{"*.*", ".", true}, Case{"a*", "a", true},
    Case{"*a", "bba", true}, Case{"*a", "bab", false}, Case{"a*b*c", "axxbyyc", true},
    Case{"a*b*c", "axxbyy", false}, Case{"**", "x", true}, Case{"*x*", "abc", false},
    // question mark
    Case{"?", "", false}, Case{"?", "a", true}, Case{"??", "a", false}, Case{"a?c", "abc", true},
    // sets
    Case{"[a-c]*", "Banana", true}, Case{"[a-c]*", "cherry", true}, Case{"[a-c]*", "date", false},
    Case{"[A-C]x", "bx", true}, Case{"[^a-c]*", "date", true}, Case{"[^a-c]*", "apple", false},
    Case{"[a-z^m]", "q", true}, Case{"[a-z^m]", "m", false}, Case{"[^a-z^m]", "m", true},
    Case{"[^a-z^m]", "q", false}, Case{"[^a-z^m]", "1", true}, Case{"[x-]", "\xff", true},
    Case{"[x-]", "w", false}, Case{"[abc", "[abc", true}, Case{"[abc", "a", false},
    Case{"[]", "a", false}, Case{"[^]", "a", true}, Case{"x[0-9][0-9]", "x42", true},
    // braces
    Case{"*.{c,h}", "x.c", true}, Case{"*.{c,h}", "x.h", true}, Case{"*.{c,h}", "x.cpp", false},
    Case{"*.{c,cpp}", "x.cpp", true}, Case{"*.{c,cpp}", "x.cp", false},
    Case{"{a*,b}", "a*", true}, Case{"{a*,b}", "ab", false},  // "*" is ordinary inside
    Case{"{?x,[0-9]y}z", "7yz", true}, Case{"{ab,a}bc", "abc", true},
    Case{"*{abc,a}*bcx", "abcx", true},  // a longer alternative must not hide a shorter one
    Case{"{a,b", "{a,b", true}, Case{"{a,b", "a", false},
    Case{"{x}", "{x}", true},  // no alternative fits: "{" is compared as a character
    Case{"{,x}y", "y", true}));

TEST(Wildcard, NullArgumentsAreEmpty) {
    EXPECT_TRUE(wildcardMatch(nullptr, nullptr));
    EXPECT_TRUE(wildcardMatch("*", nullptr));
    EXPECT_FALSE(wildcardMatch(nullptr, "a"));
}

// File find with "Case sensitive" counts case in names, on its own thread only.
TEST(Wildcard, ExactCaseOnlyWhileAsked) {
    {
        ExactCaseNames exact(true);
        EXPECT_FALSE(wildcardMatch("*.C", "a.c"));
        EXPECT_TRUE(wildcardMatch("*.c", "a.c"));
        EXPECT_FALSE(wildcardMatch("[A-Z]*", "abc"));
        EXPECT_TRUE(wildcardMatch("{X,x}?", "xy"));
        {
            ExactCaseNames off(false);
            EXPECT_TRUE(wildcardMatch("*.C", "a.c"));
        }
        EXPECT_FALSE(wildcardMatch("*.C", "a.c"));
    }
    EXPECT_TRUE(wildcardMatch("*.C", "a.c"));
}

// Patterns that take exponential time with naive backtracking, and patterns deep
// enough to exhaust the stack, must finish with the right answer or a plain "no".
TEST(Wildcard, HostilePatternsFinish) {
    const std::string name(2000, 'a');
    EXPECT_FALSE(wildcardMatch("*a*a*a*a*a*a*a*a*a*a*b", name.c_str()));
    EXPECT_TRUE(wildcardMatch("*a*a*a*a*a*a*a*a*a*a*", name.c_str()));
    EXPECT_FALSE(wildcardMatch("*{a}*{a}*{a}*{a}*{a}*{a}*b", name.c_str()));

    std::string deep;
    for (int i = 0; i < 200000; ++i) deep += "*a";
    deep += "b";
    EXPECT_FALSE(wildcardMatch(deep.c_str(), name.c_str()));
    std::string braces;
    for (int i = 0; i < 100000; ++i) braces += "{a}";
    EXPECT_FALSE(wildcardMatch(braces.c_str(), name.c_str()));
}

// Brace groups with an empty alternative between stars let the recursion try
// every way of splitting the name; the table answers them in one pass.
TEST(Wildcard, NestedBraceGroupsBetweenStarsFinish) {
    std::string shape, name;
    for (int i = 0; i < 40; ++i) shape += "{,/,}*{{,h,}*{,/,}";
    for (int i = 0; i < 120; ++i) name += "{,/,}*{h,";
    EXPECT_TRUE(wildcardMatch(shape.c_str(), name.c_str()));           // every group may be empty
    EXPECT_FALSE(wildcardMatch((shape + "x").c_str(), name.c_str()));  // no "x" to end on

    // 150 groups of zero to two letters: 300 letters at most.
    std::string counted;
    for (int i = 0; i < 150; ++i) counted += "{,a,aa}";
    counted += "b";
    EXPECT_TRUE(wildcardMatch(counted.c_str(), (std::string(200, 'a') + "b").c_str()));
    EXPECT_TRUE(wildcardMatch(counted.c_str(), (std::string(300, 'A') + "B").c_str()));
    EXPECT_FALSE(wildcardMatch(counted.c_str(), (std::string(301, 'a') + "b").c_str()));
    EXPECT_FALSE(wildcardMatch(counted.c_str(), std::string(200, 'a').c_str()));
    // Sets and "?" inside and outside the groups take part as in short patterns.
    std::string mixed;
    for (int i = 0; i < 100; ++i) mixed += "{,[a-c],?x}";
    mixed += "[^a-c]";
    EXPECT_TRUE(wildcardMatch(mixed.c_str(), (std::string(99, 'b') + "zxd").c_str()));
    EXPECT_FALSE(wildcardMatch(mixed.c_str(), (std::string(99, 'b') + "zxc").c_str()));
}

// A pattern and a name that a long fuzz run found, as the wildcard target reads
// its input: the pattern up to the first NUL, the name after it.
TEST(Wildcard, FuzzReproducerOfNestedBraces) {
    const std::filesystem::path file = std::filesystem::path(VN_TESTDATA_DIR) / "fuzz" / "wildcard-nested-braces-slow";
    std::ifstream in(file, std::ios::binary);
    if (!in) GTEST_SKIP() << file << " is not at hand";
    const std::string all((std::istreambuf_iterator<char>(in)), {});
    const size_t split = all.find('\0');
    const std::string pattern = all.substr(0, split);
    std::string name = split == std::string::npos ? "readme.txt" : all.substr(split + 1);
    name = name.substr(0, name.find('\0'));
    EXPECT_FALSE(wildcardMatch(pattern.c_str(), name.c_str()));
}

}  // namespace

#include "foundation/os_services.h"
#include "panels/dir_entry.h"
#include "panels/sort_panel.h"
#include "platform/codepage.h"

namespace {

// Under UTF-8 letters beyond ASCII match, compare and sort without regard to
// case; bytes that are not UTF-8 stay themselves.
TEST(Utf8Case, MatchingComparingAndSortingFoldLetters) {
    sys::setCodePageSetting(1208);
    buildCaseTables();
    EXPECT_TRUE(wildcardMatch("*\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82*", "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2.txt"));  // привет / ПРИВЕТ
    EXPECT_TRUE(wildcardMatch("caf\xC3\x89.*", "CAF\xC3\xA9.TXT"));  // É / é
    EXPECT_FALSE(wildcardMatch("caf\xC3\x89", "cafe"));
    EXPECT_TRUE(wildcardMatch("x\xFF*", "X\xFFy"));
    // "?" and sets stand for a character, ranges in the order of the characters.
    EXPECT_TRUE(wildcardMatch("?.txt", "\xD0\xB6.txt"));                        // ж
    EXPECT_FALSE(wildcardMatch("??.txt", "\xD0\xB6.txt"));
    EXPECT_TRUE(wildcardMatch("?" "\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"));  // ?本 / 日本
    EXPECT_TRUE(wildcardMatch("[\xD0\xB0-\xD1\x8F]*", "\xD0\x96\xD1\x83\xD0\xBA"));  // [а-я]* / Жук
    EXPECT_FALSE(wildcardMatch("[\xD0\xB0-\xD0\xB5]*", "\xD0\xB6"));                  // ж after е
    {
        const ExactCaseNames exact(true);
        EXPECT_FALSE(wildcardMatch("caf\xC3\x89", "caf\xC3\xA9"));
        EXPECT_TRUE(wildcardMatch("caf?", "caf\xC3\xA9"));
    }
    EXPECT_EQ(compareNames("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"), 0);
    EXPECT_LT(compareNames("_x", "\xC3\xA9"), 0);                 // '_' first, as ever
    EXPECT_LT(compareNational("\xD0\xB0", "\xD0\x91"), 0);      // а before Б
    // Sorting agrees with the comparison, keys and all.
    const char* names[] = {"\xD0\x91\xD0\xB5\xD1\x82\xD0\xB0", "\xD0\xB0\xD0\xBB\xD1\x8C\xD1\x84\xD0\xB0", "zeta",
                           "\xD0\x90\xD0\xBB\xD1\x8C\xD1\x84\xD0\xB0\xD0\xB1"};
    DirEntry* entries[4];
    for (int i = 0; i < 4; ++i) {
        entries[i] = allocateDirEntry(names[i]);
        entries[i]->attributes = 0x20;
    }
    sortRange(SORT_NAME, entries, 4);
    EXPECT_STREQ(entries[0]->name, "zeta");
    EXPECT_STREQ(entries[1]->name, names[1]);  // альфа
    EXPECT_STREQ(entries[2]->name, names[3]);  // Альфаб
    EXPECT_STREQ(entries[3]->name, names[0]);  // Бета
    for (DirEntry* e : entries) freeDirEntry(e);
    sys::setCodePageSetting(0);
    buildCaseTables();
}

}  // namespace
