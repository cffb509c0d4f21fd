/*
 * Copies, moves and renames the cursor entry or the tagged entries of one panel. copyMoveCommand
 * settles the destination, resolves it, and lets targetName and editName work out a full target
 * for each entry before the prompt functions do the transfer. Answers, source flags and copy
 * options are set up before the first transfer, because they hold for the whole command.
 * Successful directory moves are also carried into the directory tree, and finish closes the
 * descriptions and the progress window once transfers have begun.
 */
#include "fileops/copy_command.h"

#include <cstdio>
#include <cstring>

#include "dialogs/dialog.h"
#include "dialogs/message_box.h"
#include "dialogs/message_lines.h"
#include "fileops/answers.h"
#include "fileops/copy_engine.h"
#include "fileops/descriptions.h"
#include "fileops/destination_dialog.h"
#include "fileops/file_prompts.h"
#include "panels/resolve_path.h"
#include "fileops/tree_services.h"
#include "foundation/os_services.h"
#include "platform/break_state.h"
#include "panels/panel_state.h"
#include "panels/panel_tags.h"
#include "platform/files.h"
#include "platform/target_path.h"
#include "platform/tree_walk.h"
#include "platform/volume.h"
#include "screen/screen.h"
#include "foundation/config.h"
#include "tree/dir_tree.h"

namespace {

const char* leafOf(const char* path) {
    const char* s = std::strrchr(path, '\\');
    return s ? s + 1 : path;
}

bool hasWildcard(const char* s) { return std::strpbrk(s, "*?") != nullptr; }

// A path that cannot be looked up counts as not being a directory.
bool isDirectoryPath(const char* path) {
    sys::FileStatus st;
    return sys::pathInfo(path, st) == 0 && (st.attributes & sys::FILE_DIRECTORY);
}

bool plainDirectoryPanel(const PanelState& p) {
    return p.showing && p.panelType == PANEL_FILES && !p.archive;
}

// Null until setCopyChoicesKeeper is called; until then changed choices live only in the
// configuration in memory.
CopyChoicesKeeper& choicesKeeper() {
    static CopyChoicesKeeper keeper = nullptr;
    return keeper;
}

// single: the name of the one entry (a tree line's full path), or none for tagged entries.
// The dialog's check boxes show the saved choices and save what OK leaves.
bool askDestination(PanelState& source, PanelState& other, bool move, const char* single, Estring& text) {
    char title[400];
    if (single) {
        std::snprintf(title, sizeof title, "%s \"%s\" to", move ? "Move/Rename" : "Copy",
                      shortenPath(single, 55).c_str());
    } else {
        std::snprintf(title, sizeof title, "%s %d file%c to", move ? "Move" : "Copy", source.taggedCount,
                      source.taggedCount > 1 ? 's' : ' ');
    }
    TCONFIG& c = config();
    DestinationChoices choices{c.CopyFollowLinks, c.CopyKeepAttributes, c.CopyHardLinks, !move};
    // Leaving the dialog without OK returns before the configuration is touched, so altered check
    // boxes are forgotten.
    if (!askDestinationText(source, title, single ? &other : nullptr, text, &choices)) return false;
    const bool changed = c.CopyFollowLinks != choices.followLinks || c.CopyKeepAttributes != choices.keepAttributes ||
                         c.CopyHardLinks != choices.keepHardLinks;
    c.CopyFollowLinks = choices.followLinks;
    c.CopyKeepAttributes = choices.keepAttributes;
    c.CopyHardLinks = choices.keepHardLinks;
    static const char* const names[] = {"CopyFollowLinks", "CopyKeepAttributes", "CopyHardLinks"};
    // The keeper is told the names of the three settings only when at least one differs. The
    // comparison has to come before the assignments, which would make them equal.
    if (changed && choicesKeeper()) choicesKeeper()(names, 3);
    return true;
}

// The saved choices; a move never follows a link (the link itself moves).
CopyOptions savedChoices(bool move) {
    const TCONFIG& c = config();
    CopyOptions o;
    o.followLinks = !move && c.CopyFollowLinks;
    o.keepAttributes = c.CopyKeepAttributes != 0;
    o.keepHardLinks = c.CopyHardLinks != 0;
    return o;
}

// Tests the text as entered: ".." or a closing slash or backslash says "into this directory",
// without asking the disk.
bool isDirectoryTarget(const Estring& d) {
    const int n = d.length();
    return d == ".." || (n > 0 && (d[n - 1] == '\\' || d[n - 1] == '/'));
}

// Only finished entries get here, so after the command the remaining tags show what was not done
// and previouslyTagged shows what was.
void untagDone(PanelState& p, int index) {
    setTag(p, index, -1);
    p.entries[index]->previouslyTagged = 1;
}

// The panel whose tree follows a moved directory.
PanelState& treeHolder(PanelState* both, int source) {
    return both[source].style == STYLE_TREE ? both[source ^ 1] : both[source];
}

void finish(PanelState* both, int source, CopyProgress& progress, StdFile& descriptions, const Estring& dest) {
    descriptions.close();
    closeProgressWindow(progress);
    PanelState& other = both[source ^ 1];
    // Setting bit 0x20 makes the drive letters compare without case: 'C' and 'c' both give 'c'.
    // The other panel's read error is cleared only when the destination is on its drive.
    if (other.readError && dest.length() >= 2 && dest[1] == ':' &&
        (dest[0] | 0x20) == (other.path[0] | 0x20))
        other.readError = 0;
}

// The bytes below a directory, for the progress bar of a tree line (whose
// listing entry holds the drawing's branch bits, not a size).
uint64_t bytesBelow(const Estring& dir) {
    // The walk's result is ignored; a part that cannot be read only makes the total for the
    // progress bar smaller.
    struct Sum : sys::TreeWalker {
        uint64_t bytes = 0;
        void enter(const char*) override {}
        bool leave(uint64_t) override { return true; }
        void file(uint64_t size) override { bytes += size; }
    } sum;
    (void)sys::walkTree(dir.c_str(), sys::WALK_HIDDEN | sys::WALK_SIZES, sum);
    return sum.bytes;
}

// A copy, and a move that copies (to another file system, whatever its
// drive letter), counts the bytes first, for the bar and the times.
bool needsSizes(bool move, const Estring& dest, const PanelState& source) {
    return !move || !sys::onOneFileSystem(source.path, dest.c_str());
}

}  // namespace

