// readPanel and its helpers. The order of the steps matters: the volume is
// asked before anything is freed, so that a changed disk resets the cursor;
// tagged entries of the old listing are kept aside and matched by name into the
// new one through a name-sorted copy (binary search, not a pairwise search).
#include "panels/read_panel.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/message_box.h"
#include "panels/dir_read_progress.h"
#include "panels/directory.h"
#include "panels/info_panel.h"
#include "panels/listing_source.h"
#include "panels/panel_hooks.h"
#include "foundation/os_services.h"
#include "panels/filter.h"
#include "platform/break_state.h"
#include "panels/sort_panel.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/volume.h"
#include "foundation/config.h"

namespace {

// Takes the place of a listing's return code when readError is already set. A source that returns
// this value itself also gets the silent exit in readPanel, with no message box.
constexpr unsigned skippedForReadError = ListingSource::reported;

bool startsWithNoCase(const char* text, const char* prefix)
{
    size_t n = std::strlen(prefix);
    return std::strlen(text) >= n && Estring::compare(Estring(text).left(int(n)), prefix) == 0;
}

// Closes archives from the innermost outwards until one still fits: its shown path must begin
// p.path and its file must exist. The outer source is fetched before the delete, since it is
// reached through the object being deleted.
void leaveArchives(PanelState& p)
{
    while (p.archive) {
        ListingSource* a = p.archive;
        Estring shown;
        a->displayPath(shown);
        const char* file = a->sourceFile();
        if (!shown.empty() && startsWithNoCase(p.path, shown) && file && sys::pathExists(file))
            break;
        p.archive = a->outerSource();
        delete a;
    }
}

// Refreshes fsName, serial and label for a path with a drive letter; other paths keep the old
// values. A drive that is not ready sets readError, which makes readPanel skip the listing.
void queryVolume(PanelState& p)
{
    if (p.readError)
        return;
    char letter = p.path[0];
    if (!letter || p.path[1] != ':')
        return;
    std::string fs;
    unsigned rc = sys::fileSystemName(letter, fs);
    if (rc == sys::ERROR_NOT_READY) {
        p.readError = sys::ERROR_NOT_READY;
        return;
    }
    if (rc != 0)
        return;
    copyText(p.fsName, sizeof p.fsName, fs.c_str());
    uint32_t serial = 0;
    std::string label;
    if (sys::volumeSerial(letter, serial) != 0)
        serial = 0;
    if (sys::volumeLabel(letter, label) != 0)
        label.clear();
    // With the serial forced to 0 here, moving between two such volumes compares 0 with 0 and
    // leaves the cursor alone.
    if (Estring::compare(p.fsName, "NFS") == 0 || sys::isRemoteDrive(letter))
        serial = 0;
    if (serial != p.volumeSerial) {
        p.top = 0;
        p.cursorRow = 0;
    }
    p.volumeSerial = serial;
    copyText(p.volumeLabel, sizeof p.volumeLabel, label.c_str());
}

bool caseConverted(const PanelState& p)
{
    return !p.archive && caseFilterNames(p.fsName);
}

// Name order with the group first, as the kept tags are looked up.
bool nameLess(const DirEntry* a, const DirEntry* b) { return compareEntries(SORT_NAME, a, b) < 0; }

// Moves the marks of the kept entries to the new entries of the same name and frees the old ones.
// It adds to taggedCount and taggedBytes, so both must be zero on entry, and it counts the new
// size, not the old one.
void restoreTags(PanelState& p, std::vector<DirEntry*>& kept)
{
    if (kept.empty())
        return;
    std::vector<DirEntry*> byName(p.entries, p.entries + p.count);
    // equal_range needs name order. A panel sorted by name already has it, so readPanel must sort
    // before calling this; for other orders only the copy is sorted and the panel's table stays as
    // it is.
    if (p.sortOrder != SORT_NAME)
        sortRange(SORT_NAME, byName.data(), int(byName.size()));
    else if (!p.isRoot() && !byName.empty() && byName[0]->isDotDot())
        byName.erase(byName.begin());   // ".." stands outside the order
    for (DirEntry* old : kept) {
        auto range = std::equal_range(byName.begin(), byName.end(), old, nameLess);
        DirEntry* match = nullptr;
        for (auto it = range.first; it != range.second; ++it) {
            if (std::strcmp((*it)->name, old->name) == 0) {
                match = *it;
                break;
            }
        }
        // Names that differ only in case compare equal, so the range can hold several. Without an
        // exact match the first one takes the mark: a kept "Readme" passes it to a new "README".
        if (!match && range.first != range.second)
            match = *range.first;
        if (match) {
            match->tagged = old->tagged;
            match->previouslyTagged = old->previouslyTagged;
            if (match->tagged) {
                ++p.taggedCount;
                p.taggedBytes += match->size;
            }
        }
        freeDirEntry(old);
    }
    kept.clear();
}

// The other panel's info page describes this panel: its figures follow every
// read, a failed one included.
void redrawOtherInfo(PanelState& p)
{
    if (!panels || (&p != &panels[0] && &p != &panels[1]))
        return;
    PanelState& other = otherPanel(p);
    if (other.showing && other.panelType == PANEL_INFO)
        drawInfo(other);
}

// Clamps the old position to the new count before searching, so that a vanished name leaves the
// cursor near its old place. With top 5, row 7 and 10 entries, the row becomes 4, the last entry.
void placeCursor(PanelState& p, const char* remembered)
{
    if (!remembered) {
        p.top = 0;
        p.cursorRow = 0;
        return;
    }
    if (p.top >= p.count)
        p.top = 0;
    if (p.top + p.cursorRow >= p.count)
        p.cursorRow = std::max(0, p.count - 1 - p.top);
    findName(p, remembered);
}

}  // namespace

