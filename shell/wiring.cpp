/*
 * Hands the addresses of the session's members to the layers that work on them, then fills hook
 * tables with functions, so that later calls reach the shell, archives, tree and help through
 * those pointers. The state comes first and the hooks after it, with the session pointer of the
 * main loop set among them. The lambdas capture nothing, so the session is reached through the
 * bound pointers and must outlive them. Unwiring takes back those pointers and the case folding
 * test, and leaves the other hooks filled.
 */
#include "shell/wiring.h"

#include "archives/archive.h"
#include "archives/archive_operations.h"
#include "commands/command_hooks.h"
#include "dialogs/field_histories.h"
#include "dialogs/help_viewer.h"
#include "dialogs/menu_bar.h"
#include "dialogs/message_box.h"
#include "editor/vn_editor.h"
#include "fileops/delete_command.h"
#include "foundation/config.h"
#include "foundation/user_prompt.h"
#include "panels/change_dir.h"
#include "panels/dir_read_progress.h"
#include "panels/listing_source.h"
#include "panels/panel_display.h"
#include "panels/panel_hooks.h"
#include "platform/target_path.h"
#include "screen/input.h"
#include "shell/clock.h"
#include "fileops/copy_command.h"
#include "shell/ini_file.h"
#include "shell/launcher_commands.h"
#include "shell/main_loop.h"
#include "shell/screen_setup.h"
#include "shell/session.h"
#include "shell/startup.h"
#include "tree/histories.h"
#include "tree/history_file.h"
#include "tree/tree_view.h"
#include "viewer/viewer.h"

namespace {

// F3/F4 and the macros on a member: the copy taken out of the archive.
int extractArchiveMember(PanelState& p, const char* name, Estring& out)
{
    // The cast gives null both for a panel with no archive and for a listing source of another
    // class; either way the caller gets 1 and `out` stays untouched.
    Archive* a = dynamic_cast<Archive*>(p.archive);
    if (!a)
        return 1;
    // An empty name is how extractMember reports failure. `out` is overwritten even then, so a
    // caller must go by the return value: 0 for a copy, 1 for none.
    out = extractMember(*a, name);
    return out.empty() ? 1 : 0;
}

int editFromViewer(const char* name, int64_t offset, int markedLength) { return editFile(name, offset, markedLength); }
// The startup hook passes a name alone, so the position and the marked length are left to
// editFile.
int editFromStartup(const char* name) { return editFile(name); }

}  // namespace

void wireProgram(Session& session)
{
    bindConfigStore(&session.settings);
    bindPanelSet(&session.panels);
    bindAssociationLists(&session.associations);
    bindCountrySettings(&session.country);
    bindHistories(&session.histories);
    bindFieldHistories(&session.fieldHistories);
    bindJobTable(&session.jobs);

    setUserPrompt(showMessageBox);
    // The file systems named in CaseFilter fold case: a target there is the
    // entry of any case that is there.
    sys::setCaseFoldingTest([](const std::string& fileSystemName) { return caseFilterNames(fileSystemName.c_str()); });
    setListingOpener(openArchiveFile);
    setMemberOpener(openMemberArchive);
    setArchiveDirectoryTotals(archiveDirectoryTotals);
    Archive::releaseTempDir = releaseArchiveTemp;
    commandHooks().extractMember = extractArchiveMember;
    setMemberDeleter(deleteMembers);
    setFieldHistoryKeeper(keepFieldHistoryLine);
    setDirectoryLeftKeeper(addDirectoryHistory);
    // The result of the save is dropped on purpose: the code that hands over the copy choices gets
    // no word of a failed write.
    setCopyChoicesKeeper([](const char* const* names, int count) { (void)saveConfigKeys(names, count); });

    startupHooks.setUpScreen = setUpScreen;
    startupHooks.restoreScreen = restoreScreen;
    startupHooks.mainLoop = runMainLoop;
    startupHooks.changeDirectory = changeStartDirectory;
    startupHooks.loadHistory = loadHistory;
    startupHooks.readConfiguration = readConfigurationAtStart;
    startupHooks.writeConfiguration = writeConfigurationAtExit;
    startupHooks.viewFile = viewFileFromStartup;
    startupHooks.editFile = editFromStartup;

    configLoadEffects.applyNumLock = applyNumLock;
    configLoadEffects.setScreenLines = setScreenMode;

    InputHooks& input = inputHooks();
    input.drawClock = [] { drawClock(); };
    // The setting is read at each call, so a changed Saver value counts without wiring again.
    input.saverMinutes = [] { return static_cast<int>(config().Saver); };
    input.ctrlBreak = [] { ctrlBreakAtRest(); };
    input.resized = mainLoopResized;

    loopState().session = &session;
    panelViewHooks.setTitle = setTitle;
    viewerHooks().editFile = editFromViewer;
    dirReadProgressDraw.open = openReadProgressWindow;
    dirReadProgressDraw.update = updateReadProgressWindow;
    dirReadProgressDraw.close = closeReadProgressWindow;
    startupHooks.loadHelp = loadHelp;
    viewerHooks().showHelp = showHelp;
    menuHooks().showHelp = showHelp;
    treeHooks.readTree = showTreeInPanel;
    treeHooks.knownSize = treeKnownSize;
    treeHooks.noteListing = noteTreeListing;
    treeHooks.freeTree = freeTree;
    panelViewHooks.treeLinePath = treeLinePath;
    commandHooks().programRan = afterProgram;
    commandHooks().programLine = showNotice;
    commandHooks().restoreTitle = restoreTitle;
}

// The main loop loses its session first, and the case folding test goes before the config store,
// since it depends on the CaseFilter setting.
void unwireProgram()
{
    loopState().session = nullptr;
    sys::setCaseFoldingTest(nullptr);
    bindConfigStore(nullptr);
    bindPanelSet(nullptr);
    bindAssociationLists(nullptr);
    bindCountrySettings(nullptr);
    bindHistories(nullptr);
    bindFieldHistories(nullptr);
    bindJobTable(nullptr);
}
