#include "panels/dir_read_progress.h"

#include "platform/errors.h"

DirReadProgressDraw dirReadProgressDraw;

namespace {
DirReadProgressClock* testClock = nullptr;

unsigned waitFor(EventSem& event, int32_t ms)
{
    return testClock ? testClock->waitFor(event, ms) : event.wait(ms);
}
}  // namespace

void setDirReadProgressClockForTest(DirReadProgressClock* clock) { testClock = clock; }

DirReadProgress::DirReadProgress(const int32_t* count) : counter(count)
{
    if (event.handle)
        thread.set(beginThread(&DirReadProgress::run, this));
}

DirReadProgress::~DirReadProgress() { stop(); }

void DirReadProgress::stop()
{
    if (!thread.isRunning())
        return;
    event.post();
    thread.wait();
}

void DirReadProgress::run(void* arg)
{
    auto* self = static_cast<DirReadProgress*>(arg);
    raisePriority();
    if (waitFor(self->event, delayMs) != sys::ERROR_TIMEOUT)
        return;
    self->wasShown = true;
    const DirReadProgressDraw draw = dirReadProgressDraw;
    if (draw.open)
        draw.open();
    static const char spinner[4] = {'-', '\\', '|', '/'};
    unsigned step = 0;
    do {
        if (draw.update)
            draw.update(spinner[step++ % 4], loadReadCount(self->counter));
    } while (waitFor(self->event, stepMs) == sys::ERROR_TIMEOUT);
    if (draw.close)
        draw.close();
}