// Only the pointer table is replaced; the entries stay where they are, so DirEntry pointers remain
// valid while pointers into p.entries do not.
void growEntries(PanelState& p)
{
    int32_t newCapacity = p.capacity > 0 ? p.capacity * 2 : PanelState::initialCapacity;
    auto** table = new DirEntry*[newCapacity];
    if (p.count > 0)
        std::memcpy(table, p.entries, sizeof(DirEntry*) * size_t(p.count));
    delete[] p.entries;
    p.entries = table;
    p.capacity = newCapacity;
}

void appendEntry(PanelState& p, DirEntry* e)
{
    if (p.count >= p.capacity)
        growEntries(p);
    p.entries[p.count++] = e;
}

// When the name is absent, top and cursorRow stay untouched; the remembering placeCursor relies on
// that.
bool findName(PanelState& p, const char* name)
{
    // The exact name first; only without one, the first that differs in case.
    int found = -1;
    for (int i = 0; i < p.count && found < 0; ++i)
        if (std::strcmp(p.entries[i]->name, name) == 0)
            found = i;
    for (int i = 0; i < p.count && found < 0; ++i)
        if (compareNational(p.entries[i]->name, name) == 0)
            found = i;
    if (found < 0)
        return false;
    placeCursor(p, found);
    return true;
}

// Scrolls no further than needed. With a page of 10 and top 20, index 15 gives top 15, row 0;
// index 35 gives top 26, row 9. The index is not checked against count.
void placeCursor(PanelState& p, int index)
{
    int page = std::max(1, int(p.pageSize));
    p.cursorRow = index - p.top;
    if (p.cursorRow < 0) {
        p.top += p.cursorRow;
        p.cursorRow = 0;
    }
    if (p.cursorRow >= page) {
        p.top = index - page + 1;
        p.cursorRow = page - 1;
    }
}

