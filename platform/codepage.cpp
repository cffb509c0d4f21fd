/*
 * Converts text between code pages with UTF-32 as the middle form, picks the process code page,
 * and supplies upper-casing. translate runs toUnicode and then fromUnicode; both handle UTF-8 with
 * the coder here and single-byte pages with 256-entry tables, turning to a direct iconv conversion
 * when no table can be had. The tables are built on first use under tablesLock and kept for the
 * process, so pointers into them stay good. Upper-casing goes through a private UTF-8 locale, so
 * the process locale has no effect on it.
 */
#include "platform/codepage.h"

#include "platform/errors.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <locale.h>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <wctype.h>

namespace sys {

namespace {

// 0 means nothing was set, and processCodePage then goes by the locale.
std::atomic<unsigned> codePageSetting{0};

// The two directions of one page. A 0 in toUnicode marks a byte without a character, except at
// index 0, where it is the character itself.
struct CodePageTables {
    std::array<uint32_t, 256> toUnicode{};
    std::unordered_map<uint32_t, unsigned char> fromUnicode;
};

std::mutex tablesLock;
// Entries are not changed or erased once added, so the lock covers only the look-up and the build;
// callers read a table after it is released.
std::map<unsigned, std::unique_ptr<CodePageTables>> tables;

// Builds the byte -> code point table of a single-byte code page through iconv.
const CodePageTables* tablesFor(unsigned codePage) {
    if (!isSingleByte(codePage)) return nullptr;
    const char* name = iconvName(codePage);
    if (!name) return nullptr;
    // Held through the build as well, so two threads cannot build the same page twice. A failed
    // iconv_open is not remembered: the next call tries again.
    std::lock_guard<std::mutex> lock(tablesLock);
    auto it = tables.find(codePage);
    if (it != tables.end()) return it->second.get();
    iconv_t cd = iconv_open("UTF-32LE", name);
    if (cd == (iconv_t)-1) return nullptr;
    auto t = std::make_unique<CodePageTables>();
    for (unsigned b = 0; b < 256; ++b) {
        char in = char(b);
        unsigned char out[8];
        char* inp = &in;
        size_t inLeft = 1;
        char* outp = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof out;
        // Puts the converter back in its initial state, so what one byte left behind cannot affect
        // the next.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Only a byte that gives exactly one UTF-32 unit (4 bytes) is entered; the others keep 0.
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != (size_t)-1 && sizeof out - outLeft == 4) {
            uint32_t u = out[0] | out[1] << 8 | out[2] << 16 | uint32_t(out[3]) << 24;
            t->toUnicode[b] = u;
            t->fromUnicode.emplace(u, (unsigned char)b);  // the first byte wins
        }
    }
    iconv_close(cd);
    const CodePageTables* result = t.get();
    tables.emplace(codePage, std::move(t));
    return result;
}

// iconv cannot convert between the two: EINVAL means it has no such
// conversion at hand (its modules could not be loaded, say).
unsigned openFailure() { return errno == EINVAL ? ERROR_NOT_SUPPORTED : fromErrno(errno, std::string()); }

}  // namespace

