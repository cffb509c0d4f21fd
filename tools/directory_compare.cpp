#include "tools/directory_compare.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "dialogs/controls.h"
#include "dialogs/dialog.h"
#include "dialogs/help_viewer.h"
#include "dialogs/message_box.h"
#include "dialogs/message_lines.h"
#include "foundation/config.h"
#include "foundation/os_services.h"
#include "panels/filter.h"
#include "panels/panel_display.h"
#include "panels/panel_state.h"
#include "platform/files.h"

namespace {

enum : int { KEY_F1 = 1059, CODE_OK = 3101 };
constexpr uint32_t compareBlock = 262144;
constexpr int maskSize = 101;

bool isDescriptionFile(const char* name) { return compareNational(name, "descript.ion") == 0; }

bool takesPart(const DirEntry& e) {
    if (e.isDotDot() || isDescriptionFile(e.name)) return false;
    const TCONFIG& c = config();
    return c.CMPMask.empty() || evaluateFilter(c.CMPMask.c_str(), e);
}

int32_t stamp(const DirEntry& e) { return int32_t((uint32_t(e.date) << 16) | e.time); }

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

DirEntry* partner(PanelState& right, const char* name) {
    for (int i = 0; i < right.count; ++i)
        if (compareNational(right.entries[i]->name, name) == 0) return right.entries[i];
    return nullptr;
}

struct OpenedFile {
    sys::FileHandle handle = 0;
    ~OpenedFile() {
        if (handle) sys::closeFile(handle);
    }
};

}  // namespace

bool compareOptions(bool contentsOffered) {
    TCONFIG& c = config();
    int32_t time = c.CMPTime, size = c.CMPSize;
    uint8_t unmatched = c.CMPUnmatched, contents = contentsOffered ? c.CMPContents : 0;
    char mask[maskSize];
    std::snprintf(mask, sizeof mask, "%s", c.CMPMask.c_str());
    Dialog d(-1, -2, 46, 14, colour(colourMessages));
    d.printCentred(-1, " Directory Compare ");
    d.addStaticText(1, 1, "Date/Time");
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

int compareContents(const char* leftPath, const char* rightPath) {
    OpenedFile left, right;
    const unsigned mode = sys::OPEN_ACCESS_READONLY | sys::OPEN_SHARE_DENYWRITE;
    if (sys::openFile(leftPath, sys::OPEN_ACTION_OPEN_IF_EXISTS | sys::OPEN_ACTION_FAIL_IF_NEW, mode, left.handle) ||
        sys::openFile(rightPath, sys::OPEN_ACTION_OPEN_IF_EXISTS | sys::OPEN_ACTION_FAIL_IF_NEW, mode, right.handle))
        return -1;
    sys::FileStatus st;
    const uint64_t total = sys::fileInfo(left.handle, st) == 0 ? st.size : 0;
    std::unique_ptr<uint8_t[]> a(new uint8_t[compareBlock]), b(new uint8_t[compareBlock]);
    float fraction = 0;
    Dialog d(-1, -2, 40, 6, colour(colourMessages));
    d.print(0, 0, "Comparing");
    const char* leaf = std::strrchr(leftPath, '\\');
    d.print(0, 1, shortenPath(leaf ? leaf + 1 : leftPath, 36).c_str());
    d.addProgressIndicator(0, 3, 36, fraction);
    d.redraw(-1);
    uint64_t done = 0;
    for (;;) {
        uint32_t na = 0, nb = 0;
        if (unsigned rc = sys::readFile(left.handle, a.get(), compareBlock, na)) {
            messageBox(systemMessageText(rc).c_str(), leftPath, MB_OK);
            return -1;
        }
        if (na == 0) {
            // The left file ended: the right one must end here too.
            if (sys::readFile(right.handle, b.get(), 1, nb) == 0 && nb > 0) return 1;
            return 0;
        }
        if (unsigned rc = sys::readFile(right.handle, b.get(), compareBlock, nb)) {
            messageBox(systemMessageText(rc).c_str(), rightPath, MB_OK);
            return -1;
        }
        // A short read of a regular file is its end; fill up to the left count
        // so that the two blocks are compared over the same bytes.
        while (nb < na) {
            uint32_t more = 0;
            if (sys::readFile(right.handle, b.get() + nb, na - nb, more) || more == 0) break;
            nb += more;
        }
        if (na != nb || std::memcmp(a.get(), b.get(), na) != 0) return 1;
        done += na;
        if (total > compareBlock) {
            fraction = float(double(done) / double(total));
            d.redraw(-1);
        }
    }
}

bool compareTagPanels(PanelState& left, PanelState& right) {
    const TCONFIG& c = config();
    for (int i = 0; i < left.count; ++i) left.entries[i]->tagged = 0;
    for (int i = 0; i < right.count; ++i) {
        DirEntry* e = right.entries[i];
        e->tagged = c.CMPUnmatched && takesPart(*e) ? 1 : 0;
    }
    for (int i = 0; i < left.count; ++i) {
        DirEntry* l = left.entries[i];
        if (!takesPart(*l)) continue;
        DirEntry* r = partner(right, l->name);
        if (!r) {
            if (c.CMPUnmatched) l->tagged = 1;
            continue;
        }
        l->tagged = r->tagged = 0;
        const int32_t L = stamp(*l), R = stamp(*r);
        switch (c.CMPTime) {
        case 1:
            if (R - L > 1) r->tagged = 1;
            if (L - R > 1) l->tagged = 1;
            break;
        case 2:
            if (R - L < -1) r->tagged = 1;
            if (L - R < -1) l->tagged = 1;
            break;
        case 3:
            if (std::abs(R - L) > 2) l->tagged = r->tagged = 1;
            break;
        default: break;
        }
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
            } else if (compareContents(pathIn(left, l->name).c_str(), pathIn(right, r->name).c_str()) == 1) {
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
    if (!compareOptions(!left.archive && !right.archive)) return;
    const bool any = compareTagPanels(left, right);
    redrawPanel(left);
    redrawPanel(right);
    if (!any) messageBox("The directories appear to be identical", "", MB_OK | MB_NOTICE);
}
