#include "commands/user_menu.h"

#include <algorithm>
#include <cstring>

#include "panels/change_dir.h"
#include "commands/command_hooks.h"
#include "commands/launcher.h"
#include "commands/macros.h"
#include "dialogs/dialog.h"
#include "dialogs/list_box.h"
#include "panels/associations.h"
#include "foundation/os_services.h"
#include "panels/resolve_path.h"
#include "foundation/std_file.h"
#include "panels/panel_display.h"
#include "panels/panel_state.h"
#include "panels/wildcard.h"
#include "platform/files.h"
#include "screen/screen.h"
#include "foundation/config.h"
#include "foundation/display_text.h"

namespace {

constexpr int KEY_F1 = 1059, KEY_F11 = 1133, KEY_F12 = 1134, KEY_ENTER_CODE = 13, KEY_ESC_CODE = 27;
constexpr int KEY_VIEW = 1061, KEY_ALT_VIEW = 1106, KEY_ALT_EDIT = 1107;

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string trimText(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && blank(s[a])) ++a;
    while (b > a && blank(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// The key code of a key name, or 0 when it names none.
uint16_t keyCode(const std::string& keyName) {
    if (keyName.size() == 1) return upperCase[static_cast<unsigned char>(keyName[0])];
    // F1 to F10 have consecutive codes, so "F7" gives KEY_F1 + 6; F11 and F12 have codes of their
    // own, and a number outside 1 to 12 gives 0.
    if ((keyName.size() == 2 || keyName.size() == 3) && (keyName[0] == 'F' || keyName[0] == 'f')) {
        int n = 0;
        for (size_t i = 1; i < keyName.size(); ++i) {
            if (keyName[i] < '0' || keyName[i] > '9') return 0;
            n = n * 10 + (keyName[i] - '0');
        }
        if (n >= 1 && n <= 10) return static_cast<uint16_t>(KEY_F1 + n - 1);
        if (n == 11) return KEY_F11;
        if (n == 12) return KEY_F12;
    }
    return 0;
}

bool readWholeFile(const Estring& name, std::string& text) {
    StdFile f;
    if (f.open(name.c_str(), StdFile::OPEN_READ, StdFile::DENY_NONE) != 0) return false;
    const uint32_t size = f.size();
    text.assign(size, '\0');
    uint32_t got = 0;
    // A failed read leaves an empty text and still counts as success; userMenu then finds no
    // entries and shows nothing.
    if (size && f.read(text.data(), size, &got) != 0) got = 0;
    text.resize(got);
    f.close();
    return true;
}

bool fileExists(const Estring& name) {
    sys::FileStatus st;
    return sys::pathInfo(name.c_str(), st) == 0 && !(st.attributes & sys::FILE_DIRECTORY);
}

}  // namespace

int parseMenu(const std::string& text, MenuStore& entries) {
    int longest = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && static_cast<unsigned char>(line.back()) < 32) line.pop_back();
        if (line.empty() || blank(line[0])) continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string keyName = trimText(line.substr(0, colon));
        for (char& c : keyName) c = static_cast<char>(upperCase[static_cast<unsigned char>(c)]);
        const uint16_t key = keyCode(keyName);
        if (!key) continue;
        MenuEntry* e = new MenuEntry;
        // When the last line has no line end, at is one past the end of the text; the smaller
        // value keeps the offset inside it, and menuCommandLines then finds no commands there.
        e->position = static_cast<int32_t>(std::min(at, text.size()));
        e->key = key;
        e->keyText = keyName.c_str();
        e->title = line.substr(colon + 1).c_str();
        longest = std::max(longest, displayWidth(e->title.c_str()));  // cells: the menu's width
        entries.add(e);
    }
    return longest;
}

std::vector<std::string> menuCommandLines(const std::string& text, int32_t position) {
    std::vector<std::string> lines;
    size_t at = position < 0 ? text.size() : static_cast<size_t>(position);
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty() || !blank(line[0])) {
            // A blank line ends nothing; a title line ends the entry.
            if (line.empty() || line == "\r") continue;
            // An unindented line with text ends the entry even when parseMenu would not accept it
            // as a title.
            break;
        }
        while (!line.empty() && static_cast<unsigned char>(line.back()) < 32) line.pop_back();
        line = trimText(line);
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

Estring findMenuFile(int side, bool mainOnly) {
    const Estring main = programFile(MENU_FILE_KIND);
    const int slash = main.findLast('\\');
    const Estring leaf = slash >= 0 ? main.mid(static_cast<unsigned>(slash + 1)) : main;
    PanelState& p = panels[side];
    if (!mainOnly && !p.archive && p.panelType == PANEL_FILES) {
        Estring dir = panelDiskDirectory(p);
        for (;;) {
            Estring candidate = dir.withBackslash() + leaf;
            if (fileExists(candidate)) return candidate;
            // From "C:\A\B" the cut at 4 leaves "C:\A"; from there the cut at 2 is the root's own
            // backslash, so three characters are kept and "C:\" is tried last. A length of 3 or
            // less ends the search.
            const int cut = dir.withoutBackslash().findLast('\\');
            if (cut < 2 || dir.length() <= 3) break;
            dir = dir.left(cut == 2 ? 3 : cut);
        }
    }
    return main;
}

