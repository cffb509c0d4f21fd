/*
 * Opens and closes the terminal session and keeps the title text. The flag started ties the steps
 * together: it is set only once startScreen succeeds, it guards set-up and restore against running
 * twice, and it decides whether a title reaches the terminal or is just remembered.
 */
#include "shell/screen_setup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dialogs/message_box.h"
#include "foundation/os_services.h"
#include "panels/dir_read_progress.h"
#include "panels/panel_display.h"
#include "panels/panel_state.h"
#include "screen/event_source.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "shell/clock.h"
#include "foundation/config.h"


namespace {

bool started = false;
char shownTitle[64] = "";


}  // namespace

bool screenReady() { return started; }

const char* titleFor(const char* text, char* buffer, int size)
{
    if (!text || !text[0])
        std::snprintf(buffer, static_cast<size_t>(size), "%s", "Dudoro/2 V2.12");
    else
        std::snprintf(buffer, static_cast<size_t>(size), "ZU/2: %s", text);
    // Longer text is cut at 60 characters; a buffer of 60 or less is already bounded by snprintf.
    if (size > 60)
        buffer[60] = 0;
    return buffer;
}

void setTitle(const char* text)
{
    titleFor(text, shownTitle, sizeof shownTitle);
    if (started)
        setTerminalTitle(shownTitle);
}

const char* currentTitle() { return shownTitle; }

void applyNumLock() {}

void ctrlBreakAtRest()
{
    int col = 0, row = 0;
    getCursorPos(col, row);
    // Keys typed ahead are dropped so that none of them answers the question by accident.
    eventSource().clear();
    const uint8_t answer = messageBox("Terminate ZU/2 ?", "", MB_OK_CANCEL | MB_NOTICE);
    if (answer == 'y' || answer == 'Y' || answer == 13) {
        // std::exit does not return to the normal shutdown path, so input and screen are stopped
        // here first.
        stopInput();
        stopScreen();
        std::exit(3);
    }
    setCursorPos(col, row);
}

void setUpScreen()
{
    if (started)
        return;
    if (startScreen() != 0) {
        std::fputs("vn: a terminal is needed\n", stderr);
        return;
    }
    started = true;
    startInput();
    setAttribute(colour(COLOUR_COMMAND_LINE));
    clearScreen();
    setCursorSize(0);
}

void restoreScreen()
{
    if (!started)
        return;
    // The windows go while the screen is still running.
    if (panels)
        for (int side = 1; side >= 0; --side)
            destroyPanelWindow(panels[side]);
    stopInput();
    setAttribute(colour(COLOUR_COMMAND_LINE));
    setCursorPos(0, screenRows - 2);
    clearToLineEnd();
    setCursorPos(0, screenRows - 1);
    clearToLineEnd();
    setCursorSize(10);
    // The cleared lines and the cursor size must be sent before the session closes.
    flushScreen();
    stopScreen();
    dirReadProgressDraw = DirReadProgressDraw{};
    started = false;
}
