// The directory left by every change goes into the directory history, and the
// position it was shown at into previousPath's position, which Ctrl-_ uses to
// come back. listedPath is the path the panel was last changed to.
#include "panels/change_dir.h"

#include <cstring>
#include <string>

#include "panels/listing_source.h"
#include "panels/resolve_path.h"
#include "foundation/os_services.h"
#include "panels/panel_display.h"
#include "panels/panel_state.h"
#include "panels/read_panel.h"
#include "foundation/config.h"

namespace {

DirectoryLeftKeeper directoryLeftKeeper = nullptr;

constexpr uint32_t kNotReady = 21;

void rememberLeftDirectory(PanelState& p)
{
    if (!p.listedPath[0])
        return;
    if (directoryLeftKeeper)
        directoryLeftKeeper(p.listedPath);
    copyText(p.previousPath, PanelState::pathSize, p.listedPath);
    p.previousTop = p.savedTop;
    p.previousCursorRow = p.savedCursorRow;
}

void appendName(PanelState& p, const char* name)
{
    std::string path(p.path);
    if (path.empty() || path.back() != '\\')
        path += '\\';
    path += name;
    copyText(p.path, PanelState::pathSize, path.c_str());
}

// A directory removed behind the panel's back: the volume queries of its drive
// answer for the current directory, so the panel first climbs to the nearest
// directory that still exists (as a read of a missing path would).
void climbToExistingDirectory(PanelState& p)
{
    while (setCurrentPath(p.path) != 0 && !p.isRoot()) {
        char* cut = std::strrchr(p.path, '\\');
        if (!cut)
            return;
        if (cut - p.path <= 2)
            cut[1] = 0;
        else
            *cut = 0;
    }
}

}  // namespace

void setDirectoryLeftKeeper(DirectoryLeftKeeper keeper) { directoryLeftKeeper = keeper; }

void changePanelDir(PanelState* both, int side, const char* name, bool keepTags, int cursor, int top)
{
    PanelState& p = both[side];
    const bool named = name && name[0];
    if (named || compareNational(p.path, p.listedPath) != 0)
        rememberLeftDirectory(p);
    // A new read is a new chance: an error of the last one does not stick.
    p.readError = 0;
    if (!p.archive)
        climbToExistingDirectory(p);

    if (named && std::strcmp(name, "..") == 0) {
        goParent(p);
    } else if (named) {
        if (!keepTags)
            p.taggedCount = 0;
        ++p.cursorDepth;
        if (p.cursorDepth < PanelState::cursorStackSize) {
            p.cursorStack[p.cursorDepth][0] = p.cursorRow;
            p.cursorStack[p.cursorDepth][1] = p.top;
        }
        appendName(p, name);
        const std::string entered(p.path);
        p.top = 0;
        p.cursorRow = 0;
        readPanel(p);
        // A directory that cannot be listed has been reported; go back out of it.
        if (p.readError && p.readError != kNotReady) {
            p.readError = 0;
            goParent(p);
        } else if (entered == p.path) {
            p.top = 0;
            p.cursorRow = 0;
        }
    } else {
        readPanel(p);
    }

    if (cursor >= 0) {
        p.top = top;
        p.cursorRow = cursor;
        if (p.top < 0 || p.top + p.cursorRow >= p.count || p.cursorRow < 0) {
            p.top = 0;
            p.cursorRow = 0;
        }
    }
    copyText(p.listedPath, PanelState::pathSize, p.path);
    setCurrentPath(panelDiskDirectory(p));
}

bool openArchiveEntry(PanelState* both, int side)
{
    PanelState& p = both[side];
    const DirEntry* e = p.current();
    if (!e || e->isDirectory() || p.panelType != PANEL_FILES)
        return false;
    const std::string name(e->name);
    ListingSource* a = nullptr;
    if (p.archive) {
        // A member: taken out and opened inside the archive shown.
        Estring shown;
        p.archive->displayPath(shown);
        std::string inner = std::strlen(p.path) > size_t(shown.length()) ? p.path + shown.length() : "";
        while (!inner.empty() && inner[0] == '\\')
            inner.erase(0, 1);
        if (!inner.empty())
            inner += '\\';
        a = openMemberSource(*p.archive, (inner + name).c_str());
    } else {
        Estring file = Estring(p.path).withBackslash() + name.c_str();
        a = openListingSource(file, nullptr);
    }
    if (!a)
        return false;
    p.archive = a;
    changePanelDir(both, side, name.c_str());
    return true;
}

