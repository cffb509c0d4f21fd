/*
 * Formats the time of day and paints it at the right end of the top screen row. Drawing and
 * erasing both change the screen's attribute and cursor, so each notes them first and puts them
 * back last, and can run between other output.
 */
#include "shell/clock.h"

#include <cstdio>
#include <ctime>

#include "screen/screen.h"
#include "foundation/config.h"

int clockWidth() { return config().TimeMode == 12 ? 6 : 5; }

std::string clockText(int hour, int minute, int second, bool twelveHour)
{
    const char separator = second % 2 == 0 ? ':' : ' ';
    char buf[16];
    if (twelveHour) {
        const char half = hour < 12 ? 'a' : 'p';
        int h = hour % 12;
        // Hours 0 and 12 both leave 0 and show as 12: at an even second 0:05 gives "12:05a" and
        // 12:05 gives "12:05p".
        if (h == 0)
            h = 12;
        std::snprintf(buf, sizeof buf, "%2d%c%02d%c", h, separator, minute, half);
    } else {
        std::snprintf(buf, sizeof buf, "%2d%c%02d", hour, separator, minute);
    }
    return buf;
}

void drawClock()
{
    // The user screen shows the output of the commands run from its top row
    // on; the clock would stand over it.
    if (!config().Clock || screenCols < 10 || userScreenWanted())
        return;
    std::time_t now = std::time(nullptr);
    const std::tm* t = std::localtime(&now);
    if (!t)
        return;
    const std::string text = clockText(t->tm_hour, t->tm_min, t->tm_sec, config().TimeMode == 12);
    int col = 0, row = 0;
    getCursorPos(col, row);
    const uint8_t attribute = getAttribute();
    setAttribute(colour(COLOUR_CLOCK));
    putText(screenCols - clockWidth(), 0, text.c_str());
    setAttribute(attribute);
    setCursorPos(col, row);
}

void eraseClock()
{
    int col = 0, row = 0;
    getCursorPos(col, row);
    const uint8_t attribute = getAttribute();
    setAttribute(colour(COLOUR_COMMAND_LINE));
    // Ten blanks cover the clock in either mode, whichever was drawn last.
    putText(screenCols - 10, 0, "          ");
    setAttribute(attribute);
    setCursorPos(col, row);
}
