#include "tree/history_file.h"

#include <string>

#include "dialogs/field_histories.h"
#include "foundation/estring.h"
#include "foundation/os_services.h"
#include "foundation/std_file.h"
#include "tree/histories.h"

namespace {

constexpr unsigned kAppendFlags = StdFile::openWrite | StdFile::openCreate | StdFile::openAppend;  // 14

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The list number of a field-history line (the mark at position 1 or 2, digits
// before it), -1 for a command line, -2 for a marked line with no number.
int fieldListOf(const char* line, const char** text) {
    int mark = -1;
    if (line[0] && line[1] == HISTORY_FIELD_MARK) mark = 1;
    else if (line[0] && line[1] && line[2] == HISTORY_FIELD_MARK) mark = 2;
    if (mark < 0) return -1;
    int n = 0;
    for (int i = 0; i < mark; ++i) {
        if (!isDigit(line[i])) return -2;
        n = n * 10 + (line[i] - '0');
    }
    *text = line + mark + 1;
    return n;
}

void writeLine(StdFile& f, const char* text) {
    std::string line(text);
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    line += "\r\n";
    f.write(line.data(), static_cast<uint32_t>(line.size()));
}

}  // namespace

void appendHistoryLine(const char* text) {
    if (!text) return;
    StdFile f(programFile(historyFileKind), kAppendFlags);
    if (f.error != 0) return;
    writeLine(f, text);
    f.close();
}

int rewriteHistoryFile() {
    StdFile f(programFile(historyFileKind), StdFile::openWrite);
    if (f.error != 0) return f.error;
    const EstringStore& commands = histories().commands;
    for (int32_t i = 0; i < commands.count; ++i) writeLine(f, historyEntry(commands, i));
    for (int n = 0; n < FIELD_HISTORY_COUNT; ++n) {
        const EstringStore& list = *fieldHistory(n);
        int32_t from = list.count > HISTORY_FIELD_LINES_KEPT ? list.count - HISTORY_FIELD_LINES_KEPT : 0;
        for (int32_t i = from; i < list.count; ++i) {
            std::string line = std::to_string(n);
            line += char(HISTORY_FIELD_MARK);
            line += historyEntry(list, i);
            writeLine(f, line.c_str());
        }
    }
    int error = f.error > 0 ? f.error : 0;
    int closed = f.close();
    return error ? error : (closed > 0 ? closed : 0);
}

void loadHistory() {
    int32_t commandLines = 0;
    {
        StdFile f(programFile(historyFileKind), StdFile::openRead);
        if (f.error != 0) return;
        std::string line(HISTORY_LINE_LENGTH + 1, '\0');
        while (f.readLine(line.data(), HISTORY_LINE_LENGTH + 1) == 0) {
            const char* text = nullptr;
            int n = fieldListOf(line.c_str(), &text);
            if (n == -1) {
                addCommandHistory(line.c_str(), true);
                ++commandLines;
            } else if (n >= 0 && n < FIELD_HISTORY_COUNT) {
                addFieldHistory(text, n, true);
            }
        }
    }
    if (commandLines <= HISTORY_COMMAND_LIMIT) return;
    EstringStore& commands = histories().commands;
    while (commands.count > HISTORY_COMMAND_LIMIT) {
        commands.first();
        commands.removeCurrent();
    }
    rewriteHistoryFile();
}
