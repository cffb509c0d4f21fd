#pragma once
// Reading a text file into lines and writing lines back, with the line ends the
// file had: any of CR LF, LF CR, a lone CR or LF, or a NUL ends a line when
// reading; writing uses LF alone when unixLineEnds is set, else CR LF.
#include <cstdint>

class RandomFile;

// Process-wide: the text last loaded had only LF line ends (status mark "U");
// also the line end saveText writes.
extern bool unixLineEnds;

enum : int32_t { maxLineBytes = 65535 };

// Reads the lines of a file one after the other. The first line starts at
// offset 0 at once; every further line starts by skipping one line end (a
// CR, LF and NUL each at most once, in any order), so a file that ends with a
// line end gives a final empty line and is written back with one.
class LineLoader {
public:
    explicit LineLoader(RandomFile& file) : file_(file) {}
    // The next line's bytes (at most maxLineBytes, a longer line continues as
    // the next) into buffer, NUL-terminated; false when no line is left.
    bool next(char* buffer, int32_t& length);

    uint64_t lineStart = 0;  // offset of the last line's first byte
    uint64_t offset = 0;     // just after the last line's bytes
    bool sawCR = false;      // a CR was part of a line end

private:
    RandomFile& file_;
    bool first_ = true;
};

// Writes the lines to a file, joined by the line end, without one after the
// last. An existing file keeps its identity (extended attributes, links,
// permissions): its contents are copied aside first and put back when the
// write fails, so a failed save never loses the file. Asks before writing a
// read-only file and restores the attribute afterwards. 0, or -1 after the
// failure was shown.
int saveText(const char* fileName, char* const* lines, int32_t count);
