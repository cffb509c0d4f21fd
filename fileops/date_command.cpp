/*
 * Lets the user change the date and time of the entry under the cursor or of the tagged entries.
 * dateCommand unpacks a packed date and time into DateFields, which the dialog edits, and repeats
 * the dialog until the values pass validDateTime or the user leaves. The result is packed again
 * and setDateTime writes it to one name after another. The names are relative, so the current path
 * is set to the panel's before anything else touches the files.
 */
#include <cstdio>

#include "dialogs/controls.h"
#include "dialogs/dialog.h"
#include "dialogs/field_histories.h"
#include "dialogs/message_box.h"
#include "dialogs/message_lines.h"
#include "fileops/file_prompts.h"
#include "fileops/property_commands.h"
#include "foundation/os_services.h"
#include "panels/panel_state.h"
#include "platform/clock.h"
#include "platform/country.h"
#include "platform/files.h"
#include "foundation/config.h"

namespace {

// The Now button ends the dialog with this value, which must stay distinct from KEY_ENTER and
// KEY_ESC.
constexpr int KEY_NOW = 'n';

struct DateFields {
    int32_t day = 1, month = 1, year = 1980, hour = 0, minute = 0, second = 0;
    int32_t afternoon = 0;  // 12-hour mode: 0 AM, 1 PM
};

// The date holds 7 bits of years since 1980, 4 of month and 5 of day; the time 5 bits of hour, 6
// of minute and 5 of two-second steps. Date 0x5A21 is 1 January 2025, and a seconds part of 15
// means 30.
void fromPacked(uint16_t date, uint16_t time, DateFields& f) {
    f.day = date & 31;
    f.month = (date >> 5) & 15;
    f.year = (date >> 9) + 1980;
    f.hour = time >> 11;
    f.minute = (time >> 5) & 63;
    f.second = (time & 31) * 2;
}

// The afternoon flag is taken before the hour changes. Hour 0 becomes 12 AM, 12 stays 12 PM and 15
// becomes 3 PM.
void toTwelveHours(DateFields& f) {
    f.afternoon = f.hour >= 12;
    if (f.hour > 12) f.hour -= 12;
    if (f.hour == 0) f.hour = 12;
}

}  // namespace

bool validDateTime(int year, int month, int day, int hour, int minute, int second) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1980 || year > 2099 || month < 1 || month > 12) return false;
    // Within 1980 to 2099 every fourth year is a leap year, 2000 included, so no century rule is
    // needed. The month was checked above, before it serves as an index.
    const int last = month == 2 && year % 4 == 0 ? 29 : days[month - 1];
    return day >= 1 && day <= last && hour >= 0 && hour <= 23 && minute >= 0 && minute < 60 && second >= 0 &&
           second < 60;
}

// True means that the user cancelled and the remaining files must be left alone. Success, a
// vanished file and a skipped one all give false. reportError makes rc negative for cancel and
// sets giveUp for skip; otherwise the write is tried again.
bool setDateTime(const char* name, uint16_t date, uint16_t time) {
    sys::FileStatus st;
    if (sys::pathInfo(name, st) != 0) return false;  // gone meanwhile: passed over
    for (;;) {
        int rc = int(sys::setPathWriteTime(name, date, time));
        if (rc == 0) return false;
        bool giveUp = false;
        reportError(rc, giveUp, name);
        if (rc < 0) return true;
        if (giveUp) return false;
    }
}

