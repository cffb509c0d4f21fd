#include "fileops/property_commands.h"

#include "dialogs/controls.h"
#include "dialogs/dialog.h"
#include "dialogs/menu_bar.h"
#include "dialogs/message_box.h"
#include "dialogs/message_lines.h"
#include "fileops/file_prompts.h"
#include "fileops/tree_services.h"
#include "foundation/os_services.h"
#include "panels/panel_state.h"
#include "platform/files.h"
#include "foundation/config.h"
#include "foundation/display_text.h"

namespace {

constexpr uint32_t bits[4] = {sys::FILE_READONLY, sys::FILE_ARCHIVED, sys::FILE_HIDDEN, sys::FILE_SYSTEM};
constexpr const char* labels[4] = {"Read Only", "Archive", "Hidden", "System"};

constexpr int KEY_HELP = 1059, HELP_ATTRIBUTES = 8;

bool listsFiles(const PanelState& p) { return p.showing && p.panelType == PANEL_FILES && !p.archive; }

// Applies the result of the dialog; state per box: 0 clear, 1 keep, 2 set.
uint32_t applyStates(uint32_t attributes, const uint8_t* states) {
    for (int i = 0; i < 4; ++i) {
        if (states[i] == 2) attributes |= bits[i];
        else if (states[i] == 0) attributes &= ~bits[i];
    }
    return attributes;
}

}  // namespace

unsigned setAttributes(const char* name, uint32_t attributes) {
    for (;;) {
        int rc = int(sys::setPathAttributes(name, attributes & ~uint32_t(sys::FILE_DIRECTORY)));
        if (rc == 0) return 0;
        bool giveUp = false;
        reportError(rc, giveUp, name);
        if (rc < 0 || giveUp) return unsigned(rc);
    }
}

void attributesCommand(PanelState& p) {
    if (!listsFiles(p) || p.count == 0) return;
    setCurrentPath(Estring(p.path));
    uint8_t states[4] = {1, 1, 1, 1};
    if (p.taggedCount > 0) {
        Dialog d(-1, -3, 34, 10, colour(COLOUR_MESSAGES));
        d.printCentred(-1, " File  Attributes ");
        for (int i = 0; i < 4; ++i) d.addCheckBox3S(7, 2 + i, i == 0, states[i], labels[i], true);
        const int ok = d.addPushButton(2, 7, true, KEY_ENTER, "OK");
        d.addPushButton(10, 7, true, KEY_ESC, "Cancel");
        d.addPushButton(22, 7, true, KEY_HELP, "Help");
        static const char hot[] = {'r', 'a', 'h', 's', 'o', 0, 'h'};
        d.setHotKeys(hot, int(sizeof hot));
        d.setDefaultButton(ok);
        for (;;) {
            const int key = d.run();
            if (key == KEY_HELP) {
                if (menuHooks().showHelp) menuHooks().showHelp(HELP_ATTRIBUTES);
                continue;
            }
            if (key != KEY_ENTER) return;
            break;
        }
        for (int i = 0; i < p.count; ++i) {
            DirEntry* e = p.entries[i];
            if (!e->tagged) continue;
            const uint32_t wanted = applyStates(e->attributes, states);
            if (wanted == e->attributes) continue;
            if (setAttributes(e->name, wanted) == 0) e->attributes = uint16_t(wanted);
        }
        return;
    }
    DirEntry* e = p.current();
    if (!e || e->isDotDot()) return;
    Estring name(e->name);
    uint32_t current = e->attributes;
    if (p.style == STYLE_TREE) {
        name = treeCursorPath(p);
        if (pathAttributes(name, current) != 0) {
            askUser("Unable to retrieve attributes for", name, MB_OK);
            return;
        }
    }
    for (int i = 0; i < 4; ++i) states[i] = (current & bits[i]) ? 1 : 0;
    Dialog d(-1, -3, 30, 10, colour(COLOUR_MESSAGES));
    d.printCentred(-1, " File  Attributes ");
    d.addStaticText(1, 0, shortenPath(name, 26));
    for (int i = 0; i < 4; ++i) d.addCheckBox(7, 2 + i, i == 0, states[i], labels[i], true);
    const int ok = d.addPushButton(5, 7, true, KEY_ENTER, "OK");
    d.addPushButton(13, 7, true, KEY_ESC, "Cancel");
    static const char hot[] = {0, 'r', 'a', 'h', 's', 'o'};
    d.setHotKeys(hot, int(sizeof hot));
    d.setDefaultButton(ok);
    if (d.run() != KEY_ENTER) return;
    uint32_t wanted = current;
    for (int i = 0; i < 4; ++i) wanted = states[i] ? wanted | bits[i] : wanted & ~bits[i];
    if (wanted == current) return;
    if (setAttributes(name, wanted) == 0 && p.style != STYLE_TREE) e->attributes = uint16_t(wanted);
}

void labelCommand(PanelState& p) {
    const char letter = p.path[0];
    Estring label;
    volumeLabel(letter, label);
    char text[13] = "";
    const std::string_view held(label.c_str());
    held.copy(text, wholeCharsWithin(held, sizeof text - 1));
    {
        // The dialog goes before an error is shown.
        Dialog d(-1, -3, 22, 6, colour(COLOUR_MESSAGES));
        d.printCentred(-1, " Change Disk Label ");
        const int field = d.addStringField(4, 1, true, text, 12, 12, 12);
        const int ok = d.addPushButton(1, 3, true, KEY_ENTER, "OK");
        d.addPushButton(9, 3, true, KEY_ESC, "Cancel");
        d.setDefaultButton(ok);
        d.setFocus(field);
        if (d.run() != KEY_ENTER) return;
    }
    if (unsigned rc = setVolumeLabel(letter, text)) {
        Estring message;
        systemMessage(message, rc);
        askUser((Estring("Error setting disk label: ") + message).c_str(), "", MB_OK);
        return;
    }
    copyText(p.volumeLabel, sizeof p.volumeLabel, text);
}
