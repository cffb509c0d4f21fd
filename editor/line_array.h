#pragma once
// The editor's lines: an array of pointers to heap strings in address space
// reserved once and committed in steps of 16384 entries, so it never has to be
// moved while it grows. Inserting or removing lines moves pointers only.
#include <cstdint>

class LineArray {
public:
    static constexpr int32_t maxLines = 8388608;
    static constexpr int32_t minLines = 32768;
    static constexpr int32_t commitStep = 16384;

    LineArray() = default;
    ~LineArray();
    LineArray(const LineArray&) = delete;
    LineArray& operator=(const LineArray&) = delete;

    // Reserves room for up to maxLines pointers, halving while the system lacks
    // memory, down to minLines; commits the first step. 0 or the system's code.
    unsigned reserve();
    // Makes at least `count` entries usable; false past the reserved size.
    bool ensure(int32_t count);
    // Gives the address space back; the line strings belong to the caller.
    void release();

    char** data = nullptr;     // committed entries
    int32_t committed = 0;
    int32_t limit = 0;         // entries reserved
};
