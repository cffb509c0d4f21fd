#pragma once
// DirReadProgress: while a directory or an archive is read, a worker thread
// waits one second; if the read is still going it shows "Reading directory:"
// with a spinner and the running entry count, redrawn every 250 ms, until the
// reader is done. The thread only reads the count; the reader writes it
// (relaxed atomic stores, see storeReadCount). One worker, started with the
// first read, serves every read: a read that ends before the window is due
// neither starts a thread nor waits for one.
#include <cstdint>

#include "foundation/os_services.h"

// Drawing of the progress window, supplied by the screen layer. Called on the
// worker thread; none set: nothing is drawn (the timing still runs).
struct DirReadProgressDraw {
    void (*open)() = nullptr;                         // window 35 x 6, "Reading directory:"
    void (*update)(char spinner, int32_t count) = nullptr;  // "-" "\" "|" "/" and "Files: %s"
    void (*close)() = nullptr;                        // window destroyed, screen restored
};
extern DirReadProgressDraw dirReadProgressDraw;

// The clock the worker waits by. The real one waits on the event for up to
// the time asked; tests install one whose time they move themselves.
struct DirReadProgressClock {
    virtual ~DirReadProgressClock() = default;
    // 0 when the event was posted first, 640 (time-out) when the time passed.
    virtual unsigned waitFor(EventSem& event, int32_t ms) = 0;
};
// Null: the real clock again.
void setDirReadProgressClockForTest(DirReadProgressClock* clock);

class DirReadProgress {
public:
    static constexpr int32_t delayMs = 1000;
    static constexpr int32_t stepMs = 250;

    explicit DirReadProgress(const int32_t* counter);
    ~DirReadProgress();                 // stop()
    DirReadProgress(const DirReadProgress&) = delete;
    DirReadProgress& operator=(const DirReadProgress&) = delete;

    // The read is over: returns at once, or once the window is closed when it
    // is showing; idempotent.
    void stop();
    bool shown() const { return wasShown; }

private:
    uint64_t generation = 0;            // this read's number with the worker; 0 when stopped
    bool wasShown = false;
};

// The reader's side of the shared count.
inline void storeReadCount(int32_t* counter, int32_t value) { __atomic_store_n(counter, value, __ATOMIC_RELAXED); }
inline int32_t loadReadCount(const int32_t* counter) { return __atomic_load_n(counter, __ATOMIC_RELAXED); }
