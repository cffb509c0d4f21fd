// deleteFile, deleteDirectory and deleteTreeContents, with the read-only and
// non-empty questions, the deletion window and the clean-up of the directory
// trees and description files.
#include "fileops/delete.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/message_box.h"
#include "dialogs/message_lines.h"
#include "fileops/answers.h"
#include "fileops/descriptions.h"
#include "fileops/file_prompts.h"
#include "panels/resolve_path.h"
#include "foundation/os_services.h"
#include "panels/panel_state.h"
#include "platform/errors.h"
#include "panels/number_format.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "foundation/config.h"
#include "foundation/display_text.h"
#include "tree/dir_tree.h"

namespace {

// The deletion window: "Deleting the file" and the name, as wide as the
// longest name so far; in a series (a tree, tagged files) a third line counts
// the entries done.
struct DeletionWindow {
    std::unique_ptr<Win> window;
    std::unique_ptr<OnResize> relayout;  // while the window is open
    int width = 0;
    double lastFlush = 0;
    Estring shown;
    uint64_t done = 0;  // names shown before the current one in this window

    Estring doneLine() const { return insertSeparators(std::to_string(done).c_str()) + " done"; }

    void show(const char* name) {
        if (window) ++done;
        shown = shortenPath(name, 70);
        const int cells = displayWidth(shown.c_str());
        if (!window || cells > width) {
            relayout.reset();
            window.reset();
            width = std::max({width, 18, cells});
            const int c = colour(COLOUR_MESSAGES);
            window = std::make_unique<Win>(-1, -3, width + 4, 5, c, c);
            window->print(1, 0, "Deleting the file");
            // A resize: centred again on the new screen with the name shown.
            relayout = std::make_unique<OnResize>([this, c] {
                window->relocate(-1, -3, width + 4, 5, c, c);
                window->print(1, 0, "Deleting the file");
                window->print(1, 1, shown);
                if (done > 0) window->print(1, 2, doneLine());
                flushScreen();
            });
        } else {
            window->print(1, 1, Estring(width, ' '));
        }
        window->print(1, 1, shown);
        if (done > 0) window->print(1, 2, doneLine());
        const double now = secondsNow();
        if (now - lastFlush >= 0.05) {
            lastFlush = now;
            flushScreen();
        }
    }
    void close() {
        if (!window) return;
        relayout.reset();
        window.reset();
        width = 0;
        done = 0;
        flushScreen();
    }
};

// One window serves all deletions, so files of a series, nested directories and a later
// DELETE_CLOSE act on the same one. Being static, it also keeps the address that the resize
// callback holds.
DeletionWindow& deletionWindow() {
    static DeletionWindow w;
    return w;
}

bool trashWanted(const char* name) {
    const FileAnswers& a = answers();
    return !a.forceDelete && (a.toTrash || sys::trashRuleApplies(name));
}

// Every panel whose tree holds the parent loses the deleted directory's node.
void dropTreeNode(const Estring& parentFull, const char* name) {
    if (!panels) return;
    for (int i = 0; i < 2; ++i)
        if (panels[i].treeRoot) removeDirNode(panels[i], parentFull, name);
}

// After a directory went (or was found missing).
void directoryGone(const char* path, const Estring& full) {
    // Only a bare name has its description removed here; a path with a backslash leaves the
    // description files alone.
    if (!std::strchr(path, '\\')) removeDescription(path, nullptr);
    const int slash = full.findLast('\\');
    if (slash < 0) return;
    Estring parent = full.left(slash);
    // A parent of two characters is a drive and needs its backslash back: for "C:\TEMP" the part
    // before the slash is "C:", which becomes "C:\".
    if (parent.length() == 2) parent += "\\";
    dropTreeNode(parent, full.mid(unsigned(slash + 1)));
}

// The non-empty question and, when the answer is yes, the tree deletion.
int nonEmptyDirectory(const char* path) {
    if (treeDeletionDepth() > 0) return 0;
    FileAnswers& a = answers();
    const uint32_t confirm = config().Confirmations;
    // A set bit in Confirmations switches the question off. The answer 'a' also covers the other
    // directories of the same command, 'y' only this one, and anything else cancels.
    if (!(confirm & CONFIRM_DELETE_NON_EMPTY) && !a.treeAll) {
        const int answer = askDeleteTree(path, (confirm & CONFIRM_YES_NON_EMPTY) != 0);
        if (answer == 'a') a.treeAll = true;
        else if (answer != 'y') return -1;
    }
    // The raised depth makes directories that are still not empty stay without a new question, and
    // tells deleteTreeContents that it is already being counted.
    ++treeDeletionDepth();
    const int r = deleteTreeContents(path);
    deleteFile(nullptr, DELETE_CLOSE);
    --treeDeletionDepth();
    if (r < 0) return -1;
    // deleteTreeContents gives 0 whether the tree went or parts of it were kept, so the disk
    // decides between 0 and 1.
    return sys::pathExists(path) ? 0 : 1;
}

// A directory that another file system is mounted on (or a bind mount) is
// not part of the tree being deleted: it stays with everything inside it, as
// with rm --one-file-system. Retry looks again (after an unmount), Skip keeps
// it (0), Cancel stops (-1); 1 when it is a mount point no longer.
int keepMountPoint(const FileItem& dir) {
    while (sys::refIsMountPoint(dir.ref)) {
        const int answer =
            askUser("Directory is a mount point, cannot delete", dir.name, MB_RETRY_SKIP_CANCEL);
        if (answer == MB_RESULT_CANCEL) return -1;
        if (answer != MB_RESULT_RETRY) return 0;
    }
    return 1;
}

int deleteTreeItem(const FileItem& dir, const Estring& full);

// deleteDirectory for an item whose full system path is known.
int deleteDirectoryItem(const FileItem& dir, const Estring& full) {
    for (;;) {
        unsigned rc = sys::removeDirRef(dir.ref);
        if (rc == sys::ERROR_SHARING_VIOLATION && sys::refIsMountPoint(dir.ref)) {
            const int r = keepMountPoint(dir);
            if (r <= 0) return r;
            continue;
        }
        switch (rc) {
        case 0:
            directoryGone(dir.name, full);
            return 1;
        case sys::ERROR_FILE_NOT_FOUND:
        case sys::ERROR_PATH_NOT_FOUND:
            askUser("Directory does not exist, cannot delete", dir.name, MB_OK);
            directoryGone(dir.name, full);
            return 0;
        case sys::ERROR_DIR_NOT_EMPTY: {
            if (treeDeletionDepth() > 0) return 0;
            return nonEmptyDirectory(dir.name);
        }
        case sys::ERROR_CURRENT_DIRECTORY: {
            const int answer = askUser("Directory in use, cannot delete", dir.name, MB_RETRY_SKIP_CANCEL);
            if (answer == MB_RESULT_CANCEL) return -1;
            if (answer == MB_RESULT_SKIP) return 0;
            continue;
        }
        case sys::ERROR_ACCESS_DENIED: {
            sys::RefInfo info;
            FileAnswers& a = answers();
            if (sys::refInfo(dir.ref, info) == 0 && (info.attributes & 0x01)) {
                if (a.readOnlyAll == -1) return 0;
                if (a.readOnlyAll != 1) {
                    const int answer = askUser("Directory is Read Only, Delete anyway?", dir.name,
                                               MB_OK_CANCEL_SKIP_ALL);
                    if (answer == MB_RESULT_CANCEL) return 0;
                    switch (answer | 0x20) {
                    case 'a': a.readOnlyAll = 1; break;
                    case 'y': break;
                    case 'e': a.readOnlyAll = -1; return 0;
                    default: return 0;
                    }
                }
                if (sys::clearReadOnlyRef(dir.ref)) {
                    askUser("Unable to clear Read Only flag", dir.name, MB_OK);
                    return 0;
                }
                if (sys::removeDirRef(dir.ref) == 0) {
                    directoryGone(dir.name, full);
                    return 1;
                }
                a.readOnlyAll = 0;
                // The directory's own bit was not what stood in the way.
            }
            [[fallthrough]];
        }
        default: {
            int error = int(rc);
            bool giveUp = false;
            reportError(error, giveUp, dir.name);
            if (error < 0) return -1;
            if (giveUp) return 0;
        }
        }
    }
}

int deleteTreeItem(const FileItem& dir, const Estring& full) {
    if (const int r = keepMountPoint(dir); r <= 0) return r;
    // With the trash rule the whole tree goes to the trash in one piece, so that
    // it can be restored as it was. A tree that holds a mount point does not:
    // the mount would go along into the trash. It is taken apart, and each part
    // without one goes in one piece.
    if (treeDeletionDepth() == 1 && trashWanted(full) && !sys::refHoldsMountPoint(dir.ref)) {
        for (;;) {
            int rc = int(sys::trashRef(dir.ref));
            if (rc == 0) return 0;
            bool giveUp = false;
            reportError(rc, giveUp, dir.name);
            if (rc < 0) return -1;
            if (giveUp) return 0;
        }
    }
    if (sys::refIsPseudo(dir.ref)) return 0;  // never walked
    std::vector<sys::RefEntry> entries;
    if (unsigned rc = sys::listRef(dir.ref, entries)) {
        int error = int(rc);
        bool giveUp = false;
        reportError(error, giveUp, dir.name);
        return error < 0 ? -1 : 0;
    }
    bool described = false;
    for (const sys::RefEntry& e : entries)
        described = described || Estring::compare(e.name.c_str(), descriptionFileName) == 0;
    double lastLook = 0;
    for (const sys::RefEntry& e : entries) {
        const double now = secondsNow();
        if (now - lastLook >= 0.02) {
            lastLook = now;
            if (stopRequested()) return -1;
        }
        const FileItem child = dir.child(e.name.c_str(), e.hostName);
        if (e.kind == sys::KIND_DIRECTORY) {
            if (deleteTreeItem(child, joinName(full, e.name.c_str())) < 0) return -1;
        } else if (deleteFileItem(child, DELETE_SERIES, described) < 0) {
            return -1;
        }
    }
    if (deleteDirectoryItem(dir, full) < 0) return -1;
    return 0;
}

}  // namespace

