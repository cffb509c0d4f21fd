/*
 * Serves bytes and sequential records from a read-only file, a memory range or a pipe. A byte
 * request that misses the front block goes to byteAtSlow, which finds or makes a cache slot and
 * has readBlock fill it, from the worker's finished block or by a direct read; a full block may
 * then give the worker its next target. read and scanRead bypass that cache through fileRead, and
 * streams collect in streamBytes instead. Caller and worker share one handle, so a seek and its
 * reads run together under fileLock, and the worker must end before the handle is closed.
 */
#include "viewer/random_file.h"

#include <cstring>

#include "platform/errors.h"
#include "platform/file_watch.h"
#include "platform/files.h"
#include "platform/stream_read.h"

namespace {

constexpr uint32_t smallBufferSize = 4096;
// A stream keeps what it delivered; past this much the rest is not read.
constexpr size_t streamLimit = size_t(256) << 20;

// The buffered file's share index to the open mode's share bits.
unsigned shareBits(int shareIndex) {
    switch (shareIndex) {
    case 1: return sys::OPEN_SHARE_DENYREAD;
    case 2: return sys::OPEN_SHARE_DENYWRITE;
    case 3: return sys::OPEN_SHARE_DENYREADWRITE;
    default: return sys::OPEN_SHARE_DENYNONE;
    }
}

// Reads until n bytes arrived or the file ends.
unsigned readFully(int h, uint64_t offset, char* dest, uint32_t n, uint32_t& done) {
    // The seek and the reads after it are separate calls on one handle, so the caller holds
    // fileLock, or the other thread could move the position in between. The end of the file is no
    // error: the result is 0 with done below n.
    done = 0;
    uint64_t at = 0;
    unsigned rc = sys::seekFile(h, static_cast<int64_t>(offset), sys::FILE_BEGIN, at);
    if (rc != 0) return rc;
    while (done < n) {
        uint32_t got = 0;
        rc = sys::readFile(h, dest + done, n - done, got);
        if (rc != 0) return rc;
        if (got == 0) break;
        done += got;
    }
    return 0;
}

}  // namespace

RandomFile::RandomFile(const char* fileName, int share) : shareIndex(share) { open(fileName); }

// The handle is stored only after a successful open, so isOpen stays false on failure. The worker
// starts last, when the handle it reads from is set.
void RandomFile::open(const char* fileName) {
    sys::FileHandle h = 0;
    openError = sys::openFile(fileName ? fileName : "", sys::OPEN_ACTION_FAIL_IF_NEW | sys::OPEN_ACTION_OPEN_IF_EXISTS,
                              sys::OPEN_ACCESS_READONLY | sys::OPEN_FLAGS_FAIL_ON_ERROR | sys::OPEN_FLAGS_NOINHERIT |
                                  shareBits(shareIndex),
                              h);
    if (openError != 0) return;
    handle = h;
    unsigned type = sys::HANDTYPE_FILE;
    // Anything but a regular file leaves here with neither a small buffer nor a worker, so the
    // other methods must test stream before they use either.
    if (sys::queryHandleType(handle, type) == 0 && type != sys::HANDTYPE_FILE) {
        stream = true;
        return;
    }
    sys::FileStatus st;
    if (sys::fileInfo(handle, st) == 0) length = st.size;
    smallBuffer = new char[smallBufferSize];
    workerThread.set(beginThread(&RandomFile::worker, this));
}

// Null data becomes an empty string, which keeps memory non-null and the object open with length
// 0. memorySize copies length, which works because length is declared earlier in the class and so
// is initialized first.
RandomFile::RandomFile(Bytes bytes)
    : length(bytes.data ? bytes.size : 0),
      memory(bytes.data ? static_cast<const char*>(bytes.data) : ""),
      memorySize(length) {
    smallBuffer = new char[smallBufferSize];
}

RandomFile::~RandomFile() { close(); }

unsigned RandomFile::reopen(const char* fileName) {
    if (memory) return 0;
    // close waits for the worker to end, so the shared fields below can be reset without the lock.
    // smallFill = 0 alone empties the small window, whatever smallStart holds.
    close();
    length = position = 0;
    pendingError = 0;
    stream = streamEnded = false;
    smallFill = 0;
    readAheadOffset = noReadAhead;
    readAheadCount = 0;
    open(fileName);
    return openError;
}

