/*
 * Keeps the command and directory lists in one bound record and hands field entries on to the
 * field histories. Empty texts are turned away first and a new entry goes in last, so position
 * gives age and the newest is at count - 1. The loading flag tells reading from typing: when it is
 * set nothing is written, so loadHistory does not append to the file it is reading. Directory
 * entries never go to the file.
 */
#include "tree/histories.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "dialogs/field_histories.h"
#include "foundation/estring.h"
#include "tree/history_file.h"

namespace {

// Removes every entry exactly equal to text.
void removeExact(EstringStore& list, const char* text) {
    for (Estring* s = list.first(); s;) {
        if (std::strcmp(s->c_str(), text) == 0) {
            list.removeCurrent();
            // After a removal the entry now at the cursor is looked at next, without a call to
            // next(); a cursor at count means the last entry went.
            s = list.cursor < list.count ? list.at(list.cursor) : nullptr;
        } else {
            s = list.next();
        }
    }
}

void dropOldest(EstringStore& list) {
    if (list.first()) list.removeCurrent();
}

}  // namespace

namespace {
Histories* boundHistories = nullptr;
}

void bindHistories(Histories* record) { boundHistories = record; }

Histories& histories() {
    static Histories unbound;
    return boundHistories ? *boundHistories : unbound;
}

const char* historyEntry(const EstringStore& list, int32_t i) {
    if (i < 0 || i >= list.count || !list.items[i]) return "";
    return static_cast<const Estring*>(list.items[i])->c_str();
}

void addCommandHistory(const char* text, bool loading) {
    if (!text) return;
    while (*text == ' ' || *text == '\t') ++text;
    if (!*text) return;
    EstringStore& list = histories().commands;
    removeExact(list, text);
    list.add(new Estring(text));
    if (!loading) appendHistoryLine(text);
}

void addFieldHistory(const char* text, int n, bool loading) {
    // The list number is checked before both steps, so an unknown list gets neither an entry nor a
    // line in the file.
    if (!text || !*text || !fieldHistory(n)) return;
    addToHistory(n, text);
    if (!loading) keepFieldHistoryLine(text, n);
}

void keepFieldHistoryLine(const char* text, int n) {
    std::string line = std::to_string(n);
    // List 3 and text "abc" give "3", character 25, "abc", the form fieldListOf takes apart.
    line += char(25);
    line += text;
    appendHistoryLine(line.c_str());
}

void addDirectoryHistory(const char* path) {
    if (!path || !*path) return;
    EstringStore& list = histories().directories;
    removeExact(list, path);
    list.add(new Estring(path));
    while (list.count > Histories::directoryLimit) dropOldest(list);
}

void dropNewestDirectoryHistory(const char* path) {
    EstringStore& list = histories().directories;
    if (!path || list.count == 0) return;
    // Comparing the newest entry is enough to undo the last addDirectoryHistory, which leaves the
    // path there.
    if (std::strcmp(historyEntry(list, list.count - 1), path) == 0) {
        list.at(list.count - 1);
        list.removeCurrent();
    }
}

void resetHistories() {
    histories().commands.clear();
    histories().directories.clear();
    resetFieldHistories();
}