void runMenuEntry(const std::vector<std::string>& lines, int side) {
    PanelState& p = panels[side];
    removeTempFiles();
    Estring remembered;
    setCurrentPath(panelDiskDirectory(p));
    for (const std::string& raw : lines) {
        std::string prepared = raw;
        const int r = expandMacros(prepared, nullptr, side, MACRO_PROMPTS);
        if (r < 0) break;
        std::vector<std::string> targets;
        if (r == 1 && p.taggedCount > 0) {
            for (int i = 0; i < p.count; ++i)
                if (p.entries[i]->tagged) targets.emplace_back(p.entries[i]->name);
        } else {
            targets.emplace_back();
        }
        for (const std::string& target : targets) {
            std::string line = prepared;
            if (expandMacros(line, nullptr, side, MACRO_RUN, target.empty() ? nullptr : target.c_str()) < 0) break;
            if (line.empty()) continue;
            if (wildcardMatch("cd[\\. ]*", line.c_str()) || line == "cd") {
                Estring dir;
                if (changeDirCommand(line.c_str(), side, dir, nullptr, true) == 0) {
                    if (setCurrentPath(dir) == 0) remembered = dir;
                    else invalidDirectory(dir);
                }
                continue;
            }
            if (line.size() == 2 && line[1] == ':') {
                if (setCurrentDrive(line[0]) == 0) remembered = currentDirectoryOf(line[0]);
                continue;
            }
            if (executeCommand(line.c_str(), side, "", EXEC_KEEP_DIR) != 0) break;
        }
    }
    if (!remembered.empty()) {
        p.setPath(remembered);
        p.cursorDepth = -1;
        p.top = 0;
        p.cursorRow = 0;
        changePanelDir(panels, side, "");
    }
}

void userMenu(int side, bool mainOnly) {
    const Estring file = findMenuFile(side, mainOnly);
    std::string text;
    if (!readWholeFile(file, text)) return;
    MenuStore entries;
    const int longest = std::max(parseMenu(text, entries), 5);
    if (entries.count == 0) return;
    // Unless the screen limits it, the width comes out even: a longest title of 10 cells gives 16
    // and one of 11 gives 18. The list is 2 narrower, so with 10 its 14 cells hold the key column
    // of 4 and the title.
    const int w = std::min(longest + (longest % 2 == 0 ? 6 : 7), screenCols - 2);
    const int r = std::min(static_cast<int>(entries.count), screenRows - 8);
    std::vector<Estring> shown;
    for (int32_t i = 0; i < entries.count; ++i) {
        MenuEntry* e = entries.at(i);
        shown.push_back(e->keyText.padRight(4) + e->title);
    }
    std::vector<const char*> texts;
    // shown must be complete before its pointers are taken, as a growing vector moves its strings,
    // and it must outlive the dialog.
    for (const Estring& s : shown) texts.push_back(s.c_str());
    int32_t selected = 0;
    int key = KEY_ESC_CODE;
    {
        Dialog d(-1, -3, w + 2, r + 2, colour(COLOUR_MENU));
        d.printCentred(-1, " User  Menu ");
        d.addListBox(1, 0, true, w - 2, r, texts.data(), static_cast<int>(texts.size()), selected, -1);
        for (;;) {
            key = d.run();
            if (key > 0 && key < 256) key = upperCase[key];
            bool chosen = false;
            // The key of an entry acts like Enter on it, and the first entry wins when two share a
            // key. Other keys start the dialog again.
            for (int32_t i = 0; i < entries.count && !chosen; ++i)
                if (key != KEY_ENTER_CODE && key != KEY_ESC_CODE && entries.at(i)->key == key) {
                    selected = i;
                    chosen = true;
                }
            if (chosen) key = KEY_ENTER_CODE;
            if (key == KEY_ENTER_CODE || key == KEY_ESC_CODE) break;
        }
        d.result = KEY_ESC_CODE;
    }
    if (key != KEY_ENTER_CODE || selected < 0 || selected >= entries.count) return;
    runMenuEntry(menuCommandLines(text, entries.at(selected)->position), side);
}

Estring pickCommand(int key, const char* file, int side) {
    const TCONFIG& c = config();
    if (key == KEY_ALT_VIEW) return c.Viewer2;
    if (key == KEY_ALT_EDIT) return c.Editor2;
    const bool view = key == KEY_VIEW;
    // A key other than KEY_VIEW counts as editing at this point. An association comes before the
    // configured default.
    AssociationSet* list = view ? &viewerAssociations() : &editorAssociations();
    Estring command;
    {
        const DirEntry* e = panels ? panels[side].current() : nullptr;
        // The cursor entry is looked up as an entry when it is the file asked for; a different
        // file is looked up by its name alone.
        const bool found = e && std::strcmp(e->name, file) == 0 ? list->lookupEntry(*e, command)
                                                                : list->lookupName(file, command);
        if (found) return command;
    }
    return view ? c.Viewer : c.Editor;
}
