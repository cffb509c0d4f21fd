/*
 * Tags the entries of two panels to show where their listings differ. The command runs the options
 * dialog, which writes the CMP settings; the tagging pass reads them back through config(), and
 * the command then redraws both panels. The pass sets all tags afresh, looks up a partner by name
 * for each left entry that takes part, and applies time, size and contents in that order, so file
 * contents are read only where the cheaper tests have not already tagged both sides. Tag totals
 * are rebuilt at the end, once no tag will be set again.
 */
#include "tools/directory_compare.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/controls.h"
#include "dialogs/dialog.h"
#include "dialogs/help_viewer.h"
#include "dialogs/message_box.h"
#include "dialogs/message_lines.h"
#include "foundation/config.h"
#include "foundation/display_text.h"
#include "foundation/os_services.h"
#include "panels/filter.h"
#include "panels/panel_display.h"
#include "panels/panel_state.h"
#include "platform/dir_walk.h"
#include "platform/files.h"
#include "screen/screen.h"

namespace {

constexpr int KEY_F1 = 1059, CODE_OK = 3101;
constexpr uint32_t compareBlock = 262144;
constexpr int maskSize = 101;

bool isDescriptionFile(const char* name) { return compareNational(name, "descript.ion") == 0; }

// Entries that fail here are left untagged when unmatched. A right entry that fails can still be
// found as a partner, because PartnerIndex holds the whole panel.
bool takesPart(const DirEntry& e) {
    if (e.isDotDot() || isDescriptionFile(e.name)) return false;
    const TCONFIG& c = config();
    return c.CMPMask.empty() || evaluateFilter(c.CMPMask.c_str(), e);
}

// Date in the upper 16 bits, time in the lower 16, so a change of date outweighs a change of time:
// the same date with times 100 and 103 gives a difference of 3.
int32_t stamp(const DirEntry& e) { return int32_t((uint32_t(e.date) << 16) | e.time); }

// Directories lose their tags here, whichever rule set them, so two panels that differ only in
// their directories end with a count of 0.
void recount(PanelState& p) {
    p.taggedCount = 0;
    p.taggedBytes = 0;
    for (int i = 0; i < p.count; ++i) {
        DirEntry* e = p.entries[i];
        if (e->isDirectory()) e->tagged = 0;
        if (e->tagged) {
            ++p.taggedCount;
            p.taggedBytes += e->size;
        }
    }
}

std::string pathIn(const PanelState& p, const char* name) {
    return std::string(Estring(p.path).withBackslash().c_str()) + name;
}

// The right panel's entries in name order (national, without regard to
// case), equal names in listing order, so that a look-up finds the first
// entry of a name as a search from the top would.
class PartnerIndex {
public:
    // Sorts a copy of the pointers: the panel keeps its order, while a tag set through a found
    // entry lands in the panel itself.
    explicit PartnerIndex(const PanelState& right) : sorted_(right.entries, right.entries + right.count) {
        std::stable_sort(sorted_.begin(), sorted_.end(),
                         [](const DirEntry* a, const DirEntry* b) { return compareNational(a->name, b->name) < 0; });
    }
    DirEntry* find(const char* name) const {
        // Stops at the first name not below the one sought, which may be a greater one, hence the
        // check for equality: among a and c, a search for b stops at c and gives null.
        auto it = std::lower_bound(sorted_.begin(), sorted_.end(), name,
                                   [](const DirEntry* e, const char* n) { return compareNational(e->name, n) < 0; });
        return it != sorted_.end() && compareNational((*it)->name, name) == 0 ? *it : nullptr;
    }

private:
    std::vector<DirEntry*> sorted_;
};

// Closes the file on each early return of compareFiles; a handle of 0 means nothing was opened.
struct OpenedFile {
    sys::FileHandle handle = 0;
    ~OpenedFile() {
        if (handle) sys::closeFile(handle);
    }
};

}  // namespace

