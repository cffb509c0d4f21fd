// Threads and semaphores. Each object lives in a table slot; a handle is the slot
// number plus a generation count, so a closed (stale) handle is recognised and
// answers ERROR_INVALID_HANDLE. Records are shared_ptr so that a wait in progress
// survives a close on another thread.
#include "platform/threads.h"

#include "platform/errors.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace sys {

namespace {

struct ThreadRecord {
    ThreadFunction fn;
    void* arg;
    ThreadId id;
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
};

// Guards the threads map and nextThreadId. A record stays in the map after its thread has ended,
// until waitThread takes it out, so a wait that comes late still finds it.
std::mutex threadsLock;
std::unordered_map<ThreadId, std::shared_ptr<ThreadRecord>> threads;
ThreadId nextThreadId = 1;
thread_local ThreadId thisThreadId = 0;

// Takes over the heap-allocated holder from beginThread. The local shared_ptr keeps the record
// alive through the final unlock, even when a waiter has already erased it from the map.
void* threadMain(void* p) {
    std::shared_ptr<ThreadRecord> rec(*static_cast<std::shared_ptr<ThreadRecord>*>(p));
    delete static_cast<std::shared_ptr<ThreadRecord>*>(p);
    thisThreadId = rec->id;
    rec->fn(rec->arg);
    // done is set under the lock so that a waiter cannot miss it between testing done and going to
    // sleep.
    std::lock_guard<std::mutex> g(rec->lock);
    rec->done = true;
    rec->ended.notify_all();
    return nullptr;
}

// A handle has the slot number plus one in its low 20 bits and the generation in the 12 bits
// above. The first object gets slot 0 and generation 1, so its handle is 0x100001; after a close
// the reused slot gives 0x200001. lock_ covers the table, not the objects in it.
template <class T>
class HandleTable {
public:
    SemHandle add(std::shared_ptr<T> obj) {
        std::lock_guard<std::mutex> g(lock_);
        uint32_t slot;
        if (!free_.empty()) {
            slot = free_.back();
            free_.pop_back();
        } else {
            slot = uint32_t(slots_.size());
            slots_.push_back({});
        }
        slots_[slot].obj = std::move(obj);
        return (slot + 1) | (slots_[slot].generation << 20);
    }
    std::shared_ptr<T> get(SemHandle h) {
        std::lock_guard<std::mutex> g(lock_);
        Slot* s = find(h);
        return s ? s->obj : nullptr;
    }
    std::shared_ptr<T> remove(SemHandle h) {
        std::lock_guard<std::mutex> g(lock_);
        Slot* s = find(h);
        if (!s) return nullptr;
        std::shared_ptr<T> obj = std::move(s->obj);
        // Changing the generation before the slot is offered again makes the old handle fail in
        // find. The mask keeps it to the 12 bits that add has room for.
        s->generation = (s->generation + 1) & 0xFFF;
        free_.push_back((h & 0xFFFFF) - 1);
        return obj;
    }

private:
    struct Slot {
        std::shared_ptr<T> obj;
        uint32_t generation = 1;
    };
    Slot* find(SemHandle h) {
        uint32_t slot = (h & 0xFFFFF);
        if (slot == 0 || slot > slots_.size()) return nullptr;
        Slot& s = slots_[slot - 1];
        if (!s.obj || s.generation != h >> 20) return nullptr;
        return &s;
    }
    std::mutex lock_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

// set stays true until a reset, so one post can let through many waits. closed wakes waiters whose
// handle has left the table.
struct EventRecord {
    std::mutex lock;
    std::condition_variable posted;
    bool set = false;
    bool closed = false;
};

// lock is held only for short checks and updates, not while a caller owns the semaphore.
// ownerThread has meaning only while owned is true; count is the number of requests not yet
// released.
struct MutexRecord {
    std::mutex lock;
    std::condition_variable released;
    bool owned = false;
    pthread_t ownerThread{};
    unsigned count = 0;
};

HandleTable<EventRecord> events;
HandleTable<MutexRecord> mutexes;

// A negative time-out waits without limit. Otherwise false means the time ran out with the
// condition still false, and 0 amounts to a test.
template <class Pred>
bool waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, int32_t timeoutMs, Pred pred) {
    if (timeoutMs < 0) {
        cv.wait(lk, pred);
        return true;
    }
    return cv.wait_for(lk, std::chrono::milliseconds(timeoutMs), pred);
}

}  // namespace

