// RAR names stored twice, in the OEM code page and in RAR's encoding of the
// Unicode name: the Unicode name is listed in the process code page, each
// code of the encoding decoded; a name the encoding cannot give, or the code
// page cannot show, keeps its OEM bytes.
#include <gtest/gtest.h>

#include "archive_test_util.h"
#include "platform/codepage.h"
#include "rar_builder.h"

using namespace archive_test;

namespace {

struct NameCase {
    const char* what;
    unsigned codePage;
    std::string oem;
    std::string encoded;  // empty: addUnicode with units
    std::vector<uint16_t> units;
    std::string listed;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }

std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
}

const NameCase nameCases[] = {
    {"bytes and pairs of bytes", 1208, "????.txt", "", {0x30D5, 0x30A1, 0x30A4, 0x30EB, '.', 't', 'x', 't'},
     "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB.txt"},
    {"bytes under the high byte", 1208, "????", bytes({0x30, 0x55, 0xD5, 0xA1, 0xA4, 0xEB}), {},
     "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB"},
    {"a run of the OEM bytes", 1208, "readme.txt", bytes({0x00, 0xC0, 0x08}), {}, "readme.txt"},
    {"a run with a correction", 1208, "ABC", bytes({0x04, 0xC0, 0x81, 0xCF}), {}, "\xD0\x90\xD0\x91\xD0\x92"},
    {"a surrogate pair", 1208, "?.txt", "", {0xD83D, 0xDE00, '.', 't', 'x', 't'}, "\xF0\x9F\x98\x80.txt"},
    {"a path", 1208, "?\\x.txt", "", {0x8868, '\\', 'x', '.', 't', 'x', 't'}, "\xE8\xA1\xA8\\x.txt"},
    {"a run past the OEM name", 1208, "ab", bytes({0x00, 0xC0, 0x05}), {}, "ab"},
    {"an unpaired surrogate", 1208, "x?", "", {'x', 0xD83D}, "x?"},
    {"a character the code page has", 437, "cafe", "", {'c', 'a', 'f', 0xE9}, "caf\x82"},
    {"a character the code page lacks", 437, "\x95\x5C.txt", "", {0x8868, '.', 't', 'x', 't'}, "\x95\\.txt"},
};

class RarNames : public ::testing::TestWithParam<NameCase> {
protected:
    void TearDown() override { sys::setCodePageSetting(0); }
};

TEST_P(RarNames, TheUnicodeNameIsListed) {
    const NameCase& c = GetParam();
    sys::setCodePageSetting(c.codePage);
    RarBuilder rar;
    if (c.encoded.empty())
        rar.addUnicode(c.oem, c.units, "data\n");
    else
        rar.addEncoded(c.oem, c.encoded, "data\n");
    rar.add("plain.txt", "plain\n");
    const std::string file = rar.bytes();
    ErrorRecorder errors;
    Archive a(file.data(), file.size(), "memory", ARCHIVE_RAR);
    ASSERT_EQ(a.status, 0);
    EXPECT_TRUE(errors.messages().empty());
    std::vector<Member> listed = members(a);
    ASSERT_EQ(listed.size(), 2u);
    std::sort(listed.begin(), listed.end());
    const Member& named = listed[0].full == "plain.txt" ? listed[1] : listed[0];
    EXPECT_EQ(named.full, c.listed);
    EXPECT_EQ(named.size, 5u);
}

INSTANTIATE_TEST_SUITE_P(Encodings, RarNames, ::testing::ValuesIn(nameCases),
                         [](const ::testing::TestParamInfo<NameCase>& param) {
                             std::string n = param.param.what;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// With the flag and no zero byte the field is the name in UTF-8, as stored.
TEST(RarNamesUtf8, AFlaggedNameWithoutAZeroByteIsKept) {
    sys::setCodePageSetting(1208);
    RarBuilder rar;
    rar.add("\xE8\xA1\xA8.txt", "x");
    rar.items.back().unicodeFlag = true;
    const std::string file = rar.bytes();
    Archive a(file.data(), file.size(), "memory", ARCHIVE_RAR);
    sys::setCodePageSetting(0);
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(members(a).size(), 1u);
    EXPECT_EQ(members(a)[0].full, "\xE8\xA1\xA8.txt");
}

}  // namespace
