/*
 * Decides what Enter does. A typed line is trimmed, recorded in the command history and given to
 * the runCommand hook; with an empty line the cursor entry is entered as a directory, given to the
 * openFile hook or, without that hook, tried as an archive.
 */
#include "commands/enter_command.h"

#include "foundation/config.h"
#include "panels/change_dir.h"
#include "panels/panel_state.h"
#include "tree/histories.h"
#include "tree/tree_view.h"

EnterHooks enterHooks;

int enterCommand(PanelState* both, int side, const std::string& commandLine, bool background)
{
    PanelState& active = both[side];
    if (!commandLine.empty()) {
        const size_t first = commandLine.find_first_not_of(' ');
        // A line of blanks does nothing; it does not fall back to the cursor entry.
        if (first == std::string::npos)
            return 0;
        const std::string line = commandLine.substr(first, commandLine.find_last_not_of(' ') - first + 1);
        // An info or tree panel hands the command to the other side: 0 becomes 1 and 1 becomes 0.
        const int target = (active.panelType == PANEL_INFO || active.style == STYLE_TREE) ? side ^ 1 : side;
        std::string command = background ? std::string(config().Background.c_str()) + " " + line : line;
        addCommandHistory(line.c_str(), false);
        return enterHooks.runCommand ? enterHooks.runCommand(both, target, command) : 2;
    }
    const DirEntry* e = active.current();
    if (!e || active.panelType != PANEL_FILES)
        return 0;
    if (e->isDirectory()) {
        if (active.style == STYLE_TREE)
            return enterTreeLine(active) ? 1 : 0;
        // Copied, since changing the directory replaces the listing that `e` points into.
        std::string name(e->name);
        changePanelDir(both, side, name.c_str());
        return 1;
    }
    if (enterHooks.openFile)
        return enterHooks.openFile(both, side);
    return openArchiveEntry(both, side) ? 2 : 0;
}
