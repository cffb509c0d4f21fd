// The progress window of a slow directory read, drawn by the progress thread.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "panels/dir_read_progress.h"
#include "platform/video_buffer.h"
#include "screen/screen.h"
#include "foundation/config.h"
#include "shell/screen_setup.h"

namespace {

std::string screenRow(int row)
{
    std::string text;
    for (int c = 0; c < screenCols; ++c) {
        sys::Cell cell;
        videoBuffer().read(row, c, &cell, 1);
        text += static_cast<char>(cell.ch);
    }
    return text;
}

TEST(ReadProgressWindowTest, AppearsAfterTheDelayWithTheCountAndGoesAway)
{
    resetConfig();
    resetScreenForTest(25, 80);
    dirReadProgressDraw.open = openReadProgressWindow;
    dirReadProgressDraw.update = updateReadProgressWindow;
    dirReadProgressDraw.close = closeReadProgressWindow;
    const std::string before = screenRow(8);
    int32_t count = 0;
    {
        DirReadProgress progress(&count);
        storeReadCount(&count, 12345);
        // The window comes after one second; wait for it rather than for a time.
        bool shown = false;
        for (int i = 0; i < 600 && !shown; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            shown = screenRow(8).find("Files:       12,345") != std::string::npos;
        }
        ASSERT_TRUE(shown) << screenRow(6) << "\n" << screenRow(7) << "\n" << screenRow(8);
        // 35 x 6, centred, a third of the way down: rows 6 to 11, columns 22 to 56.
        // Column 4 of rows 1 and 2, counted from the border.
        EXPECT_EQ(screenRow(7).find("Reading directory:"), 26u);
        EXPECT_EQ(screenRow(8).find("Files:"), 26u);
    }
    EXPECT_EQ(screenRow(8), before);
    dirReadProgressDraw = DirReadProgressDraw{};
}

TEST(ReadProgressWindowTest, AQuickReadShowsNothing)
{
    resetConfig();
    resetScreenForTest(25, 80);
    dirReadProgressDraw.open = openReadProgressWindow;
    dirReadProgressDraw.update = updateReadProgressWindow;
    dirReadProgressDraw.close = closeReadProgressWindow;
    int32_t count = 0;
    {
        DirReadProgress progress(&count);
        storeReadCount(&count, 10);
    }
    for (int r = 0; r < 25; ++r)
        EXPECT_EQ(screenRow(r).find("Reading"), std::string::npos);
    dirReadProgressDraw = DirReadProgressDraw{};
}

}  // namespace
