/*
 * Makes directories for a typed path, and looks up the temporary directory or a single entry. The
 * command turns the text into a full path, lists the levels that do not exist yet from the top
 * down, and hands them one at a time to makeDirectory, which creates the level and puts it into
 * the panel's tree. The order matters, since each level is the parent of the next. The first
 * failure ends the run, and levels already made stay.
 */
#include "fileops/make_directory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dialogs/dialog.h"
#include "dialogs/field_histories.h"
#include "dialogs/message_box.h"
#include "fileops/file_prompts.h"
#include "panels/resolve_path.h"
#include "fileops/tree_services.h"
#include "foundation/os_services.h"
#include "panels/dir_entry.h"
#include "panels/panel_state.h"
#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "foundation/config.h"
#include "tree/dir_tree.h"

// Goes round again only when the user chooses Retry at the error prompt; Cancel comes back as a
// negative code. The tree is saved only if addDirNode reports success, and a null treePanel skips
// both steps.
int makeDirectory(const char* path, PanelState* treePanel, const char* parent, const char* treeName) {
    for (;;) {
        int rc = int(sys::createDir(path));
        if (rc == 0) {
            if (treePanel && addDirNode(*treePanel, parent, treeName)) saveTree(*treePanel);
            return 0;
        }
        sys::FileStatus st;
        // Either code can mean that the name is taken, so the path is looked up. If something is
        // there, a plain message takes the place of the error prompt and no Retry is offered.
        if ((rc == int(sys::ERROR_ACCESS_DENIED) || rc == int(sys::ERROR_FILE_EXISTS)) && sys::pathInfo(path, st) == 0) {
            askUser(st.attributes & sys::FILE_DIRECTORY ? "Directory already exists" : "File already exists named",
                    path, MB_OK);
            return rc;
        }
        bool giveUp = false;
        reportError(rc, giveUp, path);
        if (rc < 0 || giveUp) return rc;
    }
}

void makeDirectoryCommand(PanelState* both, int side, Estring& newName) {
    newName = "";
    PanelState& p = both[side];
    PanelState& other = both[side ^ 1];
    char text[251] = "";
    {
        Dialog d(-1, -3, 76, 6, colour(COLOUR_MESSAGES));
        d.addStaticText(1, 0, "Create the directory");
        const int field = d.addStringField(1, 1, true, text, 72, 250, NO_HISTORY);
        const int ok = d.addPushButton(25, 3, true, KEY_ENTER, "OK");
        d.addPushButton(35, 3, true, KEY_ESC, "Cancel");
        d.setDefaultButton(ok);
        d.setFocus(field);
        if (d.run() != KEY_ENTER) return;
    }
    const Estring name = Estring(text).trim();
    if (name.empty()) return;
    Estring path, parent;
    PanelState* treePanel;
    if (p.style == STYLE_TREE) {
        parent = treeCursorPath(p);
        path = parent.withBackslash() + name;
        treePanel = &other;
    } else {
        setCurrentPath(Estring(p.path));
        path = name;
        parent = p.panelType == PANEL_INFO ? Estring(other.path) : Estring(p.path);
        treePanel = &p;
    }
    // A typed path with several levels (a/b/c or a\b\c) makes every
    // missing one, as mkdir -p does; each new level joins the tree under its
    // parent, and the cursor goes to the panel's entry that leads to them.
    const bool upper = caseFilterNames(treePanel->fsName);
    Estring full = path;
    // A path that cannot be resolved cannot be split into levels, so it goes to makeDirectory
    // whole, which reports what is wrong.
    if (resolvePath(full, &p) != 0) {
        Estring kept = name;
        if (upper) toUpperText(kept.text);
        if (makeDirectory(path, treePanel, parent, kept) == 0) newName = kept;
        return;
    }
    // The levels from the deepest existing ancestor down to the full path.
    std::vector<Estring> missing;
    // With C:\a present, C:\a\b\c goes into the list first, then C:\a\b in front of it, and the
    // loop stops at C:\a. Cutting C:\a itself gives C:, which gets its backslash back to name the
    // root; at length 3 the loop ends.
    Estring existing = full;
    while (existing.length() > 3 && !sys::pathExists(existing.c_str())) {
        missing.insert(missing.begin(), existing);
        existing = existing.left(existing.findLast('\\'));
        if (existing.length() == 2) existing += "\\";
    }
    if (missing.empty()) missing.push_back(full);  // exists: the question says so
    else if (sys::FileStatus st; sys::pathInfo(existing.c_str(), st) == 0 && !(st.attributes & sys::FILE_DIRECTORY)) {
        // A file stands where a level above the new ones should be.
        askUser("File already exists named", existing, MB_OK);
        return;
    }
    const Estring panelDir = Estring(parent).withBackslash();
    for (const Estring& level : missing) {
        const int slash = level.findLast('\\');
        // For C:\a the parent keeps its backslash, C:\, while for C:\a\b it is C:\a.
        const Estring levelParent = slash == 2 ? level.left(3) : level.left(slash);
        Estring kept = level.mid(unsigned(slash + 1));
        if (upper) toUpperText(kept.text);
        if (makeDirectory(level, treePanel, levelParent, kept) != 0) break;
        if (!newName.empty()) continue;
        // The first new level, or the panel entry above it.
        if (Estring::compare(level.left(panelDir.length()).c_str(), panelDir.c_str()) == 0) {
            // In panel C:\a, the new level C:\a\x\y leaves x\y, so the cursor goes to x, which was
            // there before; the new level C:\a\b leaves b itself.
            Estring below = level.mid(unsigned(panelDir.length()));
            const int first = below.find('\\');
            newName = first < 0 ? kept : below.left(first);
            if (upper) toUpperText(newName.text);
        }
    }
}

void tempDirectory(Estring& out) {
    // A variable that is set but empty counts as missing; a value toSystem cannot convert is
    // passed on as it stands.
    for (const char* var : {"TMP", "TEMP"}) {
        const char* v = std::getenv(var);
        if (!v || !*v) continue;
        std::string system;
        out = sys::toSystem(v, system) ? Estring(system.c_str()) : Estring(v);
        return;
    }
    out = "C:\\";
}

bool findEntry(const char* path, uint32_t attributes, DirEntry* out) {
    Estring full(path);
    if (resolvePath(full, nullptr) != 0) return false;
    sys::FindHandle h = 0;
    sys::FindRecord rec;
    if (sys::findFirst(full.c_str(), attributes, h, rec) != 0) return false;
    // The first match is enough, so the search ends here; when the result is false, out has not
    // been touched.
    sys::findClose(h);
    if (out) {
        out->size = rec.size;
        out->attributes = uint16_t(rec.attributes);
        out->date = rec.writeDate;
        out->time = rec.writeTime;
        out->tagged = out->previouslyTagged = out->sizeKnown = 0;
        out->sortGroup = sortGroupOf(out->attributes);
        std::memcpy(out->name, rec.name.c_str(), std::min<size_t>(rec.name.size(), 265) + 1);
    }
    return true;
}
