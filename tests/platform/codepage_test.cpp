#include "platform/codepage.h"
#include "platform/country.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

using namespace sys;

TEST(CodePage, TranslateThroughIconv) {
    std::string out;
    ASSERT_EQ(translate("caf\x82", 850, 1208, out), NO_ERROR);  // é
    EXPECT_EQ(out, "caf\xc3\xa9");
    ASSERT_EQ(translate(out, 1208, 1252, out), NO_ERROR);
    EXPECT_EQ(out, "caf\xe9");
    ASSERT_EQ(translate("\x8f\xa0", 866, 1251, out), NO_ERROR);  // Па
    EXPECT_EQ(out, "\xcf\xe0");
    ASSERT_EQ(translate("\xcf\xe0", 1251, 437, out), NO_ERROR);  // 437 has no Cyrillic
    EXPECT_EQ(out, "??");
    EXPECT_EQ(translate("x", 4242, 850, out), ERROR_INVALID_PARAMETER);
}

TEST(CodePage, UpperCaseMapAndLocaleChoice) {
    unsigned char upper[256];
    ASSERT_EQ(upperCaseMap(850, upper), NO_ERROR);
    EXPECT_EQ(upper[(unsigned char)'a'], 'A');
    EXPECT_EQ(upper[0x82], 0x90);  // é -> É
    EXPECT_EQ(upper[0x81], 0x9A);  // ü -> Ü
    EXPECT_EQ(upper[0xE1], 0xE1);  // ß has no single upper-case form
    ASSERT_EQ(upperCaseMap(866, upper), NO_ERROR);
    EXPECT_EQ(upper[0xA0], 0x80);  // а -> А
    struct Case { const char* locale; unsigned cp; } cases[] = {
        {"ru_RU.KOI8-R", 866}, {"pl_PL", 852}, {"tr_TR.ISO-8859-9", 857}, {"he_IL", 862}, {"el_GR", 869},
        {"de_DE.ISO-8859-1", 850}, {"en_US", 437}, {"C", 437}, {"", 437},
        // A UTF-8 character set, however it is spelt, is code page 1208.
        {"ru_RU.UTF-8", 1208}, {"en_US.utf8", 1208}, {"C.UTF-8", 1208}, {"de_DE.UTF-8@euro", 1208},
    };
    for (auto& c : cases) EXPECT_EQ(codePageForLocale(c.locale), c.cp) << c.locale;
    setCodePageSetting(852);
    EXPECT_EQ(processCodePage(), 852u);
    setCodePageSetting(65001);  // another name for UTF-8
    EXPECT_EQ(processCodePage(), 1208u);
    EXPECT_FALSE(isSingleByte(65001));
    std::string out;
    EXPECT_EQ(translate("caf\x82", 850, 65001, out), NO_ERROR);
    EXPECT_EQ(out, "caf\xc3\xa9");
    setCodePageSetting(0);
}

// Characters that fold together have one form; others keep their own.
TEST(CodePage, FormsWithoutRegardToCaseFoldTogether) {
    const struct {
        uint32_t a, b;
        bool same;
    } cases[] = {
        {U'k', U'K', true},           {0x212A, U'k', true},   // the Kelvin sign
        {0x1E9E, 0xDF, true},         {0x2126, 0x3C9, true},  // capital sharp s, the ohm sign
        {0xE9, 0xC9, true},           {0x44F, 0x42F, true},   // é É, я Я
        {0x3C2, 0x3A3, true},         {0x1F600, 0x1F600, true},
        {0xE9, U'e', false},          {0x430, U'a', false},   // no folding of marks or scripts
    };
    for (const auto& c : cases)
        EXPECT_EQ(sys::upperCodePoint(c.a) == sys::upperCodePoint(c.b), c.same) << std::hex << c.a << " " << c.b;
    EXPECT_EQ(sys::upperCodePoint(0x44F), 0x42Fu);
}

TEST(Country, CLocaleGivesMonthDayYear) {
    const char* old = std::getenv("LC_ALL");
    std::string saved = old ? old : "";
    setenv("LC_ALL", "C", 1);
    CountryInfo c = countryInfo();
    EXPECT_EQ(c.dateFormat, DATE_MDY);
    EXPECT_EQ(c.dateSeparator, '/');
    EXPECT_EQ(c.timeSeparator, ':');
    EXPECT_EQ(c.decimalSeparator, '.');
    EXPECT_EQ(c.thousandsSeparator, ',');  // empty in C
    if (old) setenv("LC_ALL", saved.c_str(), 1);
    else unsetenv("LC_ALL");
}