void readPanel(PanelState& p)
{
    if (!p.showing || p.panelType == PANEL_INFO) {
        p.readDeferred = true;
        return;
    }
    p.readDeferred = false;
    p.redrawPending = true;
    const TCONFIG& cfg = config();

    leaveArchives(p);
    if (!p.archive)
        queryVolume(p);

    if (p.style == STYLE_TREE) {
        if (treeHooks.readTree)
            treeHooks.readTree(p);
        p.redrawPending = false;
        return;
    }

    // The name is copied because the entry that holds it may be freed just below.
    std::string remembered;
    bool haveName = false;
    if (DirEntry* c = p.current()) {
        remembered = c->name;
        haveName = true;
    }

    // Entries in kept no longer belong to the panel: either restoreTags or the error exit has to
    // free them. Tags survive only a re-read of the same path.
    std::vector<DirEntry*> kept;
    bool sameListing = Estring::compare(p.path, p.listedPath) == 0;
    for (int i = 0; i < p.count; ++i) {
        DirEntry* e = p.entries[i];
        if (sameListing && (e->tagged || e->previouslyTagged))
            kept.push_back(e);
        else
            freeDirEntry(e);
    }
    p.count = 0;
    p.taggedCount = 0;
    p.taggedBytes = 0;

    int32_t readCount = 0;
    DirReadProgress progress(&readCount);

    const bool root = p.isRoot();
    DirEntry* e = nullptr;
    unsigned rc;
    DiskListing disk(p.fsName);
    ListingSource* source = p.archive ? p.archive : &disk;
    if (p.readError) {
        rc = skippedForReadError;
    } else if (p.archive) {
        Estring shown;
        p.archive->displayPath(shown);
        // The directory inside the archive is what follows the shown path: "C:\A\X.ZIP\DIR" with
        // "C:\A\X.ZIP" shown gives "DIR". The min keeps the pointer within a path shorter than
        // that.
        const char* inner = p.path + std::min(std::strlen(p.path), size_t(shown.length()));
        while (*inner == '\\')
            ++inner;
        rc = p.archive->first(inner, 0, &e);
    } else {
        // The two masks differ by 0x06, the same bits the loop below tests when Hidden is off.
        rc = disk.first(p.path, cfg.Hidden ? 0x37u : 0x31u, &e);
    }

    // The two codes let through mean an empty directory: the loop then does not run, and the
    // listing is finished as usual.
    if (rc != 0 && rc != sys::ERROR_FILE_NOT_FOUND && rc != sys::ERROR_NO_MORE_FILES) {
        progress.stop();
        for (DirEntry* k : kept)
            freeDirEntry(k);
        kept.clear();
        p.redrawPending = false;
        if (rc == skippedForReadError) {
            redrawOtherInfo(p);
            return;
        }
        // goParent calls readPanel again, so a vanished branch is climbed level by level until a
        // directory can be read. Excluding the root ends that recursion.
        if (!root && (rc == sys::ERROR_PATH_NOT_FOUND || rc == sys::ERROR_FILENAME_EXCED_RANGE)) {
            goParent(p);
            return;
        }
        // A directory the user may not read: the original kept the error until
        // the drive was selected again, which on a host with one drive for the
        // whole tree would leave the panel stuck. Tell the user, then climb.
        if (!root && rc == sys::ERROR_ACCESS_DENIED) {
            messageBox(systemMessageText(rc), p.path, MB_OK);
            goParent(p);
            return;
        }
        p.readError = rc;
        if (rc != sys::ERROR_NOT_READY)
            messageBox(systemMessageText(rc), p.path, MB_OK);
        redrawOtherInfo(p);
        return;
    }

    const bool convertCase = caseConverted(p);
    const bool retainCount = cfg.RetainCount && treeHooks.knownSize;
    const char* filter = p.side == 0 ? cfg.LeftFilter.c_str() : cfg.RightFilter.c_str();
    const bool filterAll = filter[0] == 0 || std::strcmp(filter, "*") == 0;
    uint64_t fileTotal = 0;
    DirEntry* dotDot = nullptr;

    // Another value of 2 stored in busyState while this runs ends the loop early, and the entries
    // read so far become the listing.
    sys::busyState.store(1);
    while (rc == 0 && sys::busyState.load() != 2) {
        bool keep = true;
        const char* name = e->name;
        if (!cfg.Hidden && (e->attributes & 0x06))
            keep = false;
        else if (name[0] == '.' && name[1] == 0)
            keep = false;
        else if (e->isDotDot())
            keep = !root;
        else if (!e->isDirectory()) {
            // Counted before the filter, so the total passed to noteListing includes files that
            // the filter keeps out of the panel.
            fileTotal += e->size;
            if (!filterAll && !evaluateFilter(filter, *e))
                keep = false;
        }
        if (!keep) {
            freeDirEntry(e);
        } else if (e->isDotDot()) {
            e->sortGroup = 'A';
            if (dotDot)
                freeDirEntry(dotDot);
            // The ".." entry is held back from the table and put in front after the loop, so its
            // place does not depend on when the source delivers it. A repeated one replaces the
            // earlier.
            dotDot = e;
        } else {
            e->sortGroup = sortGroupOf(e->attributes);
            if (convertCase) {
                if (e->isDirectory())
                    toUpperText(e->name);
                else
                    toLowerText(e->name);
            }
            if (retainCount && e->isDirectory()) {
                std::string full(p.path);
                if (full.empty() || full.back() != '\\')
                    full += '\\';
                full += e->name;
                // A negative answer means no known size, and the entry keeps the one it was read
                // with.
                int64_t known = treeHooks.knownSize(p, full.c_str());
                if (known >= 0) {
                    e->size = uint64_t(known);
                    e->sizeKnown = 1;
                }
            }
            appendEntry(p, e);
            storeReadCount(&readCount, p.count);
        }
        e = nullptr;
        rc = source->next(&e);
    }
    sys::busyState.store(0);
    disk.close();

    if (!root) {
        if (!dotDot)
            dotDot = makeDotDotEntry();
        // The shift below needs one free slot, which a full table lacks.
        if (p.count >= p.capacity)
            growEntries(p);
        std::memmove(p.entries + 1, p.entries, sizeof(DirEntry*) * size_t(p.count));
        p.entries[0] = dotDot;
        ++p.count;
    } else if (dotDot) {
        freeDirEntry(dotDot);
    }
    sortPanel(p);

    restoreTags(p, kept);
    progress.stop();

    if (treeHooks.noteListing && !p.archive)
        treeHooks.noteListing(p, fileTotal);
    redrawOtherInfo(p);

    placeCursor(p, haveName ? remembered.c_str() : nullptr);
    p.redrawPending = false;
}

