#include "shell/help_command.h"

#include "dialogs/help_viewer.h"
#include "shell/main_loop.h"

void onHelpKey(Session&, int) {
    showHelp(HELP_PANELS);
    // The window covered the command line and the key bar.
    loopState().redrawLevel = 2;
}