// The controls edit local copies, stored only on OK or Enter, so Cancel leaves the settings alone.
// When contents are not offered the copy starts at 0, and accepting the dialog then switches the
// stored setting off, which keeps compareTagPanels from reading contents.
bool compareOptions(bool contentsOffered) {
    TCONFIG& c = config();
    int32_t time = c.CMPTime, size = c.CMPSize;
    uint8_t unmatched = c.CMPUnmatched, contents = contentsOffered ? c.CMPContents : 0;
    char mask[maskSize];
    std::snprintf(mask, sizeof mask, "%s", c.CMPMask.c_str());
    Dialog d(-1, -2, 46, 14, colour(COLOUR_MESSAGES));
    d.printCentred(-1, " Directory Compare ");
    d.addStaticText(1, 1, "Date/Time");
    // The values given to the buttons are the case numbers compareTagPanels switches on; 0 matches
    // no case and skips the test.
    d.addRadioButton(1, 3, true, time, 0, "Ignore Date");
    d.addRadioButton(1, 4, false, time, 1, "Tag Newer");
    d.addRadioButton(1, 5, false, time, 2, "Tag Older");
    d.addRadioButton(1, 6, false, time, 3, "Tag Different");
    d.addStaticText(24, 1, "Size");
    d.addRadioButton(24, 3, true, size, 0, "Ignore Size");
    d.addRadioButton(24, 4, false, size, 1, "Tag Larger");
    d.addRadioButton(24, 5, false, size, 2, "Tag Smaller");
    d.addRadioButton(24, 6, false, size, 3, "Tag Different");
    d.addCheckBox(1, 8, true, unmatched, "Tag Unmatched", true);
    if (contentsOffered) d.addCheckBox(1, 9, true, contents, "Compare Contents", true);
    d.addStaticText(24, 8, "Mask");
    d.addStringField(29, 8, true, mask, 14, maskSize - 1, 1);
    const int ok = d.addPushButton(8, 11, true, CODE_OK, "OK");
    d.addPushButton(17, 11, false, KEY_ESC, "Cancel");
    d.addPushButton(30, 11, false, KEY_F1, "Help");
    d.setDefaultButton(ok);
    for (;;) {
        const int key = d.run();
        if (key == KEY_F1) {
            showHelp(HELP_COMPARE);
            continue;
        }
        if (key != CODE_OK && key != KEY_ENTER) return false;
        break;
    }
    c.CMPTime = time;
    c.CMPSize = size;
    c.CMPUnmatched = unmatched;
    c.CMPContents = contents;
    c.CMPMask = mask;
    return true;
}

namespace {

// The "Comparing" window: the name of the left file and the share of it
// compared so far. One window serves a whole compare; the screen is brought
// up to date at most ten times a second.
class CompareProgress {
public:
    CompareProgress() : dialog_(-1, -2, 40, 6, colour(COLOUR_MESSAGES)) {
        dialog_.print(0, 0, "Comparing");
        dialog_.addProgressIndicator(0, 3, 36, fraction_);
    }
    // The file now compared; drawn with the next update of the screen.
    void file(const char* leftPath) {
        path_ = leftPath;
        show(0);
    }
    void show(float fraction) {
        fraction_ = fraction;
        const double now = secondsNow();
        // The fraction is already stored, so a skipped update is made good by the next one drawn.
        // After a draw at 5.00 s a call at 5.05 s returns here, and a small file may pass without
        // its name being shown.
        if (now - lastFlush_ < 0.1) return;
        lastFlush_ = now;
        const char* leaf = std::strrchr(path_, '\\');
        // 36 cells, written over the last name.
        dialog_.print(0, 1, padCells(shortenPath(leaf ? leaf + 1 : path_, 36).c_str(), 36).c_str());
        dialog_.redraw(-1);
        flushScreen();
    }

private:
    Dialog dialog_;
    float fraction_ = 0;
    double lastFlush_ = 0;
    const char* path_ = "";  // not owned; valid while its file is compared
};

// Both files by their locations, in blocks of 262,144 bytes.
int compareFiles(const sys::WalkLocation& leftFile, const sys::WalkLocation& rightFile, const char* leftPath,
                 const char* rightPath, CompareProgress& progress, std::vector<uint8_t>& a, std::vector<uint8_t>& b) {
    OpenedFile left, right;
    uint64_t total = 0, rightSize = 0;
    // Failing to open gives -1 without a message, unlike a read error. compareTagPanels acts only
    // on 1, so the pair then keeps the tags set by time and size.
    if (sys::openWalkFile(leftFile, left.handle, &total) || sys::openWalkFile(rightFile, right.handle, &rightSize))
        return -1;
    if (total != rightSize) return 1;
    progress.file(leftPath);
    // The buffers belong to the caller: over many pairs they are allocated once, and later calls
    // find them at full size.
    a.resize(compareBlock);
    b.resize(compareBlock);
    uint64_t done = 0;
    for (;;) {
        uint32_t na = 0, nb = 0;
        if (unsigned rc = sys::readFile(left.handle, a.data(), compareBlock, na)) {
            messageBox(systemMessageText(rc).c_str(), leftPath, MB_OK);
            return -1;
        }
        // Reached by two empty files, or when the left file has become shorter since it was
        // opened.
        if (na == 0) {
            // The left file ended: the right one must end here too.
            if (sys::readFile(right.handle, b.data(), 1, nb) == 0 && nb > 0) return 1;
            return 0;
        }
        // A read may deliver less than asked; fill up to the left count so
        // that the two blocks are compared over the same bytes.
        while (nb < na) {
            uint32_t more = 0;
            if (unsigned rc = sys::readFile(right.handle, b.data() + nb, na - nb, more)) {
                messageBox(systemMessageText(rc).c_str(), rightPath, MB_OK);
                return -1;
            }
            // The right file ended early. The counts then differ, and the test below reports it
            // without comparing stale bytes of b.
            if (more == 0) break;
            nb += more;
        }
        if (na != nb || std::memcmp(a.data(), b.data(), na) != 0) return 1;
        done += na;
        // Both files had this size when opened: no read is needed to see their end.
        if (done == total) return 0;
        // The guard avoids dividing by zero for a file that was empty when opened and has grown
        // since. A file of 1,048,576 bytes read in full blocks shows 0.25, 0.5 and 0.75, and
        // returns above after the fourth.
        if (total > 0) progress.show(float(double(done) / double(total)));
    }
}

}  // namespace

