#pragma once
// Number, date and time texts shared by the panels and the tools: sizes with
// thousands separators and units, packed dates in the country's order, times in
// 12- or 24-hour form.
#include <cstdint>

#include "foundation/estring.h"

// Puts the country's thousands separator before every group of three digits
// counted from the right, never in front.
Estring insertSeparators(const char* digits);
// At most `width` characters: the value with separators, divided by 1024 with
// "K", "M", "G", "T" while it would not fit.
Estring formatSize(uint64_t value, int width);
// The same for 32-bit counts, with units K and M only.
Estring formatCount(uint32_t value, int width);
// 12-hour mode only: afternoon set above 11; hours above 12 lowered by 12; 0 -> 12.
void to12Hour(int& hour, bool& afternoon);

// "mm/dd/yy" in the country's order and separator from a packed date.
Estring formatPackedDate(uint16_t date);
// The same into out (room for 9), returning its length, 8.
int packedDateChars(uint16_t date, char* out);
// "%2d:%02d%c" (12-hour, a/p) or "%3d:%02d" (24-hour) from a packed time.
Estring formatPackedTime(uint16_t time);
// The same into out (room for 7), returning its length, 6.
int packedTimeChars(uint16_t time, char* out);
