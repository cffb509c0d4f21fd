/*
 * Moves data between the caller and a file handle through a single buffer that is in either read
 * or write mode. While reading, filePos is the offset just after the buffered bytes; while
 * writing, it is where the waiting bytes will go. The first write after a read moves the handle
 * back to the logical position, and a read or seek after a write flushes first. Both modes keep
 * tell() correct, so code that changes filePos, bufferPos or bufferFill must keep the three in
 * step.
 */
#include "foundation/std_file.h"

#include "platform/errors.h"

#include <cstring>

namespace {

// DosSetFilePtr's answer to a position before the start of the file.
constexpr int ERROR_NEGATIVE_SEEK = 131;

// Indexed by the share mode, so the order must match the DENY_ values in the header.
constexpr unsigned shareFlags[4] = {sys::OPEN_SHARE_DENYNONE, sys::OPEN_SHARE_DENYREAD,
                                    sys::OPEN_SHARE_DENYWRITE, sys::OPEN_SHARE_DENYREADWRITE};

}  // namespace

StdFile::StdFile() : buffer(new char[bufferSize]) {}

StdFile::StdFile(const char* fileName, unsigned flags, unsigned share) : StdFile() {
    if (fileName) open(fileName, flags, share);
}

StdFile::~StdFile() {
    close();
    delete[] buffer;
}

int StdFile::open(const char* fileName, unsigned flags, unsigned share) {
    // The mask keeps the index inside the four entries of shareFlags.
    shareMode = static_cast<uint8_t>(share & 3);
    std::strncpy(name, fileName ? fileName : "", nameSize);
    name[nameSize] = 0;
    if (handle) close();
    bufferPos = bufferFill = filePos = writing = 0;

    unsigned action = (flags & OPEN_CREATE) ? sys::OPEN_ACTION_CREATE_IF_NEW : sys::OPEN_ACTION_FAIL_IF_NEW;
    // OPEN_WRITE with OPEN_CREATE makes a missing file and truncates an existing one; adding
    // OPEN_APPEND keeps the existing contents. OPEN_READ does not prevent the truncation.
    action |= ((flags & OPEN_WRITE) && !(flags & OPEN_APPEND)) ? sys::OPEN_ACTION_REPLACE_IF_EXISTS
                                                            : sys::OPEN_ACTION_OPEN_IF_EXISTS;
    unsigned mode = sys::OPEN_FLAGS_FAIL_ON_ERROR | shareFlags[shareMode];
    if (!(flags & OPEN_INHERIT)) mode |= sys::OPEN_FLAGS_NOINHERIT;
    if (flags & OPEN_WRITE)
        mode |= (flags & OPEN_READ) ? sys::OPEN_ACCESS_READWRITE : sys::OPEN_ACCESS_WRITEONLY;
    else
        mode |= sys::OPEN_ACCESS_READONLY;

    sys::FileHandle h = 0;
    error = static_cast<int32_t>(sys::openFile(name, action, mode, h));
    if (error) return error;
    handle = h;
    if (flags & OPEN_APPEND) {
        uint64_t end = 0;
        error = static_cast<int32_t>(sys::seekFile(handle, 0, sys::FILE_END, end));
        if (!error) filePos = static_cast<uint32_t>(end);
    }
    return error;
}

// Writes what waits in the buffer and goes back to read mode; on failure the
// object stays in write mode with the bytes kept.
int StdFile::leaveWriteMode() {
    if (!writing) return 0;
    if (flush()) return error;
    writing = 0;
    return 0;
}

// Moves the handle (when it is not already there) and empties the buffer.
int StdFile::moveHandle(int64_t target) {
    if (target < 0) return error = ERROR_NEGATIVE_SEEK;
    if (static_cast<uint64_t>(target) != filePos) {
        uint64_t now = 0;
        error = static_cast<int32_t>(sys::seekFile(handle, target, sys::FILE_BEGIN, now));
        if (error) return error;
        filePos = static_cast<uint32_t>(now);
    }
    error = 0;
    bufferPos = bufferFill = 0;
    return 0;
}

int StdFile::read(void* destination, uint32_t n, uint32_t* count) {
    uint32_t delivered = 0;
    if (leaveWriteMode()) {
        if (count) *count = 0;
        return error;
    }
    error = 0;
    char* out = static_cast<char*>(destination);
    while (delivered < n) {
        if (bufferPos == bufferFill) {
            uint32_t got = 0;
            error = static_cast<int32_t>(sys::readFile(handle, buffer, bufferSize, got));
            if (error) break;
            bufferPos = 0;
            bufferFill = got;
            // The handle runs ahead of the caller: after a 100-byte read that filled 4096 bytes
            // from offset 0, filePos is 4096, bufferPos is 100 and tell() gives 100.
            filePos += got;
            if (got == 0) break;
        }
        uint32_t piece = bufferFill - bufferPos;
        if (piece > n - delivered) piece = n - delivered;
        std::memcpy(out + delivered, buffer + bufferPos, piece);
        bufferPos += piece;
        delivered += piece;
    }
    if (count) *count = delivered;
    // A request for zero bytes is not end of file, hence the test of n.
    if (delivered == 0 && error == 0 && n != 0) error = -1;
    return error;
}