int compareContents(const char* leftPath, const char* rightPath) {
    sys::WalkLocation l, r;
    if (sys::walkLocation(leftPath, l) || sys::walkLocation(rightPath, r)) return -1;
    CompareProgress progress;
    std::vector<uint8_t> a, b;
    return compareFiles(l, r, leftPath, rightPath, progress, a, b);
}

bool compareTagPanels(PanelState& left, PanelState& right) {
    const TCONFIG& c = config();
    for (int i = 0; i < left.count; ++i) left.entries[i]->tagged = 0;
    for (int i = 0; i < right.count; ++i) {
        DirEntry* e = right.entries[i];
        // Right entries start as if unmatched; the loop below clears those that a left entry
        // finds, so no second search from the right is needed.
        e->tagged = c.CMPUnmatched && takesPart(*e) ? 1 : 0;
    }
    const PartnerIndex partners(right);
    // Contents are compared through the two directories' locations, resolved once.
    sys::WalkLocation leftDir, rightDir;
    const bool located = sys::walkLocation(left.path, leftDir) == 0 && sys::walkLocation(right.path, rightDir) == 0;
    std::unique_ptr<CompareProgress> progress;
    std::vector<uint8_t> a, b;
    for (int i = 0; i < left.count; ++i) {
        DirEntry* l = left.entries[i];
        if (!takesPart(*l)) continue;
        DirEntry* r = partners.find(l->name);
        if (!r) {
            if (c.CMPUnmatched) l->tagged = 1;
            continue;
        }
        l->tagged = r->tagged = 0;
        const int32_t L = stamp(*l), R = stamp(*r);
        switch (c.CMPTime) {
        case 1:
            // A gap of 1 counts as the same time: stamps 1000 and 1001 tag nothing, 1000 and 1002
            // tag the entry with 1002.
            if (R - L > 1) r->tagged = 1;
            if (L - R > 1) l->tagged = 1;
            break;
        case 2:
            if (R - L < -1) r->tagged = 1;
            if (L - R < -1) l->tagged = 1;
            break;
        case 3:
            // The gap must exceed 2 here: 1000 and 1002 pass as equal, 1000 and 1003 tag both.
            if (std::abs(R - L) > 2) l->tagged = r->tagged = 1;
            break;
        default: break;
        }
        // Size only adds tags, so a newer left file and a larger right one can both end tagged.
        switch (c.CMPSize) {
        case 1:
            if (l->size > r->size) l->tagged = 1;
            if (r->size > l->size) r->tagged = 1;
            break;
        case 2:
            if (l->size < r->size) l->tagged = 1;
            if (r->size < l->size) r->tagged = 1;
            break;
        case 3:
            if (l->size != r->size) l->tagged = r->tagged = 1;
            break;
        default: break;
        }
        if (c.CMPContents && !(l->tagged && r->tagged) && !l->isDirectory() && !r->isDirectory()) {
            if (l->size != r->size) {
                l->tagged = r->tagged = 1;
            } else if (located) {
                // The window opens with the first pair that has to be read and serves the rest.
                if (!progress) progress = std::make_unique<CompareProgress>();
                // The temporary paths live to the end of this condition, which covers the pointer
                // that progress keeps.
                if (compareFiles(sys::childLocation(leftDir, l->name), sys::childLocation(rightDir, r->name),
                                 pathIn(left, l->name).c_str(), pathIn(right, r->name).c_str(), *progress, a, b) == 1)
                    l->tagged = r->tagged = 1;
            }
        }
    }
    recount(left);
    recount(right);
    return left.taggedCount > 0 || right.taggedCount > 0;
}

void directoryCompareCommand(PanelState* both) {
    PanelState& left = both[0];
    PanelState& right = both[1];
    for (PanelState* p : {&left, &right})
        if (!p->showing || p->panelType != PANEL_FILES || p->style == STYLE_TREE) return;
    // Contents are read through disk locations, so they are offered only when neither panel shows
    // an archive.
    if (!compareOptions(!left.archive && !right.archive)) return;
    const bool any = compareTagPanels(left, right);
    redrawPanel(left);
    redrawPanel(right);
    if (!any) messageBox("The directories appear to be identical", "", MB_OK | MB_NOTICE);
}
