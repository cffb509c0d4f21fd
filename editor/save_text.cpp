// saveText never leaves the file's name without a whole text behind it. The
// usual way: the new text goes to a new file beside the original, is flushed
// to the disk, takes over the original's permissions, owner and extended
// attributes, and is renamed over it. Where a rename cannot be used (the
// directory is not writable, the file has other hard links or is reached
// through a symbolic link, its owner cannot be carried over) the file is
// rewritten in place, but only after a flushed backup with the original's
// permissions exists; a failed rewrite copies the backup back, and a backup
// left by a crash is offered when the file is next opened. Without room for
// the copy the user may choose the in-place rewrite without a backup, unless
// the file size limit or the free space would stop that rewrite too. A save
// that is killed leaves no hidden copy (the fatal-signal handler removes it;
// after kill -9 the next save of the file does). A new file is written
// beside its name too and takes the name only when whole.
#include "editor/text_file.h"

#include <cstring>
#include <memory>
#include <string>

#include "dialogs/message_box.h"
#include "foundation/os_services.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/safe_write.h"

namespace {

// Large writes: the text goes out in pieces of about this size.
constexpr size_t chunkBytes = size_t(1) << 20;

void showError(const char* prefix, unsigned error, const char* name, const char* after = nullptr) {
    Estring text;
    systemMessage(text, error);
    if (prefix) text = Estring(prefix) + "\n" + text;
    if (after) text = text + "\n" + after;
    messageBox(text, name, MB_OK);
}

unsigned writeAll(sys::FileHandle h, const char* data, size_t n) {
    while (n > 0) {
        uint32_t done = 0;
        const uint32_t part = n > 0x40000000u ? 0x40000000u : uint32_t(n);
        unsigned rc = sys::writeFile(h, data, part, done);
        if (rc != sys::NO_ERROR) return rc;
        if (done == 0) return sys::ERROR_DISK_FULL;
        data += done;
        n -= done;
    }
    return sys::NO_ERROR;
}

// Writes the text from the handle's start; `size` gets its length. The lines
// are gathered into large blocks: the kernel takes one large write far faster
// than many small pieces.
unsigned writeLines(sys::FileHandle h, char* const* lines, int32_t count, uint64_t& size) {
    uint64_t pos = 0;
    size = 0;
    unsigned rc = sys::seekFile(h, 0, sys::FILE_BEGIN, pos);
    const char* end = unixLineEnds ? "\n" : "\r\n";
    const size_t endLength = unixLineEnds ? 1 : 2;
    std::unique_ptr<char[]> block(new char[chunkBytes]);
    char* const start = block.get();
    size_t used = 0;
    auto flush = [&] {
        if (rc == sys::NO_ERROR && used) rc = writeAll(h, start, used);
        size += used;
        used = 0;
    };
    for (int32_t i = 0; i < count && rc == sys::NO_ERROR; ++i) {
        const size_t length = std::strlen(lines[i]);
        const size_t before = i > 0 ? endLength : 0;
        if (used + before + length > chunkBytes) flush();
        if (before + length > chunkBytes) {  // never for a line the editor holds
            if (before && rc == sys::NO_ERROR) rc = writeAll(h, end, before);
            if (rc == sys::NO_ERROR) rc = writeAll(h, lines[i], length);
            size += before + length;
            continue;
        }
        std::memcpy(start + used, end, before);
        std::memcpy(start + used + before, lines[i], length);
        used += before + length;
    }
    flush();
    return rc;
}

unsigned copyContents(sys::FileHandle from, sys::FileHandle to) {
    uint64_t pos = 0;
    unsigned rc = sys::seekFile(from, 0, sys::FILE_BEGIN, pos);
    if (rc == sys::NO_ERROR) rc = sys::seekFile(to, 0, sys::FILE_BEGIN, pos);
    if (rc == sys::NO_ERROR) rc = sys::setFileSize(to, 0);
    std::string buffer(chunkBytes, '\0');
    while (rc == sys::NO_ERROR) {
        uint32_t got = 0;
        rc = sys::readFile(from, buffer.data(), uint32_t(buffer.size()), got);
        if (rc != sys::NO_ERROR || got == 0) break;
        rc = writeAll(to, buffer.data(), got);
    }
    return rc;
}

unsigned closeAfter(sys::FileHandle h, unsigned rc) {
    unsigned closed = sys::closeFile(h);
    return rc != sys::NO_ERROR ? rc : closed;
}

const unsigned kOpenMode = sys::OPEN_ACCESS_READWRITE | sys::OPEN_SHARE_DENYWRITE | sys::OPEN_FLAGS_NOINHERIT;

// A file that did not exist: written beside its name and given the name only
// when whole, never taking the name of a file made meanwhile.
unsigned writeNewFile(const char* name, char* const* lines, int32_t count) {
    sys::FileHandle h = 0;
    std::string temp;
    unsigned rc = sys::createSibling(name, h, temp);
    if (rc != sys::NO_ERROR) return rc;
    uint64_t size = 0;
    rc = writeLines(h, lines, count, size);
    if (rc == sys::NO_ERROR) rc = sys::syncFile(h);
    if (rc == sys::NO_ERROR) rc = sys::publishNew(h, temp, name);
    rc = closeAfter(h, rc);
    if (rc != sys::NO_ERROR) sys::discardTemporary(temp);
    return rc;
}

// The new text in a file beside the original, renamed over it. `fallBack` is
// set when the host would not let the copy carry the original's owner, so the
// caller rewrites in place instead.
unsigned writeByRename(const char* name, char* const* lines, int32_t count, bool& fallBack) {
    fallBack = false;
    sys::FileHandle h = 0;
    std::string temp;
    unsigned rc = sys::createSibling(name, h, temp);
    if (rc != sys::NO_ERROR) return rc;
    uint64_t size = 0;
    rc = writeLines(h, lines, count, size);
    if (rc == sys::NO_ERROR) rc = sys::syncFile(h);
    if (rc == sys::NO_ERROR) {
        rc = sys::carryMetadata(name, h);
        if (rc == sys::ERROR_ACCESS_DENIED) fallBack = true;
    }
    rc = closeAfter(h, rc);
    if (rc == sys::NO_ERROR) rc = sys::replacePath(temp, name);
    if (rc != sys::NO_ERROR) sys::discardTemporary(temp);
    return rc;
}

// The old contents into a new backup file, flushed to the disk and only then
// given its name, so that a backup found later is always whole.
unsigned makeBackup(const char* name, sys::FileHandle original, std::string& backupName) {
    sys::FileHandle b = 0;
    std::string temporary;
    unsigned rc = sys::createBackup(name, b, temporary);
    if (rc != sys::NO_ERROR) return rc;
    rc = copyContents(original, b);
    if (rc == sys::NO_ERROR) rc = sys::syncFile(b);
    rc = closeAfter(b, rc);
    if (rc == sys::NO_ERROR) rc = sys::publishBackup(name, temporary, backupName);
    if (rc != sys::NO_ERROR) sys::discardTemporary(temporary);
    return rc;
}

// Rewrites the original file itself: its contents are overwritten from the
// start and cut to the new length only at the end, so the rewrite needs no more
// room than the text has grown by. With a backup a failure copies it back;
// `keptBackup` names a backup that could not be copied back or removed.
// `damaged` is set when the rewrite failed part way and the old contents
// could not be put back.
unsigned writeInPlace(const char* name, char* const* lines, int32_t count, bool withBackup, std::string& keptBackup,
                      bool& backupFailed, bool& damaged) {
    backupFailed = false;
    damaged = false;
    sys::FileHandle h = 0;
    unsigned rc = sys::openFile(name, sys::OPEN_ACTION_CREATE_IF_NEW | sys::OPEN_ACTION_OPEN_IF_EXISTS, kOpenMode, h);
    if (rc != sys::NO_ERROR) return rc;
    std::string backupName;
    if (withBackup) {
        rc = makeBackup(name, h, backupName);
        if (rc != sys::NO_ERROR) {
            backupFailed = true;
            sys::closeFile(h);
            return rc;
        }
    }
    uint64_t size = 0;
    rc = writeLines(h, lines, count, size);
    if (rc == sys::NO_ERROR) rc = sys::setFileSize(h, size);
    if (rc == sys::NO_ERROR) rc = sys::syncFile(h);
    bool restored = rc == sys::NO_ERROR;
    if (rc != sys::NO_ERROR && withBackup) {
        sys::FileHandle from = 0;
        unsigned back = sys::openFile(backupName, sys::OPEN_ACTION_OPEN_IF_EXISTS,
                                      sys::OPEN_ACCESS_READONLY | sys::OPEN_SHARE_DENYWRITE | sys::OPEN_FLAGS_NOINHERIT, from);
        if (back == sys::NO_ERROR) {
            back = copyContents(from, h);
            if (back == sys::NO_ERROR) back = sys::syncFile(h);
            sys::closeFile(from);
        }
        restored = back == sys::NO_ERROR;
    }
    unsigned closed = sys::closeFile(h);
    if (rc == sys::NO_ERROR && closed != sys::NO_ERROR) {
        rc = closed;
        restored = false;  // what reached the disk is unknown
    }
    if (withBackup) {
        if (restored) sys::forceDelete(backupName);
        else keptBackup = backupName;
    }
    damaged = rc != sys::NO_ERROR && !restored;
    return rc;
}

// The text's length on disk.
uint64_t textSize(char* const* lines, int32_t count) {
    uint64_t size = 0;
    for (int32_t i = 0; i < count; ++i) size += std::strlen(lines[i]);
    return size + uint64_t(count > 0 ? count - 1 : 0) * (unixLineEnds ? 1 : 2);
}

// A rewrite in place that would stop at the file size limit, or (once a
// write found no room) for want of free space, is not tried: it would leave
// the file part new and part old. True when that is so, after telling the
// user why. The free space is asked only after a write failed for it, as
// some file systems tell none.
bool rewriteCannotFit(const char* name, uint64_t size, bool noRoomSeen) {
    uint64_t bytes = 0;
    const sys::RoomShortage shortage = sys::rewriteShortage(name, size, bytes);
    if (shortage == sys::RoomShortage::NONE) return false;
    if (shortage == sys::RoomShortage::FREE_SPACE && !noRoomSeen) return false;
    std::string text = "Error writing text file\n";
    if (shortage == sys::RoomShortage::SIZE_LIMIT) {
        text += "The text is " + std::to_string(size) + " bytes, more than the file size limit of " +
                std::to_string(bytes) + " bytes this program runs under.";
    } else {
        Estring system;
        systemMessage(system, sys::ERROR_DISK_FULL);
        text += std::string(system.c_str()) + "\nThe disk has " + std::to_string(bytes) +
                " bytes free, fewer than a rewrite in place would add to the file.";
    }
    text += "\nThe file is unchanged; the text stays in the editor.";
    messageBox(text.c_str(), name, MB_OK);
    return true;
}

// "y" when the user takes the in-place rewrite after the safe copy found no room.
bool inPlaceAccepted(const char* name, bool backupFailed) {
    const char* text = backupFailed
        ? "No room for a backup either. Rewrite the file without one? If the rewrite is interrupted, "
          "the file is left incomplete. Cancel keeps the text in the editor to be saved elsewhere."
        : "No room for a safe copy of the text. Rewrite the file in place after a backup? "
          "Cancel keeps the text in the editor to be saved elsewhere.";
    return messageBox(text, name, MB_OK_CANCEL) == MB_RESULT_OK;
}

}  // namespace

