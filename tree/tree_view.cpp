// Tree listings, the tree panel, and the tree's part in reading a panel: the
// tree of the drive loaded when the panel comes to another volume, the node of
// the listed directory brought in line, and a tree panel on the other side
// kept showing the same tree with its cursor on the listed directory.
#include "tree/tree_view.h"

#include <cstring>
#include <string>
#include <vector>

#include "panels/change_dir.h"
#include "panels/change_directory.h"
#include "foundation/os_services.h"
#include "panels/dir_entry.h"
#include "panels/panel_display.h"
#include "panels/panel_hooks.h"
#include "panels/panel_state.h"
#include "panels/read_panel.h"
#include "foundation/config.h"
#include "tree/dir_tree.h"

namespace {

constexpr int deepestListedParent = 62;

bool showsTree(const PanelState& p) { return p.showing && p.panelType == PANEL_FILES && p.style == STYLE_TREE; }

}  // namespace

int buildTreeListing(PanelState& listing, PanelState& holder)
{
    listing.clearEntries();
    listing.top = 0;
    listing.cursorRow = 0;
    if (!holder.treeRoot)
        return 0;
    while (listing.capacity < holder.treeNodeCount)
        growEntries(listing);
    struct Item {
        DirNode* node;
        int level;
        uint32_t bits;  // branch bits of the parent line
    };
    std::vector<Item> stack{{holder.treeRoot, 0, 0}};
    std::vector<DirNode*> children;
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        DirNode* node = item.node;
        uint32_t bits = item.bits;
        if (item.level > 0 && item.level < 32 && node->next)
            bits |= 1u << item.level;
        DirEntry* e = allocateDirEntry(node->name);
        e->attributes = 0x10;
        e->size = bits;
        e->sizeKnown = static_cast<uint8_t>(item.level);
        e->sortGroup = 'A';
        node->line = listing.count;
        appendEntry(listing, e);
        if (item.level > deepestListedParent)
            continue;
        children.clear();
        for (DirNode* c = node->child; c; c = c->next)
            children.push_back(c);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({*it, item.level + 1, bits});
    }
    return listing.count;
}

Estring treeLinePath(const PanelState& listing, int index)
{
    if (index < 0 || index >= listing.count)
        return Estring();
    std::vector<const char*> names{listing.entries[index]->name};
    int level = listing.entries[index]->sizeKnown;
    for (int i = index - 1; i >= 0 && level > 0; --i)
        if (listing.entries[i]->sizeKnown < level) {
            level = listing.entries[i]->sizeKnown;
            names.push_back(listing.entries[i]->name);
        }
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty())
            path += '\\';
        path += *it;
    }
    if (path.size() == 2)
        path += '\\';
    return Estring(path.c_str());
}

void selectTreeLine(PanelState& listing, int index, int rows)
{
    if (listing.count == 0)
        return;
    if (index < 0 || index >= listing.count)
        index = 0;
    if (rows < 1)
        rows = 1;
    for (int i = 0; i < listing.count; ++i)
        listing.entries[i]->tagged = i == index ? 1 : 0;
    int top = 0;
    if (index >= rows / 2 && listing.count > rows) {
        top = index - rows / 2 + 1;
        if (top > listing.count - rows)
            top = listing.count - rows;
        if (top < 0)
            top = 0;
    }
    if (index - top >= rows)
        top = index - rows + 1;
    listing.top = top;
    listing.cursorRow = index - top;
}

int treeLineOf(const PanelState& listing, const PanelState& holder, const char* path)
{
    DirNode* node = findDirNode(holder.treeRoot, path, false);
    if (!node)
        node = findDirNode(holder.treeRoot, path, true);
    if (!node || node->line < 0 || node->line >= listing.count)
        return -1;
    // The line index was given when the listing was built; make sure it still holds.
    const DirEntry* e = listing.entries[node->line];
    return std::strcmp(e->name, node->name) == 0 ? node->line : -1;
}

