#pragma once
// The clock in the top right corner: "%2d:%02d" in 24-hour mode, with "a" or
// "p" behind in 12-hour mode; the colon blinks with the seconds.
#include <string>

// Width of the clock area: 6 in 12-hour mode, 5 in 24-hour mode.
int clockWidth();
// The text for a time of day.
std::string clockText(int hour, int minute, int second, bool twelveHour);
// Draws the clock now when the Clock option is on, keeping the screen cursor.
void drawClock();
// Blanks the clock area (the Clock option was switched off).
void eraseClock();
