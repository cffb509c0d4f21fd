#pragma once
// Reading a text file into lines and writing lines back, with the line ends the
// file had: any of CR LF, LF CR, a lone CR or LF, or a NUL ends a line when
// reading; writing uses LF alone when unixLineEnds is set, else CR LF.
#include <cstdint>

#include "viewer/scan_window.h"

class Estring;
class RandomFile;

// Process-wide: the text last loaded had no CR in its line ends (a new text,
// or one with no line end yet, counts as LF); the status line shows "LF" or
// "CRLF", and saveText writes that line end.
extern bool unixLineEnds;

enum : int32_t { MAX_LINE_BYTES = 65535 };

// Reads the lines of a file one after the other. The first line starts at
// offset 0 at once; every further line starts by skipping one line end (a
// CR, LF and NUL each at most once, in any order), so a file that ends with a
// line end gives a final empty line and is written back with one.
class LineLoader {
public:
    explicit LineLoader(RandomFile& file) : file_(file) {}
    // The next line's bytes (at most MAX_LINE_BYTES, a longer line continues as
    // the next) into buffer, NUL-terminated; false when no line is left.
    bool next(char* buffer, int32_t& length);

    uint64_t lineStart = 0;  // offset of the last line's first byte
    uint64_t offset = 0;     // just after the last line's bytes
    bool sawCR = false;      // a CR was part of a line end
    // What saving the text again would change: a line longer than MAX_LINE_BYTES
    // was split, a NUL byte was dropped, a line end was other than CR LF or LF
    // alone (or both kinds occurred).
    bool splitLine = false;
    bool droppedNul = false;
    bool sawCRLF = false;
    bool sawLF = false;
    bool sawOtherEnd = false;

private:
    ScanWindow file_;  // the file, read in large pieces
    bool first_ = true;
};

// Writes the lines to a file, joined by the line end, without one after the
// last, so that the name holds the old or the new text whole at every moment
// (see save_text.cpp). The file keeps its permissions, owner and extended
// attributes. Asks before writing a read-only file, which stays read-only.
// 0, or -1 after the failure was shown.
int saveText(const char* fileName, char* const* lines, int32_t count);

// When a backup of the file from an unfinished save exists, tells the user and
// offers it; true when the text is to be loaded from the backup, whose name
// then goes to `source`.
bool offerLeftoverBackup(const char* fileName, Estring& source);
