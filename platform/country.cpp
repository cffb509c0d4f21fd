/*
 * Turns the host's time and numeric locale settings into one CountryInfo. For each of the two
 * categories the environment picks a locale name, a private locale object is opened from it, its
 * format strings are scanned and it is freed again, so the process-wide locale stays untouched. A
 * date, time or decimal field whose scan finds nothing usable keeps its struct default.
 */
#include "platform/country.h"

#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <string>

namespace sys {

namespace {

// An empty variable counts as unset; the order LC_ALL, category, LANG is the one setlocale uses.
const char* localeFor(const char* category) {
    for (const char* var : {"LC_ALL", category, "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return v;
    }
    return "C";
}

locale_t openLocale(int mask, const char* category) {
    locale_t l = newlocale(mask, localeFor(category), (locale_t)0);
    return l ? l : newlocale(mask, "C", (locale_t)0);
}

}  // namespace

CountryInfo countryInfo() {
    CountryInfo info;
    if (locale_t l = openLocale(LC_TIME_MASK, "LC_TIME")) {
        std::string fmt = nl_langinfo_l(D_FMT, l);
        if (fmt == "%D") fmt = "%m/%d/%y";
        if (fmt == "%F") fmt = "%Y-%m-%d";
        size_t d = fmt.find("%d"), m = fmt.find("%m"), y = fmt.find_first_of("yY");
        if (fmt.find("%e") != std::string::npos) d = fmt.find("%e");
        if (d != std::string::npos && m != std::string::npos && y != std::string::npos) {
            // For "%d.%m.%Y" the day is at 0, the month at 3 and the year at 7, so DMY; the loop
            // then skips "%d" and takes '.'.
            info.dateFormat = y < m && y < d ? DATE_YMD : d < m ? DATE_DMY : DATE_MDY;
            for (size_t i = 0; i < fmt.size(); ++i) {
                if (fmt[i] == '%') { ++i; continue; }
                if ((unsigned char)fmt[i] < 0x80) info.dateSeparator = fmt[i];
                break;
            }
        }
        std::string tfmt = nl_langinfo_l(T_FMT, l);
        size_t h = tfmt.find_first_of("HI");
        if (h != std::string::npos && h + 1 < tfmt.size() && tfmt[h + 1] != '%' &&
            (unsigned char)tfmt[h + 1] < 0x80)
            info.timeSeparator = tfmt[h + 1];
        freelocale(l);
    }
    if (locale_t l = openLocale(LC_NUMERIC_MASK, "LC_NUMERIC")) {
        const char* dec = nl_langinfo_l(RADIXCHAR, l);
        const char* thou = nl_langinfo_l(THOUSEP, l);
        // Set before the thousands separator, whose fallback depends on it.
        if (dec && std::strlen(dec) == 1) info.decimalSeparator = dec[0];
        if (thou && std::strlen(thou) == 1 && (unsigned char)thou[0] < 0x80)
            info.thousandsSeparator = thou[0];
        else
            info.thousandsSeparator = info.decimalSeparator == ',' ? '.' : ',';
        freelocale(l);
    }
    return info;
}

}  // namespace sys
