/*
 * Turns numbers and packed dates and times into short text in the country's style. The size and
 * count functions pick a unit that suits the given width and finish through withUnit and
 * insertSeparators. The date and time functions fill a caller's buffer at fixed positions, and the
 * Estring versions wrap them.
 */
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
        // Groups are counted from the right: in "1234567" the test holds at i = 1 and i = 4,
        // giving 1,234,567 with a comma.
        if (i > 0 && (len - i) % 3 == 0) out += sep;
        out += digits[i];
    }
    return out;
}

namespace {

uint64_t powerOfTen(int n) {
    uint64_t v = 1;
    // Stops at 10^19, the largest power of ten that 64 bits hold.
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
    // Width 11 leaves 9 digits beside 2 separators: 5,000,000,000 is too long, so one division
    // makes it 4,882,812K.
    const int digits = width - width / 4;
    uint64_t limit = powerOfTen(digits);
    if (value < limit) return withUnit(value, "");
    value /= 1024;
    int unit = 0;
    // A width divisible by 4 already has that column spare: 24 gives 18 digits and 5 separators,
    // 23 characters.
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

// Outside 12-hour mode both arguments stay untouched, so the caller must initialise afternoon.
// Otherwise 0 becomes 12, and 13 becomes 1 in the afternoon.
void to12Hour(int& hour, bool& afternoon) {
    if (config().TimeMode != 12) return;
    afternoon = hour > 11;
    if (hour > 12) hour -= 12;
    if (hour == 0) hour = 12;
}

namespace {

void twoDigits(char* out, int value, char lead) {
    out[0] = value >= 10 ? static_cast<char>('0' + value / 10 % 10) : lead;
    out[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

int packedDateChars(uint16_t date, char* out) {
    // The upper 7 bits count years from 1980: 25 means 2005 and gives (25 + 80) % 100 = 5, written
    // as 05.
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
    // The country's format is always three two-digit numbers and a separator.
    twoDigits(out, a, '0');
    out[2] = c.dateSeparator;
    twoDigits(out + 3, b, '0');
    out[5] = c.dateSeparator;
    twoDigits(out + 6, d, '0');
    out[8] = '\0';
    return 8;
}

// Both modes write 6 characters and a terminator, so out needs 7 bytes; the 24-hour form starts
// with a space to match the length.
int packedTimeChars(uint16_t time, char* out) {
    int hour = time >> 11;
    const int minute = (time >> 5) & 0x3F;
    if (config().TimeMode == 12) {
        bool afternoon = false;
        to12Hour(hour, afternoon);
        twoDigits(out, hour, ' ');
        out[2] = ':';
        twoDigits(out + 3, minute, '0');
        out[5] = afternoon ? 'p' : 'a';
    } else {
        out[0] = ' ';
        twoDigits(out + 1, hour, ' ');
        out[3] = ':';
        twoDigits(out + 4, minute, '0');
    }
    out[6] = '\0';
    return 6;
}

Estring formatPackedDate(uint16_t date) {
    char buf[12];
    packedDateChars(date, buf);
    return Estring(buf);
}

Estring formatPackedTime(uint16_t time) {
    char buf[8];
    packedTimeChars(time, buf);
    return Estring(buf);
}
