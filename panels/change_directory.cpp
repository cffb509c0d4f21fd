// changeDirectory walks from the part of the path the panel already stands in
// to the new path one component at a time, so that an archive file met on the
// way is opened and the components inside it are looked up in the archive.
// Nothing of the panel changes until the whole path has been reached: the
// archives opened for a walk that fails are released again.
#include "panels/change_directory.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "panels/resolve_path.h"
#include "panels/dir_entry.h"
#include "panels/panel_display.h"
#include "panels/panel_hooks.h"
#include "panels/listing_source.h"
#include "foundation/os_services.h"
#include "panels/panel_state.h"
#include "platform/files.h"
#include "foundation/config.h"

namespace {

std::string displayPathOf(const ListingSource& a)
{
    Estring shown;
    a.displayPath(shown);
    return shown.c_str();
}

// `prefix` is a leading part of `path` ending at a component boundary (no case).
bool leadsTo(const std::string& prefix, const std::string& path)
{
    if (prefix.size() > path.size() || compareNational(path.substr(0, prefix.size()).c_str(), prefix.c_str()) != 0)
        return false;
    return prefix.size() == path.size() || path[prefix.size()] == '\\' || (!prefix.empty() && prefix.back() == '\\');
}

// The longest leading part of `current` that also leads to `target`.
std::string sharedStart(const std::string& current, const std::string& target)
{
    if (target.size() <= 3)
        return target;
    std::string best;
    for (size_t i = 0; i <= current.size(); ++i) {
        if (i != current.size() && current[i] != '\\')
            continue;
        std::string part = current.substr(0, i);
        if (part.size() == 2)
            part += '\\';
        if (part.size() >= 3 && leadsTo(part, target))
            best = part;
    }
    return best.empty() ? target.substr(0, 3) : best;
}

// The directory of an archive's inner path exists when a listing of it starts.
bool archiveHasDirectory(ListingSource& a, const std::string& inner)
{
    DirEntry* e = nullptr;
    const bool found = a.first(inner.c_str(), 0x37, &e) == 0;
    if (e)
        freeDirEntry(e);
    return found;
}

// The entry of directory `dir` of an archive named `component` without
// regard to case, spelled as the archive spells it (an exact match wins);
// empty when the directory holds none. Names inside an archive are compared
// byte for byte when it is listed, so the walk must use the stored spelling.
std::string archiveSpelling(ListingSource& a, const std::string& dir, const std::string& component)
{
    std::string found;
    DirEntry* e = nullptr;
    unsigned rc = a.first(dir.c_str(), 0x37, &e);
    while (rc == 0 && e) {
        const bool exact = std::strcmp(e->name, component.c_str()) == 0;
        if (!e->isDotDot() && (exact || (found.empty() && compareNational(e->name, component.c_str()) == 0)))
            found = e->name;
        freeDirEntry(e);
        e = nullptr;
        if (exact)
            break;
        rc = a.next(&e);
    }
    if (e)
        freeDirEntry(e);
    return found;
}

void releaseDownTo(ListingSource* from, ListingSource* stop)
{
    while (from && from != stop) {
        ListingSource* up = from->outerSource();
        delete from;
        from = up;
    }
}

}  // namespace

bool changeDirectory(PanelState& panel, const char* path)
{
    if (!path || !path[0])
        return false;
    Estring full(path);
    if (resolvePath(full, &panel) != 0)
        return false;
    const std::string target = full.c_str();
    std::string at = sharedStart(panel.path, target);
    if (at.size() > 3 && at.back() == '\\')
        at.pop_back();

    // The archives the starting point still lies in stay; the walk continues
    // from the innermost of them.
    ListingSource* kept = panel.archive;
    while (kept) {
        const std::string shown = displayPathOf(*kept);
        const char* file = kept->sourceFile();
        if (!shown.empty() && leadsTo(shown, at) && file && sys::pathExists(file))
            break;
        kept = kept->outerSource();
    }
    ListingSource* inner = kept;
    size_t pos = at.size();
    while (pos < target.size()) {
        while (pos < target.size() && target[pos] == '\\')
            ++pos;
        if (pos >= target.size())
            break;
        size_t end = target.find('\\', pos);
        if (end == std::string::npos)
            end = target.size();
        std::string component = target.substr(pos, end - pos);
        pos = end;
        bool ok = false;
        std::string next;
        if (inner) {
            const std::string shown = displayPathOf(*inner);
            std::string dir = at.size() > shown.size() ? at.substr(shown.size()) : std::string();
            while (!dir.empty() && dir[0] == '\\')
                dir.erase(0, 1);
            const std::string spelled = archiveSpelling(*inner, dir, component);
            if (!spelled.empty())
                component = spelled;
            next = at + "\\" + component;
            const std::string inside = dir.empty() ? component : dir + "\\" + component;
            // A directory of the archive is walked into; any other member is
            // handed to the archive layer, which opens it as a nested source.
            if (archiveHasDirectory(*inner, inside)) {
                ok = true;
            } else if (ListingSource* opened = openMemberSource(*inner, inside.c_str())) {
                inner = opened;
                ok = true;
            }
        } else if (component.find_first_of("*?") == std::string::npos) {
            next = at.size() == 3 ? at + component : at + "\\" + component;
            sys::FindHandle h = 0;
            sys::FindRecord rec;
            if (sys::findFirst(next, 0x37, h, rec) == 0) {
                if (h)
                    sys::findClose(h);
                next = at.size() == 3 ? at + rec.name : at + "\\" + rec.name;
                if (rec.attributes & 0x10) {
                    ok = true;
                } else if (ListingSource* opened = openListingSource(next.c_str(), inner)) {
                    inner = opened;
                    ok = true;
                }
            }
        }
        if (!ok) {
            releaseDownTo(inner, kept);
            return false;
        }
        at = next;
    }
    if (at.size() == 2)
        at += '\\';
    releaseDownTo(panel.archive, kept);
    panel.archive = inner;
    panel.setPath(at.c_str());
    return true;
}

Estring promptPath(const PanelState& panel)
{
    Estring dir = panelDiskDirectory(panel);
    if (dir.length() == 2)
        dir += '\\';
    return dir;
}

void swapPanels()
{
    if (!panels)
        return;
    destroyPanelWindow(panels[1]);
    destroyPanelWindow(panels[0]);
    // The records hold no objects with their own copy semantics (texts are
    // arrays, entries, tree, archives and window plain owned pointers), so the
    // two can exchange their bytes; `side` stays with the position.
    unsigned char tmp[sizeof(PanelState)];
    std::memcpy(tmp, static_cast<void*>(&panels[0]), sizeof(PanelState));
    std::memcpy(static_cast<void*>(&panels[0]), static_cast<void*>(&panels[1]), sizeof(PanelState));
    std::memcpy(static_cast<void*>(&panels[1]), tmp, sizeof(PanelState));
    std::swap(panels[0].side, panels[1].side);
    std::swap(config().LeftSort, config().RightSort);
    std::swap(config().LeftFilter, config().RightFilter);
    std::swap(panelTabs(0), panelTabs(1));
    for (int side = 0; side < 2; ++side)
        if (panels[side].showing)
            makePanelWindow(panels[side]);
}