// Whoever raises the count through this reference must lower it again; a raise left behind would
// make later non-empty directories stay without a question.
int& treeDeletionDepth() {
    static int depth = 0;
    return depth;
}

// Tries the deletion until it succeeds, is skipped or is cancelled, with result holding 1, 0 or
// -1. The read-only answers are shared with deleteDirectoryItem through answers(), so an "all" or
// "none" given for a file also counts for directories.
int deleteFileItem(const FileItem& item, int mode, bool descriptions) {
    DeletionWindow& window = deletionWindow();
    if (mode == DELETE_CLOSE) {
        window.close();
        return 0;
    }
    const bool silent = mode == DELETE_SILENT || mode == DELETE_SILENT_ALL;
    // The silent modes open no window, but they do update one that is already open.
    if (!silent || window.window) window.show(item.name);
    FileAnswers& a = answers();
    const bool trash = mode != DELETE_SILENT_ALL && trashWanted(item.name);
    int result = 0;
    for (;;) {
        unsigned rc = sys::deleteRef(item.ref, mode == DELETE_SILENT_ALL, trash);
        if (rc == 0) {
            if (descriptions) removeDescription(item.name, nullptr);
            result = 1;
            break;
        }
        // A file that is already missing leaves the result at 0, without a prompt.
        if (mode == DELETE_SILENT_ALL && (rc == sys::ERROR_FILE_NOT_FOUND || rc == sys::ERROR_PATH_NOT_FOUND)) break;
        if (rc == sys::ERROR_ACCESS_DENIED) {
            sys::RefInfo info;
            const bool readOnly = sys::refInfo(item.ref, info) == 0 && (info.attributes & 0x01);
            if (a.readOnlyAll == -1) break;
            if (readOnly) {
                bool goOn = a.readOnlyAll == 1;
                // The question comes back until the answer is one of the known letters. Only 'a'
                // and 'y' go on to the deletion; 'e' also skips the read-only files that follow.
                while (!goOn) {
                    const int answer = askUser("File is Read Only, Delete anyway?", item.name, MB_OK_CANCEL_SKIP_ALL);
                    if (answer == MB_RESULT_CANCEL) {
                        result = -1;
                        break;
                    }
                    const int low = answer | 0x20;
                    if (low == 'a') a.readOnlyAll = 1;
                    if (low == 'e') a.readOnlyAll = -1;
                    if (low == 'a' || low == 'y') goOn = true;
                    else if (low == 'e' || low == 'n' || low == 's') break;
                }
                // Cancel and skip both arrive here, since the breaks above leave only the inner
                // loop; result tells them apart, -1 or 0.
                if (!goOn) break;
                if (sys::clearReadOnlyRef(item.ref)) {
                    askUser("Unable to clear Read Only flag", item.name, MB_OK);
                    result = -1;
                    break;
                }
                if (sys::deleteRef(item.ref, false, trash) == 0) {
                    if (descriptions) removeDescription(item.name, nullptr);
                    result = 1;
                    break;
                }
                a.readOnlyAll = 0;
                // The error code of the attempt above was not kept, so this one supplies the code
                // for the prompt below.
                rc = sys::deleteRef(item.ref, false, trash);
                if (rc == 0) {
                    result = 1;
                    break;
                }
            }
        }
        int error = int(rc);
        bool giveUp = false;
        reportError(error, giveUp, item.name);
        if (error < 0) {
            result = -1;
            break;
        }
        if (giveUp) break;
    }
    // In a series the window stays open for the next file, and the caller ends with DELETE_CLOSE.
    if (mode == DELETE_SINGLE) window.close();
    return result;
}