int saveText(const char* fileName, char* const* lines, int32_t count) {
    // First, as a killed save may have left the file a second name of ours,
    // which would make it look hard-linked.
    sys::clearLeftoverTemporaries(fileName);
    sys::ReplaceInfo how;
    unsigned rc = sys::replaceInfo(fileName, how);
    if (rc != sys::NO_ERROR) {
        showError(nullptr, rc, fileName);
        return -1;
    }
    // Read-only is asked by the file's attribute, not by whether an open would
    // succeed: a privileged user could write it anyway. Only the file the save
    // replaces counts, never one whose name differs in case.
    uint32_t attributes = 0;
    const bool readOnly = how.exists && pathAttributes(fileName, attributes) == 0 && (attributes & sys::FILE_READONLY);
    if (readOnly) {
        if (messageBox("File is Read Only, override?", fileName, MB_OK_CANCEL) != MB_RESULT_OK) {
            showError(nullptr, sys::ERROR_ACCESS_DENIED, fileName);
            return -1;
        }
    }
    if (!how.exists) {
        rc = writeNewFile(fileName, lines, count);
        if (rc != sys::NO_ERROR) {
            showError("Error writing text file", rc, fileName);
            return -1;
        }
        return 0;
    }

    bool inPlace = !how.byRename;
    bool fallBack = false;
    if (how.byRename) {
        rc = writeByRename(fileName, lines, count, fallBack);
        if (rc == sys::NO_ERROR) return 0;
    }
    // Only a save that could not take the usual way needs the text's length.
    const uint64_t size = textSize(lines, count);
    if (how.byRename) {
        if (fallBack) {
            inPlace = true;
        } else if (rc == sys::ERROR_DISK_FULL) {
            if (rewriteCannotFit(fileName, size, true) || !inPlaceAccepted(fileName, false)) return -1;
            inPlace = true;
        }
    }
    if (inPlace && rewriteCannotFit(fileName, size, false)) return -1;
    if (!inPlace) {
        showError("Error writing text file", rc, fileName);
        return -1;
    }

    // In place: a read-only attribute is lifted for the write and put back.
    bool restoreAttributes = false;
    if (readOnly) {
        for (;;) {
            unsigned clear = setPathAttributes(fileName, attributes & ~uint32_t(sys::FILE_READONLY));
            if (clear == 0) break;
            showError("Error clearing Read Only flag:", clear, fileName);
            if (messageBox("File is Read Only, override?", fileName, MB_OK_CANCEL) != MB_RESULT_OK) return -1;
        }
        restoreAttributes = true;
    }
    std::string keptBackup;
    bool backupFailed = false, damaged = false;
    rc = writeInPlace(fileName, lines, count, true, keptBackup, backupFailed, damaged);
    bool told = false;  // the user knows why nothing was written
    if (rc == sys::ERROR_DISK_FULL && backupFailed) {
        told = rewriteCannotFit(fileName, size, true);
        if (!told && inPlaceAccepted(fileName, true))
            rc = writeInPlace(fileName, lines, count, false, keptBackup, backupFailed, damaged);
    }
    if (restoreAttributes) setPathAttributes(fileName, attributes);
    if (rc != sys::NO_ERROR && !told) {
        showError("Error writing text file", rc, fileName,
                  damaged ? "The file on disk is now damaged: part of it is the new text, part the old. "
                            "The text stays in the editor: save it again, or elsewhere with F3."
                          : nullptr);
        if (!keptBackup.empty()) messageBox("The file's former contents are kept in", keptBackup.c_str(), MB_OK);
    }
    return rc == sys::NO_ERROR ? 0 : -1;
}
