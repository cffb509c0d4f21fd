/*
 * Lets the user edit the settings in modal dialogs. The configuration and colour dialogs bind
 * controls to the live settings, so each takes a copy before the first edit and writes it back
 * unless the answer is OK. The confirmations dialog edits a local array instead and touches the
 * settings after OK. All three build their controls first and then wait in runUntilAnswer, which
 * turns the closing key into yes or no.
 */
#include "shell/config_dialogs.h"

#include <algorithm>
#include <cstring>

#include "dialogs/controls.h"
#include "dialogs/dialog.h"
#include "dialogs/field_histories.h"
#include "dialogs/help_viewer.h"
#include "foundation/config.h"
#include "foundation/display_text.h"
#include "panels/country_settings.h"
#include "panels/panel_display.h"
#include "panels/panel_state.h"
#include "screen/screen.h"
#include "shell/clock.h"
#include "shell/main_loop.h"
#include "shell/panel_commands.h"

namespace {

// CODE_CANCEL equals KEY_ESC, so the Cancel button and the Esc key give the same answer. The Help
// buttons likewise return KEY_F1.
constexpr int KEY_F1 = 1059, CODE_OK = 3201, CODE_CANCEL = KEY_ESC;

// Runs a dialog until OK or Cancel, showing help for F1 and staying open.
bool runUntilAnswer(Dialog& d, int helpTopic) {
    // F1 runs the dialog again, with no help shown when helpTopic is negative. Any other code ends
    // the loop, and whatever is not OK or Enter counts as Cancel.
    for (;;) {
        const int key = d.run();
        if (key == KEY_F1) {
            if (helpTopic >= 0) showHelp(helpTopic);
            continue;
        }
        return key == CODE_OK || key == KEY_ENTER;
    }
}

// The member pointer lets one table serve twice: to bind the edit fields and, after OK, to trim
// the same settings.
struct TextRow {
    const char* caption;
    int row;
    Estring TCONFIG::*field;
};

// Rows 5 and 8 are left out, which leaves blank lines between the groups.
const TextRow textRows[] = {
    {"Viewer:", 1, &TCONFIG::Viewer},
    {"Alternate Viewer:", 2, &TCONFIG::Viewer2},
    {"Editor:", 3, &TCONFIG::Editor},
    {"Alternate Editor:", 4, &TCONFIG::Editor2},
    {"Left Startup Directory:", 6, &TCONFIG::Left},
    {"Right Startup Directory:", 7, &TCONFIG::Right},
    {"Separate Session Prefix:", 9, &TCONFIG::Background},
    {"Tree Data Directory:", 10, &TCONFIG::TreeDir},
    {"Case Filter File Systems:", 11, &TCONFIG::CaseFilter},
    {"Path Extension:", 12, &TCONFIG::PathAppend},
};

}  // namespace

