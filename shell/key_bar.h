#pragma once
// The function-key bar on the last screen line: ten labels chosen by the
// Shift, Ctrl and Alt keys held.
#include <cstdint>

// Row of the label table for a shift word: Shift (either) x 4 + Ctrl x 2 + Alt.
int keyBarRow(uint16_t shift);
// The ten labels of a row (0 to 7).
const char* const* keyBarLabels(int row);
// Draws the bar for the shift state and remembers which row it shows.
void drawFunctionKeyBar(uint16_t shift);
// The row drawn last, -1 before the first.
int keyBarRowShown();
void forgetKeyBar();
