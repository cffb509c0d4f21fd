/*
 * Renames files so that their names and extensions get a chosen letter case. caseCommand asks for
 * the two modes, keeps them in the configuration and calls changeCase for the cursor entry or each
 * tagged one. changeCase builds the new name through caseChangedName and moves the file to it. The
 * names in the panel's entries are not updated here.
 */
#include <cstring>

#include "dialogs/controls.h"
#include "dialogs/dialog.h"
#include "dialogs/message_lines.h"
#include "fileops/file_prompts.h"
#include "fileops/property_commands.h"
#include "foundation/os_services.h"
#include "panels/panel_state.h"
#include "platform/files.h"
#include "foundation/config.h"

namespace {

bool asciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// Works in place, byte for byte, so the length never changes; a mode other than 'l', 'u' or 'm'
// leaves the text alone.
void applyCaseMode(char* text, char mode) {
    switch (mode) {
    case 'l':
        for (char* p = text; *p; ++p) *p = char(lowerCase[(unsigned char)*p]);
        break;
    case 'u':
        for (char* p = text; *p; ++p) *p = char(upperCase[(unsigned char)*p]);
        break;
    case 'm': {
        // Anything but an ASCII letter starts a new word.
        bool wordStart = true;
        for (char* p = text; *p; ++p) {
            const unsigned char c = (unsigned char)*p;
            // In mixed mode "MY-FILE2B" becomes "My-File2B": the dash and the digit are kept, and
            // the letter after each is raised.
            if (!asciiLetter(c)) {
                wordStart = true;
                continue;
            }
            *p = char(wordStart ? upperCase[c] : lowerCase[c]);
            wordStart = false;
        }
        break;
    }
    default: break;
    }
}

Estring caseChangedName(const char* name, char nameMode, char extensionMode) {
    Estring all(name);
    // Only the last dot separates, and it stays with the extension so that joining the parts
    // restores it. With modes 'u' and 'l', "a.tar.GZ" becomes "A.TAR.gz".
    const int dot = all.findLast('.');
    Estring base = dot < 0 ? all : all.left(dot);
    Estring extension = dot < 0 ? Estring() : all.mid(unsigned(dot));
    applyCaseMode(base.text, nameMode);
    applyCaseMode(extension.text, extensionMode);
    return base + extension;
}

// True tells the caller to stop with the remaining files. A finished rename, a name that needs no
// change and a file given up on all return false.
bool changeCase(const char* name, char nameMode, char extensionMode) {
    const Estring wanted = caseChangedName(name, nameMode, extensionMode);
    if (std::strcmp(wanted, name) == 0) return false;
    for (;;) {
        int rc = int(sys::movePath(name, wanted.c_str()));
        if (rc == 0) return false;
        bool giveUp = false;
        reportError(rc, giveUp, name);
        if (rc < 0) return true;
        if (giveUp) return false;
    }
}

void caseCommand(PanelState& p) {
    if (p.count == 0 || p.archive) return;
    DirEntry* cursor = p.current();
    // Without tags the cursor entry is used further down, so it must exist and must not be the
    // parent directory.
    if (p.taggedCount == 0 && (!cursor || cursor->isDotDot())) return;
    setCurrentPath(Estring(p.path));
    Estring& setting = config().CaseMod;
    // A missing letter counts as lower case: a setting of "u" gives 'u' for the name and 'l' for
    // the extension.
    int32_t nameMode = setting.length() > 0 ? setting[0] : 'l';
    int32_t extensionMode = setting.length() > 1 ? setting[1] : 'l';
    char second[300];
    if (p.taggedCount > 0) std::snprintf(second, sizeof second, "%d file%s", p.taggedCount, p.taggedCount == 1 ? "" : "s");
    else std::snprintf(second, sizeof second, "%s", shortenPath(cursor->name, 26).c_str());

    Dialog d(-1, -3, 30, 13, colour(COLOUR_MESSAGES));
    d.addStaticText(1, 0, "Change case of");
    d.addStaticText(1, 1, second);
    d.addStaticText(2, 3, "Name");
    d.addStaticText(15, 3, "Extension");
    static const char* texts[4] = {"Lower", "Upper", "Mixed", "None"};
    static const char modes[4] = {'l', 'u', 'm', 'n'};
    for (int i = 0; i < 4; ++i) d.addRadioButton(3, 5 + i, i == 0, nameMode, modes[i], texts[i]);
    for (int i = 0; i < 4; ++i) d.addRadioButton(15, 5 + i, i == 0, extensionMode, modes[i], texts[i]);
    const int ok = d.addPushButton(5, 10, true, KEY_ENTER, "OK");
    d.addPushButton(13, 10, true, KEY_ESC, "Cancel");
    // One entry per control in the order added: four static texts without a key, two groups of
    // four radio buttons, then OK and Cancel.
    static const char hot[] = {0, 0, 0, 0, 'l', 'u', 'm', 'n', 'w', 'p', 'i', 'e', 'o', 0};
    d.setHotKeys(hot, int(sizeof hot));
    d.setDefaultButton(ok);
    const int key = d.run();
    const char pair[3] = {char(nameMode), char(extensionMode), 0};
    setting = pair;
    if (key != KEY_ENTER) return;
    if (p.taggedCount == 0) {
        changeCase(cursor->name, char(nameMode), char(extensionMode));
        return;
    }
    for (int i = 0; i < p.count; ++i)
        if (p.entries[i]->tagged && changeCase(p.entries[i]->name, char(nameMode), char(extensionMode))) break;
}
