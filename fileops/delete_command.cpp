/*
 * Runs the two interactive delete commands: one works on a panel's tagged entries, or the entry
 * under the cursor when nothing is tagged, the other on a typed name. Both reset the standing
 * answers first, ask their questions, then hand directories to deleteDirectory and other entries
 * to deleteFile, which consult those same shared answers while they work. Archive entries go to a
 * registered callback instead. The directory tree is saved only after a directory was really
 * removed. busyState is 1 while a deletion runs, and each way out has to put it back to 0.
 */
#include "fileops/delete_command.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dialogs/dialog.h"
#include "dialogs/field_histories.h"
#include "dialogs/message_box.h"
#include "dialogs/message_lines.h"
#include "fileops/answers.h"
#include "fileops/delete.h"
#include "fileops/file_prompts.h"
#include "panels/resolve_path.h"
#include "fileops/tree_services.h"
#include "foundation/os_services.h"
#include "platform/break_state.h"
#include "panels/listing_source.h"
#include "panels/panel_state.h"
#include "platform/file_tree.h"
#include "platform/files.h"
#include "foundation/config.h"
#include "foundation/display_text.h"
#include "tree/dir_tree.h"

namespace {

// Null until setMemberDeleter is called, so callers test it; without it a delete in an archive
// does nothing.
MemberDeleter memberDeleter = nullptr;

// The first question: "Do you wish to delete" and the name, or the count and
// "Delete?", with where the files go ("to the trash" or "permanently") and the
// "No Undelete" box when offered. The box is as wide as the longest of its
// lines, so "You have selected 12 files" fits as well as a long name. True
// for OK.
bool confirmFirst(const char* line0, const char* line1, const char* where, bool offer) {
    // The room the button row needs: the check box starts 20 cells in, so offering it raises the
    // row from 18 to 36.
    const int minimum = offer ? 36 : 18;
    const Estring shown = std::string(line1, fitCells(line1, 70)).c_str();
    int w = std::max({displayWidth(line0), displayWidth(shown.c_str()), displayWidth(where), 21, minimum});
    // Rounded up to even, plus a margin: a 21-cell line without the check box gives 21 + 1 + 2 =
    // 24, and the buttons start at (24 - 18) / 2 = 3.
    w = w + (w % 2) + 2;
    Dialog d(-1, -3, w + 2, 7, colour(COLOUR_MESSAGES));
    d.addStaticText(1, 0, line0);
    d.addStaticText(1, 1, shown);
    d.addStaticText(1, 2, where);
    const int x = (w - minimum) / 2;
    const int ok = d.addPushButton(x, 4, true, KEY_ENTER, "OK");
    d.addPushButton(x + 8, 4, true, KEY_ESC, "Cancel");
    uint8_t force = answers().forceDelete ? 1 : 0;
    if (offer) d.addCheckBox(x + 20, 4, true, force, "No Undelete", true);
    d.setDefaultButton(ok);
    d.setFocus(ok);
    const int r = d.run();
    // Once set, this makes the deletion bypass the trash, also where a trash rule applies to the
    // name.
    answers().forceDelete = force != 0;
    return r == KEY_ENTER;
}

// The second question for tagged files, in the colour "Errors".
bool confirmSecond(int count, const char* directory) {
    char text[80];
    std::snprintf(text, sizeof text, "You are deleting %d selected files from", count);
    return askUser(text, shortenPath(directory, 70), MB_OK_CANCEL) == MB_RESULT_OK;
}

PanelState& treeHolder(PanelState& p) { return p.style == STYLE_TREE ? otherPanel(p) : p; }

}  // namespace

void setMemberDeleter(MemberDeleter deleter) { memberDeleter = deleter; }

// Offered when DELDIR contains the first three characters of the panel's path, anywhere in its
// text: for C:\WORK it looks for C:\. Never offered in an archive.
bool undeleteOffered(const PanelState& p) {
    if (p.archive) return false;
    const char* deldir = std::getenv("DELDIR");
    if (!deldir) return false;
    const Estring root = Estring(p.path).left(3);
    return std::strstr(deldir, root.c_str()) != nullptr;
}

// Chooses the wording of the question only; for each item the deletion decides again from the
// standing answers and the trash rule for its own name.
bool toTrashFrom(const PanelState& p) {
    return !p.archive && (config().DeleteToTrash || sys::trashRuleApplies(p.path));
}