// Appends to out without clearing it. Input that cannot be decoded becomes '?' and is not an
// error; error codes are for an unknown page or a converter that does not open.
unsigned toUnicode(const std::string& text, unsigned codePage, std::u32string& out) {
    if (!iconvName(codePage)) return ERROR_INVALID_PARAMETER;
    codePage = canonicalCodePage(codePage);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    if (codePage == 1208) {
        // No step in the loop header: decodeUtf8 moves i on by at least one byte, even on bad
        // input, which is what ends the loop.
        for (size_t i = 0; i < text.size();) {
            int32_t u = decodeUtf8(p, text.size(), i);
            out.push_back(u < 0 ? U'?' : char32_t(u));
        }
        return NO_ERROR;
    }
    if (const CodePageTables* t = tablesFor(codePage)) {
        // Byte 0 maps to 0 rightfully, so it is let through; any other byte with 0 in the table
        // has no character.
        for (unsigned char c : text) out.push_back(t->toUnicode[c] || !c ? t->toUnicode[c] : U'?');
        return NO_ERROR;
    }
    iconv_t cd = iconv_open("UTF-32LE", iconvName(codePage));
    if (cd == (iconv_t)-1) return openFailure();
    // Room for one 4-byte unit per input byte, and 16 bytes to spare: 3 bytes of text get 28.
    std::string buffer(text.size() * 4 + 16, '\0');
    char* inp = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* outp = buffer.data();
    size_t outLeft = buffer.size();
    // iconv stops with inp at the byte it could not take, so stepping over that byte and calling
    // again resumes right behind it.
    while (inLeft > 0) {
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == (size_t)-1) {
            if (errno == E2BIG) break;
            ++inp, --inLeft;  // an undecodable byte becomes '?'
            if (outLeft >= 4) { std::memcpy(outp, "?\0\0\0", 4); outp += 4; outLeft -= 4; }
        }
    }
    iconv_close(cd);
    for (char* q = buffer.data(); q + 4 <= outp; q += 4) {
        const unsigned char* u = reinterpret_cast<const unsigned char*>(q);
        out.push_back(char32_t(u[0] | u[1] << 8 | u[2] << 16 | uint32_t(u[3]) << 24));
    }
    return NO_ERROR;
}

unsigned fromUnicode(const std::u32string& text, unsigned codePage, std::string& out) {
    if (!iconvName(codePage)) return ERROR_INVALID_PARAMETER;
    codePage = canonicalCodePage(codePage);
    if (codePage == 1208) {
        for (char32_t u : text) appendUtf8(out, u);
        return NO_ERROR;
    }
    if (tablesFor(codePage)) {
        for (char32_t u : text) {
            // Takes tablesLock once per character; the table itself exists since the test above.
            int b = unicodeToCodePage(codePage, u);
            out.push_back(b < 0 ? '?' : char(b));
        }
        return NO_ERROR;
    }
    iconv_t cd = iconv_open(iconvName(codePage), "UTF-32LE");
    if (cd == (iconv_t)-1) return openFailure();
    // One character per call, so a character the page lacks costs one '?' and leaves its
    // neighbours alone.
    for (char32_t u : text) {
        unsigned char in[4] = {(unsigned char)u, (unsigned char)(u >> 8), (unsigned char)(u >> 16),
                               (unsigned char)(u >> 24)};
        char buf[16];
        char* inp = reinterpret_cast<char*>(in);
        size_t inLeft = 4;
        char* outp = buf;
        size_t outLeft = sizeof buf;
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == (size_t)-1) out.push_back('?');
        else out.append(buf, outp);
    }
    iconv_close(cd);
    return NO_ERROR;
}

namespace {

// Made once and kept. Null when neither locale is installed; the callers then change ASCII letters
// only.
locale_t utf8Locale() {
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
        if (!l) l = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", (locale_t)0);
        return l;
    }();
    return loc;
}

}  // namespace

// The character set is looked at before the language: "ru_RU.UTF-8" gives 1208, "ru_RU.KOI8-R"
// gives 866 by its language, and "de_DE" gives 850 as a language not in the list.
unsigned codePageForLocale(const char* localeName) {
    if (!localeName || !*localeName) return 437;
    std::string lang(localeName);
    // A UTF-8 character set makes the process code page UTF-8.
    size_t dot = lang.find('.');
    if (dot != std::string::npos) {
        // Stops before a modifier: in "de_DE.UTF-8@euro" the dot is at 5 and the "@" at 11, which
        // leaves 5 characters, "UTF-8". Without "@" the count is huge and substr takes the rest.
        std::string charset = lang.substr(dot + 1, lang.find('@', dot) - dot - 1);
        for (char& c : charset) c = char(std::tolower((unsigned char)c));
        if (charset == "utf-8" || charset == "utf8") return 1208;
    }
    lang = lang.substr(0, lang.find_first_of("_.@"));
    for (char& c : lang) c = char(std::tolower((unsigned char)c));
    if (lang == "c" || lang == "posix" || lang == "en" || lang.empty()) return 437;
    static const std::map<std::string, unsigned> byLanguage = {
        {"ru", 866}, {"uk", 866}, {"be", 866}, {"bg", 866},
        {"pl", 852}, {"cs", 852}, {"sk", 852}, {"hu", 852}, {"hr", 852}, {"sl", 852}, {"ro", 852},
        {"tr", 857}, {"he", 862}, {"iw", 862}, {"el", 869},
    };
    auto it = byLanguage.find(lang);
    return it != byLanguage.end() ? it->second : 850;
}