// DELETE_CLOSE or a null name only closes the window. Otherwise the name is resolved to an item; a
// name that does not resolve gives 0, silently in DELETE_SILENT_ALL.
int deleteFile(const char* name, int mode) {
    if (mode == DELETE_CLOSE || !name) {
        deletionWindow().close();
        return 0;
    }
    FileItem item;
    if (!makeItem(name, item)) {
        if (mode == DELETE_SILENT_ALL) return 0;
        askUser("Invalid Path", name, MB_OK);
        return 0;
    }
    return deleteFileItem(item, mode, true);
}

int deleteDirectory(const char* path) {
    if (std::strcmp(path, "..") == 0) return 0;
    // Two forms of the path are needed: the full one finds the parent in the directory trees, and
    // the item is what the system calls work on.
    Estring full(path);
    FileItem item;
    if (resolvePath(full, nullptr) != 0 || !makeItem(path, item)) {
        askUser("Directory does not exist, cannot delete", path, MB_OK);
        return 0;
    }
    // A link that the panel lists as a directory goes itself; what it points
    // to is never reached.
    sys::RefInfo info;
    // An open window means that a series is running, so SERIES leaves it open; otherwise SINGLE
    // closes it after the link.
    if (sys::refInfo(item.ref, info) == 0 && info.kind == sys::KIND_LINK)
        return deleteFileItem(item, deletionWindow().window ? DELETE_SERIES : DELETE_SINGLE, true);
    return deleteDirectoryItem(item, full);
}

int deleteTreeContents(const char* path) {
    Estring full(path);
    FileItem item;
    if (resolvePath(full, nullptr) != 0 || !makeItem(path, item)) return 0;
    // A direct call raises the depth itself, while nonEmptyDirectory has already done so. Either
    // way deleteTreeItem runs at a depth of at least 1, which its trash rule and the silent
    // keeping of non-empty directories rely on.
    const bool outer = treeDeletionDepth() == 0;
    if (outer) ++treeDeletionDepth();
    const int r = deleteTreeItem(item, full);
    if (outer) --treeDeletionDepth();
    return r;
}
