#include "tools/find_engine.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <set>
#include <thread>
#include <utility>

#include "foundation/os_services.h"
#include "panels/filter.h"
#include "panels/wildcard.h"
#include "platform/break_state.h"
#include "platform/dir_walk.h"
#include "tools/text_search.h"

namespace {

// Tested before a batch is added, not after: with 2047 files waiting, a batch of 256 still goes in
// and makes 2303.
constexpr size_t queueLimit = 2048;  // files waiting for a contents search

// Threads listing directories ahead of the walk: a few pay, more only
// contend for the same directories' locks.
int defaultListingThreads() { return int(std::min(3u, std::max(1u, std::thread::hardware_concurrency()) - 1)); }

// A root already ends in its backslash: "C:\" and "A" give "C:\A", and "C:\A" and "B" give
// "C:\A\B".
std::string joinPath(const std::string& dir, const std::string& name) {
    return !dir.empty() && dir.back() == '\\' ? dir + name : dir + "\\" + name;
}

}  // namespace

struct FindEngine::Job {
    sys::WalkLocation where;
    std::string path;  // system path
};

// Files go to the workers a directory at a time, so that handing them over
// costs a lock per directory rather than per file.
struct FindEngine::Queue {
    // Guards every other member; the workers wait on `ready`, the walk on `room`.
    std::mutex lock;
    std::condition_variable ready, room;
    std::deque<std::vector<Job>> batches;
    size_t waiting = 0;  // files in the batches
    bool closed = false;
};

DirEntry* makeFoundEntry(const std::string& name, uint64_t size, uint16_t date, uint16_t time,
                         uint32_t attributes) {
    DirEntry* e = allocateDirEntry(name.c_str(), name.size());
    e->size = size;
    e->date = date;
    e->time = time;
    e->attributes = uint16_t(attributes);
    e->sortGroup = sortGroupOf(e->attributes);
    return e;
}

FindEngine::~FindEngine() { clearResults(); }

// The entries are freed here, so a pointer to one taken from `results` earlier must not be used
// afterwards.
void FindEngine::clearResults() {
    std::lock_guard<std::mutex> g(resultsLock);
    for (FindResult& r : results) freeDirEntry(r.entry);
    results.clear();
    resultCount = 0;
}

// Takes over `entry` in every case and frees it when the list is full. Callers test full() without
// the lock, so several threads can get past it at 3999 results; the test under the lock keeps the
// 4000.
void FindEngine::addResult(DirEntry* entry, int64_t offset) {
    {
        std::lock_guard<std::mutex> g(resultsLock);
        if (int(results.size()) >= maxResults) {
            freeDirEntry(entry);
            return;
        }
        results.push_back({entry, offset});
        resultCount = int(results.size());
    }
    // Called after the lock is released, so the callback may take resultsLock itself. In a
    // contents search it can run on a worker thread.
    if (resultsAdded) resultsAdded(context);
}

// The file's record is taken only for a result: most searched files hold no
// match, and their names alone were enough to start the search.
void FindEngine::searchJob(Job& job, std::vector<uint8_t>& buffer) {
    // After a stop or a full list, the jobs still queued pass through here without opening a file,
    // so the queue empties quickly.
    if (stopRequested || full()) return;
    sys::FileHandle h = 0;
    int64_t offset;
    uint64_t size = 0;
    if (sys::openWalkFile(job.where, h, &size) != 0) {
        offset = FIND_OPEN_ERROR;
    } else {
        offset = pattern_->searchFile(h, buffer, &stopRequested, size);
        sys::closeFile(h);
        // searchFile() returns -3 minus the error code, so code 1 would arrive as -4, which is
        // FIND_DIRECTORY_ERROR; all of them become the one file code.
        if (offset <= -3) offset = FIND_OPEN_ERROR;  // a read error: listed as a file that cannot be read
    }
    if (offset < 0 && offset != FIND_OPEN_ERROR) return;  // not found, or broken off
    sys::FindRecord rec;
    if (sys::locationRecord(job.where, job.path, rec) != 0) return;  // gone meanwhile
    if ((rec.attributes & 0x02) && !request_->hidden) return;
    if (offset == FIND_OPEN_ERROR) ++unreadableFiles;
    addResult(makeFoundEntry(job.path, rec.size, rec.writeDate, rec.writeTime, rec.attributes), offset);
}