unsigned processCodePage() {
    if (unsigned cp = codePageSetting.load()) return cp;
    // The locale does not change while the program runs.
    static const unsigned fromLocale = [] {
        // The first variable that is not empty decides, even if a later one names another
        // language.
        for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* v = std::getenv(var);
            if (v && *v) return codePageForLocale(v);
        }
        return 437u;
    }();
    return fromLocale;
}

void setCodePageSetting(unsigned codePage) { codePageSetting = canonicalCodePage(codePage); }

unsigned canonicalCodePage(unsigned codePage) { return codePage == 65001 ? 1208 : codePage; }

// The list of supported pages: null here is what makes the conversions answer
// ERROR_INVALID_PARAMETER.
const char* iconvName(unsigned codePage) {
    switch (codePage) {
    case 437: return "IBM437";
    case 850: return "IBM850";
    case 852: return "IBM852";
    case 855: return "IBM855";
    case 857: return "IBM857";
    case 860: return "IBM860";
    case 861: return "IBM861";
    case 862: return "IBM862";
    case 863: return "IBM863";
    case 864: return "IBM864";
    case 865: return "IBM865";
    case 866: return "IBM866";
    case 869: return "IBM869";
    case 874: return "CP874";
    case 819: return "ISO-8859-1";
    case 912: return "ISO-8859-2";
    case 915: return "ISO-8859-5";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1004: return "CP1252";
    case 1208: case 65001: return "UTF-8";
    default: return nullptr;
    }
}

// Counts every named page but UTF-8 as single-byte. A multi-byte page added to iconvName must be
// excluded here too, or tablesFor would build its table from lone bytes.
bool isSingleByte(unsigned codePage) {
    return canonicalCodePage(codePage) != 1208 && iconvName(codePage) != nullptr;
}

const uint32_t* codePageToUnicode(unsigned codePage) {
    const CodePageTables* t = tablesFor(codePage);
    return t ? t->toUnicode.data() : nullptr;
}

int unicodeToCodePage(unsigned codePage, uint32_t codePoint) {
    const CodePageTables* t = tablesFor(codePage);
    if (!t) return -1;
    auto it = t->fromUnicode.find(codePoint);
    return it == t->fromUnicode.end() ? -1 : it->second;
}

// Decodes the sequence at i, which must be below size. Bad input gives -1 and moves i by one byte
// only, so a good character right after is not swallowed: E2 82 41 gives -1, -1, 'A'.
int32_t decodeUtf8(const unsigned char* s, size_t size, size_t& i) {
    unsigned char c = s[i];
    if (c < 0x80) { ++i; return c; }
    // C0 and C1 get length 0, since they could only start overlong forms. F5 and above fall into
    // the 3-byte case and are turned away by the next test.
    int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (len == 0 || c > 0xF4 || i + len > size) { ++i; return -1; }
    // The shift leaves the payload bits of the lead byte: for E2 82 AC the mask is 0x0F, and 2, 02
    // and 2C join to 0x20AC.
    uint32_t u = c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) { ++i; return -1; }
        u = u << 6 | (s[i + k] & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 would be 0), values past 0x10FFFF and surrogates.
    if ((len == 3 && u < 0x800) || (len == 4 && (u < 0x10000 || u > 0x10FFFF)) ||
        (u >= 0xD800 && u <= 0xDFFF)) {
        ++i;
        return -1;
    }
    i += len;
    return int32_t(u);
}

