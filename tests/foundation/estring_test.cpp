/*
 * Pins down a string class by exact results: buffer sizes, slices, searches and comparisons. Up to
 * 20 characters and their terminator fit in a 21-byte buffer inside the object, and longer text
 * moves to the heap. Construction, assignment and appending each arrive at their own new capacity,
 * so a change to one growth rule shows up in its own test. The tests share no state and can run in
 * any order.
 */
#include "foundation/estring.h"

#include <gtest/gtest.h>

#include <string>

TEST(Estring, InlineAndHeapCapacities) {
    EXPECT_EQ(Estring().bufferCapacity(), 21u);
    EXPECT_EQ(Estring().length(), 0);
    Estring twenty(std::string(20, 'a').c_str());
    EXPECT_TRUE(twenty.isInline());
    // One character past the inline limit. The expected 43 is 2 * 21 + 1, and the copy below
    // arrives at the same size.
    Estring twentyOne(std::string(21, 'a').c_str());
    EXPECT_FALSE(twentyOne.isInline());
    EXPECT_EQ(twentyOne.bufferCapacity(), 43u);
    // The unsigned argument asks for room, not for text: 21 characters plus a terminator make 22.
    // A signed argument, as in Estring(-42) further down, is turned into digits.
    EXPECT_EQ(Estring(21u).bufferCapacity(), 22u);
    EXPECT_EQ(Estring(20u).bufferCapacity(), 21u);
    Estring copy(twentyOne);
    EXPECT_EQ(copy.bufferCapacity(), 43u);
    EXPECT_EQ(Estring(static_cast<const char*>(nullptr)).length(), 0);
}

TEST(Estring, AssignmentAddsThirtyPercentAndNeverShrinks) {
    Estring s("short");
    // 100 characters, 30 percent more and the terminator give 131. The shorter text and the null
    // that follow reuse that buffer.
    s = std::string(100, 'x').c_str();
    EXPECT_EQ(s.bufferCapacity(), 131u);
    s = "abc";
    EXPECT_EQ(s.bufferCapacity(), 131u);
    EXPECT_EQ(std::string(s.c_str()), "abc");
    s = static_cast<const char*>(nullptr);
    EXPECT_EQ(s.length(), 0);
    EXPECT_EQ(s.bufferCapacity(), 131u);
}

TEST(Estring, AppendingDoubles) {
    Estring s(std::string(20, 'a').c_str());
    // The two forms of append double different lengths. A single character gives 2 * 20 + 1 = 41
    // from the old length; the string below gives 2 * 33 + 1 = 67 from the new one.
    s += 'b';
    EXPECT_EQ(s.bufferCapacity(), 41u);
    EXPECT_EQ(s.length(), 21);
    Estring t("abc");
    t += std::string(30, 'z').c_str();
    EXPECT_EQ(t.bufferCapacity(), 67u);
    t += static_cast<const char*>(nullptr);
    EXPECT_EQ(t.length(), 33);
    // 15 and 15 characters exceed the inline 20, so the buffer moves while its own text is the
    // source. Giving up the old buffer before reading it would spoil the result.
    Estring self(std::string(15, 'q').c_str());
    self += self;                       // appending itself while growing
    EXPECT_EQ(std::string(self.c_str()), std::string(30, 'q'));
}

TEST(Estring, IndexClampsToLastByteOfBuffer) {
    Estring s("abc");
    // The inline buffer has 21 bytes, so 20 is the last index, and 100 and 1000 are brought back
    // to it. The terminator at index 3 is not touched.
    s[20u] = 'x';
    EXPECT_EQ(s[100u], 'x');
    EXPECT_EQ(&s[1000u], &s[20u]);
    EXPECT_EQ(s[1], 'b');
}

TEST(Estring, Slices) {
    struct Case { Estring got; const char* want; };
    // The less obvious rules here: a count of 0 in mid means up to the end, and padding also cuts.
    // padRight keeps the front of a long text and padLeft its tail, so "abcdefg" at width 5 gives
    // "abcde" or "cdefg".
    Case cases[] = {
        {Estring("abc").left(-1), ""},
        {Estring("abc").left(100), "abc"},
        {Estring("abc").mid(10, 2), ""},
        {Estring("abcd").mid(1, 0), "bcd"},
        {Estring("abcd").mid(1, 2), "bc"},
        {Estring("abcd").right(2), "cd"},
        {Estring("abcdefg").padRight(5), "abcde"},
        {Estring("abcdefg").padLeft(5), "cdefg"},
        {Estring("ab").padLeft(5), "   ab"},
        {Estring("ab").padRight(4), "ab  "},
        {Estring("a1\xE9").upper(), "A1\xE9"},
        {Estring("AbC\xC9").lower(), "abc\xC9"},
        {Estring("abc").dropRight(2), "a"},
        {Estring("abc").dropRight(5), ""},
        {Estring("").withBackslash(), ""},
        {Estring("C:").withBackslash(), "C:\\"},
        {Estring("C:\\").withBackslash(), "C:\\"},
        {Estring("\\").withoutBackslash(), ""},
        {Estring("C:\\").withoutBackslash(), "C:"},
        {Estring(" \t \t").trim(), ""},
        {Estring("\r\n x \x0B\x0C").trim(), "x"},
        {Estring(" x\xFF").trimRight(), " x\xFF"},
        {Estring::fromNumber(-1234567890123LL), "-1234567890123"},
        {Estring::fromNumber(255, 16), "FF"},
        {Estring::fromNumber(0), "0"},
        {Estring::fromNumber(INT64_MIN), "-9223372036854775808"},
        {Estring(-42), "-42"},
        {Estring(3, '='), "==="},
        {Estring(-3, '='), ""},
        {Estring("ab") + "cd", "abcd"},
        {"ab" + Estring("cd"), "abcd"},
        {Estring("ab") + Estring("cd"), "abcd"},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.got.c_str(), c.want);
}

TEST(Estring, FindAndFindLast) {
    Estring s("a\\b\\c");
    EXPECT_EQ(s.find('\\'), 1);
    EXPECT_EQ(s.findLast('\\'), 3);
    EXPECT_EQ(s.find('z'), -1);
    // The terminator is not part of the text, so searching for it finds nothing.
    EXPECT_EQ(s.find('\0'), -1);
    EXPECT_EQ(s.findLast('\0'), -1);
}

TEST(Estring, ComparisonsFoldOnlyAsciiLetters) {
    EXPECT_TRUE(Estring("ReadMe.TXT") == "readme.txt");
    EXPECT_FALSE(Estring("\xC9") == "\xE9");      // code-page letters compare as they are
    EXPECT_TRUE(Estring("abc") < "abcd");
    // This depends on folding to small letters: the underscore is 0x5F, below 'a' at 0x61 but
    // above 'A' at 0x41. Folding to capitals would reverse the order.
    EXPECT_TRUE(Estring("_x") < "ax");            // underscore before letters
    EXPECT_TRUE(Estring("B") > Estring("a"));
    EXPECT_TRUE(Estring("a") <= "A");
    EXPECT_TRUE(Estring("a") >= "A");
    EXPECT_TRUE(Estring("a") != "b");
}

TEST(Estring, ArraysConstructEachElement) {
    Estring table[10];
    for (auto& s : table) EXPECT_EQ(s.bufferCapacity(), 21u);
    table[3] = std::string(50, 'k').c_str();
    EXPECT_EQ(table[3].length(), 50);
}
