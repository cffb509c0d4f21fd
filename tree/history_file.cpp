#include "tree/history_file.h"

#include <string>

#include "dialogs/field_histories.h"
#include "foundation/estring.h"
#include "foundation/os_services.h"
#include "foundation/std_file.h"
#include "tree/histories.h"
#include "platform/files.h"
#include "platform/safe_write.h"

namespace {

constexpr unsigned kAppendFlags = StdFile::OPEN_WRITE | StdFile::OPEN_CREATE | StdFile::OPEN_APPEND;  // 14

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The list number of a field-history line (the mark at position 1 or 2, digits
// before it), -1 for a command line, -2 for a marked line with no number.
int fieldListOf(const char* line, const char** text) {
    int mark = -1;
    if (line[0] && line[1] == HISTORY_FIELD_MARK) mark = 1;
    else if (line[0] && line[1] && line[2] == HISTORY_FIELD_MARK) mark = 2;
    if (mark < 0) return -1;
    int n = 0;
    // With the mark at 2, "12" gives 1, then 1 * 10 + 2 = 12; loadHistory drops that line, as no
    // such list exists. A letter before the mark gives -2, and the line is dropped too.
    for (int i = 0; i < mark; ++i) {
        if (!isDigit(line[i])) return -2;
        n = n * 10 + (line[i] - '0');
    }
    *text = line + mark + 1;
    return n;
}

void writeLine(std::string& out, const char* text) {
    const size_t from = out.size();
    out += text;
    // Starts at from, because out may already hold earlier lines whose CR LF must stay.
    for (size_t i = from; i < out.size(); ++i)
        if (out[i] == '\r' || out[i] == '\n') out[i] = ' ';
    out += "\r\n";
}

// The whole file written beside the old one, flushed to the disk and renamed
// over it: a crash at any moment leaves the old or the new history whole.
int replaceWhole(const Estring& name, const std::string& text) {
    sys::FileHandle h = 0;
    std::string temp;
    unsigned rc = sys::createSibling(name.c_str(), h, temp);
    if (rc != 0) return static_cast<int>(rc);
    uint32_t done = 0;
    rc = sys::writeFile(h, text.data(), static_cast<uint32_t>(text.size()), done);
    if (rc == 0) rc = sys::syncFile(h);
    if (rc == 0 && sys::pathExists(name.c_str())) sys::carryMetadata(name.c_str(), h);
    const unsigned closed = sys::closeFile(h);
    if (rc == 0) rc = closed;
    if (rc == 0) rc = sys::replacePath(temp, name.c_str());
    if (rc != 0) sys::discardTemporary(temp);
    return static_cast<int>(rc);
}

}  // namespace

void appendHistoryLine(const char* text) {
    if (!text) return;
    StdFile f(programFile(HISTORY_FILE_KIND), kAppendFlags);
    if (f.error != 0) return;
    std::string line;
    writeLine(line, text);
    f.write(line.data(), static_cast<uint32_t>(line.size()));
    f.close();
}

int rewriteHistoryFile() {
    std::string out;
    const EstringStore& commands = histories().commands;
    for (int32_t i = 0; i < commands.count; ++i) writeLine(out, historyEntry(commands, i));
    for (int n = 0; n < FIELD_HISTORY_COUNT; ++n) {
        const EstringStore& list = *fieldHistory(n);
        // With 50 entries from is 30, so entries 30 to 49 are written; with 20 or fewer it is 0.
        int32_t from = list.count > HISTORY_FIELD_LINES_KEPT ? list.count - HISTORY_FIELD_LINES_KEPT : 0;
        for (int32_t i = from; i < list.count; ++i) {
            std::string line = std::to_string(n);
            line += char(HISTORY_FIELD_MARK);
            line += historyEntry(list, i);
            writeLine(out, line.c_str());
        }
    }
    return replaceWhole(programFile(HISTORY_FILE_KIND), out);
}

void loadHistory() {
    int32_t commandLines = 0;
    {
        // The inner block ends this file object's life before rewriteHistoryFile replaces the same
        // file.
        StdFile f(programFile(HISTORY_FILE_KIND), StdFile::OPEN_READ);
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
    // Counts lines read, not entries kept: 600 lines of one repeated command leave a single entry,
    // yet the file is still compacted.
    if (commandLines <= HISTORY_COMMAND_LIMIT) return;
    EstringStore& commands = histories().commands;
    while (commands.count > HISTORY_COMMAND_LIMIT) {
        commands.first();
        commands.removeCurrent();
    }
    rewriteHistoryFile();
}
