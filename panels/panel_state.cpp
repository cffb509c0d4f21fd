#include "panels/panel_state.h"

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
    if (n >= static_cast<size_t>(size))
        n = static_cast<size_t>(size) - 1;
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

void allocatePanels()
{
    if (panels)
        return;
    panels = new PanelState[2];
    panels[0].side = 0;
    panels[1].side = 1;
}

void releasePanels()
{
    delete[] panels;
    panels = nullptr;
}
