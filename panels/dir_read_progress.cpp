#include "panels/dir_read_progress.h"

#include <condition_variable>
#include <mutex>

#include "platform/errors.h"

DirReadProgressDraw dirReadProgressDraw;

namespace {
DirReadProgressClock* testClock = nullptr;

unsigned waitFor(EventSem& event, int32_t ms)
{
    return testClock ? testClock->waitFor(event, ms) : event.wait(ms);
}

// The worker's state, shared with the readers under `lock`.
struct Worker {
    std::mutex lock;
    std::condition_variable changed;
    EventSem event;                     // posted to wake the worker early
    bool started = false;
    uint64_t last = 0;                  // the newest read's number
    uint64_t current = 0;               // the read being timed or shown; 0 none
    const int32_t* counter = nullptr;   // that read's running count
    uint64_t waiting = 0;               // the read whose wait the worker is in
    uint64_t drawing = 0;               // the read whose window is open
    uint64_t shown = 0;                 // the last read that got a window
};

// Never destroyed: the worker may still wait on it while the program ends.
Worker& worker()
{
    static Worker* w = new Worker;
    return *w;
}

void run(void*)
{
    raisePriority();
    Worker& w = worker();
    std::unique_lock<std::mutex> g(w.lock);
    uint64_t done = 0;
    for (;;) {
        w.changed.wait(g, [&] { return w.current != 0 && w.current != done; });
        const uint64_t mine = done = w.current;
        const int32_t* counter = w.counter;
        w.event.reset();
        w.waiting = mine;
        g.unlock();
        unsigned r = waitFor(w.event, DirReadProgress::delayMs);
        g.lock();
        w.waiting = 0;
        w.changed.notify_all();
        if (r != sys::ERROR_TIMEOUT || w.current != mine)
            continue;
        w.drawing = w.shown = mine;
        g.unlock();
        const DirReadProgressDraw draw = dirReadProgressDraw;
        if (draw.open)
            draw.open();
        static const char spinner[4] = {'-', '\\', '|', '/'};
        unsigned step = 0;
        for (;;) {
            if (draw.update)
                draw.update(spinner[step++ % 4], loadReadCount(counter));
            g.lock();
            const bool over = w.current != mine;
            if (!over)
                w.waiting = mine;
            g.unlock();
            if (over)
                break;
            r = waitFor(w.event, DirReadProgress::stepMs);
            g.lock();
            w.waiting = 0;
            w.changed.notify_all();
            const bool ended = w.current != mine;
            g.unlock();
            if (ended || r != sys::ERROR_TIMEOUT)
                break;
        }
        if (draw.close)
            draw.close();
        g.lock();
        w.drawing = 0;
        w.changed.notify_all();
    }
}
}  // namespace

void setDirReadProgressClockForTest(DirReadProgressClock* clock) { testClock = clock; }

DirReadProgress::DirReadProgress(const int32_t* count)
{
    Worker& w = worker();
    std::lock_guard<std::mutex> g(w.lock);
    if (!w.started) {
        if (!w.event.handle || !beginThread(run, nullptr))
            return;
        w.started = true;
    }
    generation = ++w.last;
    w.current = generation;
    w.counter = count;
    // A window still open for an earlier read closes now, not at its next step.
    if (w.drawing)
        w.event.post();
    w.changed.notify_all();
}

DirReadProgress::~DirReadProgress() { stop(); }

void DirReadProgress::stop()
{
    if (!generation)
        return;
    Worker& w = worker();
    std::unique_lock<std::mutex> g(w.lock);
    if (w.current == generation) {
        w.current = 0;
        w.event.post();
    }
    // An open window reads this read's count: it closes first. A test's clock
    // may be gone once stop returns, so with one the worker's wait ends first.
    w.changed.wait(g, [&] { return w.drawing != generation && (!testClock || w.waiting != generation); });
    wasShown = w.shown == generation;
    generation = 0;
}