void setCopyChoicesKeeper(CopyChoicesKeeper keeper) { choicesKeeper() = keeper; }

// Walks pattern and source name together. "report.txt" with "*.bak" gives "report.bak": the star
// copies up to the dot, the dot moves past the one in the source, and each plain letter replaces
// one source character.
Estring editName(const char* source, const char* pattern) {
    Estring out;
    const char* s = source;
    for (const char* p = pattern; *p; ++p) {
        if (*p == '?') {
            // At a dot or at the end of the source a "?" adds nothing, so surplus question marks
            // do not lengthen the name.
            if (*s && *s != '.') out += *s++;
        } else if (*p == '*') {
            const char stop = p[1];
            // The star runs to the last occurrence of the character after it, so "a.b.c" with
            // "*.x" gives "a.b.x". If that character is absent, the star takes the rest of the
            // name.
            const char* end = stop ? std::strrchr(s, stop) : nullptr;
            if (!end) end = s + std::strlen(s);
            while (s < end) out += *s++;
        } else if (*p == '.') {
            out += '.';
            const char* dot = std::strchr(s, '.');
            s = dot ? dot + 1 : s + std::strlen(s);
        } else {
            out += *p;
            if (*s && *s != '.') ++s;
        }
    }
    while (out.length() > 0 && out[out.length() - 1] == '.') out = out.left(out.length() - 1);
    // Closing dots have been cut by now: "readme" with "*.*" builds "readme." and comes out as
    // "readme".
    return out;
}

void targetName(const char* sourceName, const char* destination, Estring& out) {
    targetName(sourceName, destination, out, -1);
}

// destinationIsDirectory is negative to have the disk asked here, 0 for no and positive for yes,
// which lets a loop over many entries ask once.
void targetName(const char* sourceName, const char* destination, Estring& out, int destinationIsDirectory) {
    Estring dest(destination);
    bool trailing = false;
    while (dest.length() > 0 && (dest[dest.length() - 1] == '\\' || dest[dest.length() - 1] == '/')) {
        dest = dest.left(dest.length() - 1);
        trailing = true;
    }
    const char* sourcePart = leafOf(sourceName);
    const int slash = dest.findLast('\\');
    const Estring edit = slash < 0 ? dest : dest.mid(unsigned(slash + 1));
    const Estring dirPart = slash < 0 ? Estring() : dest.left(slash + 1);
    // Only the last part of the destination works as a pattern: "a.txt" to "C:\bak\*.old" gives
    // "C:\bak\a.old". This returns before the disk is asked about the destination.
    if (hasWildcard(edit)) {
        out = dirPart + editName(sourcePart, edit);
        return;
    }
    const bool isDirectory =
        destinationIsDirectory < 0 ? isDirectoryPath(dest) : destinationIsDirectory > 0;
    // An existing directory receives the entry inside it, unless it bears the entry's own name:
    // "docs" to "C:\b\docs" stays "C:\b\docs" and does not become "C:\b\docs\docs". A closing
    // separator overrides this exception.
    if (trailing ||
        (isDirectory && compareNational(dest, sourceName) != 0 && compareNational(dest, sourcePart) != 0 &&
         compareNational(edit, sourceName) != 0 && compareNational(edit, sourcePart) != 0)) {
        // "C:\" was cut to "C:" above and gets its backslash back here, so "a.txt" becomes
        // "C:\a.txt".
        out = (trailing && dest.length() == 2 ? dest + "\\" : dest.withBackslash()) + sourcePart;
        return;
    }
    out = dest;
}

