#pragma once
// The directory tree shown: as a panel in tree style (one line per directory
// of the tree the other panel holds), in the " Directory Tree " window that
// picks a directory (Alt-F10, and the copy dialog's F10-Tree), and the
// directory size count that caches its totals in the tree.
//
// A tree listing is a panel listing whose entries stand for the nodes in
// depth-first order: the entry's level is in sizeKnown, the branch bits (bit
// k: the line's ancestor at level k, or the line itself at its own level, has
// a next sibling) in the low 32 bits of size.
#include <cstdint>

#include "foundation/estring.h"

struct PanelState;
class ListingSource;

// Fills the listing's entries with the tree lines of holder's tree; the line
// count. Nodes get their line index; children below level 62 are not listed.
int buildTreeListing(PanelState& listing, PanelState& holder);
// The full path of a line ("C:\" for the root line).
Estring treeLinePath(const PanelState& listing, int index);
// Makes a line current and the only one marked, scrolled into a page of `rows`.
void selectTreeLine(PanelState& listing, int index, int rows);
// The line of a directory in a listing, or -1.
int treeLineOf(const PanelState& listing, const PanelState& holder, const char* path);
// The previous (direction -1) or next line of the same level, not past a line
// of a smaller level; the index itself when there is none.
int sameLevelLine(const PanelState& listing, int index, int direction);

// A panel in tree style lists the tree of the other panel's drive (scanned
// first when that panel has none or rescanTree is set); its cursor goes to the
// directory the other panel shows.
void showTreeInPanel(PanelState& panel);
// Enter on a tree panel's line: the other panel changes to that directory.
// False when it could not.
bool enterTreeLine(PanelState& treePanel);

// The " Directory Tree " window for the tree of the panel's drive (the other
// panel's, when the panel is in tree style). width 70 gives the wide form the
// main loop uses. 0 with the chosen directory in `out` on Enter; -1 on Esc or
// when no tree could be made.
int treeWindow(PanelState& panel, Estring& out, int width);

// Ctrl-Q: the total size of the tagged directories (or of the directory under
// the cursor), shown while counting and kept in the entries and in the tree.
// quiet: no pause at the end even with SizeCountPause. Returns the number of
// directories counted, -1 when stopped.
int computeDirectorySizes(PanelState& panel, bool quiet);
// The sums over a directory inside the archive a panel shows (its path
// inside, "dir\\sub"): files and directories below it are added to the
// counts, the bytes are the result. Filled in by the wiring; without it the
// size count does nothing inside archives.
using ArchiveDirectoryTotals = uint64_t (*)(ListingSource& archive, const char* dir, uint64_t& files,
                                            uint64_t& directories);
void setArchiveDirectoryTotals(ArchiveDirectoryTotals totals);

// The tree's services to the directory model (see TreeHooks).
// The known size of a directory's tree node (full path), or -1.
int64_t treeKnownSize(PanelState& p, const char* dirPath);
// After a listing of p.path: the drive's tree loaded, told of the directory,
// its size brought up to date, and a tree shown in the other panel re-read.
void noteTreeListing(PanelState& p, uint64_t fileTotal);
// Frees the panel's tree (the panel is going away).
void freeTree(PanelState& p);
