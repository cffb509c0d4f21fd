/*
 * Builds desktop objects for panel files and hands folder paths and text lines to the desktop. A
 * listed name is joined to the panel's directory, turned into a host path by hostOf, and given a
 * type number that selects the kind of object. makeObjectsCommand uses that number to lay out its
 * dialog, and makeObject works it out again for the file it is given. The last full-screen answer
 * is kept between calls. The clipboard functions use no panel and depend on the PMClip setting.
 */
#include "fileops/desktop_objects.h"

#include <algorithm>
#include <cstring>

#include "dialogs/dialog.h"
#include "foundation/os_services.h"
#include "panels/panel_display.h"
#include "panels/panel_state.h"
#include "panels/panel_tags.h"
#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "platform/drives.h"
#include "platform/process.h"
#include "foundation/config.h"
#include "foundation/display_text.h"

namespace {

bool fullScreenChoice = false;   // the check box keeps its value for the run

// When the conversion fails the system path itself comes back, so callers have no error to check.
std::string hostOf(const Estring& systemPath) {
    std::string host;
    if (sys::toHost(systemPath.c_str(), host) != 0) return systemPath.c_str();
    return host;
}

// The original program types by name and content (as the launcher decides).
int objectType(const std::string& host) {
    // Only the host name goes through lowerCase, so the tail must be given in lower case:
    // "RUN.CMD" matches ".cmd".
    auto endsWith = [&](const char* tail) {
        const size_t n = std::strlen(tail);
        if (host.size() < n) return false;
        for (size_t i = 0; i < n; ++i)
            if (lowerCase[static_cast<unsigned char>(host[host.size() - n + i])] != static_cast<unsigned char>(tail[i]))
                return false;
        return true;
    };
    // The name is tested before the content, so a file with one of these three endings never
    // reaches programKind.
    if (endsWith(".cmd")) return 6;
    if (endsWith(".bat")) return 7;
    if (endsWith(".inf")) return 2;
    switch (sys::programKind(host)) {
    case sys::ProgramKind::GRAPHICAL: return 1;
    case sys::ProgramKind::NATIVE: return 5;
    case sys::ProgramKind::WINDOWS: return 4;
    default: return 3;
    }
}

}  // namespace

Estring objectTitle(const char* fileName) {
    std::string name(fileName ? fileName : "");
    const size_t dot = name.rfind('.');
    // A dot in first place does not start an extension: ".profile" keeps its whole name, while
    // "README.TXT" becomes "Readme" and "a.tar.gz" becomes "A.tar".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    for (char& c : name) c = static_cast<char>(lowerCase[static_cast<unsigned char>(c)]);
    if (!name.empty()) name[0] = static_cast<char>(upperCase[static_cast<unsigned char>(name[0])]);
    return Estring(name.c_str());
}

int makeObject(PanelState& p, const char* fileName, const char* title, bool fullScreen) {
    if (!sys::desktopRunning()) return -1;
    const Estring dir = panelDiskDirectory(p);
    const std::string hostDir = hostOf(dir);
    const std::string host = hostOf(dir.withBackslash() + fileName);
    // A null or empty title falls back to the default one, so clearing the title field still gives
    // a named object. Type 3 does not use the title.
    const std::string shown = title && *title ? title : objectTitle(fileName).c_str();
    switch (objectType(host)) {
    case 3: return static_cast<int>(sys::createShadowObject(host));
    case 2: return static_cast<int>(sys::createProgramObject(shown, {"xdg-open", host}, hostDir, false));
    case 4: {
        // If the search finds nothing, the bare command name goes into the object instead of a
        // full path.
        const std::string wine = sys::findOnPath("wine");
        return static_cast<int>(sys::createProgramObject(shown, {wine.empty() ? "wine" : wine, host}, hostDir, false));
    }
    case 1: return static_cast<int>(sys::createProgramObject(shown, {host}, hostDir, false));
    default:
        // Text programs need a terminal; "full screen" has no other meaning here.
        (void)fullScreen;
        return static_cast<int>(sys::createProgramObject(shown, {host}, hostDir, true));
    }
}

