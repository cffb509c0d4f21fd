/*
 * Runs the pop-up lists from which a command, a directory or a stored path is picked. Each list
 * runs its dialog in a loop, because the dialog returns at every key of interest and some keys,
 * such as help or a search, leave the list open. The choice is copied out and acted on after the
 * dialog has been destroyed. Stored paths pass through exactPath before the panel takes them,
 * while a directory from the history goes through changeDirectory and is read at once.
 */
#include "commands/history_lists.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "commands/enter_command.h"
#include "panels/change_dir.h"
#include "dialogs/dialog.h"
#include "dialogs/list_box.h"
#include "dialogs/menu_bar.h"
#include "dialogs/message_box.h"
#include "dialogs/message_lines.h"
#include "foundation/os_services.h"
#include "panels/change_directory.h"
#include "panels/dir_read_progress.h"
#include "panels/panel_state.h"
#include "platform/files.h"
#include "screen/screen.h"
#include "foundation/config.h"
#include "foundation/display_text.h"
#include "tree/histories.h"

namespace {

// A list box whose rows keep one blank column at the left edge.
class MarginListBox : public ListBox {
public:
    using ListBox::ListBox;
    // `r` counts from the first visible row, so the item is top + r. The leading blank uses one of
    // the `width` cells, which the callers allow for in the width they ask for.
    void drawRow(int r) override {
        if (r < 0 || r >= height) return;
        uint8_t attr = r == row && hasFocus() ? colour(COLOUR_MENU_HIGHLIGHT) : colour(COLOUR_MENU);
        dialog->print(x, y + r, padCells(std::string(" ") + itemText(top + r), width).c_str(), attr);
    }
};

// Rounds up to an even number: 7 gives 8, and 8 stays 8.
int evenUp(int n) { return (n + 1) & ~1; }
int clampTo(int n, int low, int high) { return n < low ? low : (n > high ? high : n); }

// Measured in screen cells, not bytes, as the result sizes the box. An empty list gives 0.
int longestEntry(const EstringStore& list) {
    int longest = 0;
    for (int32_t i = 0; i < list.count; ++i) {
        int n = displayWidth(historyEntry(list, i));
        if (n > longest) longest = n;
    }
    return longest;
}

void showListHelp() {
    if (menuHooks().showHelp) menuHooks().showHelp(HISTORY_HELP_TOPIC);
}

// Tries each start in `text` in turn; an empty `part` matches everything. Bytes are cast to
// uint8_t before the table lookup, because a plain char above 127 could be a negative index.
bool containsNoCase(const char* text, const char* part) {
    if (!*part) return true;
    for (; *text; ++text) {
        const char* a = text;
        const char* b = part;
        while (*a && *b && upperCase[static_cast<uint8_t>(*a)] == upperCase[static_cast<uint8_t>(*b)]) ++a, ++b;
        if (!*b) return true;
    }
    return false;
}

// The text the searches of the " History " list look for.
Estring& searchText() {
    // Static, so that Alt+F7 and Shift+F7 can repeat a search without asking, even after the list
    // was closed and opened again.
    static Estring text;
    return text;
}

bool askSearchText() {
    Dialog d(-1, -2, 60, 4, colour(COLOUR_MESSAGES));
    d.addStaticText(1, 0, "Search:");
    d.addEstringField(1, 1, true, searchText(), 55, 0);
    return d.run() == KEY_ENTER;
}

// Looks from entry `from` in steps of `step` for one containing the search
// text; selects it or says that there is none.
void searchHistory(const EstringStore& list, int32_t& selected, int32_t from, int step) {
    if (searchText().empty()) return;
    // The search does not wrap round. A start outside the list, such as one past the last entry
    // for Alt+F7, skips the loop and goes straight to the message.
    for (int32_t i = from; i >= 0 && i < list.count; i += step)
        if (containsNoCase(historyEntry(list, i), searchText())) {
            selected = i;
            return;
        }
    messageBox("String not found", "", MB_OK | MB_NOTICE);
}

}  // namespace

