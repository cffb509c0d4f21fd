// The tree view's size count, picker and line paths, as the file operations
// call them.
#include "fileops/tree_services.h"

#include "panels/panel_state.h"
#include "tree/tree_view.h"

void countDirectorySizes(PanelState& p, bool quiet) {
    if (p.style == STYLE_TREE) return;
    computeDirectorySizes(p, quiet);
}

bool pickDirectory(PanelState& panel, Estring& out, int width) { return treeWindow(panel, out, width) == 0; }

Estring treeCursorPath(const PanelState& p) { return treeLinePath(p, p.currentIndex()); }
