// Tabs of a panel. The active tab is the panel itself; the others wait as
// records in the session's tab lists. Leaving a tab writes its record from
// the panel; entering one sets the panel's path, style, sort and filter from
// its record, reads the directory and puts the cursor and the tags back by name.
#include "shell/tab_commands.h"

#include <algorithm>
#include <string>

#include "foundation/config.h"
#include "foundation/os_services.h"
#include "foundation/std_file.h"
#include "panels/change_dir.h"
#include "panels/change_directory.h"
#include "panels/panel_display.h"
#include "panels/panel_state.h"
#include "panels/panel_tabs.h"
#include "platform/files.h"
#include "platform/safe_write.h"
#include "shell/main_loop.h"

namespace {

Estring& filterOf(int side) { return side == 0 ? config().LeftFilter : config().RightFilter; }

void leaveTab(int side)
{
    PanelTabList& list = panelTabs(side);
    if (list.active >= 0 && list.active < static_cast<int>(list.tabs.size()))
        list.tabs[list.active] = captureTab(panels[side], filterOf(side).c_str());
}

// Sets the panel from the record and reads it; the panel is redrawn.
void enterTab(int side, const PanelTab& tab)
{
    PanelState& p = panels[side];
    filterOf(side) = Estring(tab.filter.c_str());
    // A directory that is gone leaves the panel where it is.
    changeDirectory(p, tab.path.c_str());
    p.style = static_cast<uint8_t>(tab.style);
    p.sortOrder = static_cast<uint8_t>(tab.sortOrder);
    (side == 0 ? config().LeftSort : config().RightSort) = p.sortOrder;
    p.pageSize = p.style == STYLE_BRIEF ? config().panelRows * 3 : config().panelRows;
    p.top = 0;
    p.cursorRow = 0;
    p.cursorDepth = -1;
    // No tag of the tab left may stay on a listing of the same directory.
    p.clearEntries();
    p.listedPath[0] = 0;
    changePanelDir(panels, side, "");
    restoreTabPosition(p, tab);
    refreshPanel(side);
    MainLoopState& s = loopState();
    s.cursorPending = true;
    s.redrawLevel = std::max(s.redrawLevel, 1);  // the prompt shows the new directory
}

bool usable(int side)
{
    const PanelState& p = panels[side];
    return !loopState().panelsOff && p.showing && p.panelType == PANEL_FILES;
}

void onNewTab(Session&, int)
{
    const int side = activeSide();
    if (!usable(side))
        return;
    PanelTabList& list = panelTabs(side);
    PanelTab fresh = captureTab(panels[side], filterOf(side).c_str());
    if (list.tabs.empty()) {
        list.tabs.push_back(fresh);
        list.active = 0;
    } else {
        leaveTab(side);
    }
    fresh.tagged.clear();
    list.tabs.insert(list.tabs.begin() + list.active + 1, fresh);
    ++list.active;
    enterTab(side, fresh);
}

void onCloseTab(Session&, int)
{
    const int side = activeSide();
    PanelTabList& list = panelTabs(side);
    if (!usable(side) || !list.several())
        return;
    list.tabs.erase(list.tabs.begin() + list.active);
    if (list.active >= static_cast<int>(list.tabs.size()))
        list.active = static_cast<int>(list.tabs.size()) - 1;
    const PanelTab next = list.tabs[list.active];
    if (!list.several())
        list = PanelTabList();
    enterTab(side, next);
}

void onNextTab(Session&, int code)
{
    const int side = activeSide();
    const PanelTabList& list = panelTabs(side);
    if (!usable(side) || !list.several())
        return;
    const int n = static_cast<int>(list.tabs.size());
    chooseTab(side, (list.active + (code == KEY_CTRL_F12 ? 1 : n - 1)) % n);
}

constexpr CommandEntry tabTable[] = {
    {KEY_ALT_F12, onNewTab},
    {KEY_ALT_F11, onCloseTab},
    {KEY_CTRL_F12, onNextTab},
    {KEY_CTRL_F11, onNextTab},
};

// Beside the history file, with the extension "tab".
Estring tabsFileName()
{
    std::string name = programFile(HISTORY_FILE_KIND).c_str();
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return Estring((name + ".tab").c_str());
}

}  // namespace

CommandHandler findTabCommand(int code)
{
    for (const CommandEntry& e : tabTable)
        if (e.code == code)
            return e.handler;
    return nullptr;
}

void chooseTab(int side, int index)
{
    PanelTabList& list = panelTabs(side);
    if (!usable(side) || index < 0 || index >= static_cast<int>(list.tabs.size()) || index == list.active)
        return;
    leaveTab(side);
    list.active = index;
    enterTab(side, list.tabs[index]);
}

void saveTabs()
{
    if (!panels)
        return;
    const Estring name = tabsFileName();
    if (!config().SaveTabs) {
        sys::deleteFile(name.c_str());
        return;
    }
    for (int side = 0; side < 2; ++side)
        if (panelTabs(side).several())
            leaveTab(side);
    const PanelTabList lists[2] = {panelTabs(0), panelTabs(1)};
    const std::string text = formatTabLists(lists);
    if (text.empty()) {
        sys::deleteFile(name.c_str());
        return;
    }
    sys::FileHandle h = 0;
    std::string temp;
    if (sys::createSibling(name.c_str(), h, temp) != 0)
        return;
    uint32_t done = 0;
    unsigned rc = sys::writeFile(h, text.data(), static_cast<uint32_t>(text.size()), done);
    const unsigned closed = sys::closeFile(h);
    if (rc == 0)
        rc = closed;
    if (rc == 0)
        rc = sys::replacePath(temp, name.c_str());
    if (rc != 0)
        sys::discardTemporary(temp);
}

void restoreTabs()
{
    if (!panels || !config().SaveTabs)
        return;
    std::string text;
    {
        StdFile f(tabsFileName(), StdFile::OPEN_READ);
        if (f.error != 0)
            return;
        char buf[4096];
        uint32_t got = 0;
        while (f.read(buf, sizeof buf, &got) == 0 && got > 0)
            text.append(buf, got);
    }
    PanelTabList lists[2];
    parseTabLists(text, lists);
    for (int side = 0; side < 2; ++side) {
        if (!lists[side].several())
            continue;
        panelTabs(side) = lists[side];
        if (panels[side].showing && panels[side].panelType == PANEL_FILES)
            enterTab(side, lists[side].tabs[lists[side].active]);
    }
}
