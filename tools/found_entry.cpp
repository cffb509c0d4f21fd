// What file find shows and does for one found entry apart from its dialog.
#include <cstdio>

#include "dialogs/message_lines.h"
#include "panels/number_format.h"
#include "fileops/delete.h"
#include "screen/screen.h"
#include "tools/file_find.h"

std::string foundLine(const FindResult& r, int width) {
    const DirEntry& e = *r.entry;
    const int pathRoom = width - 34 > 10 ? width - 34 : 10;
    const Estring path = shortenPath(e.name, pathRoom);
    // The columns are ASCII; the path goes on whole (under UTF-8 its bytes
    // may be several times its cells).
    char line[64];
    if (r.offset == FIND_OPEN_ERROR || r.offset == FIND_DIRECTORY_ERROR) {
        std::snprintf(line, sizeof line, "%-28s",
                      r.offset == FIND_OPEN_ERROR ? "Error opening" : "Error reading");
        return line + std::string(path.c_str());
    }
    Estring size;
    if (e.isDirectory()) {
        size = "\x10SUBDIR\x11";
    } else {
        size = formatSize(e.size, 10);
    }
    const Estring date = formatPackedDate(e.date);
    const Estring time = formatPackedTime(e.time);
    std::snprintf(line, sizeof line, "%10s %8s %6s %c", size.c_str(), date.c_str(), time.c_str(),
                  (e.attributes & 0x02) ? char(176) : ' ');
    return line + std::string(path.c_str());
}

int deleteFoundEntry(const char* path, bool directory) {
    return directory ? deleteDirectory(path) : deleteFile(path, DELETE_SINGLE);
}
