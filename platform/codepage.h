#pragma once
// Code pages: the process code page, translation of text between code pages
// (through iconv) and the case mapping of a code page.
#include <cstddef>
#include <cstdint>
#include <string>

namespace sys {

// The process code page: the CodePage setting when it is not 0, else from the
// locale: 1208 (UTF-8) when its character set is UTF-8, otherwise by its
// language (866 ru/uk/be/bg, 852 pl/cs/sk/hu/hr/sl/ro, 857 tr, 862 he, 869 el,
// 437 en and C, 850 other languages).
unsigned processCodePage();
void setCodePageSetting(unsigned codePage);  // 0 = from the locale
// 65001 is another name for 1208; every other number is itself.
unsigned canonicalCodePage(unsigned codePage);
// Code page for a locale name such as "ru_RU.UTF-8".
unsigned codePageForLocale(const char* localeName);

// iconv name of a code page number (1208 is UTF-8); nullptr when unknown.
const char* iconvName(unsigned codePage);
bool isSingleByte(unsigned codePage);

// Translates text from one code page to another; characters the target lacks
// become '?'. 87 for an unknown code page, the host's error when its converter
// cannot be had (50 when iconv has no such conversion at hand).
unsigned translate(const std::string& text, unsigned fromCodePage, unsigned toCodePage,
                   std::string& out);
// The two halves of translate, for a caller that tells a failure of one from
// one of the other: text of a code page to code points (bytes that cannot be
// decoded become '?'), and code points to a code page.
unsigned toUnicode(const std::string& text, unsigned codePage, std::u32string& out);
unsigned fromUnicode(const std::u32string& text, unsigned codePage, std::string& out);

// The upper-case form of each byte 0-255 in a code page (identity for bytes
// without a case pair).
unsigned upperCaseMap(unsigned codePage, unsigned char table[256]);

// Unicode code point of each byte of a single-byte code page (0 for unused bytes);
// the table lives as long as the process. nullptr when the code page is unknown.
const uint32_t* codePageToUnicode(unsigned codePage);
// Byte of a single-byte code page for a code point; -1 when the code page lacks it.
int unicodeToCodePage(unsigned codePage, uint32_t codePoint);

// The form a Unicode character is compared by without regard to case: the
// upper-case form of its lower-case form, so that characters that fold
// together under simple case folding have one form (the Kelvin sign with K,
// capital sharp s with ß, the ohm sign with omega). Itself when it has none.
uint32_t upperCodePoint(uint32_t codePoint);

// UTF-8 helpers: decode one well-formed character at text[i] (advancing i), -1 for
// a malformed or overlong sequence (i then advances by one byte); encode one.
int32_t decodeUtf8(const unsigned char* text, size_t size, size_t& i);
void appendUtf8(std::string& out, uint32_t codePoint);

}  // namespace sys
