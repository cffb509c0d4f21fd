#pragma once
// The user menu (F2, and Shift-F2 for the main one): the user's own commands
// from a menu file, each entry a key, a title and command lines with macros;
// and the choice of the command for View and Edit from the associations and
// the settings.
//
// Menu file: a title line starts with a non-blank character, "key:title";
// the key is one character or F1 to F12. The command lines below it start
// with white space.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/estring.h"
#include "foundation/ptr_list.h"

struct MenuEntry {
    int32_t position = 0;   // offset of the entry's first command line in the file
    uint16_t key = 0;       // key code: a character in upper case, or 1059 ... 1068, 1133, 1134
    Estring keyText;
    Estring title;
};

class MenuStore : public PtrList {
public:
    ~MenuStore() override { clear(); }
    MenuEntry* at(int32_t i) { return static_cast<MenuEntry*>(PtrList::at(i)); }

protected:
    void releaseItem(void* item) override { delete static_cast<MenuEntry*>(item); }
};

// Every title line of the menu text makes an entry; the result is the
// width in cells of the widest title (0 without entries).
int parseMenu(const std::string& text, MenuStore& entries);
// The command lines of the entry whose first command line is at `position`
// (each with trailing control characters cut and trimmed).
std::vector<std::string> menuCommandLines(const std::string& text, int32_t position);

// The menu file for a panel: the first menu file found in its directory or a
// parent, else the main one beside the program; mainOnly skips the search.
Estring findMenuFile(int side, bool mainOnly);

// Shows the user menu for the panel of `side` and runs the chosen entry.
void userMenu(int side, bool mainOnly);
// Runs the command lines of one entry for the panel of `side`.
void runMenuEntry(const std::vector<std::string>& lines, int side);

// The command for View (F3, 1061), Edit (F4, 1062), or Alt-F3 / Alt-F4 (1106,
// 1107) on a file name: the first matching association, else the Viewer or
// Editor setting; Alt uses Viewer2 / Editor2. Empty: the internal one.
Estring pickCommand(int key, const char* file, int side);