void configurationDialog() {
    TCONFIG& c = config();
    // Cancel puts back every setting exactly as it was before the dialog.
    const TCONFIG original = c;
    // The clock is off while the dialog runs. The copy above was taken with Clock still set, so
    // Cancel cannot lose it.
    const bool clockWasOn = c.Clock != 0;
    if (clockWasOn) {
        eraseClock();
        c.Clock = 0;
    }
    // The dialog offers the rows in use; the mode changes only when OK
    // leaves other rows or columns than it offered.
    if (c.Lines != 0 && c.Lines != screenRows) c.Lines = screenRows;
    const int32_t offeredLines = c.Lines;
    const uint8_t offeredUse132 = c.Use132;

    // Check boxes speak bytes; NumLock is kept as a number.
    uint8_t numLock = c.NumLock ? 1 : 0;
    Dialog d(-1, -2, 76, 19, colour(COLOUR_MESSAGES));
    d.printCentred(-1, " Configuration ");
    for (const TextRow& r : textRows) {
        // Captions are right-aligned to end in column 26, one blank before the field: "Viewer:"
        // has 7 characters and starts in column 20.
        const int len = int(std::strlen(r.caption));
        d.addStaticText(27 - len, r.row, r.caption);
        d.addEstringField(28, r.row, true, c.*(r.field), 20, NO_HISTORY);
    }
    d.addCheckBox(51, 1, true, c.AutoSave, "Auto Save", true);
    d.addCheckBox(51, 2, false, numLock, "Num Lock", true);
    d.addCheckBox(51, 3, false, c.Use132, "Use 132 columns", true);
    d.addCheckBox(51, 4, false, c.PMClip, "System clipboard", true);
    d.addCheckBox(51, 5, false, c.CtrlRDriveChng, "Ctrl-R Drv Change", true);
    d.addCheckBox(51, 6, false, c.EscPanelSwitch, "ESC Panel Switch", true);
    d.addCheckBox(51, 7, false, c.SizeCountPause, "Size Count Pause", true);
    d.addCheckBox(51, 8, false, c.DeleteToTrash, "Delete to Trash", true);
    // Each row points at the live setting, so an edited number needs no copying back after OK.
    struct NumberRow {
        const char* caption;
        int row;
        int32_t* value;
    } numbers[] = {{"Lines", 9, &c.Lines}, {"Screen Saver", 10, &c.Saver}, {"Mouse Speed", 11, &c.MouSpeed},
                   {"Scroll Delay", 12, &c.ScrollDelay}};
    for (const NumberRow& n : numbers) {
        d.addStaticText(64 - int(std::strlen(n.caption)), n.row, n.caption);
        d.addIntegerField(65, n.row, true, *n.value, 3, false, NO_HISTORY);
    }
    d.addStaticText(49, 14, "Time Mode");
    // Both buttons share TimeMode and differ in the value they stand for, 12 or 24.
    d.addRadioButton(61, 14, true, c.TimeMode, 12, "12 HR");
    d.addRadioButton(61, 15, false, c.TimeMode, 24, "24 HR");
    // Exact VGA colours, the terminal's palette, or exact where it announces
    // 24-bit colour.
    int32_t exactColours = c.ExactColours;
    // The setting is a byte while the radio buttons work on an int32_t, so they edit a local copy
    // that is stored back only after OK.
    d.addStaticText(4, 14, "Exact Colours");
    d.addRadioButton(19, 14, true, exactColours, EXACT_COLOURS_ON, "On");
    d.addRadioButton(27, 14, false, exactColours, EXACT_COLOURS_OFF, "Off");
    d.addRadioButton(36, 14, false, exactColours, EXACT_COLOURS_AUTO, "Auto");
    const int ok = d.addPushButton(23, 16, true, CODE_OK, "OK");
    d.addPushButton(31, 16, false, CODE_CANCEL, "Cancel");
    d.addPushButton(43, 16, false, KEY_F1, "Help");
    d.setDefaultButton(ok);
    const bool accepted = runUntilAnswer(d, HELP_CONFIGURATION);
    if (!accepted) {
        // Restores the whole structure at once. The edits in numLock and exactColours are locals
        // and simply lapse.
        c = original;
    } else {
        // The two local copies must be stored before anything below reads the settings.
        c.NumLock = numLock;
        c.ExactColours = static_cast<uint8_t>(exactColours);
        if (c.ExactColours != original.ExactColours) setExactColours(c.ExactColours);
        for (const TextRow& r : textRows) c.*(r.field) = (c.*(r.field)).trim();
        // Comes before the panels are re-read, so that they are read with the country settings
        // already renewed. A panel that is not showing is skipped, and panels may still be null.
        readCountrySettings();
        for (int side = 0; side < 2; ++side)
            if (panels && panels[side].showing) rereadPanel(side);
        if (c.Lines != offeredLines || c.Use132 != offeredUse132) {
            setScreenMode(c.Lines != 0 ? c.Lines : screenRows, c.Use132 != 0);
            rebuildScreen();
        }
    }
    // Runs after both answers and after any screen rebuild, so the clock is drawn on the final
    // screen.
    if (clockWasOn) {
        c.Clock = 1;
        drawClock();
    }
}