int sameLevelLine(const PanelState& listing, int index, int direction)
{
    if (index < 0 || index >= listing.count)
        return index;
    const int level = listing.entries[index]->sizeKnown;
    for (int i = index + direction; i >= 0 && i < listing.count; i += direction) {
        const int l = listing.entries[i]->sizeKnown;
        if (l < level)
            break;
        if (l == level)
            return i;
    }
    return index;
}

namespace {

// The panel's cursor to the line of the other panel's directory.
void followOtherPanel(PanelState& treePanel)
{
    PanelState& holder = otherPanel(treePanel);
    const int line = treeLineOf(treePanel, holder, holder.path);
    selectTreeLine(treePanel, line < 0 ? 0 : line, treePanel.pageSize > 0 ? treePanel.pageSize : config().panelRows);
}

// A tree with more than its root that was not complete is marked complete
// and written.
void completeTree(PanelState& holder)
{
    if (holder.treeRoot && holder.treeNodeCount > 1 && !holder.treeComplete) {
        holder.treeComplete = true;
        saveTree(holder);
    }
}

}  // namespace

void showTreeInPanel(PanelState& panel)
{
    if (!panels)
        return;
    PanelState& holder = otherPanel(panel);
    // A tree that was never scanned or loaded holds only the directories
    // listed so far: it is scanned as if there were none.
    if (!holder.treeRoot || !holder.treeComplete || panel.rescanTree) {
        panel.rescanTree = false;
        scanDrive(holder);
    }
    completeTree(holder);
    buildTreeListing(panel, holder);
    followOtherPanel(panel);
}

bool enterTreeLine(PanelState& treePanel)
{
    if (!panels || treePanel.style != STYLE_TREE || !treePanel.current())
        return false;
    const Estring path = treeLinePath(treePanel, treePanel.currentIndex());
    PanelState& other = otherPanel(treePanel);
    if (!changeDirectory(other, path))
        return false;
    other.top = 0;
    other.cursorRow = 0;
    other.cursorDepth = -1;
    changePanelDir(panels, other.side, "");
    redrawPanel(other);
    return true;
}

int64_t treeKnownSize(PanelState& p, const char* dirPath)
{
    DirNode* node = findDirNode(p.treeRoot, dirPath, false);
    return node ? node->size : -1;
}

void noteTreeListing(PanelState& p, uint64_t fileTotal)
{
    const char drive = p.path[0];
    if (!drive || p.path[1] != ':')
        return;
    bool changed = false, loaded = false;
    const bool otherDrive = p.treeRoot && (upperCase[static_cast<uint8_t>(p.treeRoot->name[0])] !=
                                           upperCase[static_cast<uint8_t>(drive)]);
    if (!p.treeRoot || p.volumeSerial != p.treeSerial || otherDrive) {
        freeSubtree(p.treeRoot);
        int32_t count = 0;
        p.treeRoot = loadTree(static_cast<char>(upperCase[static_cast<uint8_t>(drive)]), p.volumeSerial, count);
        p.treeNodeCount = count;
        p.treeSerial = p.volumeSerial;
        p.treeComplete = count > 1;
        changed = loaded = true;
    }
    if (syncDirNode(p))
        changed = true;
    if (DirNode* node = findDirNode(p.treeRoot, p.path, false); node && node->size >= 0) {
        int64_t total = static_cast<int64_t>(fileTotal);
        for (DirNode* c = node->child; c && total >= 0; c = c->next)
            total = c->size < 0 ? -1 : total + c->size;
        node->size = total;  // unknown again when a subdirectory was never counted
    }
    if (!panels || (&p != &panels[0] && &p != &panels[1]))
        return;
    PanelState& other = otherPanel(p);
    if (!showsTree(other))
        return;
    if (loaded)
        showTreeInPanel(other);  // another drive: its tree, scanned when it has none yet
    else if (changed)
        buildTreeListing(other, p);
    followOtherPanel(other);
    redrawPanel(other);
}

void freeTree(PanelState& p)
{
    freeSubtree(p.treeRoot);
    p.treeRoot = nullptr;
    p.treeNodeCount = 0;
}
