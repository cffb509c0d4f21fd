#include "panels/panel_hooks.h"

#include "panels/panel_state.h"

ArchiveHooks archiveHooks;
TreeHooks treeHooks;
PanelDisplayHooks panelDisplayHooks;

void releaseArchiveChain(PanelState& p)
{
    while (p.archive) {
        Archive* a = p.archive;
        p.archive = archiveHooks.parent ? archiveHooks.parent(*a) : nullptr;
        if (archiveHooks.release)
            archiveHooks.release(a);
    }
}
