#pragma once
// The help file: a sequence of topic records, each a little-endian signed
// 16-bit topic number, a signed 16-bit record length (the four header bytes
// included) and the topic's lines, each ended by a NUL byte. The record of
// topic 30000 ends the file and is the page for every topic without a record.
//
// The help text is kept in the source tree as plain text and compiled into
// this form when the program is built (compileHelpSource).
//
// The text is single-byte: every byte is one cell, drawn as the code page's
// glyph (under UTF-8 as code page 437's, like the frames), so that lines and
// boxes in it stay lines and boxes. A line is at most 72 bytes, which is 72
// cells. UTF-8 in the help text would show byte by byte.
#include <cstdint>
#include <string>
#include <vector>

enum : int { HELP_LAST_TOPIC = 30000, HELP_LINE_WIDTH = 72, HELP_MAX_LINES = 218 };

// The lines of a topic record found in help data; empty when the data is cut
// short. Lines longer than HELP_LINE_WIDTH are cut, topics longer than
// HELP_MAX_LINES end there.
struct HelpPage {
    int topic = -1;  // the topic of the record found, -1 when none
    std::vector<std::string> lines;
};

// Steps from record to record until one has the topic or topic 30000. The
// search stops at the end of the data and at a record whose length is below
// 4 or runs past the end.
HelpPage findHelpPage(const uint8_t* data, size_t size, int topic);

// The help source: a line "@topic N" starts topic N (0 to 30000), the lines
// up to the next such line are its text; lines before the first topic and
// lines beginning with "@#" are comments. Trailing blanks and empty lines at
// the end of a topic are dropped. A line longer than 72 characters, a topic
// of more than 218 lines, a topic given twice, a record too long for its
// length field or a missing topic 30000 are errors: `error` then says which
// line is at fault and the result is empty. Topic 30000 is written last.
std::string compileHelpSource(const std::string& source, std::string& error);
