#pragma once
// StdFile: the buffered file used wherever a file is read or written in sequence.
// One file handle and one 4096-byte buffer that serves reading and writing in
// turn. Every operation stores its result in `error` (0, an original system
// result, 112 for a short write, -1 for end of file) and returns it, so a caller
// may run a series of calls and look once.
//
// Positions are 32-bit, as in the original system.

#include "platform/files.h"

#include <cstdint>

class StdFile {
public:
    static constexpr uint32_t bufferSize = 4096;
    static constexpr uint32_t nameSize = 262;

    // Bits of the `flags` argument.
    enum : unsigned {
        OPEN_READ = 1,     // with OPEN_WRITE: read and write
        OPEN_WRITE = 2,    // replaces (truncates) an existing file unless OPEN_APPEND
        OPEN_CREATE = 4,   // creates a missing file
        OPEN_APPEND = 8,   // keeps the contents and starts at the end
        OPEN_INHERIT = 16, // child processes inherit the handle
    };
    // Share mode index.
    enum : unsigned { DENY_NONE = 0, DENY_READ = 1, DENY_WRITE = 2, DENY_READ_WRITE = 3 };

    StdFile();
    StdFile(const char* fileName, unsigned flags, unsigned share = DENY_WRITE);
    ~StdFile();
    StdFile(const StdFile&) = delete;
    StdFile& operator=(const StdFile&) = delete;

    int open(const char* fileName, unsigned flags, unsigned share = DENY_WRITE);
    // Reads up to n bytes. A partial read returns 0; -1 only when nothing at all
    // was delivered.
    int read(void* destination, uint32_t n, uint32_t* count = nullptr);
    // One line without its line feed and trailing carriage returns, NUL-terminated
    // in `size` bytes; a longer line comes in pieces. -1 when no line is left.
    int readLine(char* destination, uint32_t size);
    int write(const void* source, uint32_t n);
    int writeText(const char* text);
    int flush();
    int seek(uint32_t offset);
    int seekRelative(int32_t delta);
    int rewind();
    uint32_t tell() const { return filePos + bufferPos - bufferFill; }
    int setSize(uint32_t bytes);   // the buffer is not touched: flush first
    uint32_t size();
    int lastWriteDateTime(uint16_t& date, uint16_t& time);
    int close();

    sys::FileHandle handle = 0;  // 0 while no file is open
    int32_t error = 0;
    char* buffer;                // owned; bufferSize bytes
    uint32_t bufferPos = 0;      // reading: next byte; writing: bytes waiting
    uint32_t bufferFill = 0;     // bytes read into the buffer
    uint32_t writing = 0;        // 1 while the buffer holds bytes not yet written
    uint32_t filePos = 0;        // offset of the handle
    uint8_t shareMode = 0;
    char name[nameSize + 1] = {};

private:
    int leaveWriteMode();
    int moveHandle(int64_t target);
};
