/*
 * Maps key and menu codes to handlers for copy, move, delete, link, directory, compress and
 * property commands. A lookup returns a handler from the table. When run, the handler checks that
 * the active panel suits the command, calls the file operation on the shared panels, and usually
 * has both panels reread. Handlers that serve several codes use the code they are passed to choose
 * the variant.
 */
#include "shell/file_operation_commands.h"

#include <algorithm>

#include "archives/archive_operations.h"
#include "fileops/copy_command.h"
#include "fileops/delete_command.h"
#include "fileops/make_directory.h"
#include "fileops/make_link.h"
#include "fileops/property_commands.h"
#include "panels/panel_display.h"
#include "panels/panel_state.h"
#include "panels/read_panel.h"
#include "shell/main_loop.h"
#include "shell/panel_commands.h"
#include "shell/startup.h"

namespace {

constexpr int
    KEY_CTRL_A = 1, KEY_CTRL_C = 3, KEY_F5 = 1063, KEY_F6 = 1064, KEY_F7 = 1065, KEY_F8 = 1066,
    KEY_SHIFT_F5 = 1088, KEY_SHIFT_F6 = 1089, KEY_SHIFT_F7 = 1090, KEY_SHIFT_F8 = 1091,
    CMD_ATTRIBUTES = 2108, CMD_CASE = 2112, CMD_DATE = 2113;

PanelState& active() { return panels[activeSide()]; }

bool filesPanel() {
    const PanelState& p = active();
    return !loopState().panelsOff && p.showing && p.panelType == PANEL_FILES;
}

// An archive in the active panel or in the other showing files panel: the
// archive operations handle the command instead.
bool archiveShown() {
    // An archive left in a hidden panel, or in one of another type, does not count.
    const PanelState& other = otherPanel(active());
    return active().archive || (other.showing && other.panelType == PANEL_FILES && other.archive);
}

// Both panels are read again; the cursor goes to a new name when there is one.
void rereadBoth(const Estring& newName) {
    for (int side = 0; side < 2; ++side)
        if (panels[side].showing) rereadPanel(side);
    // Must follow the rereads, since the name is looked up in the fresh listing.
    if (!newName.empty() && findName(active(), newName)) refreshPanel(activeSide());
    MainLoopState& s = loopState();
    // Taking the maximum keeps a higher level that is already pending.
    s.redrawLevel = std::max(s.redrawLevel, 2);
    s.cursorPending = true;
}

void onCopyMove(Session&, int code) {
    // With an archive on either side the Shift variants do nothing; plain F5 and F6 go on to the
    // archive operations.
    if (!filesPanel() || (archiveShown() && (code == KEY_SHIFT_F5 || code == KEY_SHIFT_F6))) return;
    if (archiveShown()) {
        copyWithArchive(panels, activeSide(), code == KEY_F6);
        rereadBoth(Estring());
        return;
    }
    // The two bits combine: F5 gives 0, F6 only the move bit, Shift-F5 only the own-name bit,
    // Shift-F6 both.
    const int mode = (code == KEY_F6 || code == KEY_SHIFT_F6 ? COPY_MODE_MOVE : 0) |
                     (code == KEY_SHIFT_F5 || code == KEY_SHIFT_F6 ? COPY_MODE_OWN_NAME : 0);
    Estring newName;
    copyMoveCommand(panels, activeSide(), mode, nullptr, newName);
    rereadBoth(newName);
}

void onMakeDirectory(Session&, int) {
    // Unlike copying, this does not require a showing files panel.
    if (active().archive || loopState().panelsOff) return;
    Estring newName;
    makeDirectoryCommand(panels, activeSide(), newName);
    rereadBoth(newName);
}

void onMakeLink(Session&, int) {
    if (!filesPanel() || active().archive) return;
    Estring newName;
    makeLinkCommand(panels, activeSide(), newName);
    rereadBoth(newName);
}

void onDelete(Session&, int code) {
    if (!filesPanel()) return;
    // F8 arrives here too and passes false.
    deleteCommand(active(), code == CMD_DELETE_PERMANENTLY);
    rereadBoth(Estring());
}

void onCompressFiles(Session&, int) {
    if (!filesPanel()) return;
    // Any result but 0 leaves the panels as they were.
    if (compressFiles(active()) == 0) rereadBoth(Estring());
}

void onDeleteByName(Session&, int) {
    if (loopState().panelsOff) return;
    deleteByNameCommand(active());
    rereadBoth(Estring());
}

void onProperties(Session&, int code) {
    if (!filesPanel() || active().archive) return;
    switch (code) {
    case KEY_CTRL_A:
    case CMD_ATTRIBUTES:
        attributesCommand(active());
        // Attributes need only the active panel refreshed, so the return skips the reread below.
        refreshPanel(activeSide());
        loopState().cursorPending = true;
        return;
    case KEY_CTRL_C:
    case CMD_CASE: caseCommand(active()); break;
    // Of the codes in the table only CMD_DATE gets here; a new row for this handler needs its own
    // case, or it would run the date command.
    default: dateCommand(active()); break;
    }
    rereadBoth(Estring());
}

constexpr CommandEntry table[] = {
    {KEY_F5, onCopyMove}, {KEY_F6, onCopyMove}, {KEY_SHIFT_F5, onCopyMove}, {KEY_SHIFT_F6, onCopyMove},
    {KEY_F7, onMakeDirectory}, {KEY_SHIFT_F7, onCompressFiles}, {KEY_F8, onDelete}, {CMD_MAKE_LINK, onMakeLink}, {CMD_DELETE_PERMANENTLY, onDelete}, {KEY_SHIFT_F8, onDeleteByName},
    {KEY_CTRL_A, onProperties}, {KEY_CTRL_C, onProperties}, {CMD_ATTRIBUTES, onProperties},
    {CMD_CASE, onProperties}, {CMD_DATE, onProperties},
};

}  // namespace

CommandHandler findFileOperationCommand(int code) {
    for (const CommandEntry& e : table)
        if (e.code == code) return e.handler;
    return nullptr;
}
