/*
 * Edits one side's filter expression in a local buffer and copies it into the configuration only
 * when Enter closes the dialog, so a cancelled edit changes nothing.
 */
#include "panels/filter_dialog.h"

#include <cstdio>

#include "dialogs/dialog.h"
#include "foundation/config.h"

namespace {

constexpr int FILTER_HISTORY = 7;
constexpr int FILTER_FIELD_WIDTH = 72;
constexpr int FILTER_MAX_LENGTH = 199;

}  // namespace

bool filterDialog(int side) {
    Estring& filter = side ? config().RightFilter : config().LeftFilter;
    char buffer[FILTER_MAX_LENGTH + 1];
    // A stored filter longer than 199 characters is cut here, and Enter then stores the cut text.
    std::snprintf(buffer, sizeof buffer, "%s", filter.c_str());
    char title[32];
    std::snprintf(title, sizeof title, "Filter for %s panel", side ? "right" : "left");

    Dialog dialog(-1, 5, 76, 5 + 8 - 1, colour(COLOUR_MESSAGES));
    dialog.addStaticText(1, 0, title);
    dialog.addStringField(1, 1, true, buffer, FILTER_FIELD_WIDTH, FILTER_MAX_LENGTH, FILTER_HISTORY);
    if (dialog.run() != KEY_ENTER) return false;  // the dialog records the history as it goes
    filter = buffer;
    return true;
}