bool RandomFile::replacedAt(const char* fileName) const {
    return handle != 0 && sys::pathReplaced(fileName ? fileName : "", handle);
}

unsigned RandomFile::readAt(uint64_t offset, char* dest, uint32_t n, uint32_t& done) {
    if (!memory) return readFully(handle, offset, dest, n, done);
    // An offset past the end gives 0 instead of wrapping. With 10 bytes in memory, a request for 8
    // at offset 7 has 3 left and delivers 3.
    const uint64_t left = offset < memorySize ? memorySize - offset : 0;
    done = left < n ? static_cast<uint32_t>(left) : n;
    if (done > 0) std::memcpy(dest, memory + offset, done);
    return 0;
}

void RandomFile::dropBlocks() {
    for (int i = 0; i < blockCount; ++i) delete[] block[i];
    blockCount = 0;
}

bool RandomFile::checkShrunk() {
    if (handle == 0 || stream) return false;
    sys::FileStatus st;
    fileLock.request(-1);
    const unsigned rc = sys::fileInfo(handle, st);
    const bool shorter = rc == 0 && st.size < length;
    // A block read ahead and the small window may both hold bytes from beyond the new end. They
    // are emptied under the lock; the block cache and length belong to the caller's thread and
    // follow after the release.
    if (shorter) {
        readAheadOffset = noReadAhead;
        readAheadCount = 0;
        smallFill = 0;
    }
    fileLock.release();
    if (!shorter) return false;
    dropBlocks();
    length = st.size;
    return true;
}

// Returns -1 when the byte has not arrived yet, so a later call for the same offset can succeed.
// The limit is tested before each read, so the collected bytes can exceed it by less than one
// block.
int RandomFile::streamByteAt(uint64_t offset) {
    // Read what the writer has given so far, up to the byte asked for.
    while (offset >= streamBytes.size() && streamBytes.size() < streamLimit) {
        char buffer[blockSize];
        uint32_t got = 0;
        bool ended = false;
        if (sys::readAvailable(handle, buffer, blockSize, got, 0, ended) != 0 || got == 0) {
            streamEnded = ended;
            break;
        }
        streamBytes.append(buffer, got);
        ++blockReads;
    }
    length = streamBytes.size();
    return offset < streamBytes.size() ? static_cast<unsigned char>(streamBytes[offset]) : -1;
}

void RandomFile::close() {
    dropBlocks();
    streamBytes.clear();
    streamBytes.shrink_to_fit();
    // The worker is woken with no target, which ends its loop, and is waited for before the handle
    // it reads from is closed. A second call finds no thread, handle or buffers and does nothing
    // more.
    if (workerThread.isRunning()) {
        fileLock.request(-1);
        readAheadOffset = noReadAhead;
        fileLock.release();
        wake.post();
        workerThread.wait();
    }
    if (handle != 0) {
        sys::closeFile(handle);
        handle = 0;
    }
    memory = nullptr;
    delete[] smallBuffer;
    smallBuffer = nullptr;
}

unsigned RandomFile::lastWriteDateTime(uint16_t& date, uint16_t& time) {
    if (memory) {
        date = time = 0;
        return 0;
    }
    if (handle == 0) return sys::ERROR_INVALID_HANDLE;
    sys::FileStatus st;
    fileLock.request(-1);
    unsigned rc = sys::fileInfo(handle, st);
    fileLock.release();
    if (rc == 0) {
        date = st.writeDate;
        time = st.writeTime;
    }
    return rc;
}

bool RandomFile::readAheadReady() {
    // The worker keeps the lock for its whole disk read, so this call can wait for a read in
    // progress to finish.
    fileLock.request(-1);
    bool ready = readAheadCount > 0;
    fileLock.release();
    return ready;
}

