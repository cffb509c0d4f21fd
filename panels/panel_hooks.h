#pragma once
// What the directory model needs of the directory tree of a panel's drive,
// which is built above it; filled in by the program's wiring. An empty entry
// means the model goes without the tree.
#include <cstdint>

struct PanelState;

struct TreeHooks {
    // A files panel in tree style: read and show the tree instead of a listing.
    void (*readTree)(PanelState& p) = nullptr;
    // Known size of the directory's tree node (full path), or -1 when not known.
    int64_t (*knownSize)(PanelState& p, const char* dirPath) = nullptr;
    // After a listing of p.path: load the tree of the drive and serial if it is
    // not the one held, tell it about this directory (and, when it changed, have a
    // tree shown in the other panel re-read), and when the directory's node has a
    // known size make it fileTotal plus the sizes of its child nodes.
    void (*noteListing)(PanelState& p, uint64_t fileTotal) = nullptr;
    // Frees the panel's tree (the panel is going away).
    void (*freeTree)(PanelState& p) = nullptr;
};
extern TreeHooks treeHooks;

// Releases every archive of the panel's chain, innermost first.
void releaseArchiveChain(PanelState& p);
