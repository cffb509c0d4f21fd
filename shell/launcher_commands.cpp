// The command-table rows that run programs: Alt-Enter, the user menu, View
// and Edit with the settings and associations, View and Edit by name, the
// .LONGNAME dialog, the manual, desktop objects, and editing the ini and menu
// files; and the hooks through which the launcher reaches the shell.
#include "shell/launcher_commands.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "archives/archive_operations.h"
#include "commands/command_hooks.h"
#include "commands/launcher.h"
#include "commands/macros.h"
#include "commands/run_command.h"
#include "commands/user_menu.h"
#include "commands/name_dialogs.h"
#include "dialogs/message_box.h"
#include "editor/vn_editor.h"
#include "fileops/desktop_objects.h"
#include "panels/resolve_path.h"
#include "foundation/os_services.h"
#include "panels/panel_display.h"
#include "panels/panel_state.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/process.h"
#include "screen/input.h"
#include "foundation/config.h"
#include "shell/ini_file.h"
#include "shell/file_operation_commands.h"
#include "shell/main_loop.h"
#include "shell/panel_commands.h"
#include "shell/screen_setup.h"
#include "shell/startup.h"
#include "viewer/viewer.h"

namespace {

constexpr int
    KEY_CTRL_W = 23, KEY_ALT_ENTER = 1028, KEY_F2 = 1060, KEY_F3 = 1061, KEY_F4 = 1062,
    KEY_SHIFT_F1 = 1084, KEY_SHIFT_F2 = 1085, KEY_SHIFT_F3 = 1086, KEY_SHIFT_F4 = 1087,
    KEY_ALT_F3 = 1106, KEY_ALT_F4 = 1107, KEY_ALT_F6 = 1109, KEY_F11 = 1133,
    CMD_MANUAL = 2100, CMD_EDIT_ASSOCIATIONS = 2208, CMD_EDIT_USER_MENU = 2209;

// Either Shift key counts. The word is that of the event being dispatched, not of the keys held
// now.
bool shiftHeld() { return (loopState().shift & 0x03) != 0; }

// Draws nothing itself: the next prepareScreen sees level 2 and the pending cursor, and does the
// work.
void redrawAll() {
    MainLoopState& s = loopState();
    s.redrawLevel = 2;
    s.cursorPending = true;
}

void rereadShowing() {
    for (int side = 0; side < 2; ++side)
        if (panels[side].showing) rereadPanel(side);
}

// The cursor entry of the active files panel when it is a file.
const DirEntry* cursorFileEntry() {
    PanelState& p = panels[activeSide()];
    if (loopState().panelsOff || !p.showing || p.panelType != PANEL_FILES) return nullptr;
    // An empty panel may have no current entry, hence the null test below.
    const DirEntry* e = p.current();
    return e && !e->isDirectory() ? e : nullptr;
}

// The file on disk for the cursor entry: for an archive a copy taken out of it.
bool cursorFileOnDisk(const DirEntry& e, Estring& out) {
    PanelState& p = panels[activeSide()];
    if (p.archive) {
        // Without the hook, or when it returns anything but 0, the result is false and the caller
        // opens nothing.
        return commandHooks().extractMember && commandHooks().extractMember(p, e.name, out) == 0;
    }
    out = panelDiskDirectory(p).withBackslash() + e.name;
    return true;
}

void onAltEnter(Session&, int) {
    MainLoopState& s = loopState();
    // A copy, so the text stays whole whatever happens to the line while the command runs.
    const std::string text = s.line.text;
    enterCommand(panels, activeSide(), text, true);
    s.line.clear();
    s.line.historyPos = 0;
    redrawAll();
}

void onUserMenu(Session&, int code) {
    const int side = activeSide();
    userMenu(side, code == KEY_SHIFT_F2);
    // A cd line of the entry leaves the panel in another directory, re-read
    // but not yet drawn when no program ran to hide and show the panels.
    refreshPanel(side);
    redrawAll();
}

// F3, F4, Alt-F3, Alt-F4 (Alt-Shift-F3 is the wide style).
void onViewEdit(Session&, int code) {
    if (code == KEY_ALT_F3 && shiftHeld()) {
        setPanelStyle(activeSide(), STYLE_WIDE);
        return;
    }
    const DirEntry* e = cursorFileEntry();
    if (!e) return;
    const bool view = code == KEY_F3 || code == KEY_ALT_F3;
    const std::string name(e->name);
    const Estring command = pickCommand(code, name.c_str(), activeSide());
    setTitle(name.c_str());
    if (!command.empty()) {
        runWithMacros(command.c_str(), activeSide(), "", MACRO_FILE);
    } else {
        Estring file;
        if (cursorFileOnDisk(*e, file)) {
            if (view) viewFile(file.c_str(), -1);
            else editFile(file.c_str());
        }
    }
    // A member changed in the editor (or from the viewer, which can hand
    // over to it) goes back into its archive now, not when the archive is
    // left.
    putBackEditedMember(panels[activeSide()]);
    if (!view) rereadShowing();
    redrawAll();
}

// Shift-F3, Shift-F4: a file named in a dialog.
void onByName(Session&, int code) {
    const bool view = code == KEY_SHIFT_F3;
    char name[256] = {};
    PanelState& p = panels[activeSide()];
    // The dialog is offered the name under the cursor; on ".." it starts empty.
    if (const DirEntry* e = p.current(); e && std::strcmp(e->name, "..") != 0)
        copyText(name, sizeof name, e->name);
    const bool ok = askFileToOpen(view, name);
    // Asked for before the test below, so a cancelled dialog is cleaned up as well.
    redrawAll();
    if (!ok || !name[0]) return;
    Estring full(name);
    // A name that cannot be resolved is used as it was typed.
    if (resolvePath(full, &p) != 0) full = name;
    const Estring& command = view ? config().Viewer : config().Editor;
    if (!command.empty()) {
        std::string text(command.c_str());
        // A negative result means the expansion did not succeed, and nothing is run.
        if (expandMacros(text, full.c_str(), activeSide(), MACRO_FILE) >= 0)
            executeCommand(text.c_str(), activeSide(), "", EXEC_USER);
    } else if (view) {
        viewFile(full.c_str(), -1);
    } else {
        editFile(full.c_str());
    }
    if (!view) {
        rereadShowing();
        const int slash = full.findLast('\\');
        // "C:\WORK\A.TXT" has its last backslash at 7, so the leaf starts at 8: "A.TXT". Without a
        // backslash the whole name is the leaf.
        const Estring leaf = slash >= 0 ? full.mid(static_cast<unsigned>(slash + 1)) : full;
        // Searched after the re-read, so a file just created can be found. Without a match the
        // cursor stays where the re-read left it.
        for (int i = 0; i < p.count; ++i)
            if (compareNational(p.entries[i]->name, leaf) == 0) {
                // The move is relative: from entry 5 to entry 12 it is +7.
                movePanelCursor(p, i - p.currentIndex());
                break;
            }
    }
}

void onLongName(Session&, int) {
    PanelState& p = panels[activeSide()];
    // The long name is read and written by disk path, so entries inside an archive are left out.
    if (loopState().panelsOff || !p.showing || p.panelType != PANEL_FILES || p.archive) return;
    const DirEntry* e = p.current();
    if (!e || std::strcmp(e->name, "..") == 0) return;
    const Estring path = panelDiskDirectory(p).withBackslash() + e->name;
    Estring text;
    readLongName(text, path, ".LONGNAME");
    char buffer[256] = {};
    copyText(buffer, sizeof buffer, text.c_str());
    if (askLongName(buffer)) {
        // Zero is success; any other value is an error code, turned into text for the box.
        if (const unsigned err = writeLongName(path, ".LONGNAME", buffer)) {
            Estring message;
            systemMessage(message, err);
            messageBox(message, path, MB_OK);
        }
        // Read again after a failed write too, but not after a cancelled dialog.
        rereadPanel(activeSide());
    }
    redrawAll();
}

// The manual: the program's manual page, the one beside the program when
// there is one (a portable copy), else the installed one.
void onManual(Session&, int) {
    Estring page = programFile(MANUAL_KIND);
    const int dot = page.findLast('.');
    // A dot counts as the start of an extension only after the last backslash: "C:\V.1\VN.EXE"
    // becomes "C:\V.1\VN", while a plain "C:\V.1\VN" is kept whole. Both then end as
    // "C:\V.1\VN.1".
    if (dot > page.findLast('\\')) page = page.left(dot);
    page += ".1";
    std::string host;
    // man needs the host's form of the path, so the page must both convert and exist. Otherwise
    // man looks the page up by name.
    if (sys::toHost(page.c_str(), host) == 0 && sys::pathExists(page.c_str()))
        runInTerminal({"man", "-l", host}, "");
    else
        runInTerminal({"man", "vn"}, "");
    rereadShowing();
    redrawAll();
}

void onMakeObjects(Session& s, int) {
    // Alt-Shift-F6 makes links instead.
    if (shiftHeld()) {
        if (CommandHandler h = findFileOperationCommand(CMD_MAKE_LINK)) h(s, CMD_MAKE_LINK);
        return;
    }
    PanelState& p = panels[activeSide()];
    if (loopState().panelsOff || !p.showing || p.panelType != PANEL_FILES) return;
    makeObjectsCommand(p);
    redrawAll();
}

void onOpenDesktop(Session&, int) {
    PanelState& p = panels[activeSide()];
    // Unlike making objects, this does not ask for a files panel: a showing panel of another type
    // will do.
    if (loopState().panelsOff || !p.showing) return;
    openDesktopWindow(p);
}

void onEditSettings(Session&, int code) {
    if (code == CMD_EDIT_ASSOCIATIONS) {
        editFile(iniPath(false).c_str());
        // Takes in the edited lists and archiver sections at once. Other settings changed in the
        // editor are not taken in by a reload.
        loadConfig(true);
        rereadShowing();
    } else {
        editFile(programFile(MENU_FILE_KIND).c_str());
    }
    redrawAll();
}

// Several codes may share a handler, which is given the code to tell them apart. Codes from 2000
// up come from the pull-down menus, the others from keys.
constexpr CommandEntry launcherTable[] = {
    {KEY_CTRL_W, onOpenDesktop},
    {KEY_ALT_ENTER, onAltEnter},
    {KEY_F2, onUserMenu},
    {KEY_SHIFT_F2, onUserMenu},
    {KEY_F3, onViewEdit},
    {KEY_F4, onViewEdit},
    {KEY_ALT_F3, onViewEdit},
    {KEY_ALT_F4, onViewEdit},
    {KEY_SHIFT_F3, onByName},
    {KEY_SHIFT_F4, onByName},
    {KEY_SHIFT_F1, onManual},
    {CMD_MANUAL, onManual},
    {KEY_ALT_F6, onMakeObjects},
    {KEY_F11, onLongName},
    {CMD_EDIT_ASSOCIATIONS, onEditSettings},
    {CMD_EDIT_USER_MENU, onEditSettings},
};

}  // namespace

void afterProgram() {
    rereadShowing();
    redrawAll();
}

void restoreTitle() { setTitle(nullptr); }

CommandHandler findLauncherCommand(int code) {
    for (const CommandEntry& e : launcherTable)
        if (e.code == code) return e.handler;
    // No match is a normal result, not an error: the code has no row in this table.
    return nullptr;
}