void copyMoveCommand(PanelState* both, int sourceIndex, int mode, const char* destination, Estring& newName) {
    PanelState& p = both[sourceIndex];
    PanelState& other = both[sourceIndex ^ 1];
    const bool move = (mode & COPY_MODE_MOVE) != 0;
    // Stays empty unless a single entry is moved to a target directly in the panel's own
    // directory.
    newName = "";
    if (p.count == 0) return;
    DirEntry* cursor = p.current();
    if (p.taggedCount == 0 && (!cursor || cursor->isDotDot())) return;
    // Entry names carry no path, so the source directory must be current before they are used.
    setCurrentPath(Estring(p.path));
    resetAnswers();
    setSourceFlags(p);

    const bool tagged = p.taggedCount > 0;
    const Estring cursorName = !cursor ? Estring() : p.style == STYLE_TREE ? treeCursorPath(p) : Estring(cursor->name);
    Estring dest;
    if (destination) {
        dest = destination;
    } else {
        // The other panel's directory is offered when it lists plain files, with the name added
        // for a single entry. Otherwise a single entry offers its own name, and tagged entries
        // offer nothing.
        if (plainDirectoryPanel(other) && !(mode & COPY_MODE_OWN_NAME)) {
            dest = panelDirectory(other).withBackslash();
            if (!tagged) dest += leafOf(cursorName);
        } else {
            dest = tagged ? Estring() : Estring(leafOf(cursorName));
        }
        if (!askDestination(p, other, move, tagged ? nullptr : cursorName.c_str(), dest)) return;
    }
    if (dest.empty()) return;

    // Taken from the text before resolvePath works on it, since it depends on how the destination
    // was written.
    const bool dirTarget = isDirectoryTarget(dest);
    Estring resolved = dest;
    if (resolvePath(resolved, &p) != 0) {
        askUser("Invalid path", dest, MB_OK);
        return;
    }
    CopyProgress progress;
    StdFile descriptions;
    // A destination given by the caller (the archive commands' own dialog)
    // copies with the saved choices too.
    const CopyOptionsScope scope(savedChoices(move));

    if (!tagged) {
        Estring target;
        if (dirTarget) target = resolved.withBackslash() + leafOf(cursorName);
        else targetName(cursorName, resolved, target);
        openDescriptions(cursorName, nullptr, descriptions, false, false);
        // Counted before total is read below. A move within one file system skips the count.
        if (needsSizes(move, resolved, p)) countDirectorySizes(p, true);
        const uint64_t total = p.style != STYLE_TREE           ? cursor->size
                               : needsSizes(move, resolved, p) ? bytesBelow(cursorName)
                                                            : 0;
        progress = {0, total, secondsNow(), nullptr, 0, {}};
        FileItem source, to;
        if (!makeItem(cursorName, source) || !makeTargetItem(target, to)) {
            askUser("Invalid Path", target, MB_OK);
        } else if (move) {
            const int r = moveItemWithPrompt(source, to, 1, 1, &progress, descriptions);
            if (r == 0) {
                PanelState& holder = treeHolder(both, sourceIndex);
                // The tree is changed only after a successful directory move, and needs full
                // paths: the source is resolved against the panel, while a tree line already has
                // its path.
                if (holder.treeRoot && cursor->isDirectory()) {
                    Estring from = cursorName;
                    resolvePath(from, &p);
                    moveTreeNode(from, target, sourceIndex);
                    saveTree(holder);
                }
                // With the panel in C:\work, a move to C:\work\b.txt gives newName "b.txt"; a
                // target in another directory leaves it empty.
                const int slash = target.findLast('\\');
                if (slash >= 0 && compareNational(target.left(slash + 1), Estring(p.path).withBackslash()) == 0)
                    newName = target.mid(unsigned(slash + 1));
            }
        } else {
            copyItemWithPrompt(source, to, 1, 1, &progress, descriptions);
        }
        finish(both, sourceIndex, progress, descriptions, resolved);
        return;
    }

    // Tagged entries.
    const bool device = isCharacterDevice(resolved);
    Estring dir = resolved;
    bool wildcard = false;
    {
        const int slash = dir.findLast('\\');
        if (hasWildcard(dir.mid(unsigned(slash + 1)))) {
            wildcard = true;
            // The directory is what stands before the pattern: "C:\bak\*.old" gives "C:\bak",
            // while "C:\*.old" keeps three characters, "C:\", so the root stays a root. With no
            // backslash it is empty and the panel's path is checked instead.
            dir = slash == 2 ? dir.left(3) : dir.left(slash < 0 ? 0 : slash);
        }
    }
    if (!device && !isDirectoryPath(dir.empty() ? Estring(p.path) : dir)) {
        askUser(dirTarget || wildcard ? "Directory does not exist" : "Destination must be a valid directory", dir,
                MB_OK);
        return;
    }
    // The closing backslash makes targetName put each entry inside, whatever the entry is called.
    if (dirTarget) resolved = resolved.withBackslash();
    if (needsSizes(move, resolved, p)) countDirectorySizes(p, true);
    progress = {0, p.taggedBytes, secondsNow(), nullptr, 0, {}};
    openDescriptions("x", nullptr, descriptions, false, false);
    // The state is 1 while the loop runs and goes back to 0 after it; the value 2, found after an
    // entry, ends the loop.
    sys::busyState.store(1);
    for (int i = 0; i < p.count; ++i) p.entries[i]->previouslyTagged = 0;

    // The source directory and the target directory are looked up once; each
    // entry is then reached by its exact name.
    FileItem sourceDir, targetDir;
    const bool fast = !wildcard && !device && makeItem(p.path, sourceDir) && makeItem(dir, targetDir);
    const bool targetFolds = fast && sys::foldsCase(targetDir.ref.host);
    bool treeChanged = false;
    // Taken before the loop because untagDone removes tags as it goes, and the "n of count" shown
    // must keep its total.
    const int count = p.taggedCount;
    int n = 0;
    // The destination is the same for every entry: asked about once.
    int destinationIsDirectory = -1;
    {
        Estring d = resolved;
        while (d.length() > 3 && (d[d.length() - 1] == '\\' || d[d.length() - 1] == '/')) d = d.left(d.length() - 1);
        // With a pattern the value stays -1, which does no harm, as targetName returns from its
        // wildcard branch before using it.
        if (!hasWildcard(leafOf(d))) destinationIsDirectory = isDirectoryPath(d) ? 1 : 0;
    }
    PanelState& holder = treeHolder(both, sourceIndex);
    for (int i = 0; i < p.count; ++i) {
        DirEntry* e = p.entries[i];
        if (!e->tagged) continue;
        ++n;
        Estring target;
        targetName(e->name, resolved, target, destinationIsDirectory);
        FileItem from, to;
        bool ok;
        // The quick way holds only for a target directly inside dir. Copying "docs" to "C:\b\docs"
        // keeps that path as the target, which differs from "C:\b\docs\docs", so it takes the
        // ordinary lookup.
        if (fast && compareNational(target, joinName(dir, leafOf(target))) == 0) {
            from = {Estring(e->name), sys::childRefNamed(sourceDir.ref, e->name)};
            to = {target, sys::childTargetRef(targetDir.ref, leafOf(target), targetFolds)};
            ok = true;
        } else {
            ok = makeItem(e->name, from) && makeTargetItem(target, to);
        }
        // Stays -1 when a path is invalid, so after the message the loop ends and the entries not
        // yet done keep their tags.
        int r = -1;
        if (!ok) askUser("Invalid Path", target, MB_OK);
        else r = move ? moveItemWithPrompt(from, to, n, count, &progress, descriptions)
                      : copyItemWithPrompt(from, to, n, count, &progress, descriptions);
        if (r == 0) {
            const bool wasDirectory = e->isDirectory();
            untagDone(p, i);
            if (move && wasDirectory && holder.treeRoot) {
                moveTreeNode(joinName(Estring(p.path), e->name), target, sourceIndex);
                treeChanged = true;
            }
        }
        // A positive result, from an entry that was not done, lets the loop go on; only a negative
        // one or a stop request ends it.
        if (r < 0 || sys::busyState.load() == 2 || stopRequested()) break;
    }
    // Saved once after the loop, also when it ended early, so the moves already made are kept.
    if (treeChanged) saveTree(holder);
    sys::busyState.store(0);
    finish(both, sourceIndex, progress, descriptions, resolved);
}
