/*
 * Wraps the sys layer's threads, priorities and semaphores. A semaphore object creates its handle
 * on construction and closes it on destruction; the calls between pass the sys result code
 * through.
 */
#include "foundation/os_services.h"

#include "platform/errors.h"
#include "platform/threads.h"

uint32_t beginThread(ThreadFunction function, void* argument) {
    sys::ThreadId tid = 0;
    // The error code is dropped; 0 is the caller's only sign of failure.
    return sys::beginThread(function, argument, tid) == sys::NO_ERROR ? tid : 0;
}

unsigned raisePriority() { return sys::changePriority(+1); }
unsigned lowerPriority() { return sys::changePriority(-1); }

unsigned ThreadHandle::wait() {
    unsigned rc = sys::waitThread(threadId);
    // The id is forgotten only after a successful wait, so a timed-out or failed one can be
    // repeated.
    if (rc == sys::NO_ERROR) threadId = 0;
    return rc;
}

EventSem::EventSem() {
    // Zero marks a failed creation and keeps the destructor from closing anything.
    if (sys::createEventSem(handle)) handle = 0;
}
EventSem::~EventSem() {
    if (handle) sys::closeEventSem(handle);
}
unsigned EventSem::post() { return sys::postEventSem(handle); }
unsigned EventSem::reset() { return sys::resetEventSem(handle); }
unsigned EventSem::wait(int32_t timeoutMs) { return sys::waitEventSem(handle, timeoutMs); }

MutexSem::MutexSem() {
    if (sys::createMutexSem(handle)) handle = 0;
}
MutexSem::~MutexSem() {
    if (handle) sys::closeMutexSem(handle);
}
unsigned MutexSem::request(int32_t timeoutMs) { return sys::requestMutexSem(handle, timeoutMs); }
unsigned MutexSem::release() { return sys::releaseMutexSem(handle); }
