#pragma once
// The progress of one copy or move command and its window: "Copying" or
// "Moving", the source, "to", the target, "(n of count)", a bar and the times.
#include <cstdint>
#include <memory>

#include "foundation/estring.h"

class Win;

struct CopyProgress {
    uint64_t done = 0;         // bytes copied so far (or items done)
    uint64_t total = 0;        // bytes to copy (or number of items)
    double startTime = 0;      // seconds; 0: no times are shown
    Win* window = nullptr;     // owned by the command (closeProgressWindow)
    double lastFlush = 0;      // when the terminal last saw the window
    std::shared_ptr<void> relayout;  // lays the window out again after a resize while it is open
};

// Reuses the window when it is wide enough, else makes a new one, and writes
// the verb, the two names and the item count. cutLeft keeps the last 72
// characters of each name (moves) instead of shortening them.
void setupProgressWindow(CopyProgress& p, const char* verb, const char* source, const char* target, int n,
                         int count, bool cutLeft);
// Redraws the bar and the times; sends them to the terminal a few times a second.
void showCopyProgress(CopyProgress* p);
void closeProgressWindow(CopyProgress& p);
// The times line for elapsed seconds, bytes done and bytes in all.
Estring progressTimes(double elapsed, uint64_t done, uint64_t total);
