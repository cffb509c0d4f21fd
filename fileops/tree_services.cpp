// Until the tree view provides its own size count and picker, the size count
// is a plain walk over the tagged directories and the picker offers nothing.
#include "fileops/tree_services.h"

#include <vector>

#include "fileops/file_item.h"
#include "panels/panel_state.h"
#include "platform/file_tree.h"

namespace {

uint64_t treeBytes(const sys::FileRef& dir, int depth) {
    if (depth > 200 || sys::refIsPseudo(dir)) return 0;
    std::vector<sys::RefEntry> entries;
    if (sys::listRef(dir, entries)) return 0;
    uint64_t total = 0;
    for (const sys::RefEntry& e : entries) {
        const sys::FileRef child = sys::childRef(dir, e.hostName);
        if (e.kind == sys::KIND_DIRECTORY) {
            total += treeBytes(child, depth + 1);
        } else if (e.kind == sys::KIND_FILE) {
            sys::RefInfo info;
            if (sys::refInfo(child, info) == 0) total += info.size;
        }
    }
    return total;
}

void countEntry(PanelState& p, DirEntry& e) {
    if (!e.isDirectory() || e.isDotDot() || e.sizeKnown) return;
    FileItem item;
    if (!makeItem(joinName(Estring(p.path), e.name), item)) return;
    const uint64_t bytes = treeBytes(item.ref, 0);
    if (e.tagged) p.taggedBytes += bytes - e.size;
    e.size = bytes;
    e.sizeKnown = 1;
}

}  // namespace

void countDirectorySizes(PanelState& p, bool) {
    if (p.style == STYLE_TREE) return;
    if (p.taggedCount == 0) {
        if (DirEntry* e = p.current()) countEntry(p, *e);
        return;
    }
    for (int i = 0; i < p.count; ++i)
        if (p.entries[i]->tagged) countEntry(p, *p.entries[i]);
}

bool pickDirectory(PanelState&, Estring&, int) { return false; }

Estring treeCursorPath(const PanelState& p) { return Estring(p.path); }