void deleteCommand(PanelState& p, bool permanently) {
    if (p.count == 0) return;
    // The member deleter says that such an archive cannot be changed.
    if (p.archive && p.archive->readOnly()) {
        if (memberDeleter) memberDeleter(p);
        return;
    }
    // An "All" or "None" given in an earlier command must not carry over to this one.
    FileAnswers& a = answers();
    a.forceDelete = permanently;
    a.treeAll = false;
    a.readOnlyAll = 0;
    // The setting holds for this command only: moves and other deletions
    // remove what they remove.
    a.toTrash = !permanently && !p.archive && config().DeleteToTrash;
    // A destructor does the reset, so that every return below is covered, cancelled questions
    // included.
    struct TrashOff {
        ~TrashOff() { answers().toTrash = false; }
    } trashOff;
    sys::busyState.store(1);
    const bool offer = !permanently && undeleteOffered(p);
    const char* where = !permanently && toTrashFrom(p) ? "to the trash" : "permanently";
    const uint32_t confirm = config().Confirmations;
    // Entry names are passed on without their directory, so they resolve only while the panel's
    // directory is the current one.
    if (!p.archive) setCurrentPath(Estring(p.path));

    if (p.taggedCount == 0) {
        DirEntry* e = p.current();
        if (!e || e->isDotDot()) {
            sys::busyState.store(0);
            return;
        }
        const Estring name = p.style == STYLE_TREE ? treeCursorPath(p) : Estring(e->name);
        // A set Confirmations bit turns its question off.
        if (!(confirm & CONFIRM_DELETE_FILE) && !confirmFirst("Do you wish to delete", name, where, offer)) {
            sys::busyState.store(0);
            return;
        }
        if (p.archive) {
            if (memberDeleter) memberDeleter(p);
        } else if (e->isDirectory()) {
            if (deleteDirectory(name) > 0) saveTree(treeHolder(p));
        } else {
            deleteFile(name, DELETE_SINGLE);
        }
        sys::busyState.store(0);
        return;
    }

    char text[80];
    std::snprintf(text, sizeof text, "You have selected %d file%s", p.taggedCount, p.taggedCount > 1 ? "s" : "");
    // The second question comes only after the first was passed or switched off; each has its own
    // bit.
    if ((!(confirm & CONFIRM_DELETE_FILE) && !confirmFirst(text, "Delete?", where, offer)) ||
        (!(confirm & CONFIRM_DELETE_TAGGED) && !confirmSecond(p.taggedCount, p.path))) {
        sys::busyState.store(0);
        return;
    }
    if (p.archive) {
        if (memberDeleter) memberDeleter(p);
        sys::busyState.store(0);
        return;
    }
    bool directoryGone = false;
    for (int i = 0; i < p.count; ++i) {
        DirEntry* e = p.entries[i];
        if (!e->tagged) continue;
        const int r = e->isDirectory() ? deleteDirectory(e->name) : deleteFile(e->name, DELETE_SERIES);
        if (r > 0 && e->isDirectory()) directoryGone = true;
        // A skipped item gives 0 and the loop goes on; a cancel (-1), a busyState of 2 or a
        // requested stop leaves the remaining tagged entries alone.
        if (r < 0 || sys::busyState.load() == 2 || stopRequested()) break;
    }
    // DELETE_SERIES keeps the window open between files, so it is closed here, after an early
    // break too.
    deleteFile(nullptr, DELETE_CLOSE);
    if (directoryGone) saveTree(treeHolder(p));
    sys::busyState.store(0);
}

void deleteByNameCommand(PanelState& p) {
    FileAnswers& a = answers();
    a.readOnlyAll = 0;
    a.treeAll = false;
    // Declared outside the loop, so a rejected name is still in the field when the dialog returns;
    // 260 characters and the terminating null.
    char text[261] = "";
    const DirEntry* e = p.current();
    if (e && !e->isDotDot() && p.panelType == PANEL_FILES && !p.archive) {
        const Estring name = p.style == STYLE_TREE ? treeCursorPath(p) : Estring(e->name);
        std::snprintf(text, sizeof text, "%s", name.c_str());
    }
    setCurrentPath(Estring(p.path));
    for (;;) {
        Dialog d(-1, -3, 76, 7, colour(COLOUR_MESSAGES));
        d.addStaticText(1, 0, "Delete the file:");
        const int field = d.addStringField(1, 1, true, text, 72, 260, NO_HISTORY);
        const int ok = d.addPushButton(25, 3, true, KEY_ENTER, "OK");
        d.addPushButton(35, 3, true, KEY_ESC, "Cancel");
        d.setDefaultButton(ok);
        d.setFocus(field);
        if (d.run() != KEY_ENTER) return;
        // Only the copy is trimmed and resolved; text keeps what was typed.
        Estring path = Estring(text).trim();
        if (resolvePath(path, &p) != 0) {
            askUser("Invalid Path", text, MB_OK);
            continue;
        }
        sys::FileStatus st;
        if (sys::pathInfo(path.c_str(), st) != 0) {
            askUser("File not found", path, MB_OK);
            continue;
        }
        // Cancel here ends the command, whereas a bad path or a missing file brings the dialog
        // back.
        if (!(config().Confirmations & CONFIRM_DELETE_FILE) &&
            askUser("Do you wish to delete", shortenPath(path, 70), MB_OK_CANCEL | MB_NOTICE) != MB_RESULT_OK)
            return;
        sys::busyState.store(1);
        if (st.attributes & sys::FILE_DIRECTORY) {
            if (deleteDirectory(path) > 0) saveTree(treeHolder(p));
        } else {
            deleteFile(path, DELETE_SINGLE);
        }
        sys::busyState.store(0);
        return;
    }
}
