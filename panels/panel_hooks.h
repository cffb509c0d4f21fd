#pragma once
// Seams through which the directory model reaches the parts built above it:
// the archive readers, the directory tree and the panel display. Each table is
// filled in by the part that provides the service (in the translation unit that
// also defines what makes the service reachable, e.g. the Archive constructor);
// an empty entry means the service is absent and the model goes without it.
#include <cstdint>

#include "foundation/estring.h"

struct DirEntry;
struct PanelState;
class Archive;

// What readPanel and the shell need of an open archive.
struct ArchiveHooks {
    // The path shown for the archive; a panel path inside the archive begins with it.
    void (*displayPath)(Archive& a, Estring& out) = nullptr;
    // Full path of the archive file (for an inner archive its temporary copy).
    const char* (*fileName)(Archive& a) = nullptr;
    // The archive this one was extracted from, or none; not owned by `a`.
    Archive* (*parent)(Archive& a) = nullptr;
    // Starts listing `dir` (the part of the panel path behind displayPath, no
    // leading backslash, empty for the top level). 0 with *out set to a newly
    // allocated record (the ".." entry first) owned by the caller, or -1.
    int (*findFirst)(Archive& a, const char* dir, DirEntry** out) = nullptr;
    // The next record of that directory (allocated, caller owns), or -1.
    int (*findNext)(Archive& a, DirEntry** out) = nullptr;
    // Destroys one archive (not its parent).
    void (*release)(Archive* a) = nullptr;
};
extern ArchiveHooks archiveHooks;

// What readPanel needs of the directory tree of a panel's drive.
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
};
extern TreeHooks treeHooks;

// What readPanel asks of the panel display.
struct PanelDisplayHooks {
    // The other panel shows the info panel and must be redrawn.
    void (*redrawInfo)(PanelState& infoPanel) = nullptr;
};
extern PanelDisplayHooks panelDisplayHooks;

// Releases every archive of the panel's chain, innermost first.
void releaseArchiveChain(PanelState& p);
