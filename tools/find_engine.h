#pragma once
// The search of file find, apart from its dialog: a walk from a start
// directory (depth first, the last found subdirectory next) that tests every
// entry against a filter expression and, when a contents text is given, looks
// for it in the matching files. Files are searched by a few worker threads
// while the walk goes on, so results of the contents search arrive in the
// order the searches end.
//
// Entries that could not be examined are results too: a file that cannot be
// opened or read for the contents search (offset FIND_OPEN_ERROR) and a
// directory that cannot be listed (FIND_DIRECTORY_ERROR).
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "panels/dir_entry.h"

enum : int64_t { FIND_NO_TEXT = -2, FIND_OPEN_ERROR = -3, FIND_DIRECTORY_ERROR = -4 };

struct FindResult {
    DirEntry* entry = nullptr;  // owned; its name is the full path
    int64_t offset = FIND_NO_TEXT;  // first match of the contents text, or one of the codes above
};

struct FindRequest {
    std::string start;          // directory to search (system path)
    std::string mask;           // filter expression the names must pass
    std::string containing;     // contents text; empty: names only
    bool recurse = true;
    bool caseSensitive = false;  // in names and in the text
    bool wholeWord = false;
    bool hidden = false;        // hidden entries too
    int workers = 0;            // contents-search threads; 0: as many as help
    int walkers = 0;            // threads listing directories, the walk's own included; 0: as many as help
};

class FindEngine {
public:
    static constexpr int maxResults = 4000;

    FindEngine() = default;
    ~FindEngine();
    FindEngine(const FindEngine&) = delete;
    FindEngine& operator=(const FindEngine&) = delete;

    // Searches until the walk is done, `stopRequested` is set or maxResults
    // results exist. Results are added to `results` under `resultsLock`.
    void run(const FindRequest& request);
    // Frees every result.
    void clearResults();

    std::atomic<bool> stopRequested{false};
    std::mutex resultsLock;
    std::vector<FindResult> results;
    std::atomic<int> resultCount{0};  // results.size(), readable without the lock
    std::atomic<int> unreadableFiles{0};
    std::atomic<int> unreadableDirectories{0};
    bool stopped = false;             // the last run ended before its walk was done

    // Called from the search thread: each directory as it is taken up, and
    // after results were added (both may be empty).
    void (*directoryTaken)(void* context, const std::string& directory) = nullptr;
    void (*resultsAdded)(void* context) = nullptr;
    void* context = nullptr;

private:
    struct Job;
    void addResult(DirEntry* entry, int64_t offset);
    bool full() const { return resultCount.load() >= maxResults; }
    static void worker(void* self);
    void searchJob(Job& job, std::vector<uint8_t>& buffer);

    const FindRequest* request_ = nullptr;
    class TextPattern* pattern_ = nullptr;
    struct Queue;
    Queue* queue_ = nullptr;
};

// The directory entry of a find record, named by `name`.
DirEntry* makeFoundEntry(const std::string& name, uint64_t size, uint16_t date, uint16_t time,
                         uint32_t attributes);