void appendUtf8(std::string& out, uint32_t u) {
    if (u < 0x80) out.push_back(char(u));
    else if (u < 0x800) { out.push_back(char(0xC0 | u >> 6)); out.push_back(char(0x80 | (u & 0x3F))); }
    else if (u < 0x10000) {
        out.push_back(char(0xE0 | u >> 12));
        out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(char(0x80 | (u & 0x3F)));
    } else {
        out.push_back(char(0xF0 | u >> 18));
        out.push_back(char(0x80 | ((u >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(char(0x80 | (u & 0x3F)));
    }
}

// out is replaced only on success, and text is no longer needed by then, so both may be the same
// string.
unsigned translate(const std::string& text, unsigned fromCodePage, unsigned toCodePage, std::string& out) {
    if (!iconvName(fromCodePage) || !iconvName(toCodePage)) return ERROR_INVALID_PARAMETER;
    std::u32string wide;
    if (unsigned rc = toUnicode(text, fromCodePage, wide)) return rc;
    std::string result;
    if (unsigned rc = fromUnicode(wide, toCodePage, result)) return rc;
    out = std::move(result);
    return NO_ERROR;
}

namespace {

// Up, down and up again brings characters that share a lower-case letter to one form: the Kelvin
// sign U+212A has no upper case of its own, but goes through "k" to "K".
uint32_t foldedUpper(uint32_t u, locale_t loc) {
    const auto up = [loc](uint32_t c) { return uint32_t(towupper_l(wint_t(c), loc)); };
    return up(uint32_t(towlower_l(wint_t(up(u)), loc)));
}

// The forms of the Basic Multilingual Plane, a block of 256 at a time as
// they are first asked for: three locale lookups per character are too slow
// for sorting and searching.
struct FoldBlocks {
    std::mutex building;
    std::atomic<const uint32_t*> block[256] = {};
};

}  // namespace

uint32_t upperCodePoint(uint32_t u) {
    if (u < 0x80) return u >= 'a' && u <= 'z' ? u - 32 : u;
    locale_t loc = utf8Locale();
    if (!loc) return u;
    if (u > 0xFFFF) return foldedUpper(u, loc);
    static FoldBlocks blocks;
    // The high byte picks the block, the low byte the entry: U+0431 is entry 0x31 of block 4.
    std::atomic<const uint32_t*>& slot = blocks.block[u >> 8];
    const uint32_t* forms = slot.load(std::memory_order_acquire);
    if (!forms) {
        std::lock_guard lock(blocks.building);
        // Another thread may have built the block while this one waited for the lock.
        forms = slot.load(std::memory_order_relaxed);
        if (!forms) {
            auto* made = new uint32_t[256];  // kept for the process
            for (uint32_t i = 0; i < 256; ++i) made[i] = foldedUpper((u & ~0xFFu) | i, loc);
            // Stored only when all 256 entries are filled; the release pairs with the acquire load
            // above, so a reader that sees the pointer sees the entries too.
            slot.store(made, std::memory_order_release);
            forms = made;
        }
    }
    return forms[u & 0xFF];
}

// The table is filled with the ASCII mapping first, so it is usable even when an error is
// returned.
unsigned upperCaseMap(unsigned codePage, unsigned char table[256]) {
    for (unsigned i = 0; i < 256; ++i) table[i] = (unsigned char)i;
    for (unsigned i = 'a'; i <= 'z'; ++i) table[i] = (unsigned char)(i - 32);
    if (canonicalCodePage(codePage) == 1208) return NO_ERROR;  // bytes of a multi-byte text: ASCII only
    const CodePageTables* t = tablesFor(codePage);
    if (!t) return ERROR_INVALID_PARAMETER;
    locale_t loc = utf8Locale();
    if (!loc) return NO_ERROR;
    for (unsigned i = 128; i < 256; ++i) {
        uint32_t u = t->toUnicode[i];
        if (!u) continue;
        uint32_t up = uint32_t(towupper_l(wint_t(u), loc));
        if (up == u) continue;
        // A byte whose upper case is not in the page stays as it is: in 850, "ÿ" has no "Ÿ" to go
        // to.
        int b = unicodeToCodePage(codePage, up);
        if (b >= 0) table[i] = (unsigned char)b;
    }
    return NO_ERROR;
}

}  // namespace sys
