/*
 * Turns code-page bytes into what the terminal is sent, and typed Unicode characters back into
 * bytes. The table constructor does the iconv work once: first the Unicode character of each byte,
 * from that the output bytes, last a sorted inverse, so later lookups are an array access or a
 * binary search. Built tables stay in a list guarded by a mutex, and an atomic pointer names the
 * current one, so readers need no lock once a page is set.
 */
#include "platform/glyphs.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <mutex>

namespace sys {
namespace {

// The PC glyphs of 0x00-0x1F; the same in every OEM code page.
constexpr char32_t lowGlyphs[32] = {
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};
constexpr char32_t houseGlyph = U'\u2302';  // 0x7F

// Any number gets a name here, 866 as IBM866 and 1250 as CP1250; whether iconv knows it shows only
// at iconv_open.
bool iconvName(int codePage, char* name, size_t size) {
    switch (codePage) {
    case 437: case 850: case 852: case 855: case 857: case 860: case 861: case 862:
    case 863: case 864: case 865: case 866: case 869:
        std::snprintf(name, size, "IBM%d", codePage);
        return true;
    default:
        std::snprintf(name, size, "CP%d", codePage);
        return true;
    }
}

// One code-page byte to a Unicode character through iconv; 0 when undefined.
char32_t convertByte(iconv_t cd, uint8_t byte) {
    char in = static_cast<char>(byte);
    char32_t out = 0;
    char* ip = &in;
    size_t il = 1;
    char* op = reinterpret_cast<char*>(&out);
    size_t ol = sizeof out;
    // Puts the descriptor back in its initial state, so nothing from an earlier byte affects this
    // one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || ol != 0) return 0;
    return out;
}

// Box drawing and blocks for a charset without them.
char asciiStandIn(char32_t c) {
    if (c >= 0x2500 && c <= 0x257F) {
        static const char32_t horizontal[] = {0x2500, 0x2501, 0x2550, 0x2504, 0x2505, 0x2508, 0x2509, 0x254C, 0x254D};
        static const char32_t vertical[] = {0x2502, 0x2503, 0x2551, 0x2506, 0x2507, 0x250A, 0x250B, 0x254E, 0x254F};
        if (std::find(std::begin(horizontal), std::end(horizontal), c) != std::end(horizontal)) return '-';
        if (std::find(std::begin(vertical), std::end(vertical), c) != std::end(vertical)) return '|';
        return '+';
    }
    if (c >= 0x2580 && c <= 0x259F) return '#';
    return '?';
}

}  // namespace

// Writes at out[len] and moves len on by one to four, without a terminating zero; the caller
// provides the room. U+2592 gives E2 96 92.
void appendUtf8(char32_t c, char* out, uint8_t& len) {
    if (c < 0x80) {
        out[len++] = static_cast<char>(c);
    } else if (c < 0x800) {
        out[len++] = static_cast<char>(0xC0 | (c >> 6));
        out[len++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out[len++] = static_cast<char>(0xE0 | (c >> 12));
        out[len++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[len++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out[len++] = static_cast<char>(0xF0 | (c >> 18));
        out[len++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out[len++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[len++] = static_cast<char>(0x80 | (c & 0x3F));
    }
}

GlyphTable::GlyphTable(int codePage, const char* charset) : codePage_(codePage) {
    char name[32];
    // 1208 borrows the characters of 437, but codePage_ keeps 1208, so setGlyphCodePage finds this
    // table again.
    iconvName(codePage == 1208 ? 437 : codePage, name, sizeof name);
    iconv_t cd = iconv_open("UTF-32LE", name);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // If 437 cannot be opened either, bytes from 0x80 up become question marks.
        codePage_ = 437;
        cd = iconv_open("UTF-32LE", "IBM437");
    }
    for (int b = 0; b < 256; ++b) {
        char32_t u;
        if (b < 0x20) u = lowGlyphs[b];
        else if (b < 0x7F) u = static_cast<char32_t>(b);
        else if (b == 0x7F) u = houseGlyph;
        else u = cd == reinterpret_cast<iconv_t>(-1) ? U'?' : convertByte(cd, static_cast<uint8_t>(b));
        // 0x80-0x9F are control codes in Unicode, which a terminal may obey instead of drawing;
        // they and undefined bytes show as a question mark.
        if (u == 0 || (u >= 0x80 && u < 0xA0)) u = U'?';
        unicode_[b] = u;
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);

    bool utf8 = charset == nullptr || strcasecmp(charset, "UTF-8") == 0 || strcasecmp(charset, "UTF8") == 0;
    utf8Output_ = utf8;
    iconv_t to = reinterpret_cast<iconv_t>(-1);
    if (!utf8) {
        char target[64];
        std::snprintf(target, sizeof target, "%s//TRANSLIT", charset);
        to = iconv_open(target, "UTF-8");
    }
    for (int b = 0; b < 256; ++b) {
        Glyph& g = out_[b];
        g.len = 0;
        char utf[7];
        uint8_t ulen = 0;
        appendUtf8(unicode_[b], utf, ulen);
        if (utf8 || unicode_[b] < 0x80) {
            std::memcpy(g.bytes, utf, ulen);
            g.len = ulen;
            continue;
        }
        bool ok = false;
        if (to != reinterpret_cast<iconv_t>(-1)) {
            char* ip = utf;
            size_t il = ulen;
            char* op = g.bytes;
            size_t ol = sizeof g.bytes;
            iconv(to, nullptr, nullptr, nullptr, nullptr);
            ok = iconv(to, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0;
            g.len = static_cast<uint8_t>(sizeof g.bytes - ol);
            // glibc transliterates what it cannot map to '?'; box lines read better as + - |.
            if (ok && g.len == 1 && g.bytes[0] == '?') ok = false;
            for (uint8_t i = 0; ok && i < g.len; ++i)
                if (static_cast<uint8_t>(g.bytes[i]) < 0x20 || g.bytes[i] == 0x7F) ok = false;
        }
        // Also reached when the charset could not be opened; whatever a failed conversion left in
        // bytes is overwritten.
        if (!ok) {
            g.bytes[0] = asciiStandIn(unicode_[b]);
            g.len = 1;
        }
    }
    if (to != reinterpret_cast<iconv_t>(-1)) iconv_close(to);

    // Inverse: ASCII and 0x80-0xFF first, the low glyphs only where nothing else maps.
    for (int b = 0; b < 256; ++b) {
        inverse_[b] = {unicode_[b], static_cast<uint8_t>(b)};
        // Byte 0 shows as a space, like 0x20; a key beyond the Unicode range keeps it from being
        // found for a typed space.
        if (b == 0) inverse_[b].first = 0xFFFFFFFF;  // 0x00 is never typed
    }
    // In 850 the section sign is both 0x15 and 0xF5; the rank puts 0xF5 first, and fromUnicode
    // takes the first of equals. Being stable, the sort also keeps 0x3F ahead of high bytes that
    // were turned into question marks.
    std::stable_sort(inverse_.begin(), inverse_.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        auto rank = [](uint8_t x) { return x < 0x20 || x == 0x7F ? 1 : 0; };
        return rank(a.second) < rank(b.second);
    });
}

int GlyphTable::fromUnicode(char32_t c) const {
    auto it = std::lower_bound(inverse_.begin(), inverse_.end(), c,
                               [](const auto& p, char32_t v) { return p.first < v; });
    if (it == inverse_.end() || it->first != c) return -1;
    return it->second;
}

namespace {
std::mutex tablesLock;
// A deque does not move its elements when one is added at the end, so current stays valid too.
std::deque<GlyphTable> tables;  // never shrinks: readers may hold a reference
std::atomic<const GlyphTable*> current{nullptr};
}  // namespace

const char* localeCharset() {
    static const char* name = [] {
        static char buf[64] = "UTF-8";
        // Reads the user's settings from the environment without changing the program's global
        // locale; if this fails the name stays UTF-8.
        locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        if (loc != static_cast<locale_t>(0)) {
            std::snprintf(buf, sizeof buf, "%s", nl_langinfo_l(CODESET, loc));
            freelocale(loc);
        }
        return buf;
    }();
    return name;
}

// The lock is held while a table is built, and current is set only once it is complete, so no
// reader sees a half-filled table.
void setGlyphCodePage(int codePage) {
    std::lock_guard<std::mutex> lock(tablesLock);
    for (const GlyphTable& t : tables)
        if (t.codePage() == codePage) {
            current = &t;
            return;
        }
    tables.emplace_back(codePage, localeCharset());
    current = &tables.back();
}

// A reference taken here goes on showing the old page after a change, so a caller that must follow
// the change has to ask again.
const GlyphTable& glyphs() {
    const GlyphTable* t = current.load();
    if (!t) {
        setGlyphCodePage(437);
        t = current.load();
    }
    return *t;
}

int codePageFromUnicode(char32_t c) { return glyphs().fromUnicode(c); }

}  // namespace sys
