#pragma once
// The contents search of file find: a text looked for in a file's bytes, read
// in large blocks, with or without regard to case (through a folded byte
// table, the national upper-case map) and optionally as a whole word only
// (no word byte, as the viewer's search defines it, right before or after).
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

enum : int64_t { TEXT_NOT_FOUND = -2, TEXT_BROKEN_OFF = -1 };

class TextPattern {
public:
    TextPattern(const std::string& text, bool caseSensitive, bool wholeWord);

    // The first match in [data, data + length) starting at or after `from` and
    // at or before `lastStart`, as an index; -1 when none. A match at 0 has no
    // byte before it; one that ends at `length` none after it.
    int64_t find(const uint8_t* data, size_t length, size_t from, size_t lastStart) const;

    // Searches an open file from its start, reading blocks into `buffer`
    // (grown to blockSize). The offset of the first match; TEXT_NOT_FOUND;
    // TEXT_BROKEN_OFF when `stop` was set; -3 - code for a read error. A known
    // size (not 0) spares the read that would find the end.
    int64_t searchFile(sys::FileHandle handle, std::vector<uint8_t>& buffer, const std::atomic<bool>* stop,
                       uint64_t knownSize = 0) const;

    size_t length() const { return pattern_.size(); }
    static constexpr size_t blockSize = 256 * 1024;

private:
    bool matchesAt(const uint8_t* p) const;
    std::vector<uint8_t> pattern_;  // folded
    uint8_t fold_[256];
    size_t shift_[256];
    bool wholeWord_;
};
