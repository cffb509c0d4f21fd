#include "panels/number_format.h"

#include <cstdio>
#include <cstring>

#include "foundation/config.h"
#include "panels/country_settings.h"

Estring insertSeparators(const char* digits) {
    const int len = static_cast<int>(std::strlen(digits));
    const char sep = countrySettings().thousandsSeparator;
    Estring out(static_cast<unsigned>(len + len / 3));
    for (int i = 0; i < len; ++i) {
        if (i > 0 && (len - i) % 3 == 0) out += sep;
        out += digits[i];
    }
    return out;
}

namespace {

uint64_t powerOfTen(int n) {
    uint64_t v = 1;
    for (int i = 0; i < n && i < 19; ++i) v *= 10;
    return v;
}

Estring withUnit(uint64_t value, const char* unit) {
    Estring text = insertSeparators(Estring::fromNumber(static_cast<int64_t>(value)));
    text += unit;
    return text;
}

}  // namespace

Estring formatSize(uint64_t value, int width) {
    static const char* const units[] = {"K", "M", "G", "T"};
    const int digits = width - width / 4;
    uint64_t limit = powerOfTen(digits);
    if (value < limit) return withUnit(value, "");
    value /= 1024;
    int unit = 0;
    if (width % 4 != 0) limit /= 10;     // room for the letter
    while (value > limit && unit < 3) {
        value /= 1024;
        ++unit;
    }
    return withUnit(value, units[unit]);
}

Estring formatCount(uint32_t value, int width) {
    int digits = width - width / 4;
    if (digits > 11) digits = 11;
    if (value <= powerOfTen(digits)) return withUnit(value, "");
    if (value / 1024 > powerOfTen(digits - 1)) return withUnit(value / 1048576, "M");
    return withUnit(value / 1024, "K");
}

void to12Hour(int& hour, bool& afternoon) {
    if (config().TimeMode != 12) return;
    afternoon = hour > 11;
    if (hour > 12) hour -= 12;
    if (hour == 0) hour = 12;
}

Estring formatPackedDate(uint16_t date) {
    const int year = ((date >> 9) + 80) % 100;
    const int month = (date >> 5) & 0x0F;
    const int day = date & 0x1F;
    const CountrySettings& c = countrySettings();
    int a = month, b = day, d = year;
    if (c.dateOrder == 1) {
        a = day;
        b = month;
    } else if (c.dateOrder == 2) {
        a = year;
        b = month;
        d = day;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, c.dateFormat, a, b, d);
    return Estring(buf);
}

Estring formatPackedTime(uint16_t time) {
    int hour = time >> 11;
    const int minute = (time >> 5) & 0x3F;
    char buf[16];
    if (config().TimeMode == 12) {
        bool afternoon = false;
        to12Hour(hour, afternoon);
        std::snprintf(buf, sizeof buf, "%2d:%02d%c", hour, minute, afternoon ? 'p' : 'a');
    } else {
        std::snprintf(buf, sizeof buf, "%3d:%02d", hour, minute);
    }
    return Estring(buf);
}
