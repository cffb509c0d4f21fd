/*
 * Keeps panel records alive and decides which pair of them the panel functions work on. The
 * accessors at the end read the bound set, or a static fallback while none is bound, so the flags
 * can be set before there are panels. A set made here for a process without a session is owned
 * here and goes away through releasePanels.
 */
#include "panels/panel_state.h"

#include "foundation/display_text.h"
#include "panels/panel_hooks.h"

#include <cstring>
#include <new>

PanelState* panels = nullptr;

void copyText(char* dest, int size, const char* text)
{
    if (size <= 0)
        return;
    if (!text)
        text = "";
    size_t n = std::strlen(text);
    // With size 10, a text of 10 bytes or more is cut to at most 9, leaving one for the
    // terminator.
    if (n >= static_cast<size_t>(size))
        n = wholeCharsWithin(text, static_cast<size_t>(size) - 1);  // never half a character
    // memmove, since text may overlap dest.
    std::memmove(dest, text, n);
    dest[n] = 0;
}

PanelState::PanelState()
    : entries(new DirEntry*[initialCapacity]), capacity(initialCapacity)
{
}

PanelState::~PanelState()
{
    releaseArchiveChain(*this);  // the panel owns its archives
    if (treeRoot && treeHooks.freeTree)
        treeHooks.freeTree(*this);  // and its tree
    clearEntries();
    delete[] entries;
}

bool PanelState::isRoot() const { return std::strlen(path) <= 3; }

void PanelState::clearEntries()
{
    for (int i = 0; i < count; ++i)
        freeDirEntry(entries[i]);
    count = 0;
    taggedCount = 0;
    taggedBytes = 0;
}

void PanelState::setPath(const char* text) { copyText(path, pathSize, text); }

namespace {

PanelSet* boundSet = nullptr;
PanelSet* ownSet = nullptr;

// Holds the flags while no set is bound.
PanelSet& unboundSet()
{
    static PanelSet fallback;
    return fallback;
}

PanelSet& anySet() { return boundSet ? *boundSet : unboundSet(); }

}  // namespace

PanelSet::PanelSet()
{
    panels[0].side = 0;
    panels[1].side = 1;
}

void bindPanelSet(PanelSet* set)
{
    boundSet = set;
    panels = set ? set->panels : nullptr;
}

void allocatePanels()
{
    if (boundSet)
        return;
    ownSet = new PanelSet;
    // Copied before binding, because afterwards the accessors no longer read the fallback.
    ownSet->activeSide = unboundSet().activeSide;
    ownSet->pmAvailable = unboundSet().pmAvailable;
    ownSet->windowedSession = unboundSet().windowedSession;
    bindPanelSet(ownSet);
}

void releasePanels()
{
    // Unbound before the delete, or panels would point at freed memory; a set bound by someone
    // else stays bound.
    if (ownSet && boundSet == ownSet)
        bindPanelSet(nullptr);
    delete ownSet;
    ownSet = nullptr;
}

int& activeSide() { return anySet().activeSide; }
bool& pmAvailable() { return anySet().pmAvailable; }
bool& windowedSession() { return anySet().windowedSession; }
PanelTabList& panelTabs(int side) { return anySet().tabs[side & 1]; }
