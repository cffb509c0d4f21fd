// The order of start-up is the original's: panels are allocated before
// anything can fail, the command line is read before the configuration (it
// names the ini file), and /v and /e leave before the history and the panels
// are touched, so a viewer run never writes the ini file.
#include "shell/startup.h"
#include "shell/tab_commands.h"

#include <cstdio>
#include <cstdlib>

#include "panels/resolve_path.h"
#include "foundation/os_services.h"
#include "panels/panel_display.h"
#include "panels/panel_hooks.h"
#include "panels/panel_state.h"
#include "panels/read_panel.h"
#include "screen/screen.h"
#include "foundation/config.h"
#include "panels/country_settings.h"
#include "shell/exit_file.h"
#include "shell/ini_file.h"

StartupHooks startupHooks;


namespace {

void startPanel(int side, const Estring& commandLineDir)
{
    PanelState& p = panels[side];
    p.setPath(currentDirectoryOf(0));
    const TCONFIG& cfg = config();
    Estring start = !commandLineDir.empty() ? commandLineDir : (side == 0 ? cfg.Left : cfg.Right);
    if (start.empty())
        start = p.path;
    if (startupHooks.changeDirectory) {
        startupHooks.changeDirectory(side, start);
        return;
    }
    Estring full = commandLinePath(start);
    if (!full.empty() && directoryListable(full))
        p.setPath(full);
    copyText(p.listedPath, PanelState::pathSize, p.path);
}

void configurePanel(int side)
{
    const TCONFIG& cfg = config();
    PanelState& p = panels[side];
    p.style = side == 0 ? cfg.LeftStyle : cfg.RightStyle;
    p.sortOrder = side == 0 ? cfg.LeftSort : cfg.RightSort;
    p.panelType = side == 0 ? cfg.LeftType : cfg.RightType;
    p.showing = (side == 0 ? cfg.LeftShowing : cfg.RightShowing) != 0;
    if (p.style >= STYLE_COUNT)
        p.style = STYLE_FULL;
    if (p.sortOrder >= SORT_ORDER_COUNT)
        p.sortOrder = SORT_NAME;
    if (p.panelType >= PANEL_TYPE_COUNT)
        p.panelType = PANEL_FILES;
    p.pageSize = p.style == STYLE_BRIEF ? cfg.panelRows * 3 : cfg.panelRows;
    if (p.pageSize < 1)
        p.pageSize = 1;
}

Estring fileArgument(const Estring& arg)
{
    Estring full = commandLinePath(arg);
    return full.empty() ? arg : full;
}

}  // namespace

void setUpPanels(const CommandLine& cl)
{
    allocatePanels();
    startPanel(0, cl.leftDir);
    startPanel(1, cl.rightDir);
    for (int side = 0; side < 2; ++side)
        configurePanel(side);
    for (int side = 0; side < 2; ++side)
        if (panels[side].style != STYLE_TREE)
            readPanel(panels[side]);
    for (int side = 0; side < 2; ++side)
        if (panels[side].style == STYLE_TREE)
            readPanel(panels[side]);
    activeSide() = (config().StartupSide == 'R' || config().StartupSide == 'r') ? 1 : 0;
}

void shutDown(const CommandLine& cl)
{
    if (config().AutoSave) {
        if (startupHooks.writeConfiguration)
            startupHooks.writeConfiguration();
        else
            saveConfig();
    }
    saveTabs();
    if (panels)
        for (int side = 0; side < 2; ++side)
            releaseArchiveChain(panels[side]);
    if (startupHooks.restoreScreen)
        startupHooks.restoreScreen();
    if (cl.exitFileGiven && !cl.exitFile.empty() && panels) {
        Estring name = commandLinePath(cl.exitFile);
        if (!name.empty())
            writeExitFile(name, panels[activeSide()]);
    }
    if (!cl.directoryFile.empty() && panels)
        writeDirectoryFile(cl.directoryFile, panels[activeSide()]);
}

int runVn(int argc, const char* const* argv)
{
    pmAvailable() = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    allocatePanels();
    buildCaseTables();

    // The command line is read before the screen is taken over: --help and
    // --version print to standard output, a usage error to standard error, and
    // neither draws anything.
    CommandLine cl;
    const char* message = nullptr;
    if (const CommandLineResult result = parseCommandLine(argc, argv, cl, &message); result != COMMAND_LINE_RUN) {
        std::FILE* stream = result == COMMAND_LINE_SHOWN ? stdout : stderr;
        std::fputs(message, stream);
        std::fflush(stream);
        return result == COMMAND_LINE_SHOWN ? 0 : 2;
    }
    // The exit file is named relative to the directory vn was started in; the
    // panels may change the current directory before it is written.
    if (!cl.exitFile.empty()) {
        Estring full = commandLinePath(cl.exitFile);
        if (!full.empty())
            cl.exitFile = full;
    }
    if (!cl.directoryFile.empty()) {
        Estring full = commandLinePath(cl.directoryFile);
        if (!full.empty())
            cl.directoryFile = full;
    }
    if (startupHooks.setUpScreen)
        startupHooks.setUpScreen();

    config().iniPath = cl.iniFile;
    setIniFileOverride(cl.iniFile);
    if (startupHooks.readConfiguration)
        startupHooks.readConfiguration();
    else
        loadConfig(false);
    if ((screenCols < 80 || screenRows < 25) && configLoadEffects.setScreenLines)
        configLoadEffects.setScreenLines(config().Lines != 0 ? config().Lines : screenRows, config().Use132 != 0);
    config().panelRows = computePanelRows(screenRows, config().FullScreen != 0);

    if (startupHooks.loadHelp)
        startupHooks.loadHelp();
    readCountrySettings();

    if (cl.view || cl.edit) {
        // The viewer and the editor wait for keys: without a terminal they
        // could never end (setUpScreen has said why).
        if (startupHooks.setUpScreen && startScreen() != 0)
            return 1;
        if (cl.view && startupHooks.viewFile)
            startupHooks.viewFile(fileArgument(cl.viewFile));
        if (cl.edit && startupHooks.editFile)
            startupHooks.editFile(fileArgument(cl.editFile));
        if (startupHooks.restoreScreen)
            startupHooks.restoreScreen();
        return 0;
    }

    if (startupHooks.loadHistory)
        startupHooks.loadHistory();
    setUpPanels(cl);
    restoreTabs();
    if (startupHooks.mainLoop)
        startupHooks.mainLoop();
    shutDown(cl);
    return 0;
}
