#pragma once
// Threads and the two semaphore kinds of the original system. Handles are small
// numbers; 0 or a closed handle answers ERROR_INVALID_HANDLE instead of crashing.
#include <cstdint>

namespace sys {

using ThreadId = uint32_t;  // 0 = no thread
using ThreadFunction = void (*)(void*);

// Starts fn(arg) on a new thread; tid gets its identifier.
unsigned beginThread(ThreadFunction fn, void* arg, ThreadId& tid);
// Blocks until that thread has ended; 6 for an unknown identifier (never started,
// or already waited for).
unsigned waitThread(ThreadId tid);
ThreadId currentThreadId();  // 0 for a thread not started by beginThread
// Priority of the calling thread one step up or down (the host's nice value).
unsigned changePriority(int delta);

using SemHandle = uint32_t;  // 0 = none

// Event semaphores: created reset. wait: 0 when posted, 640 on time-out;
// timeoutMs -1 waits for ever, 0 only tests.
unsigned createEventSem(SemHandle& h);
unsigned postEventSem(SemHandle h);   // 299 when already posted
unsigned resetEventSem(SemHandle h);  // 300 when already reset
unsigned waitEventSem(SemHandle h, int32_t timeoutMs);
unsigned closeEventSem(SemHandle h);

// Mutex semaphores: owned by a thread, may be requested again by the owner
// (counted). release by another thread gives 288.
unsigned createMutexSem(SemHandle& h);
unsigned requestMutexSem(SemHandle h, int32_t timeoutMs);
unsigned releaseMutexSem(SemHandle h);
unsigned closeMutexSem(SemHandle h);

}  // namespace sys
