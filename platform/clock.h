#pragma once
// Time: a millisecond counter and the packed FAT date and time (local time).
#include <cstdint>
#include <ctime>

namespace sys {

uint32_t millisecondCounter();  // monotonic, wraps like the original's 32-bit count

inline uint16_t packDate(int year, int month, int day) {
    return uint16_t(((year - 1980) << 9) | (month << 5) | day);
}
inline uint16_t packTime(int hour, int minute, int second) {
    return uint16_t((hour << 11) | (minute << 5) | (second / 2));
}

// Host time to packed local date and time; before 1980 gives 1980-01-01 00:00,
// after 2107 the last representable moment (2107-12-31 23:59:58).
void toPacked(time_t t, uint16_t& date, uint16_t& time);
// Packed local date and time to host time.
time_t fromPacked(uint16_t date, uint16_t time);
void nowPacked(uint16_t& date, uint16_t& time);

}  // namespace sys
