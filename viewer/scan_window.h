#pragma once
// ScanWindow: a large window onto a RandomFile for scans that run over much of
// the file, read with RandomFile::scanRead so the block cache keeps serving the
// screen. The window is moved by loading it again at another offset.
#include <cstdint>

class RandomFile;

class ScanWindow {
public:
    static constexpr uint32_t defaultSize = 1u << 20;

    // The window holds up to size bytes (at least 16, less for a file shorter
    // than that) and takes 16 more to spare.
    explicit ScanWindow(RandomFile& file, uint32_t size = defaultSize);
    ~ScanWindow();
    ScanWindow(const ScanWindow&) = delete;
    ScanWindow& operator=(const ScanWindow&) = delete;

    // Reads the window at offset. False when not a byte is there (end of the
    // file or a read error; `error` tells which).
    bool load(uint64_t offset);
    // True when the window holds offset.
    bool holds(uint64_t offset) const { return offset - start < count; }
    // The byte at offset, loading the window there when it lies outside; -1
    // past the end.
    int byteAt(uint64_t offset) {
        if (holds(offset)) return bytes[offset - start];
        return load(offset) ? bytes[0] : -1;
    }
    // True when the window reaches the end of the file.
    bool atEnd() const { return count < size; }

    const unsigned char* bytes = nullptr;  // count bytes from start, then 16 zero bytes
    uint64_t start = 0;
    uint32_t count = 0;
    const uint32_t size;
    unsigned error = 0;

private:
    RandomFile& file_;
    unsigned char* buffer_;
};
