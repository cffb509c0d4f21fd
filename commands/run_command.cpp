// Enter and runWithMacros: the command line and the cursor file turned into
// runs of executeCommand.
#include "commands/run_command.h"

#include <string>
#include <vector>

#include "panels/change_dir.h"
#include "commands/command_hooks.h"
#include "commands/launcher.h"
#include "commands/macros.h"
#include "dialogs/message_lines.h"
#include "panels/associations.h"
#include "foundation/os_services.h"
#include "panels/panel_display.h"
#include "panels/panel_state.h"
#include "platform/process.h"
#include "screen/screen.h"
#include "foundation/config.h"
#include "tree/histories.h"
#include "tree/tree_view.h"

EnterHooks enterHooks;

namespace {

// Cuts spaces but not tabs; a text of nothing but spaces gives an empty string.
std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string backgroundPrefix(bool background) {
    return background ? std::string(config().Background.c_str()) + " " : std::string();
}

// The other panel's directory made current on its drive, so that a name such
// as "D:x" means what that panel shows.
void noteOtherDrive(const PanelState& active, const PanelState& other) {
    if (!other.showing || other.panelType != PANEL_FILES || other.archive || other.style == STYLE_TREE) return;
    // Clearing bit 0x20 makes the comparison ignore case. On the same drive the other panel's
    // directory would replace the active one's as current, so nothing is done.
    if ((other.path[0] & ~0x20) == (active.path[0] & ~0x20)) return;
    // The current drive is put back afterwards, so that names without a drive still refer to the
    // same one.
    const char keep = currentDrive();
    setCurrentPath(panelDiskDirectory(other));
    setCurrentDrive(keep);
}

}  // namespace

std::string commandPromptText(const PanelState& p, const std::string& command) {
    if (config().PathPrompt)
        return std::string(shortenPath(panelShownPath(p), screenCols / 2 - 1).c_str()) + ">" + command;
    return std::string(1, p.path[0]) + ":>" + command;
}

// In MACRO_RUN mode a first pass asks the prompts and leaves the answers in prepared; the second
// expands a fresh copy of it for each run, so a command repeated for many files asks once. Old
// temporary files go before either pass, because a list file made by the expansion must still
// exist when its command runs.
int runWithMacros(const std::string& command, int side, const std::string& display, int mode) {
    PanelState& p = panels[side];
    removeTempFiles();
    setCurrentPath(panelDiskDirectory(p));
    std::string prepared = command;
    bool usesTarget = false;
    if (mode == MACRO_RUN) {
        const int r = expandMacros(prepared, nullptr, side, MACRO_PROMPTS);
        if (r < 0) return -1;
        usesTarget = r == 1;
    }
    const int runMode = mode == MACRO_FILE ? MACRO_FILE : MACRO_RUN;
    // A target macro with nothing tagged also comes here and then stands for the current file.
    if (!usesTarget || p.taggedCount == 0) {
        // A tagged list that did not fit runs again with the files still tagged.
        int result = 0;
        bool first = true;
        for (;;) {
            std::string once = prepared;
            MacroUse use;
            const int before = p.taggedCount;
            if (expandMacros(once, nullptr, side, runMode, nullptr, &use) < 0) return -1;
            result = executeCommand(once.c_str(), side, first ? display.c_str() : "", 0);
            first = false;
            // The loop ends when the list was complete, a run gave a nonzero result, no tags are
            // left, or the round removed none; the last test keeps a command without progress from
            // repeating for ever. With 50 tagged files of which 30 fit, the first round leaves 20
            // for the second.
            if (!use.listLeft || result != 0 || p.taggedCount == 0 || p.taggedCount == before) return result;
        }
    }
    // The names are copied before the first run, so the loop does not depend on the panel's
    // entries while commands execute.
    std::vector<std::string> targets;
    for (int i = 0; i < p.count; ++i)
        if (p.entries[i]->tagged) targets.emplace_back(p.entries[i]->name);
    int result = 0;
    for (size_t i = 0; i < targets.size(); ++i) {
        std::string once = prepared;
        if (expandMacros(once, nullptr, side, runMode, targets[i].c_str()) < 0) return -1;
        result = executeCommand(once.c_str(), side, i == 0 ? display.c_str() : "", 0);
        if (result != 0) break;
    }
    return result;
}

int enterCommand(PanelState* both, int side, const std::string& commandLine, bool background) {
    PanelState& active = both[side];
    if (!commandLine.empty()) {
        const std::string line = trimmed(commandLine);
        const std::string command = trimmed(backgroundPrefix(background) + line);
        if (command.empty()) return 0;
        // When the active side shows information or a tree, the command works on the other panel
        // instead.
        const int target = (active.panelType == PANEL_INFO || active.style == STYLE_TREE) ? side ^ 1 : side;
        noteOtherDrive(both[target], both[target ^ 1]);
        // The history gets the line without the background prefix.
        addCommandHistory(line.c_str(), false);
        if (enterHooks.runCommand) return enterHooks.runCommand(both, target, command);
        runWithMacros(command, target, commandPromptText(both[target], command), MACRO_RUN);
        return 2;
    }
    const DirEntry* e = active.current();
    if (!e || active.panelType != PANEL_FILES) return 0;
    if (e->isDirectory()) {
        if (active.style == STYLE_TREE) return enterTreeLine(active) ? 1 : 0;
        std::string name(e->name);
        changePanelDir(both, side, name.c_str());
        return 1;
    }
    const std::string name(e->name);
    Estring association;
    const bool associated = associations().lookupEntry(*e, association);
    const Estring file = panelDiskDirectory(active).withBackslash() + name.c_str();
    const char m = config().CmdChar;
    std::string command;
    std::string shown;   // the command as the history keeps it
    if (associated) {
        command = association.c_str();
        shown = command;
        // A history line may be expanded again when it is run from there, so macro characters in
        // the name are doubled: with "!" the file "a!b" is kept as "a!!b". The command itself
        // needs no name here, because MACRO_FILE appends it.
        if (command.find(m) == std::string::npos) shown = (command.empty() ? "" : command + " ") + doubleMacroChars(sys::quoteForShell(name).c_str()).c_str();
    } else if (!active.archive && runnableFile(file)) {
        // A program runs by its path, so that no search can find another.
        command = std::string(1, m) + "f";
        shown = doubleMacroChars(("./" + sys::quoteForShell(name)).c_str()).c_str();
    } else {
        return openArchiveEntry(both, side) ? 2 : 0;
    }
    if (expandMacros(command, name.c_str(), side, MACRO_FILE) < 0) return 2;
    const std::string prefix = backgroundPrefix(background);
    command = prefix + command;
    // The prompt shows the association before its expansion, or the plain file name, not the full
    // command that is run.
    const std::string promptCommand = prefix + (associated ? std::string(association.c_str()) : name);
    const std::string prompt = config().PathPrompt ? commandPromptText(active, promptCommand)
                                                   : std::string(1, active.path[0]) + ":>" + promptCommand;
    addCommandHistory((prefix + shown).c_str(), false);
    executeCommand(command.c_str(), side, prompt.c_str(), EXEC_USER);
    return 2;
}