unsigned beginThread(ThreadFunction fn, void* arg, ThreadId& tid) {
    auto rec = std::make_shared<ThreadRecord>();
    rec->fn = fn;
    rec->arg = arg;
    {
        std::lock_guard<std::mutex> g(threadsLock);
        rec->id = nextThreadId++;
        // After wrap-around 0 is skipped, because it stands for no thread.
        if (nextThreadId == 0) nextThreadId = 1;
        threads[rec->id] = rec;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Detached, since waitThread waits on the record's condition variable instead of joining.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t t;
    // The new thread owns this holder once pthread_create succeeds; on failure it is deleted
    // below, along with the map entry.
    auto* start = new std::shared_ptr<ThreadRecord>(rec);
    int err = pthread_create(&t, &attr, threadMain, start);
    pthread_attr_destroy(&attr);
    if (err) {
        delete start;
        std::lock_guard<std::mutex> g(threadsLock);
        threads.erase(rec->id);
        tid = 0;
        return err == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : fromErrno(err, {});
    }
    tid = rec->id;
    return NO_ERROR;
}

// Blocks on its own reference to the record with threadsLock released, so other threads can be
// started or waited for meanwhile. The entry is erased only after the thread's end.
unsigned waitThread(ThreadId tid) {
    std::shared_ptr<ThreadRecord> rec;
    {
        std::lock_guard<std::mutex> g(threadsLock);
        auto it = threads.find(tid);
        if (it == threads.end()) return ERROR_INVALID_HANDLE;
        rec = it->second;
    }
    {
        std::unique_lock<std::mutex> lk(rec->lock);
        rec->ended.wait(lk, [&] { return rec->done; });
    }
    std::lock_guard<std::mutex> g(threadsLock);
    threads.erase(tid);
    return NO_ERROR;
}

ThreadId currentThreadId() { return thisThreadId; }

unsigned changePriority(int delta) {
    pid_t self = pid_t(::syscall(SYS_gettid));
    // -1 is also a valid nice value, so only errno, cleared beforehand, tells an error apart.
    errno = 0;
    int nice = ::getpriority(PRIO_PROCESS, id_t(self));
    if (nice == -1 && errno) return fromErrno(errno, {});
    // A higher priority is a lower nice value.
    if (::setpriority(PRIO_PROCESS, id_t(self), nice - delta) != 0) {
        // Only privileged processes may raise their priority; for others the raise
        // is a hint that the host declines.
        if (delta > 0 && (errno == EACCES || errno == EPERM)) return NO_ERROR;
        return fromErrno(errno, {});
    }
    return NO_ERROR;
}

unsigned createEventSem(SemHandle& h) {
    h = events.add(std::make_shared<EventRecord>());
    return NO_ERROR;
}

unsigned postEventSem(SemHandle h) {
    auto e = events.get(h);
    if (!e) return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> g(e->lock);
    if (e->set) return ERROR_ALREADY_POSTED;
    e->set = true;
    e->posted.notify_all();
    return NO_ERROR;
}

unsigned resetEventSem(SemHandle h) {
    auto e = events.get(h);
    if (!e) return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> g(e->lock);
    if (!e->set) return ERROR_ALREADY_RESET;
    e->set = false;
    return NO_ERROR;
}

unsigned waitEventSem(SemHandle h, int32_t timeoutMs) {
    auto e = events.get(h);
    if (!e) return ERROR_INVALID_HANDLE;
    std::unique_lock<std::mutex> lk(e->lock);
    if (!waitFor(e->posted, lk, timeoutMs, [&] { return e->set || e->closed; })) return ERROR_TIMEOUT;
    // A close wins over a post when both have happened.
    return e->closed ? ERROR_INVALID_HANDLE : NO_ERROR;
}

// Removal comes first so that new calls fail at once; threads already waiting hold their own
// reference and are woken through closed.
unsigned closeEventSem(SemHandle h) {
    auto e = events.remove(h);
    if (!e) return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> g(e->lock);
    e->closed = true;
    e->posted.notify_all();
    return NO_ERROR;
}

unsigned createMutexSem(SemHandle& h) {
    h = mutexes.add(std::make_shared<MutexRecord>());
    return NO_ERROR;
}

// Owners are told apart by pthread identity, so threads not started through
// beginThread (the interface thread) own mutexes too.
unsigned requestMutexSem(SemHandle h, int32_t timeoutMs) {
    auto m = mutexes.get(h);
    if (!m) return ERROR_INVALID_HANDLE;
    pthread_t self = pthread_self();
    std::unique_lock<std::mutex> lk(m->lock);
    // The owner only raises the count; waiting here would block it on itself.
    if (m->owned && pthread_equal(m->ownerThread, self)) {
        ++m->count;
        return NO_ERROR;
    }
    if (!waitFor(m->released, lk, timeoutMs, [&] { return !m->owned; })) return ERROR_TIMEOUT;
    m->owned = true;
    m->ownerThread = self;
    m->count = 1;
    return NO_ERROR;
}

unsigned releaseMutexSem(SemHandle h) {
    auto m = mutexes.get(h);
    if (!m) return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> g(m->lock);
    if (!m->owned || !pthread_equal(m->ownerThread, pthread_self())) return ERROR_NOT_OWNER;
    // Two requests need two releases: count goes from 2 to 1 to 0, and only 0 frees the semaphore.
    // One waiter is woken because only one can become owner.
    if (--m->count == 0) {
        m->owned = false;
        m->released.notify_one();
    }
    return NO_ERROR;
}

unsigned closeMutexSem(SemHandle h) {
    auto m = mutexes.get(h);
    if (!m) return ERROR_INVALID_HANDLE;
    {
        std::lock_guard<std::mutex> g(m->lock);
        if (m->owned && !pthread_equal(m->ownerThread, pthread_self())) return ERROR_SEM_BUSY;
    }
    mutexes.remove(h);
    return NO_ERROR;
}

}  // namespace sys