// Cuts the last component off the path, reads the parent, then tries the saved cursor position
// before searching for the directory just left.
void goParent(PanelState& p)
{
    if (p.isRoot())
        return;
    char* cut = std::strrchr(p.path, '\\');
    if (!cut)
        return;
    std::string left(cut + 1);
    // The backslash after a drive is kept: "C:\DIR" is cut to "C:\", but "C:\A\B" to "C:\A".
    if (cut - p.path <= 2)
        cut[1] = 0;
    else
        *cut = 0;
    p.taggedCount = 0;
    readPanel(p);

    if (p.cursorDepth >= 0) {
        // Only 20 positions are stored; deeper levels are still counted down, so that the depth
        // stays in step.
        if (p.cursorDepth < 20) {
            p.cursorRow = p.cursorStack[p.cursorDepth][0];
            p.top = p.cursorStack[p.cursorDepth][1];
        }
        --p.cursorDepth;
    }
    if (p.top + p.cursorRow >= p.count || p.top < 0 || p.cursorRow < 0) {
        p.top = 0;
        p.cursorRow = 0;
    }
    // If the saved position is on the directory just left, it stands, and the page looks as it did
    // before. Otherwise the name is searched without regard to case.
    DirEntry* c = p.current();
    if (c && std::strcmp(c->name, left.c_str()) == 0)
        return;
    int page = std::max(1, int(p.pageSize));
    for (int i = 0; i < p.count; ++i) {
        if (compareNational(p.entries[i]->name, left.c_str()) == 0) {
            if (i < page) {
                p.top = 0;
                p.cursorRow = i;
            } else {
                // An entry beyond the first page goes on the bottom row: index 25 with a page of
                // 20 gives top 6, row 19.
                p.top = i - page + 1;
                p.cursorRow = page - 1;
            }
            return;
        }
    }
    p.top = 0;
    p.cursorRow = 0;
}
