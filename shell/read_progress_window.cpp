// The window of DirReadProgress, drawn on its worker thread. The interface
// thread is busy reading meanwhile and does not flush, so the worker sends each
// step to the terminal itself.
#include <cstdio>
#include <memory>

#include "panels/dir_read_progress.h"
#include "panels/number_format.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "foundation/config.h"
#include "shell/screen_setup.h"

namespace {

std::unique_ptr<Win> progressWindow;  // only the worker thread touches it

}  // namespace

void openReadProgressWindow()
{
    const int c = colour(COLOUR_MESSAGES);
    progressWindow = std::make_unique<Win>(-1, -3, 35, 6, c, c);
    progressWindow->print(3, 0, "Reading directory:");
    flushScreen();
}

void updateReadProgressWindow(char spinner, int32_t count)
{
    if (!progressWindow)
        return;
    char buf[2] = {spinner, 0};
    progressWindow->print(22, 0, buf);
    Estring text = "Files: " + formatCount(static_cast<uint32_t>(count), 12).padLeft(12);
    progressWindow->print(3, 1, text);
    flushScreen();
}

void closeReadProgressWindow()
{
    progressWindow.reset();
    flushScreen();
}
