#include "shell/tool_commands.h"

#include <algorithm>

#include "panels/panel_state.h"
#include "shell/config_dialogs.h"
#include "shell/main_loop.h"
#include "tools/directory_compare.h"
#include "tools/file_find.h"

namespace {

void afterDialog(int level) {
    MainLoopState& s = loopState();
    s.redrawLevel = std::max(s.redrawLevel, level);
    s.cursorPending = true;
}

}  // namespace

void onFileFind(Session&, int) {
    const bool showPrevious = (loopState().shift & 0x03) != 0;
    fileFindCommand(panels, activeSide(), showPrevious);
    refreshPanel(activeSide());
    afterDialog(2);
}

void onCompareDirectories(Session&, int) {
    directoryCompareCommand(panels);
    afterDialog(1);
}

void onConfiguration(Session&, int) {
    configurationDialog();
    afterDialog(2);
}

void onColours(Session&, int) {
    if (colourDialog() == 0) rebuildScreen();
    afterDialog(2);
}

void onConfirmations(Session&, int) {
    confirmationsDialog();
    afterDialog(1);
}