void makeObjectsCommand(PanelState& p) {
    if (p.count == 0 || p.panelType != PANEL_FILES || p.archive) return;
    const DirEntry* e = p.current();
    // The parent entry is refused only as the cursor entry; with tagged files the cursor does not
    // matter.
    if (p.taggedCount == 0 && (!e || std::strcmp(e->name, "..") == 0)) return;
    const bool tagged = p.taggedCount > 0;
    std::string name = tagged ? std::string() : std::string(e->name);
    // No single type fits a tagged set, so 5 is merely a filler there: the tagged flag alone
    // settles both dialog fields below.
    const int type = tagged ? 5 : objectType(hostOf(panelDiskDirectory(p).withBackslash() + name.c_str()));
    const bool titleField = !tagged && type != 3;
    const bool checkBox = tagged || (type >= 5 && type <= 8);
    char title[251] = {};
    if (titleField) copyText(title, sizeof title, objectTitle(name.c_str()).c_str());
    // The name's width plus four, rounded up to even: 45 columns give 50, and up to 36 columns
    // give the minimum of 40.
    const int width = std::max(40, (displayWidth(name) + 4 + 1) & ~1);
    // Each optional field takes two rows, matching the steps of row below; the buttons are placed
    // from the bottom, so the two counts must agree.
    const int height = 6 + (titleField ? 2 : 0) + (checkBox ? 2 : 0);
    uint8_t full = fullScreenChoice ? 1 : 0;
    int key;
    {
        Dialog d(-1, -2, width, height, colour(COLOUR_MESSAGES));
        char line0[64];
        if (tagged) std::snprintf(line0, sizeof line0, "Make %d objects", p.taggedCount);
        else std::snprintf(line0, sizeof line0, "Make an object for");
        d.printCentred(0, line0);
        if (!tagged) d.printCentred(1, name.c_str());
        int row = 3;
        if (titleField) {
            d.addStaticText(1, row, "Title:");
            d.addStringField(8, row, true, title, 33, 250, 0);
            row += 2;
        }
        if (checkBox) {
            d.addCheckBox(8, row, true, full, "Fullscreen session", true);
            row += 2;
        }
        const int ok = d.addPushButton(width / 2 - 12, height - 3, true, KEY_ENTER, " OK ");
        d.addPushButton(width / 2 + 2, height - 3, false, KEY_ESC, "Cancel");
        d.setDefaultButton(ok);
        key = d.run();
    }
    // Esc leaves before the check box is stored, so a cancelled dialog does not change the
    // remembered choice.
    if (key == KEY_ESC) return;
    fullScreenChoice = full != 0;
    if (!tagged) {
        makeObject(p, name.c_str(), title, fullScreenChoice);
        return;
    }
    // The dialog had no title field for a tagged set, so each object gets its default title; the
    // one full-screen answer goes to all of them.
    for (int i = 0; i < p.count; ++i) {
        if (!p.entries[i]->tagged) continue;
        const std::string n(p.entries[i]->name);
        makeObject(p, n.c_str(), objectTitle(n.c_str()).c_str(), fullScreenChoice);
        setTag(p, i, -1);
    }
}

void openDesktopWindow(PanelState& p) {
    if (!sys::desktopRunning() || p.panelType != PANEL_FILES || p.archive) return;
    sys::openFolderWindow(hostOf(panelDiskDirectory(p)));
}

void copyToClipboard(const std::vector<std::string>& lines) {
    if (!config().PMClip) return;
    std::string text;
    // The separator goes before every line but the first, so the text has no line end after its
    // last line.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) text += "\r\n";
        text += lines[i];
    }
    sys::putClipboardText(text);
}

bool pasteFromClipboard(std::vector<std::string>& lines) {
    if (!config().PMClip) return false;
    const std::string text = sys::getClipboardText();
    if (text.empty()) return false;
    // The caller's lines are cleared only once there is text; on a false return they keep their
    // old content.
    lines.clear();
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(line);
            line.clear();
            // Skips the LF of a CR LF pair, which would otherwise add an empty line. A lone CR or
            // LF also ends a line, so "a", CR LF, CR LF, "b" gives "a", "" and "b".
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += text[i];
        }
    }
    // Only text after the last line end is added here, so a closing line end does not produce an
    // extra empty line.
    if (!line.empty()) lines.push_back(line);
    return true;
}