int RandomFile::byteAtSlow(uint64_t offset) {
    if (!isOpen()) return -1;
    if (stream) return streamByteAt(offset);
    int found = -1;
    for (int i = 0; i < blockCount; ++i) {
        // The subtraction is unsigned, so an offset below the block's start wraps to a huge value
        // and one comparison tests both ends. Offset 20000 is 3616 into the block at 16384, but
        // wraps for the one at 32768.
        if (offset - blockStart[i] < blockSize) {
            found = i;
            break;
        }
    }
    int slot;
    if (found >= 0) {
        // A hit moves the block to the front, where the inline byteAt finds the following bytes
        // without coming here.
        if (offset - blockStart[found] < blockFill[found]) {
            char* buf = block[found];
            uint64_t start = blockStart[found];
            uint32_t fill = blockFill[found];
            for (int i = found; i > 0; --i) {
                block[i] = block[i - 1];
                blockStart[i] = blockStart[i - 1];
                blockFill[i] = blockFill[i - 1];
            }
            block[0] = buf;
            blockStart[0] = start;
            blockFill[0] = fill;
            return static_cast<unsigned char>(buf[offset - start]);
        }
        if (!followGrowth) return -1;
        slot = found;  // read again in its place
    } else {
        char* buf;
        if (blockCount == maxBlocks) {
            // With all slots in use, the buffer of the least recently used block is taken over;
            // the shift below then overwrites its old slot, so no pointer is lost or held twice.
            buf = block[maxBlocks - 1];
        } else {
            buf = new char[blockSize];
            ++blockCount;
        }
        for (int i = blockCount - 1; i > 0; --i) {
            block[i] = block[i - 1];
            blockStart[i] = blockStart[i - 1];
            blockFill[i] = blockFill[i - 1];
        }
        block[0] = buf;
        // Blocks start at multiples of blockSize: offset 40000 is 7232 into its block, which
        // starts at 32768.
        blockStart[0] = offset - offset % blockSize;
        blockFill[0] = 0;
        slot = 0;
    }
    uint32_t count = 0;
    // The buffer is passed by reference because readBlock may exchange it for the worker's, so
    // block[slot] can point elsewhere afterwards.
    unsigned rc = readBlock(blockStart[slot], block[slot], count);
    blockFill[slot] = rc == 0 ? count : 0;
    if (rc != 0 && blockStart[slot] < length) {
        // A block placed for this request is forgotten again, so the next request for it tries the
        // read anew instead of finding an empty block.
        if (found < 0) dropFront();
        return -1;
    }
    if (blockStart[slot] + count > length) length = blockStart[slot] + count;
    if (offset >= length || offset - blockStart[slot] >= blockFill[slot]) return -1;
    return static_cast<unsigned char>(block[slot][offset - blockStart[slot]]);
}

void RandomFile::dropFront() {
    delete[] block[0];
    for (int i = 1; i < blockCount; ++i) {
        block[i - 1] = block[i];
        blockStart[i - 1] = blockStart[i];
        blockFill[i - 1] = blockFill[i];
    }
    --blockCount;
}

// Taking the lock waits out a worker read in progress, so a block being read ahead is then found
// ready. On a hit the two buffers change owners, which is possible because both are blockSize
// long.
unsigned RandomFile::readBlock(uint64_t start, char*& buffer, uint32_t& count) {
    fileLock.request(-1);
    unsigned rc = 0;
    if (pendingError == 0 && start == readAheadOffset && readAheadCount > 0) {
        char* mine = buffer;
        buffer = readAheadBuffer;
        readAheadBuffer = mine;
        count = static_cast<uint32_t>(readAheadCount);
        readAheadCount = 0;
        ++readAheadHits;
    } else {
        rc = readAt(start, buffer, blockSize, count);
        pendingError = rc;
        ++blockReads;
    }
    // A short block means the end of the data, so neither it nor a failed read gives the worker a
    // new target.
    if (rc != 0 || count != blockSize) {
        fileLock.release();
        return rc;
    }
    uint64_t next = noReadAhead;
    if (blockCount == 1) {
        next = start + blockSize;
    } else {
        // The block used before this one now sits in second place, unless this
        // block was re-read in place further back.
        uint64_t previous = blockStart[0] == start ? blockStart[1] : blockStart[0];
        // Two neighbouring blocks in a row show the direction. After 16384, block 32768 asks for
        // 49152; after 32768, block 16384 asks for 0. Going back to block 0 asks for nothing,
        // since no block precedes it.
        if (start - previous == blockSize)
            next = start + blockSize;
        else if (previous - start == blockSize && start >= blockSize)
            next = start - blockSize;
    }
    if (memory) next = noReadAhead;  // no worker: every block is at hand
    readAheadOffset = next;
    readAheadCount = 0;
    fileLock.release();
    if (next != noReadAhead) {
        ++readAheadRequests;
        wake.post();
    }
    return 0;
}

