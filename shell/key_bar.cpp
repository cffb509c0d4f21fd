/*
 * Turns the shift word into one of eight rows of ten labels, draws that row and remembers its
 * number, so the main loop can tell when the keys held call for another row.
 */
#include "shell/key_bar.h"

#include "screen/screen.h"

namespace {

const char* const labels[8][10] = {
    {"1Help", "2Menu", "3View", "4Edit", "5Copy", "6RenMov", "7Mkdir", "8Delete", "9PullDn", "10Quit"},
    {"1Left", "2Right", "3View..", "4Edit..", "5DStore", "6Object", "7Find", "8Histry", "9EGA Ln", "10Tree"},
    {"1Left", "2Right", "3Name", "4Exten", "5Time", "6Size", "7Unsort", "8Revers", "9", "10"},
    {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
    {"1Manual", "2MnMenu", "3View..", "4Edit..", "5Copy", "6Rename", "7MkArch", "8DelOne", "9SavSet", "10MenuRe"},
    {"1Brief", "2Full", "3Wide", "4", "5", "6", "7FindRC", "8DirHst", "9132Col", "10"},
    {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
    {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
};

int shownRow = -1;

}  // namespace

int keyBarRow(uint16_t shift)
{
    // Shift with Alt (0x09) gives 4 + 1, so row 5.
    return ((shift & 0x03) ? 4 : 0) + ((shift & 0x04) ? 2 : 0) + ((shift & 0x08) ? 1 : 0);
}

// The mask keeps the index within 0 to 7.
const char* const* keyBarLabels(int row) { return labels[row & 7]; }

void drawFunctionKeyBar(uint16_t shift)
{
    shownRow = keyBarRow(shift);
    drawKeyBar(labels[shownRow]);
}

int keyBarRowShown() { return shownRow; }
// No shift word gives -1, so the next comparison finds a difference.
void forgetKeyBar() { shownRow = -1; }