int commandHistoryList(PanelState* both, int side, std::string& commandLine, int maxLength) {
    EstringStore& list = histories().commands;
    if (list.count == 0) return 0;
    // A longest entry of 21 cells gives 22 + 2 = 24 columns. On an 80-column screen the width
    // stops at 74.
    int width = std::min(evenUp(std::max(longestEntry(list), 8)) + 2, screenCols - 6);
    int height = std::min(static_cast<int>(list.count), screenRows - 6);
    int32_t selected = list.count - 1;
    int key = KEY_ESC;
    std::string chosen;
    {
        // The inner block destroys the dialog before the chosen command runs.
        Dialog d(-1, -2, width + 2, height + 2, colour(COLOUR_MENU));
        d.printCentred(-1, " History ");
        d.addControl(new MarginListBox(&d, 0, 0, true, width, height, list, selected, -1));
        for (;;) {
            key = d.run();
            if (key == KEY_ENTER || key == HISTORY_KEY_ALT_ENTER || key == HISTORY_KEY_CTRL_ENTER ||
                key == KEY_ESC)
                break;
            if (key == HISTORY_KEY_F1) {
                showListHelp();
            } else if (key == HISTORY_KEY_F7) {
                // F7 begins at the selected entry itself and goes towards the start of the list.
                // The two repeat keys begin one entry further on, or they would find the same
                // entry again.
                if (askSearchText()) searchHistory(list, selected, selected, -1);
            } else if (key == HISTORY_KEY_ALT_F7) {
                searchHistory(list, selected, selected + 1, 1);
            } else if (key == HISTORY_KEY_SHIFT_F7 || key == int(HISTORY_KEY_SHIFT_F7) + int(KEY_SHIFTED)) {
                searchHistory(list, selected, selected - 1, -1);
            }
        }
        // A copy is needed: enterCommand adds to this same history while it still uses the text.
        chosen = historyEntry(list, selected);
        d.result = KEY_ESC;
    }
    switch (key) {
    case KEY_ENTER:
    case HISTORY_KEY_ALT_ENTER:
        enterCommand(both, side, chosen, key == HISTORY_KEY_ALT_ENTER);
        return 2;
    case HISTORY_KEY_CTRL_ENTER:
        // The cut falls between whole characters, so the result may be a little shorter than
        // maxLength. A negative maxLength means no limit.
        if (maxLength >= 0) chosen.resize(wholeCharsWithin(chosen, static_cast<size_t>(maxLength)));
        commandLine = chosen;
        return 1;
    default:
        return 0;
    }
}

bool directoryHistoryList(PanelState* both, int side) {
    EstringStore& list = histories().directories;
    if (list.count == 0) return false;
    // A longest entry of 10 cells gives the minimum of 21 columns; one of 90 on an 80-column
    // screen gives 74.
    int width = clampTo(longestEntry(list), 21, screenCols - 6);
    int height = std::min(static_cast<int>(list.count), screenRows - 5);
    int32_t selected = list.count - 1;
    int key = KEY_ESC;
    std::string chosen;
    {
        Dialog d(-1, -2, width + 2, height + 2, colour(COLOUR_MENU));
        d.printCentred(-1, " Directory History ");
        d.addListBoxFromList(0, 0, true, width, height, list, selected, -1);
        for (;;) {
            key = d.run();
            if (key == KEY_ENTER || key == KEY_ESC) break;
            if (key == HISTORY_KEY_F1) showListHelp();
        }
        chosen = historyEntry(list, selected);
        d.result = KEY_ESC;
    }
    if (key != KEY_ENTER) return false;
    PanelState& p = both[side];
    if (!changeDirectory(p, chosen.c_str())) {
        messageBox("Invalid directory", chosen.c_str(), MB_OK);
        return false;
    }
    // The old cursor position belongs to the listing being left, so it is reset before the empty
    // name makes changePanelDir read the new directory.
    p.top = 0;
    p.cursorRow = 0;
    p.cursorDepth = -1;
    changePanelDir(both, side, "");
    return true;
}