unsigned RandomFile::fileRead(uint64_t offset, char* dest, uint32_t n, uint32_t& done) {
    done = 0;
    while (done < n) {
        uint64_t at = offset + done;
        // A request may straddle the window. With 4096 bytes held from 1000, 100 bytes at 5050
        // take 46 from the window, then refill it at 5096 for the other 54.
        if (at >= smallStart && at < smallStart + smallFill) {
            uint32_t have = static_cast<uint32_t>(smallStart + smallFill - at);
            uint32_t take = have < n - done ? have : n - done;
            std::memcpy(dest + done, smallBuffer + (at - smallStart), take);
            done += take;
            continue;
        }
        uint32_t got = 0;
        unsigned rc;
        // A remainder of at least the window's size goes straight to the caller's memory and
        // leaves the window as it was. One readAt is enough, because it comes back short only at
        // the end or on an error.
        if (n - done >= smallBufferSize) {
            rc = readAt(at, dest + done, n - done, got);
            pendingError = rc;
            if (rc != 0) return rc;
            done += got;
            return 0;
        }
        rc = readAt(at, smallBuffer, smallBufferSize, got);
        pendingError = rc;
        if (rc != 0) {
            // The failed read may have overwritten part of the buffer, so the old window must no
            // longer be used.
            smallFill = 0;
            return rc;
        }
        smallStart = at;
        smallFill = got;
        if (got == 0) return 0;
    }
    return 0;
}

unsigned RandomFile::read(void* buffer, uint32_t n) {
    if (!isOpen()) return sys::ERROR_INVALID_HANDLE;
    if (n == 0) return 0;
    if (stream) {
        uint32_t done = 0;
        while (done < n && byteAtSlow(position + done) >= 0) ++done;
        if (done) std::memcpy(buffer, streamBytes.data() + position, done);
        if (done < n) std::memset(static_cast<char*>(buffer) + done, 0, n - done);
        if (done == 0) return static_cast<unsigned>(-1);
        position += n;
        return 0;
    }
    uint32_t done = 0;
    fileLock.request(-1);
    unsigned rc = fileRead(position, static_cast<char*>(buffer), n, done);
    fileLock.release();
    if (done < n) std::memset(static_cast<char*>(buffer) + done, 0, n - done);
    if (done == 0) return rc != 0 ? rc : static_cast<unsigned>(-1);
    position += n;
    return 0;
}

unsigned RandomFile::scanRead(uint64_t offset, void* buffer, uint32_t n, uint32_t& got) {
    got = 0;
    if (!isOpen()) return sys::ERROR_INVALID_HANDLE;
    if (stream) {
        // Without this test, n = 0 at offset 0 would wrap the last offset below to the largest
        // value and read the stream up to its limit.
        if (n == 0) return 0;
        streamByteAt(offset + n - 1);  // reads on as far as the stream has bytes
        if (offset < streamBytes.size()) {
            got = streamBytes.size() - offset < n ? static_cast<uint32_t>(streamBytes.size() - offset) : n;
            std::memcpy(buffer, streamBytes.data() + offset, got);
        }
        return 0;
    }
    fileLock.request(-1);
    unsigned rc = fileRead(offset, static_cast<char*>(buffer), n, got);
    fileLock.release();
    if (offset + got > length) length = offset + got;
    return rc;
}

void RandomFile::worker(void* self) {
    RandomFile& f = *static_cast<RandomFile*>(self);
    raisePriority();
    char* buffer = new char[blockSize];
    f.fileLock.request(-1);
    f.readAheadBuffer = buffer;
    f.fileLock.release();
    for (;;) {
        f.wake.wait(-1);
        f.fileLock.request(-1);
        uint64_t target = f.readAheadOffset;
        // The read runs entirely under the lock, which keeps the target, the buffer and the count
        // in step for readBlock.
        if (target != noReadAhead) {
            uint32_t got = 0;
            f.pendingError = readFully(f.handle, target, f.readAheadBuffer, blockSize, got);
            f.readAheadCount = f.pendingError == 0 ? static_cast<int32_t>(got) : 0;
        }
        // The reset comes before the lock is released. A requester sets its target under the lock
        // and posts afterwards, so a post cleared here belongs to a target already seen above.
        f.wake.reset();
        f.fileLock.release();
        if (target == noReadAhead) break;
    }
    f.fileLock.request(-1);
    // After swaps this may be a buffer that began as a cache block, so the field is freed and not
    // the local pointer.
    delete[] f.readAheadBuffer;
    f.readAheadBuffer = nullptr;
    f.fileLock.release();
}
