/*
 * Exercises event semaphores, owned mutexes, threads and priority changes through the error codes
 * they return. The mutex test hands a Shared block to a second thread, which records its results
 * there and posts an event when done. The priority test runs in a forked child, since it may give
 * up root for good.
 */
#include "platform/errors.h"
#include "platform/threads.h"

#include <atomic>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace sys;

TEST(Semaphores, EventPostResetWaitAndTimeout) {
    SemHandle e;
    ASSERT_EQ(createEventSem(e), NO_ERROR);
    EXPECT_EQ(waitEventSem(e, 20), ERROR_TIMEOUT);
    EXPECT_EQ(waitEventSem(e, 0), ERROR_TIMEOUT);
    EXPECT_EQ(postEventSem(e), NO_ERROR);
    EXPECT_EQ(postEventSem(e), ERROR_ALREADY_POSTED);
    // Waiting does not consume the post: the reset after it still finds the event posted.
    EXPECT_EQ(waitEventSem(e, -1), NO_ERROR);
    EXPECT_EQ(resetEventSem(e), NO_ERROR);
    EXPECT_EQ(resetEventSem(e), ERROR_ALREADY_RESET);
    EXPECT_EQ(closeEventSem(e), NO_ERROR);
    // Zero and stale handles answer instead of crashing.
    EXPECT_EQ(postEventSem(e), ERROR_INVALID_HANDLE);
    EXPECT_EQ(waitEventSem(0, 10), ERROR_INVALID_HANDLE);
    SemHandle again;
    ASSERT_EQ(createEventSem(again), NO_ERROR);  // reuses the slot, not the handle
    EXPECT_NE(again, e);
    EXPECT_EQ(waitEventSem(e, 0), ERROR_INVALID_HANDLE);
    closeEventSem(again);
}

namespace {

// The main thread fills in the handles before starting the worker and reads the plain result
// fields only after waitThread, so these need no lock.
struct Shared {
    SemHandle event = 0, mutex = 0;
    std::atomic<int> step{0};
    unsigned releaseResult = 0, requestResult = 0;
};

void worker(void* p) {
    auto* s = static_cast<Shared*>(p);
    s->releaseResult = releaseMutexSem(s->mutex);  // not the owner
    // The main thread holds the mutex throughout, so this runs into its 20 ms limit.
    s->requestResult = requestMutexSem(s->mutex, 20);
    s->step = 1;
    postEventSem(s->event);
}

}  // namespace

TEST(Semaphores, MutexOwnershipAndThreads) {
    Shared s;
    ASSERT_EQ(createEventSem(s.event), NO_ERROR);
    ASSERT_EQ(createMutexSem(s.mutex), NO_ERROR);
    ASSERT_EQ(requestMutexSem(s.mutex, -1), NO_ERROR);
    // Each successful request needs its own release: two requests here, so below two releases
    // succeed and the third answers ERROR_NOT_OWNER.
    ASSERT_EQ(requestMutexSem(s.mutex, 0), NO_ERROR);  // owner may request again
    ThreadId tid = 0;
    ASSERT_EQ(beginThread(worker, &s, tid), NO_ERROR);
    EXPECT_NE(tid, 0u);
    EXPECT_EQ(waitEventSem(s.event, 5000), NO_ERROR);
    EXPECT_EQ(waitThread(tid), NO_ERROR);
    // The first wait uses up the thread id, so it cannot be waited for twice.
    EXPECT_EQ(waitThread(tid), ERROR_INVALID_HANDLE);
    EXPECT_EQ(s.releaseResult, ERROR_NOT_OWNER);
    EXPECT_EQ(s.requestResult, ERROR_TIMEOUT);
    EXPECT_EQ(releaseMutexSem(s.mutex), NO_ERROR);
    EXPECT_EQ(releaseMutexSem(s.mutex), NO_ERROR);
    EXPECT_EQ(releaseMutexSem(s.mutex), ERROR_NOT_OWNER);
    EXPECT_EQ(closeMutexSem(s.mutex), NO_ERROR);
    EXPECT_EQ(requestMutexSem(s.mutex, 0), ERROR_INVALID_HANDLE);
    closeEventSem(s.event);
}

// Raising the priority needs privileges; without them the raise is declined
// quietly, as the callers (find and read-ahead threads) expect.
TEST(Threads, RefusedPriorityRaiseIsIgnored) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Root would be allowed to raise the priority, so the child first drops to an unprivileged
        // user; status 3 marks a failure to do so.
        if (::getuid() == 0 && ::setuid(65534) != 0) _exit(3);
        // The exit status carries the result to the parent, and _exit keeps the child from running
        // the exit handlers inherited from the test program.
        _exit(changePriority(+1) == NO_ERROR && changePriority(-1) == NO_ERROR ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