void dateCommand(PanelState& p) {
    if (p.count == 0 || p.archive) return;
    DirEntry* cursor = p.current();
    if (p.taggedCount == 0 && (!cursor || cursor->isDotDot())) return;
    setCurrentPath(Estring(p.path));
    const bool twelve = config().TimeMode == 12;
    DateFields f;
    uint16_t date, time;
    sys::nowPacked(date, time);
    // Tagged files start from the present time, a single entry from its own.
    if (p.taggedCount == 0) {
        date = cursor->date;
        time = cursor->time;
    }
    fromPacked(date, time, f);
    if (twelve) toTwelveHours(f);

    char second[300];
    if (p.taggedCount > 0) std::snprintf(second, sizeof second, "%d file%s", p.taggedCount, p.taggedCount == 1 ? "" : "s");
    else std::snprintf(second, sizeof second, "%s", shortenPath(cursor->name, 26).c_str());

    // Each pass builds a new dialog on the same fields, so a rejected entry is shown again as
    // typed.
    for (;;) {
        Dialog d(-1, -3, 33, 12, colour(COLOUR_MESSAGES));
        d.addStaticText(1, 0, "Change date of");
        d.addStaticText(1, 1, second);
        // Date fields in the country's order.
        const unsigned order = sys::countryInfo().dateFormat;
        int32_t* values[3];
        const char* names[3];
        int widths[3];
        char hot[16] = {};
        int controls = 2;
        const char* dayMonthYear[3] = {"Day", "Mon", "Year"};
        int sequence[3] = {1, 0, 2};  // month-day-year
        if (order == sys::DATE_DMY) sequence[0] = 0, sequence[1] = 1, sequence[2] = 2;
        if (order == sys::DATE_YMD) sequence[0] = 2, sequence[1] = 1, sequence[2] = 0;
        for (int k = 0; k < 3; ++k) {
            const int which = sequence[k];
            values[k] = which == 0 ? &f.day : which == 1 ? &f.month : &f.year;
            names[k] = dayMonthYear[which];
            widths[k] = which == 2 ? 4 : 2;
        }
        for (int k = 0; k < 3; ++k) {
            d.addStaticText(6 + 6 * k, 3, names[k]);
            hot[controls++] = 0;
            d.addIntegerField(6 + 6 * k, 4, true, *values[k], widths[k], false, NO_HISTORY);
            hot[controls++] = names[k][0] == 'D' ? 'd' : names[k][0] == 'M' ? 'm' : 'y';
        }
        // In 12-hour mode the time fields move three columns left, which leaves column 21 free for
        // AM and PM.
        const int x0 = twelve ? 3 : 6;
        const char* timeNames[3] = {"Hour", "Min", "Sec"};
        int32_t* timeValues[3] = {&f.hour, &f.minute, &f.second};
        const char timeHot[3] = {'h', 'i', 's'};
        for (int k = 0; k < 3; ++k) {
            d.addStaticText(x0 + 6 * k, 6, timeNames[k]);
            hot[controls++] = 0;
            d.addIntegerField(x0 + 6 * k, 7, true, *timeValues[k], 2, false, NO_HISTORY);
            hot[controls++] = timeHot[k];
        }
        if (twelve) {
            d.addRadioButton(21, 6, true, f.afternoon, 0, "AM");
            hot[controls++] = 'a';
            d.addRadioButton(21, 7, false, f.afternoon, 1, "PM");
            hot[controls++] = 'p';
        }
        const int ok = d.addPushButton(2, 9, true, KEY_ENTER, "OK");
        hot[controls++] = 'o';
        d.addPushButton(10, 9, true, KEY_ESC, "Cancel");
        hot[controls++] = 0;
        d.addPushButton(22, 9, true, KEY_NOW, "Now");
        hot[controls++] = 'n';
        d.setHotKeys(hot, controls);
        d.setDefaultButton(ok);
        const int key = d.run();
        // Now only refills the fields; nothing is written until OK.
        if (key == KEY_NOW) {
            sys::nowPacked(date, time);
            fromPacked(date, time, f);
            if (twelve) toTwelveHours(f);
            continue;
        }
        if (key != KEY_ENTER) return;
        int hour = f.hour;
        if (twelve) {
            // Hour 99 makes validDateTime refuse the entry. Without it, 15 typed in 12-hour mode
            // would pass as a 24-hour value. Otherwise 12 AM becomes 0, 3 PM becomes 15 and 12 PM
            // stays 12. The conversion uses a copy, so f.hour keeps the typed value.
            if (f.hour < 1 || f.hour > 12) hour = 99;
            else if (f.afternoon && hour < 12) hour += 12;
            else if (!f.afternoon && hour == 12) hour = 0;
        }
        if (!validDateTime(f.year, f.month, f.day, hour, f.minute, f.second)) {
            askUser("Invalid date", "", MB_OK);
            continue;
        }
        date = sys::packDate(f.year, f.month, f.day);
        time = sys::packTime(hour, f.minute, f.second);
        break;
    }
    if (p.taggedCount == 0) {
        setDateTime(cursor->name, date, time);
        return;
    }
    // A skipped file does not end the series; only a cancel does.
    for (int i = 0; i < p.count; ++i)
        if (p.entries[i]->tagged && setDateTime(p.entries[i]->name, date, time)) break;
}
