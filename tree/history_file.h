#pragma once
// The history file beside the program ("hst"): lines ending in CR LF, each
// either a command line or a text-field history entry written as one or two
// digits (the list number), character 25 and the text. It grows by appended
// lines while the program runs and is compacted at start-up when it holds more
// than 500 command lines. A file that cannot be opened is neither read nor
// written, without a message.
#include <cstdint>

enum : int32_t {
    HISTORY_COMMAND_LIMIT = 500,     // command lines kept by compaction
    HISTORY_FIELD_LINES_KEPT = 20,   // newest entries kept of each field list
    HISTORY_LINE_LENGTH = 4096,      // longest line read at once
    HISTORY_FIELD_MARK = 25,         // between list number and text
};

// Start-up: reads the file into the command history and the field histories,
// then compacts it when more than 500 command lines were read.
void loadHistory();

// Appends the text and CR LF to the file, creating it when missing. Carriage
// returns and line feeds inside the text are written as spaces, so that one
// entry stays one line.
void appendHistoryLine(const char* text);

// Writes the file anew: the command history (oldest first), then for each
// field list 0 ... 10 its newest 20 entries. 0 or the error code.
int rewriteHistoryFile();
