// saveText keeps the original file (its inode, so its extended attributes,
// permissions, owner and links stay) and rewrites it in place. Before the
// rewrite the old contents are copied to a backup file beside it (or in the
// temporary directory when the file's directory cannot be written); a failed
// rewrite copies them back, and the backup is removed only when the file holds
// either the new text or its old contents again.
#include "editor/text_file.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "dialogs/message_box.h"
#include "foundation/os_services.h"
#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace {

constexpr uint32_t chunkBytes = 65536;

void showError(const char* prefix, unsigned error, const char* name) {
    Estring text;
    systemMessage(text, error);
    if (prefix) text = Estring(prefix) + "\n" + text;
    messageBox(text, name, MB_OK);
}

unsigned writeAll(sys::FileHandle h, const char* data, uint32_t n) {
    while (n > 0) {
        uint32_t done = 0;
        unsigned rc = sys::writeFile(h, data, n, done);
        if (rc != sys::NO_ERROR) return rc;
        if (done == 0) return sys::ERROR_DISK_FULL;
        data += done;
        n -= done;
    }
    return sys::NO_ERROR;
}

unsigned copyContents(sys::FileHandle from, sys::FileHandle to) {
    uint64_t pos = 0;
    unsigned rc = sys::seekFile(from, 0, sys::FILE_BEGIN, pos);
    if (rc == sys::NO_ERROR) rc = sys::seekFile(to, 0, sys::FILE_BEGIN, pos);
    if (rc == sys::NO_ERROR) rc = sys::setFileSize(to, 0);
    std::string buffer(chunkBytes, '\0');
    while (rc == sys::NO_ERROR) {
        uint32_t got = 0;
        rc = sys::readFile(from, buffer.data(), chunkBytes, got);
        if (rc != sys::NO_ERROR || got == 0) break;
        rc = writeAll(to, buffer.data(), got);
    }
    return rc;
}

unsigned writeLines(sys::FileHandle h, char* const* lines, int32_t count) {
    uint64_t pos = 0;
    unsigned rc = sys::setFileSize(h, 0);
    if (rc == sys::NO_ERROR) rc = sys::seekFile(h, 0, sys::FILE_BEGIN, pos);
    const char* end = unixLineEnds ? "\n" : "\r\n";
    const uint32_t endLength = unixLineEnds ? 1 : 2;
    std::string buffer;
    buffer.reserve(chunkBytes + maxLineBytes + 2);
    for (int32_t i = 0; i < count && rc == sys::NO_ERROR; ++i) {
        if (i > 0) buffer.append(end, endLength);
        buffer.append(lines[i]);
        if (buffer.size() >= chunkBytes || i == count - 1) {
            rc = writeAll(h, buffer.data(), static_cast<uint32_t>(buffer.size()));
            buffer.clear();
        }
    }
    return rc;
}

// Creates a new, empty file beside `name` (or in the temporary directory) for
// the old contents; its name goes to backupName.
unsigned createBackup(const char* name, std::string& backupName, sys::FileHandle& h) {
    std::string full;
    unsigned rc = sys::fullPath(name, full);
    if (rc != sys::NO_ERROR) return rc;
    std::string dirs[2] = {full.substr(0, full.find_last_of('\\') + 1), {}};
    for (const char* var : {"TMPDIR", "TMP", "TEMP"}) {
        const char* v = std::getenv(var);
        std::string sysDir;
        if (v && *v && sys::toSystem(v, sysDir)) {
            dirs[1] = sysDir + (sysDir.back() == '\\' ? "" : "\\");
            break;
        }
    }
    if (dirs[1].empty()) sys::toSystem("/tmp/", dirs[1]);
    std::string leaf = full.substr(full.find_last_of('\\') + 1);
    const unsigned mode = sys::OPEN_ACCESS_READWRITE | sys::OPEN_SHARE_DENYREADWRITE | sys::OPEN_FLAGS_NOINHERIT;
    for (const std::string& dir : dirs) {
        if (dir.empty()) continue;
        for (int k = 0; k < 100; ++k) {
            backupName = dir + leaf + ".vn~" + std::to_string(k);
            rc = sys::openFile(backupName, sys::OPEN_ACTION_CREATE_IF_NEW | sys::OPEN_ACTION_FAIL_IF_EXISTS, mode, h);
            if (rc == sys::NO_ERROR) return rc;
            if (rc != sys::ERROR_FILE_EXISTS && rc != sys::ERROR_OPEN_FAILED) break;
        }
    }
    return rc;
}

