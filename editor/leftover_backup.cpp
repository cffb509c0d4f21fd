// A backup that a save left behind (vn was stopped while rewriting the file in
// place) is offered when the file is opened again: the user may edit the
// backup's text, delete the backup, or keep both as they are.
#include <string>
#include <vector>

#include "dialogs/dialog.h"
#include "dialogs/message_lines.h"
#include "editor/text_file.h"
#include "platform/safe_write.h"
#include "screen/screen.h"
#include "foundation/config.h"

namespace {
constexpr int kOpen = 'o', kDelete = 'd', kKeep = 'k';
}

bool offerLeftoverBackup(const char* fileName, Estring& source) {
    std::vector<std::string> found = sys::leftoverBackups(fileName);
    if (found.empty()) return false;
    const std::string& newest = found.back();
    const int width = screenCols - 8 < 50 ? 50 : screenCols - 8;
    Dialog box(-1, -3, width, 6, colour(COLOUR_ERRORS));
    static const char hot[] = "  odk";
    box.addStaticText(-1, 0, "A backup from an unfinished save of this file exists:");
    const Estring shown = shortenPath(newest.c_str(), width - 4);
    box.addStaticText(-1, 1, shown);
    box.addPushButton(width / 2 - 22, 2, true, kOpen, "Open backup");
    box.addPushButton(width / 2 - 5, 2, false, kDelete, "Delete backup");
    box.addPushButton(width / 2 + 13, 2, false, kKeep, "Keep");
    box.setHotKeys(hot, 5);
    int answer = box.run();
    if (answer == KEY_ENTER) answer = kOpen;
    if (answer == kOpen) {
        source = newest.c_str();
        return true;
    }
    if (answer == kDelete)
        for (const std::string& b : found) sys::forceDelete(b);
    return false;
}