void FindEngine::worker(void* self) {
    FindEngine& engine = *static_cast<FindEngine*>(self);
    Queue& q = *engine.queue_;
    std::vector<uint8_t> buffer;
    // Workers keep the priority of the thread that started them (the search
    // thread's, one step below normal).
    for (;;) {
        std::vector<Job> batch;
        {
            std::unique_lock<std::mutex> g(q.lock);
            // Closing does not drop work: a worker leaves only when the queue is closed and no
            // batch is left.
            q.ready.wait(g, [&] { return q.closed || !q.batches.empty(); });
            if (q.batches.empty()) return;
            batch = std::move(q.batches.front());
            q.batches.pop_front();
            q.waiting -= batch.size();
        }
        q.room.notify_one();
        for (Job& job : batch) engine.searchJob(job, buffer);
    }
}

void FindEngine::run(const FindRequest& request) {
    request_ = &request;
    stopped = false;
    unreadableFiles = 0;
    unreadableDirectories = 0;
    const bool contents = !request.containing.empty();
    TextPattern pattern(request.containing, request.caseSensitive, request.wholeWord);
    pattern_ = &pattern;
    // A plain name pattern is decided by the name alone; size, date and
    // attribute tests need each entry's record.
    const bool needsRecord = std::strchr(request.mask.c_str(), '%') != nullptr;
    // "Case sensitive" counts case in the names as well as in the text, as
    // names on Linux do.
    const ExactCaseNames nameCase(request.caseSensitive);

    Queue queue;
    std::vector<ThreadHandle> threads;
    std::vector<uint8_t> buffer;  // the walk's own, when it searches itself
    if (contents) {
        queue_ = &queue;
        int n = request.workers;
        if (n <= 0) n = int(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
        for (int i = 0; i < n; ++i) {
            ThreadHandle t;
            t.set(beginThread(worker, this));
            if (t.isRunning()) threads.push_back(t);
        }
    }
    std::vector<Job> batch;
    auto handOver = [&] {
        if (batch.empty()) return;
        if (threads.empty()) {
            for (Job& job : batch) searchJob(job, buffer);
            batch.clear();
            return;
        }
        std::unique_lock<std::mutex> g(queue.lock);
        queue.room.wait(g, [&] { return queue.waiting < queueLimit || queue.batches.empty(); });
        queue.waiting += batch.size();
        queue.batches.push_back(std::move(batch));
        batch = {};
        g.unlock();
        queue.ready.notify_one();
    };
    auto searchLater = [&](Job job) {
        batch.push_back(std::move(job));
        if (batch.size() >= 256) handOver();
    };

    // Directories are listed ahead of the walk by a few threads; the walk
    // still takes them one at a time in its own order, so the results come in
    // the same order as from a walk alone.
    // A name-only test is made by the listing threads as they list.
    struct NameTest {
        const FindRequest& request;
        static bool test(void* self, const sys::WalkEntry& e) {
            const FindRequest& r = static_cast<NameTest*>(self)->request;
            if (e.hidden && !r.hidden) return false;
            const ExactCaseNames nameCase(r.caseSensitive);  // per thread
            return evaluateFilterName(r.mask.c_str(), e.name.c_str());
        }
    } nameTest{request};
    sys::DirectoryReadAhead ahead(request.walkers > 0 ? request.walkers - 1 : defaultListingThreads(),
                                  needsRecord ? nullptr : &NameTest::test, &nameTest);
    struct Pending {
        std::string path;
        sys::DirectoryReadAhead::Ticket ticket;
    };
    std::vector<Pending> pending;
    std::set<std::pair<uint64_t, uint64_t>> seen;  // directories read, by identity
    {
        sys::WalkLocation where;
        if (sys::walkLocation(request.start, where) == 0) pending.push_back({request.start, ahead.ticket(std::move(where))});
    }
    bool first = true;
    sys::WalkEntry e;
    sys::FindRecord rec;
    DirEntryBuffer probe;
    while (!pending.empty() && !stopRequested && !full()) {
        Pending dir = std::move(pending.back());
        pending.pop_back();
        sys::WalkDirectory* listing = nullptr;
        if (ahead.take(dir.ticket, listing) != 0) {
            ++unreadableDirectories;
            addResult(makeFoundEntry(dir.path, 0, 0, 0, 0x10), FIND_DIRECTORY_ERROR);
            continue;
        }
        sys::WalkDirectory& d = *listing;
        const bool isStart = first;
        first = false;
        if (!seen.insert({d.device, d.inode}).second) continue;
        if (d.pseudo && !isStart) continue;
        if (directoryTaken) directoryTaken(context, dir.path);
        while (!stopRequested && !full() && d.next(e)) {
            if (e.hidden && !request.hidden) continue;
            bool haveRecord = false;
            auto takeRecord = [&] {
                if (!haveRecord) haveRecord = d.record(e, rec) == 0;
                return haveRecord;
            };
            bool isDir = e.kind == sys::WALK_DIRECTORY;
            if (e.kind == sys::WALK_LINK) isDir = takeRecord() && (rec.attributes & 0x10);
            if (e.kind == sys::WALK_DIRECTORY && request.recurse)
                pending.push_back({joinPath(dir.path, e.name), ahead.ticket(d.location(e))});
            bool match;
            if (needsRecord) {
                if (!takeRecord()) continue;
                DirEntry& pe = probe.entry;
                std::memcpy(pe.name, e.name.c_str(), std::min(e.name.size() + 1, sizeof probe.room));
                pe.name[sizeof probe.room - 1] = 0;
                pe.size = rec.size;
                pe.date = rec.writeDate;
                pe.time = rec.writeTime;
                pe.attributes = uint16_t(rec.attributes);
                match = evaluateFilter(request.mask.c_str(), pe);
            } else {
                match = e.verdict >= 0 ? e.verdict == 1 : evaluateFilterName(request.mask.c_str(), e.name.c_str());
            }
            if (!match) continue;
            if (contents && (isDir || e.kind == sys::WALK_OTHER)) continue;
            if (contents) {
                searchLater(Job{d.location(e), joinPath(dir.path, e.name)});
                continue;
            }
            if (!takeRecord()) continue;  // gone since it was listed
            if ((rec.attributes & 0x02) && !request.hidden) continue;
            DirEntry* found = makeFoundEntry(joinPath(dir.path, e.name), rec.size, rec.writeDate, rec.writeTime,
                                             rec.attributes);
            addResult(found, FIND_NO_TEXT);
        }
        ahead.offer();
        handOver();
        if (d.readError) {
            ++unreadableDirectories;
            addResult(makeFoundEntry(dir.path, 0, 0, 0, 0x10), FIND_DIRECTORY_ERROR);
        }
        if (sys::busyState.load() == sys::BUSY_BREAK) stopRequested = true;
    }
    const bool walkDone = pending.empty();
    if (!threads.empty()) {
        {
            std::lock_guard<std::mutex> g(queue.lock);
            queue.closed = true;
        }
        queue.ready.notify_all();
        for (ThreadHandle& t : threads) t.wait();
    }
    queue_ = nullptr;
    pattern_ = nullptr;
    request_ = nullptr;
    stopped = stopRequested.load() || (!walkDone && !full());
}