namespace {

enum StoredPathAction { SP_LEAVE, SP_USE, SP_INS, SP_DEL };

// One showing of the " Stored Paths " list; the slot acted on in `slot`.
StoredPathAction runStoredPaths(int32_t& slot) {
    int longest = 0;
    for (int i = 0; i < STORED_DIRECTORY_COUNT; ++i)
        longest = std::max(longest, displayWidth(storedDirectory(i).c_str()));
    // The six extra columns hold the left margin, the four characters of "0 - " and one spare. A
    // longest path of 33 cells gives 34 + 6 = 40; paths beyond 70 cells are shortened.
    const int textWidth = evenUp(clampTo(longest, 16, 70)) + 6;
    std::vector<Estring> lines;
    for (int i = 0; i < STORED_DIRECTORY_COUNT; ++i) {
        const Estring& path = storedDirectory(i);
        Estring shown = path.empty() ? Estring("Empty") : shortenPath(path, textWidth - 6);
        char head[8];
        std::snprintf(head, sizeof head, "%d - ", i);
        lines.push_back(Estring(head) + shown);
    }
    std::vector<const char*> texts;
    // These pointers lead into `lines`, so they are taken once it is complete and it must outlive
    // the dialog.
    for (const Estring& s : lines) texts.push_back(s.c_str());

    Dialog d(-1, -2, textWidth + 2, 12, colour(COLOUR_MENU));
    d.printCentred(-1, " Stored Paths ");
    d.addControl(new MarginListBox(&d, 0, 0, true, textWidth, STORED_DIRECTORY_COUNT, texts.data(),
                                   STORED_DIRECTORY_COUNT, slot, -1));
    StoredPathAction action = SP_LEAVE;
    for (;;) {
        int key = d.run();
        if (key == KEY_ESC) break;
        if (key >= '0' && key <= '9') {
            // A digit also moves the selection: '7' selects slot 7. If that slot is empty the list
            // stays open there.
            slot = key - '0';
            if (!storedDirectory(slot).empty()) {
                action = SP_USE;
                break;
            }
            continue;
        }
        if (key == KEY_ENTER && !storedDirectory(slot).empty()) {
            action = SP_USE;
            break;
        }
        if (key == KEY_INS) {
            action = SP_INS;
            break;
        }
        if (key == KEY_DEL) {
            action = SP_DEL;
            break;
        }
    }
    d.result = KEY_ESC;
    return action;
}

}  // namespace

bool storedPathsList(PanelState& panel) {
    // Kept outside the loop, so that the list comes back with the same slot selected after Ins or
    // Del. It has to be shown anew then, as its lines are made once per showing.
    int32_t slot = 0;
    for (;;) {
        StoredPathAction action = runStoredPaths(slot);
        if (action == SP_LEAVE) return false;
        if (action == SP_INS) {
            storedDirectory(slot) = panel.path;
            continue;
        }
        if (action == SP_DEL) {
            storedDirectory(slot) = "";
            continue;
        }
        // exactPath corrects this copy; the stored slot keeps its own spelling.
        Estring path = storedDirectory(slot);
        if (exactPath(path) != 0) {
            messageBox("Invalid directory", path, MB_OK | MB_NOTICE);
            return false;
        }
        panel.setPath(path);
        return true;
    }
}

// Rebuilds the path in `built` and assigns it only on success. For "c:\src\main" the first loop
// gives "C:\"; if the disk has "Src" and "Main", the lookups then give "C:\Src" and "C:\Src\Main".
unsigned exactPath(Estring& path) {
    int32_t components = 0;
    DirReadProgress progress(&components);
    const std::string original(path.c_str());
    const size_t firstSlash = original.find('\\');
    std::string built;
    // Without a backslash firstSlash is npos, the largest value, so the whole text is upper-cased
    // and no lookup follows.
    for (size_t i = 0; i < original.size() && i <= firstSlash; ++i)
        built += static_cast<char>(upperCase[static_cast<uint8_t>(original[i])]);
    if (firstSlash == std::string::npos) {
        path = built.c_str();
        return 0;
    }
    size_t pos = firstSlash + 1;
    while (pos < original.size()) {
        size_t end = original.find('\\', pos);
        if (end == std::string::npos) end = original.size();
        const std::string component = original.substr(pos, end - pos);
        pos = end + 1;
        // Doubled backslashes leave empty components, which are dropped: "C:\a\\b" becomes
        // "C:\a\b".
        if (component.empty()) continue;
        std::string searched = built;
        if (!searched.empty() && searched.back() != '\\') searched += '\\';
        searched += component;
        // A wildcard would let the search pick some other directory.
        unsigned error = component.find_first_of("*?") != std::string::npos ? 3u : 0u;
        sys::FindRecord rec;
        if (!error) {
            sys::FindHandle h = 0;
            error = sys::findFirst(searched, 0x37 | (0x10 << 8), h, rec);
            // There is a handle to close only when the search succeeded.
            if (error == 0) sys::findClose(h);
        }
        if (error != 0) {
            // The progress display is stopped before the message box opens.
            progress.stop();
            Estring message;
            systemMessage(message, error);
            messageBox(message, searched.c_str(), MB_OK);
            return error;
        }
        // The drive part already ends in a backslash, so a separator is added only from the second
        // component on.
        if (!built.empty() && built.back() != '\\') built += '\\';
        built += rec.name;
        storeReadCount(&components, loadReadCount(&components) + 1);
    }
    path = built.c_str();
    return 0;
}
