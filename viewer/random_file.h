#pragma once
// RandomFile: fast byte access at any offset of a file that is only read.
//
// The four most recently used 16 KiB blocks stay in memory, front first, and a
// worker thread reads the next block in the direction of travel while the caller
// works on the current one; a hit on the worker's block swaps buffer pointers
// instead of copying. A sequential `read` with its own `position` serves record
// readers (the archive readers) through a small buffer of its own and does not
// touch the block cache.
//
// Offsets are 64-bit so that archives past 4 GiB can be read; the original kept
// 32-bit offsets.
//
// A pipe or a device (a FIFO) has no positions: it is read as a stream into
// memory as far as bytes are asked for, and what came so far is the file.
// Nothing waits for a writer; bytes written later are read when asked for.
//
// The bytes can also come from memory instead of a file (fuzz targets and tests
// of the readers): the same caches and sequential read, without a handle or a
// worker.
//
// Threads: the block cache, `length`, `position` and `followGrowth` belong to the
// caller's thread. The file handle, the small read buffer and the read-ahead
// fields are shared with the worker and used only under `fileLock`.
#include <cstdint>
#include <string>

#include "foundation/os_services.h"

class RandomFile {
public:
    static constexpr uint32_t blockSize = 16384;
    static constexpr int maxBlocks = 4;
    static constexpr uint64_t noReadAhead = ~uint64_t(0);

    // Opens an existing file read-only with the sharing index of the buffered
    // file (0 deny none, 1 deny read, 2 deny write, 3 deny both).
    RandomFile(const char* fileName, int shareIndex);
    // Bytes in memory in place of a file; they must outlive the object.
    struct Bytes {
        const void* data;
        uint64_t size;
    };
    explicit RandomFile(Bytes bytes);
    ~RandomFile();
    RandomFile(const RandomFile&) = delete;
    RandomFile& operator=(const RandomFile&) = delete;

    // The byte at offset as 0..255; -1 at or past the end, when the file is not
    // open, or when its block could not be read.
    int byteAt(uint64_t offset) {
        if (blockCount > 0 && offset - blockStart[0] < blockFill[0])
            return static_cast<unsigned char>(block[0][offset - blockStart[0]]);
        return byteAtSlow(offset);
    }

    // Reads n bytes at `position`; `position` advances by n on success. Fails
    // (with the system's code, or -1 at the end of the file) only when not a
    // single byte could be read; bytes past a short read are cleared.
    unsigned read(void* buffer, uint32_t n);

    // Reads up to n bytes at offset for a long scan (a search, counting lines,
    // loading a text), which would only wash the block cache out: the blocks,
    // the read-ahead and `position` are left as they are. `got` < n only at the
    // end of the file. 0 or the system's code.
    unsigned scanRead(uint64_t offset, void* buffer, uint32_t n, uint32_t& got);

    // Frees the blocks, ends the worker and closes the file. Safe to call twice.
    void close();

    // Closes the file and opens the one the name stands for now (a log that
    // was rotated), from its start: nothing of the old file is kept. The
    // result of the open, as `openError`.
    unsigned reopen(const char* fileName);
    // True when the name now stands for another file than the open one (it
    // was renamed or deleted and created anew).
    bool replacedAt(const char* fileName) const;

    bool isOpen() const { return handle != 0 || memory != nullptr; }
    // A regular file that became shorter than `length`: the cached blocks are
    // dropped and `length` is the new size, so nothing old is shown. True when
    // that happened.
    bool checkShrunk();
    bool isStream() const { return stream; }
    // Last-write date and time of the open file (0 and 0 for bytes in memory);
    // the system's code on failure.
    unsigned lastWriteDateTime(uint16_t& date, uint16_t& time);

    // Fields read and set directly by callers.
    bool followGrowth = false;   // bytes past `length` make their block be read again
    uint64_t length = 0;         // known length; raised when a block read finds more
    uint64_t position = 0;       // position of the sequential read
    unsigned openError = 0;      // result of the open; 0 means open

    // Counters for tests and benchmarks (caller's thread only).
    uint32_t blockReads = 0;     // blocks read by the caller's thread itself
    uint32_t readAheadHits = 0;  // blocks taken from the worker's buffer
    uint32_t readAheadRequests = 0;  // blocks the worker was asked to read
    // True when the worker holds a finished read-ahead block (takes the lock).
    bool readAheadReady();

private:
    void open(const char* fileName);
    int byteAtSlow(uint64_t offset);
    int streamByteAt(uint64_t offset);
    void dropBlocks();
    void dropFront();  // forgets the front block after a failed read
    unsigned readBlock(uint64_t start, char*& buffer, uint32_t& count);
    unsigned fileRead(uint64_t offset, char* dest, uint32_t n, uint32_t& done);
    // Up to n bytes at offset from the file or the memory; fewer only at the end.
    unsigned readAt(uint64_t offset, char* dest, uint32_t n, uint32_t& done);
    static void worker(void* self);

    char* block[maxBlocks] = {};       // most recently used first
    uint64_t blockStart[maxBlocks] = {};
    uint32_t blockFill[maxBlocks] = {};    // bytes read into each block
    int32_t blockCount = 0;

    uint64_t readAheadOffset = noReadAhead;  // next block for the worker; -1 none / end
    char* readAheadBuffer = nullptr;         // owned by the worker, swapped under the lock
    int32_t readAheadCount = 0;              // bytes ready for readAheadOffset

    EventSem wake;
    MutexSem fileLock;
    ThreadHandle workerThread;

    int shareIndex = 0;
    int handle = 0;                    // platform file handle, 0 when closed
    const char* memory = nullptr;      // the bytes read instead of a file, not owned
    uint64_t memorySize = 0;
    unsigned pendingError = 0;         // error of the last handle operation
    bool stream = false;               // a pipe or device: read in sequence into streamBytes
    bool streamEnded = false;          // the writer closed it (more may come from a new writer)
    std::string streamBytes;           // everything read from the stream so far
    char* smallBuffer = nullptr;       // window of the sequential read
    uint64_t smallStart = 0;
    uint32_t smallFill = 0;
};