// Opens the file for writing, asking to clear a read-only attribute. Returns
// false after showing why it could not be opened. `restore` is set when the
// attributes in `attributes` must be put back afterwards.
bool openForWrite(const char* name, sys::FileHandle& h, unsigned& action, uint32_t& attributes, bool& restore) {
    const unsigned flags = sys::OPEN_ACTION_CREATE_IF_NEW | sys::OPEN_ACTION_OPEN_IF_EXISTS;
    const unsigned mode = sys::OPEN_ACCESS_READWRITE | sys::OPEN_SHARE_DENYWRITE | sys::OPEN_FLAGS_NOINHERIT;
    restore = false;
    unsigned rc = sys::openFile(name, flags, mode, h, &action);
    if (rc == sys::NO_ERROR) return true;
    if (pathAttributes(name, attributes) == 0 && (attributes & sys::FILE_READONLY)) {
        for (;;) {
            if (messageBox("File is Read Only, override?", name, MB_OK_CANCEL) != MB_RESULT_OK) return false;
            unsigned clear = setPathAttributes(name, attributes & ~uint32_t(sys::FILE_READONLY));
            if (clear == 0) break;
            showError("Error clearing Read Only flag:", clear, name);
        }
        restore = true;
        rc = sys::openFile(name, flags, mode, h, &action);
        if (rc == sys::NO_ERROR) return true;
        setPathAttributes(name, attributes);
        restore = false;
    }
    showError(nullptr, rc, name);
    return false;
}

}  // namespace

int saveText(const char* fileName, char* const* lines, int32_t count) {
    sys::FileHandle h = 0;
    unsigned action = 0;
    uint32_t attributes = 0;
    bool restore = false;
    if (!openForWrite(fileName, h, action, attributes, restore)) return -1;

    sys::FileStatus st;
    const bool hadContents = action != sys::FILE_CREATED && sys::fileInfo(h, st) == sys::NO_ERROR && st.size > 0;
    std::string backupName;
    sys::FileHandle backup = 0;
    unsigned rc = sys::NO_ERROR;
    if (hadContents) {
        rc = createBackup(fileName, backupName, backup);
        if (rc == sys::NO_ERROR) rc = copyContents(h, backup);
        if (backup) {
            unsigned closeRc = sys::closeFile(backup);
            if (rc == sys::NO_ERROR) rc = closeRc;
        }
        if (rc != sys::NO_ERROR) {
            if (backup) sys::forceDelete(backupName);
            sys::closeFile(h);
            if (restore) setPathAttributes(fileName, attributes);
            showError("Error writing text file", rc, fileName);
            return -1;
        }
    }

    rc = writeLines(h, lines, count);
    bool backupKept = false;
    if (rc != sys::NO_ERROR && hadContents) {
        sys::FileHandle from = 0;
        unsigned back = sys::openFile(backupName, sys::OPEN_ACTION_OPEN_IF_EXISTS,
                                      sys::OPEN_ACCESS_READONLY | sys::OPEN_SHARE_DENYWRITE | sys::OPEN_FLAGS_NOINHERIT, from);
        if (back == sys::NO_ERROR) {
            back = copyContents(from, h);
            sys::closeFile(from);
        }
        backupKept = back != sys::NO_ERROR;
    }
    unsigned closeRc = sys::closeFile(h);
    if (rc == sys::NO_ERROR && closeRc != sys::NO_ERROR) {
        rc = closeRc;
        backupKept = hadContents;  // what reached the disk is unknown
    }
    if (rc != sys::NO_ERROR && !hadContents && action == sys::FILE_CREATED) sys::forceDelete(fileName);
    if (hadContents && !backupKept) sys::forceDelete(backupName);
    if (restore) setPathAttributes(fileName, attributes);
    if (rc != sys::NO_ERROR) {
        showError("Error writing text file", rc, fileName);
        if (backupKept) messageBox("The file's former contents are kept in", backupName.c_str(), MB_OK);
        return -1;
    }
    return 0;
}