int StdFile::readLine(char* destination, uint32_t size) {
    if (size == 0) return error;
    uint32_t stored = 0;
    while (stored + 1 < size) {
        char c;
        if (bufferPos < bufferFill && !writing) {
            c = buffer[bufferPos++];  // the common case costs no call
            error = 0;
        } else if (read(&c, 1)) {
            break;
        }
        // An empty line leaves here with error 0, which sets it apart from end of file, where
        // nothing is stored and error stays -1.
        if (c == '\n') break;
        destination[stored++] = c;
    }
    // A last line without a line feed meets end of file after bytes were stored. It still counts
    // as a line, and the next call returns -1.
    if (stored > 0) error = 0;
    while (stored > 0 && (destination[stored - 1] == '\r' || destination[stored - 1] == '\n')) --stored;
    destination[stored] = 0;
    return error;
}

int StdFile::write(const void* source, uint32_t n) {
    // End of file from an earlier read is no reason to refuse writing.
    if (error == -1) error = 0;
    if (!writing) {
        // Read-ahead has left the handle past the logical position. With 100 of 4096 buffered
        // bytes consumed, the handle must go back from 4096 to 100, or the new bytes would land
        // too far on.
        if (tell() != filePos) {
            uint64_t now = 0;
            error = static_cast<int32_t>(sys::seekFile(handle, tell(), sys::FILE_BEGIN, now));
            if (error) return error;
            filePos = static_cast<uint32_t>(now);
        }
        // With bufferFill at 0, tell() becomes filePos plus the bytes waiting to be written.
        bufferPos = bufferFill = 0;
        writing = 1;
    }
    const char* in = static_cast<const char*>(source);
    uint32_t done = 0;
    // A failed flush ends the loop through error; bytes not yet copied are then not accepted.
    while (done < n && error == 0) {
        uint32_t piece = bufferSize - bufferPos;
        if (piece > n - done) piece = n - done;
        std::memcpy(buffer + bufferPos, in + done, piece);
        bufferPos += piece;
        done += piece;
        if (bufferPos == bufferSize) flush();
    }
    return error;
}

int StdFile::writeText(const char* text) {
    return write(text, text ? static_cast<uint32_t>(std::strlen(text)) : 0);
}

int StdFile::flush() {
    error = 0;
    if (!writing || bufferPos == 0) return 0;
    uint32_t written = 0;
    unsigned rc = sys::writeFile(handle, buffer, bufferPos, written);
    if (written > bufferPos) written = bufferPos;
    filePos += written;
    if (rc || written < bufferPos) {
        error = static_cast<int32_t>(rc ? rc : unsigned(sys::ERROR_DISK_FULL));
        // The unwritten tail moves to the front so that a later flush continues where this one
        // stopped. If 1000 of 4096 bytes went out, filePos advances by 1000 and 3096 bytes stay
        // waiting.
        std::memmove(buffer, buffer + written, bufferPos - written);
        bufferPos -= written;
        return error;
    }
    bufferPos = 0;
    return 0;
}

int StdFile::seek(uint32_t offset) {
    if (leaveWriteMode()) return error;
    uint32_t windowStart = filePos - bufferFill;
    // A target inside the buffered window costs no system call: with filePos 8192 and bufferFill
    // 4096 the window starts at 4096, so offset 5000 sets bufferPos to 904. An offset equal to
    // filePos is accepted too and makes the next read refill.
    if (offset >= windowStart && offset <= filePos) {
        bufferPos = offset - windowStart;
        return error = 0;
    }
    return moveHandle(offset);
}

int StdFile::seekRelative(int32_t delta) {
    // Computed in 64 bits so that a step before the start shows as negative instead of wrapping to
    // a large offset.
    int64_t target = static_cast<int64_t>(tell()) + delta;
    if (target < 0) return error = ERROR_NEGATIVE_SEEK;
    return seek(static_cast<uint32_t>(target));
}

int StdFile::rewind() {
    // Others may write to the file: what is buffered may be stale.
    if (error == 0 && shareMode <= DENY_READ && !writing) {
        // Share modes 0 and 1 do not deny writing. Emptying the window keeps seek(0) from reusing
        // old bytes.
        bufferPos = bufferFill = 0;
    }
    return seek(0);
}

int StdFile::setSize(uint32_t bytes) {
    return error = static_cast<int32_t>(sys::setFileSize(handle, bytes));
}

uint32_t StdFile::size() {
    sys::FileStatus st;
    error = static_cast<int32_t>(sys::fileInfo(handle, st));
    if (error) return 0;
    // Sizes that do not fit 32 bits are reported as the largest value.
    return st.size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(st.size);
}

int StdFile::lastWriteDateTime(uint16_t& date, uint16_t& time) {
    sys::FileStatus st;
    error = static_cast<int32_t>(sys::fileInfo(handle, st));
    if (!error) {
        date = st.writeDate;
        time = st.writeTime;
    }
    return error;
}

int StdFile::close() {
    error = 0;
    if (!handle) return 0;
    // The handle is closed even when the flush fails, and the flush error is the one returned.
    // Bytes still waiting are then dropped.
    int flushError = flush();
    int closeError = static_cast<int32_t>(sys::closeFile(handle));
    // A failed close keeps the handle, so close can be called again.
    if (!closeError) handle = 0;
    bufferPos = bufferFill = writing = 0;
    return error = flushError ? flushError : closeError;
}
