/*
 * Reads the monotonic clock as a 32-bit millisecond count and converts host times to and from
 * packed local dates, clamping to the packed range on the way in.
 */
#include "platform/clock.h"

#include <time.h>

namespace sys {

uint32_t millisecondCounter() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

void toPacked(time_t t, uint16_t& date, uint16_t& time) {
    struct tm tm;
    // The year field has seven bits counted from 1980, so tm_year may run from 80 to 207.
    if (!localtime_r(&t, &tm) || tm.tm_year < 80) {
        date = packDate(1980, 1, 1);
        time = 0;
        return;
    }
    if (tm.tm_year > 207) {
        date = packDate(2107, 12, 31);
        time = packTime(23, 59, 58);
        return;
    }
    // A leap second (60) would overflow the 5-bit field of two-second units.
    int sec = tm.tm_sec > 59 ? 59 : tm.tm_sec;
    date = packDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    time = packTime(tm.tm_hour, tm.tm_min, sec);
}

time_t fromPacked(uint16_t date, uint16_t time) {
    struct tm tm {};
    // For example 0x5821 gives year 44 + 80 (2024), month 1 and day 1.
    tm.tm_year = (date >> 9) + 80;
    tm.tm_mon = ((date >> 5) & 15) - 1;
    tm.tm_mday = date & 31;
    tm.tm_hour = time >> 11;
    tm.tm_min = (time >> 5) & 63;
    tm.tm_sec = (time & 31) * 2;
    // Lets mktime decide whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    return mktime(&tm);
}

void nowPacked(uint16_t& date, uint16_t& time) { toPacked(::time(nullptr), date, time); }

}  // namespace sys