int colourDialog() {
    TCONFIG& c = config();
    // The selector edits c.Colours in place, so this copy is the only way back on Cancel.
    uint8_t saved[COLOUR_SLOT_COUNT];
    std::memcpy(saved, c.Colours, sizeof saved);
    int32_t slot = 0;
    Dialog d(-1, -2, 32, 21, colour(COLOUR_MESSAGES));
    d.printCentred(-1, " ZU/2 Colours ");
    d.addColourSelector(1, 1, true, 28, 13, colourNames, COLOUR_SLOT_COUNT, slot, 0, c.Colours);
    d.printCentred(15, "F=Foreground B=Background");
    d.printCentred(16, "Shift-F/B=Change Backwards");
    const int ok = d.addPushButton(6, 18, true, CODE_OK, "OK");
    d.addPushButton(14, 18, false, CODE_CANCEL, "Cancel");
    d.setDefaultButton(ok);
    // Topic -1 means there is no help here; F1 just runs the dialog again.
    if (!runUntilAnswer(d, -1)) {
        std::memcpy(c.Colours, saved, sizeof saved);
        return -1;
    }
    // Keeps only the low four bits of this slot, the foreground half of a VGA attribute: 0x1E
    // becomes 0x0E.
    c.Colours[COLOUR_MENU_QUICK_KEY] &= 0x0F;
    return 0;
}

void confirmationsDialog() {
    TCONFIG& c = config();
    static const struct {
        uint32_t bit;
        const char* label;
    } boxes[] = {
        {CONFIRM_DELETE_FILE, "Delete File/Empty Directory"},
        {CONFIRM_DELETE_TAGGED, "Delete Tagged Files"},
        {CONFIRM_DELETE_NON_EMPTY, "Delete Non-empty Directory"},
        {CONFIRM_QUIT, "Quit ZU/2"},
        {CONFIRM_YES_NON_EMPTY, "\"YES\" prompt for Non-Empty Directory"},
    };
    // The frame holds the longest text: the box and its gap take five
    // cells, and a blank stands before the right border.
    constexpr int boxCells = 5, narrowest = 44;
    // The longest label has 36 cells, so the width is 2 + 1 + 5 + 36 + 1 = 45, and shift is (45 -
    // 44) / 2 = 0.
    int width = narrowest;
    for (const auto& b : boxes) width = std::max(width, 2 + 1 + boxCells + displayWidth(b.label) + 1);
    const int shift = (width - narrowest) / 2;  // the buttons stay centred
    // One byte for each entry of boxes. A sixth entry would also need a larger array, both loop
    // limits, the 0x1F mask and the button row changed.
    uint8_t on[5];
    Dialog d(-1, 5, width, 5 + 14 - 1, colour(COLOUR_MESSAGES));
    d.printCentred(-1, " Confirmations ");
    for (int i = 0; i < 5; ++i) {
        // The stored bits are inverted: a set bit means the confirmation is off, so Confirmations
        // 0 shows every box checked.
        on[i] = (c.Confirmations & boxes[i].bit) ? 0 : 1;
        d.addCheckBox(1, 1 + i, i == 0, on[i], boxes[i].label, true);
    }
    const int ok = d.addPushButton(7 + shift, 7, true, CODE_OK, "OK");
    d.addPushButton(15 + shift, 7, false, CODE_CANCEL, "Cancel");
    d.addPushButton(27 + shift, 7, false, KEY_F1, "Help");
    d.setDefaultButton(ok);
    // Nothing has been written to the settings yet, so Cancel needs no restoring.
    if (!runUntilAnswer(d, HELP_CONFIRMATIONS)) return;
    // Clears the five low bits, keeps the higher ones as they are, and then sets a bit for each
    // unchecked box. A box whose bit lay outside 0x1F could not be switched on again here.
    uint32_t bits = c.Confirmations & ~uint32_t(0x1F);
    for (int i = 0; i < 5; ++i)
        if (!on[i]) bits |= boxes[i].bit;
    c.Confirmations = bits;
}
