#pragma once
// Filter expressions: file-name patterns and tests on size, date, age and
// attributes combined with "|", "&", "!" and parentheses, e.g.
//   *.c | *.h          !*.bak          %size>100k & !(%attrib=H)
// The text is not compiled: each evaluation parses it again against one entry.
// Expressions are never rejected; a missing ")" or an unknown "%" keyword marks
// the expression as faulty, and the faulty part counts as false.
#include <cstdint>

#include "panels/dir_entry.h"

bool evaluateFilter(const char* expression, const DirEntry& entry);
// The same for a bare name: size, date, time and attributes are zero.
bool evaluateFilterName(const char* expression, const char* name);

// Outcome of one evaluation, for callers and tests that want to know more than
// the truth value. `error` is the error flag (missing ")", unknown keyword, or
// nesting deeper than the value stack).
struct FilterResult {
    bool value = false;
    bool error = false;
};
FilterResult evaluateFilterDetailed(const char* expression, const DirEntry& entry);

// The date order (0 month-day-year, 1 day-month-year, 2 year-month-day) and
// separator that "%date" values are read with. Until set, the host's country
// settings are used; start-up sets them from the program's country settings.
void setFilterDateFormat(int dateOrder, char dateSeparator);

// Seconds since the epoch that "%age" counts from; 0 means the real clock. For tests.
void setFilterClockForTest(int64_t now);
