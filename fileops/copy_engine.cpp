// The copy and move engine: copyItem for one file, link or directory tree,
// and the two prompting loops above it.
#include "fileops/copy_engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/message_box.h"
#include "fileops/answers.h"
#include "fileops/delete.h"
#include "fileops/descriptions.h"
#include "fileops/file_prompts.h"
#include "foundation/os_services.h"
#include "panels/number_format.h"
#include "platform/break_state.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/target_path.h"

namespace {

// busyState is 1 while an item runs and gets its old value back afterwards.
class BusyScope {
public:
    BusyScope() : saved_(sys::busyState.load()) {
        if (saved_ != 2) sys::busyState.store(1);
    }
    ~BusyScope() {
        if (sys::busyState.load() != 2) sys::busyState.store(saved_);
    }

private:
    uint8_t saved_;
};

const char* leafOf(const char* path) {
    const char* s = std::strrchr(path, '\\');
    return s ? s + 1 : path;
}

bool isDescriptionFile(const char* name) { return Estring::compare(name, descriptionFileName) == 0; }

void afterSuccess(const FileItem& source, const FileItem& target) {
    if (std::strcmp(leafOf(source.name), leafOf(target.name)) != 0) dropStaleLongName(source.name, target.name);
}

// Before an existing target is replaced: the read-only question. 1 go on, 0 keep
// it (the item is not done), -1 cancel.
int confirmReplace(const FileItem& target) {
    sys::RefInfo info;
    if (sys::refInfo(target.ref, info) || !(info.attributes & 0x01)) return 1;
    FileAnswers& a = answers();
    if (a.readOnlyAll == -1) return 0;
    if (a.readOnlyAll == 1) return 1;
    for (;;) {
        const int answer = askUser("File is Read Only, Delete anyway?", existingName(target), MB_OK_CANCEL_SKIP_ALL);
        if (answer == MB_RESULT_CANCEL) return -1;
        switch (answer | 0x20) {
        case 'a': a.readOnlyAll = 1; return 1;
        case 'y': return 1;
        case 'e': a.readOnlyAll = -1; return 0;
        case 'n': case 's': return 0;
        default: break;
        }
    }
}

CopyOptions& options() {
    static CopyOptions current;
    return current;
}

// The first copy of every file met with more than one name, by the source's
// device and inode, with the number of its names still to come.
struct FirstCopy {
    std::string host;
    uint64_t namesLeft;
};
std::map<std::pair<uint64_t, uint64_t>, FirstCopy>& firstCopies() {
    static std::map<std::pair<uint64_t, uint64_t>, FirstCopy> copies;
    return copies;
}

// The overwrite question, with what it can tell of both files, then the
// read-only one.
int askOverwrite(const FileItem& source, const FileItem& target) {
    sys::RefInfo from, to;
    const bool known = sys::refInfo(source.ref, from) == 0 && sys::refInfo(target.ref, to) == 0;
    const OverwriteFacts incoming{from.size, from.modified}, existing{to.size, to.modified};
    const int go = ::askOverwrite(existingName(target).c_str(), known ? &incoming : nullptr,
                                  known ? &existing : nullptr);
    return go <= 0 ? go : confirmReplace(target);
}

// "New" or "Existing", the size with separators right-aligned in sizeWidth,
// the date in the country's order and the time.
Estring factsLine(const char* label, const OverwriteFacts& f, int sizeWidth) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(f.size));
    const Estring size = insertSeparators(digits);
    uint16_t date = 0, time = 0;
    sys::toPacked(time_t(f.modified), date, time);
    char line[160];
    std::snprintf(line, sizeof line, "%-9s%*s bytes  %s %s", label, sizeWidth, size.c_str(),
                  formatPackedDate(date).c_str(), formatPackedTime(time).trim().c_str());
    return line;
}

// A special file (FIFO, socket, device) is never opened for reading.
int skipSpecial(const FileItem& source) {
    askUser("Not a regular file, not copied:", source.name, MB_OK | MB_NOTICE);
    return skippedItem;
}

// The spelling of an overwritten target follows the name asked for.
void keepRequestedSpelling(const FileItem& target) {
    const size_t slash = target.ref.host.find_last_of('/');
    if (target.ref.host.compare(slash + 1, std::string::npos, leafOf(target.name)) == 0) return;
    sys::FileRef literal;
    if (sys::resolveRef(target.name.c_str(), literal, true)) return;
    if (literal.host != target.ref.host && sys::sameRef(literal, target.ref) == false)
        (void)sys::renameRef(target.ref, literal, false);
}

// Stops are looked for after every piece; Esc is asked of the keyboard at most
// every 20 ms, which costs nothing on a tree of small files.
bool stopNow() {
    if (sys::busyState.load() == 2) return true;
    static double lastLook = 0;
    const double now = secondsNow();
    if (now - lastLook < 0.02) return false;
    lastLook = now;
    return filePrompts().escWaiting();
}

constexpr int readRetries = 3;

// Whether the last failure of a file's copy came from its target (it could
// not be made or written), so that the error names the target, not the source.
bool& targetFailed() {
    static bool failed = false;
    return failed;
}

// The contents of one file: to a temporary name, then onto the target.
int copyFileContents(const FileItem& source, const FileItem& target, bool overwrite, bool move,
                     CopyProgress* progress, bool intoDevice = false) {
    sys::FileCopy copy;
    if (unsigned rc = intoDevice ? sys::openCopyIntoDevice(source.ref, target.ref, copy)
                                 : sys::openCopy(source.ref, target.ref, copy)) {
        targetFailed() = !copy.failedOnRead;
        return int(rc);
    }
    copy.keepAttributes = options().keepAttributes;
    // A file with more names: the later ones become names of its first copy.
    // (A move has deleted the earlier names by then: their count says nothing.)
    const bool linked = !intoDevice && options().keepHardLinks && (copy.links > 1 || (move && !firstCopies().empty()));
    if (linked) {
        const auto first = firstCopies().find({copy.dev, copy.ino});
        if (first != firstCopies().end() && sys::hardLinkRef({first->second.host}, target.ref, overwrite) == 0) {
            if (--first->second.namesLeft == 0) firstCopies().erase(first);
            if (progress) {
                progress->done += copy.size;
                showCopyProgress(progress);
            }
            return 0;
        }
        // Not met before, or no link possible there: copied as any file.
    }
    int readFailures = 0;
    for (;;) {
        uint64_t moved = 0;
        unsigned rc = sys::copyStep(copy, copyChunkBytes, moved);
        if (rc && copy.failedOnRead) {
            // A data error is the user's to decide; another read error is tried
            // again a few times and then put to the user too.
            if (rc != sys::ERROR_CRC && rc != 27 && ++readFailures < readRetries) continue;
            int error = int(rc);
            bool giveUp = false;
            reportError(error, giveUp, source.name);
            if (!giveUp) {
                readFailures = 0;
                continue;
            }
            return error < 0 ? -1 : (error == 23 || error == 27) ? error : skippedItem;
        }
        if (rc) {
            targetFailed() = rc != sys::ERROR_SOURCE_CHANGED;
            return int(rc);
        }
        if (progress) {
            progress->done += moved;
            showCopyProgress(progress);
        }
        if (sys::busyState.load() == 2 || filePrompts().escWaiting()) return -1;
        if (moved == 0 || copy.offset >= copy.size) break;
    }
    // A move deletes its source next: the copy must be on the disk first.
    if (unsigned rc = sys::finishCopy(copy, overwrite, move || overwrite)) {
        targetFailed() = rc != sys::ERROR_SOURCE_CHANGED;
        return int(rc);
    }
    if (linked && copy.links > 1) firstCopies()[{copy.dev, copy.ino}] = {target.ref.host, copy.links - 1};
    return 0;
}

// The directory the outermost copy creates: a walk that meets it again (a way
// in that no check foresaw) does not copy the copy.
sys::FileRef& outermostTarget() {
    static sys::FileRef ref;
    return ref;
}
int& directoryDepth() {
    static int depth = 0;
    return depth;
}

int copyDirectoryContents(const FileItem& source, const FileItem& target, bool move, CopyProgress* progress,
                          StdFile& descriptions);
int copyWithPrompt(const FileItem& source, const FileItem& target, int n, int count, CopyProgress* progress,
                   StdFile& descriptions, bool absent, sys::EntryKind kind = sys::KIND_NONE);

int copyDirectory(const FileItem& source, const FileItem& target, bool move, CopyProgress* progress,
                  StdFile& descriptions) {
    if (directoryDepth() == 0) outermostTarget() = target.ref;
    ++directoryDepth();
    const int r = copyDirectoryContents(source, target, move, progress, descriptions);
    --directoryDepth();
    return r;
}

int copyDirectoryContents(const FileItem& source, const FileItem& target, bool move, CopyProgress* progress,
                          StdFile& descriptions) {
    FileAnswers& a = answers();
    if (sys::refInside(target.ref, source.ref)) {
        askUser("Directory cannot be copied into itself", source.name, MB_OK);
        return -1;
    }
    unsigned made = sys::makeDirRef(target.ref);
    if (made == 0) {
        copyDescription(source.name, target.name, descriptions);
    } else {
        sys::RefInfo info;
        const bool exists = sys::refInfo(target.ref, info) == 0;
        if (!exists || info.kind != sys::KIND_DIRECTORY) {
            char text[64];
            std::snprintf(text, sizeof text, "Error %u making directory", made);
            askUser(text, target.name, MB_OK);
            return int(made);
        }
        if (!a.mergeAll && std::strchr(source.name, '\\') == nullptr) {
            const int answer = askUser("Directory already exists, merge with source?", existingName(target),
                                       MB_OK_CANCEL_SKIP_ALL);
            if (answer == MB_RESULT_CANCEL) return -1;
            switch (answer | 0x20) {
            case 'a': a.mergeAll = true; break;
            case 'y': break;
            default: return skippedItem;  // Skip, and None: this directory stays as it is
            }
        }
    }
    int skipped = 0, result = 0;
    if ((move || directoryDepth() > 1) && sys::refIsMountPoint(source.ref)) {
        // Another file system mounted inside the tree is not the tree's: the
        // copy gets the mount point as an empty directory, as cp -x does.
        askUser("Directory is a mount point, contents not copied", source.name, MB_OK | MB_NOTICE);
        skipped = 1;
    } else if (sys::refIsPseudo(source.ref)) {
        skipped = 1;  // a pseudo file system is not walked
    } else {
        std::vector<sys::RefEntry> entries;
        if (unsigned rc = sys::listRef(source.ref, entries)) return int(rc);
        // Entries of a directory that was there already, on a file system that
        // folds case, may be there under another spelling.
        const bool folds = made != 0 && sys::foldsCase(target.ref.host);
        StdFile levelDescriptions;
        for (const sys::RefEntry& e : entries)
            if (isDescriptionFile(e.name.c_str())) {
                openDescriptions(joinName(source.name, e.name.c_str()), nullptr, levelDescriptions, false, false);
                break;
            }
        for (const sys::RefEntry& e : entries) {
            if (isDescriptionFile(e.name.c_str())) continue;
            const FileItem from = source.child(e.name.c_str(), e.hostName);
            if (e.kind == sys::KIND_DIRECTORY && sys::sameRef(from.ref, outermostTarget())) {
                ++skipped;
                continue;
            }
            FileItem to;
            if (e.kind != sys::KIND_DIRECTORY && a.sourceCaseFiltered) {
                Estring lower(e.name.c_str());
                toLowerText(lower.text);
                to = target.targetChild(lower, folds);
            } else {
                to = folds ? target.targetChild(e.name.c_str(), true) : target.child(e.name.c_str(), e.hostName);
            }
            // The entries of a directory made just now cannot exist yet (if one
            // appears meanwhile, giving it its name fails and the question comes).
            const int r = move ? moveItemWithPrompt(from, to, 1, 1, progress, levelDescriptions)
                               : copyWithPrompt(from, to, 1, 1, progress, levelDescriptions, made == 0, e.kind);
            if (r < 0) {
                result = -1;
                break;
            }
            if (r > 0) ++skipped;
            if (stopNow()) {
                result = -1;
                break;
            }
        }
    }
    if (result < 0) return result;
    if (options().keepAttributes) (void)sys::copyDirectoryMeta(source.ref, target.ref);
    if (a.sourceIsCdfs) (void)sys::clearReadOnlyRef(target.ref);
    if (!move) return 0;
    // A moved directory that still holds skipped entries stays, and so do the
    // directories above it: the move of this item is not done.
    if (skipped > 0) return skippedItem;
    // Only an empty source goes: whatever appeared in it meanwhile is kept
    // without the question for non-empty directories.
    ++treeDeletionDepth();
    const int d = deleteDirectory(source.name);
    --treeDeletionDepth();
    return d < 0 ? -1 : d == 0 ? skippedItem : 0;
}

}  // namespace

namespace {

// kind: what the source is, when a listing already said so.
int copyOne(const FileItem& source, const FileItem& target, bool overwrite, bool move, CopyProgress* progress,
            StdFile& descriptions, bool absent, sys::EntryKind kind = sys::KIND_NONE) {
    BusyScope busy;
    showCopyProgress(progress);
    targetFailed() = false;
    sys::RefInfo info;
    info.kind = kind;
    if (kind == sys::KIND_NONE)
        if (unsigned rc = sys::refInfo(source.ref, info)) return int(rc);

    // A followed link is copied as what it points to, under the link's name.
    FileItem from = source;
    if (info.kind == sys::KIND_LINK && options().followLinks && !move) {
        FileItem pointed = source;
        sys::RefInfo pointedInfo;
        if (sys::followLinkRef(source.ref, pointed.ref) == 0 && sys::refInfo(pointed.ref, pointedInfo) == 0 &&
            pointedInfo.kind != sys::KIND_SPECIAL) {
            if (sys::sameRef(pointed.ref, target.ref))
                return askUser("File cannot overwrite itself", source.name, MB_OK_CANCEL) == MB_RESULT_CANCEL
                           ? -1
                           : skippedItem;
            from = pointed;
            info = pointedInfo;
        }
        // A link that points nowhere, or back into its own directory, stays a link.
    }

    if (info.kind == sys::KIND_DIRECTORY) return copyDirectory(from, target, move, progress, descriptions);
    if (info.kind == sys::KIND_SPECIAL) return skipSpecial(source);

    sys::RefInfo existing;
    const bool targetExists = !absent && sys::refInfo(target.ref, existing) == 0;
    // A character device or a FIFO takes the bytes in place (a copy to the null
    // device); it is never replaced, and a move leaves its source.
    if (targetExists && existing.kind == sys::KIND_SPECIAL) {
        if (move || info.kind != sys::KIND_FILE) return sys::ERROR_ACCESS_DENIED;
        return copyFileContents(source, target, false, false, progress, true);
    }
    if (targetExists && (!overwrite || sys::sameRef(source.ref, target.ref))) return sys::ERROR_FILE_EXISTS;
    if (targetExists && existing.kind == sys::KIND_DIRECTORY) return sys::ERROR_ACCESS_DENIED;

    int rc = 0;
    if (info.kind == sys::KIND_LINK) {
        rc = int(sys::copyLinkRef(source.ref, target.ref, overwrite, options().keepAttributes));
        targetFailed() = rc != 0;  // a link's text reads at once; making it is what fails
    } else {
        rc = copyFileContents(from, target, overwrite, move, progress);
        if (rc == 0 && answers().sourceIsCdfs) (void)sys::clearReadOnlyRef(target.ref);
    }
    if (rc) return rc;
    if (overwrite) keepRequestedSpelling(target);
    if (!move) {
        copyDescription(source.name, target.name, descriptions);
        return 0;
    }
    if (descriptions.handle) moveDescription(source.name, target.name, descriptions);
    const int d = deleteFileItem(source, DELETE_SILENT, false);
    if (d < 0) {
        // The user cancelled at the source: the new copy goes again.
        deleteFileItem(target, DELETE_SILENT_ALL, false);
        return -1;
    }
    return 0;
}

int copyWithPrompt(const FileItem& source, const FileItem& target, int n, int count, CopyProgress* progress,
                   StdFile& descriptions, bool absent, sys::EntryKind kind) {
    if (progress) setupProgressWindow(*progress, "Copying", source.name, target.name, n, count, false);
    sys::RefInfo existing;
    bool existed = !absent && sys::refInfo(target.ref, existing) == 0;
    bool overwrite = answers().overwriteAll == 1;
    for (;;) {
        int r = copyOne(source, target, overwrite, false, progress, descriptions, absent && !overwrite, kind);
        if (r == int(sys::ERROR_FILE_EXISTS) && absent) {
            // It appeared meanwhile: ask as for any existing target.
            absent = false;
            existed = sys::refInfo(target.ref, existing) == 0;
        }
        switch (r) {
        case 0:
            afterSuccess(source, target);
            return 0;
        case int(sys::ERROR_ACCESS_DENIED):
        case int(sys::ERROR_FILE_EXISTS): {
            if (sys::sameRef(source.ref, target.ref)) {
                return askUser("File cannot overwrite itself", source.name, MB_OK_CANCEL) == MB_RESULT_CANCEL ? -1
                                                                                                              : 1;
            }
            if (existed && existing.kind != sys::KIND_DIRECTORY && existing.kind != sys::KIND_SPECIAL) {
                const int go = askOverwrite(source, target);
                if (go <= 0) return go < 0 ? -1 : 1;
                overwrite = true;
                continue;
            }
            break;
        }
        case 23: case 27: case skippedItem: return r;
        case -1: case -2: return -1;
        default: break;
        }
        bool giveUp = false;
        reportError(r, giveUp, targetFailed() ? target.name : source.name, target.name);
        if (r < 0) return -1;
        if (giveUp) return r ? r : 1;
    }
}

}  // namespace

int askOverwrite(const char* targetName, const OverwriteFacts* incoming, const OverwriteFacts* existing) {
    FileAnswers& a = answers();
    static const char question[] = "File already exists, Overwrite?";
    int answer = 0;
    if (a.overwriteAll == 1) {
        answer = 'y';
    } else if (a.overwriteAll == -1) {
        answer = 's';
    } else if (incoming && existing) {
        const int width = std::max(insertSeparators(std::to_string(incoming->size).c_str()).length(),
                                   insertSeparators(std::to_string(existing->size).c_str()).length());
        answer = messageBoxWithLines(question, targetName, MB_OK_CANCEL_SKIP_ALL,
                            {factsLine("New", *incoming, width), factsLine("Existing", *existing, width)});
    } else {
        answer = askUser(question, targetName, MB_OK_CANCEL_SKIP_ALL);
    }
    if (answer == MB_RESULT_CANCEL) return -1;
    answer |= 0x20;
    if (answer == 'a') a.overwriteAll = 1;
    if (answer == 'e') a.overwriteAll = -1;
    return answer == 'y' || answer == 'a' ? 1 : 0;
}

CopyOptionsScope::CopyOptionsScope(const CopyOptions& chosen) : saved_(options()) {
    options() = chosen;
    firstCopies().clear();
}

CopyOptionsScope::~CopyOptionsScope() {
    options() = saved_;
    firstCopies().clear();
}

int copyItem(const FileItem& source, const FileItem& target, bool overwrite, bool move, CopyProgress* progress,
             StdFile& descriptions) {
    return copyOne(source, target, overwrite, move, progress, descriptions, false);
}

int copyItemWithPrompt(const FileItem& source, const FileItem& target, int n, int count, CopyProgress* progress,
                       StdFile& descriptions) {
    return copyWithPrompt(source, target, n, count, progress, descriptions, false);
}

int moveItemWithPrompt(const FileItem& source, const FileItem& target, int n, int count, CopyProgress* progress,
                       StdFile& descriptions) {
    if (progress) setupProgressWindow(*progress, "Moving", source.name, target.name, n, count, true);
    sys::RefInfo from, existing;
    for (;;) {
        int r = int(sys::refInfo(source.ref, from));
        if (r == 0) break;
        bool giveUp = false;
        reportError(r, giveUp, targetFailed() ? target.name : source.name, target.name);
        if (r < 0) return -1;
        if (giveUp) return r;
    }
    // Identities are compared from one look at each side.
    FileItem to = target;
    const bool targetFound = sys::refInfo(target.ref, existing) == 0;
    const bool sameAsSource = targetFound && existing.device == from.device && existing.inode == from.inode;
    // A change of case only: the target found without regard to case is the
    // source itself, so the new spelling is the target.
    bool caseOnly = false;
    if (sameAsSource) {
        sys::FileRef literal;
        if (sys::resolveRef(target.name.c_str(), literal, true) == 0 && literal.host != source.ref.host) {
            to.ref = literal;
            caseOnly = true;
        }
    }
    if (from.kind == sys::KIND_DIRECTORY && !sameAsSource && sys::refInside(to.ref, source.ref)) {
        askUser("Directory cannot be copied into itself", source.name, MB_OK);
        return -1;
    }
    // A mount point stays where it is, with everything inside it: a move
    // across file systems would copy and then delete the mounted one. (A tree
    // that holds one may still be renamed: the mount goes along.)
    while (from.kind == sys::KIND_DIRECTORY && sys::refIsMountPoint(source.ref)) {
        const int answer =
            askUser("Directory is a mount point, cannot move", source.name, MB_RETRY_SKIP_CANCEL);
        if (answer == MB_RESULT_CANCEL) return -1;
        if (answer != MB_RESULT_RETRY) return skippedItem;
    }
    const bool existed = targetFound && !sameAsSource;
    bool overwrite = answers().overwriteAll == 1;
    for (;;) {
        int r;
        if (count > 1 && progress) {
            CopyProgress items{uint64_t(n), uint64_t(count), 0, progress->window, progress->lastFlush, {}};
            showCopyProgress(&items);
            progress->lastFlush = items.lastFlush;
        }
        {
            BusyScope busy;
            r = int(sys::renameRef(source.ref, to.ref, caseOnly || (overwrite && existed)));
            if (r == int(sys::ERROR_NOT_SAME_DEVICE))
                r = copyOne(source, to, overwrite, true, progress, descriptions, false, from.kind);
            else if (r == 0 && descriptions.handle)
                moveDescription(source.name, to.name, descriptions);
            if (r == 0 && progress && count == 1) progress->done += from.size;
            if (sys::busyState.load() == 2) return -1;
        }
        switch (r) {
        case 0:
            if (overwrite && existed) keepRequestedSpelling(to);
            afterSuccess(source, to);
            return 0;
        case int(sys::ERROR_ACCESS_DENIED):
        case int(sys::ERROR_FILE_EXISTS):
        case 183: {
            if (!existed) break;
            if (from.kind == sys::KIND_DIRECTORY && existing.kind == sys::KIND_DIRECTORY) {
                // Merge: every entry moves on its own, then the emptied source goes.
                std::vector<sys::RefEntry> entries;
                if (unsigned rc = sys::listRef(source.ref, entries)) {
                    r = int(rc);
                    break;
                }
                StdFile levelDescriptions;
                for (const sys::RefEntry& e : entries)
                    if (isDescriptionFile(e.name.c_str()))
                        openDescriptions(joinName(source.name, e.name.c_str()), nullptr, levelDescriptions, false,
                                         false);
                const bool folds = sys::foldsCase(to.ref.host);
                for (const sys::RefEntry& e : entries) {
                    if (isDescriptionFile(e.name.c_str())) continue;
                    const int m = moveItemWithPrompt(source.child(e.name.c_str(), e.hostName),
                                                     folds ? to.targetChild(e.name.c_str(), true)
                                                           : to.child(e.name.c_str(), e.hostName),
                                                     1, 1, progress, levelDescriptions);
                    if (m < 0) return m;
                }
                levelDescriptions.close();
                for (;;) {
                    int d = int(sys::removeDirRef(source.ref));
                    if (d == 0 || d == int(sys::ERROR_ACCESS_DENIED) || d == int(sys::ERROR_DIR_NOT_EMPTY)) return 0;
                    bool giveUp = false;
                    reportError(d, giveUp, source.name);
                    if (d < 0) return -1;
                    if (giveUp) return 0;
                }
            }
            if (existing.kind == sys::KIND_DIRECTORY || existing.kind == sys::KIND_SPECIAL) break;
            const int go = askOverwrite(source, to);
            if (go <= 0) return go < 0 ? -1 : 1;
            overwrite = true;
            continue;
        }
        case 23: case 27: case skippedItem: return r;
        case -1: case -2: return -1;
        default: break;
        }
        bool giveUp = false;
        reportError(r, giveUp, targetFailed() ? to.name : source.name, to.name);
        if (r < 0) return -1;
        if (giveUp) return r ? r : 1;
    }
}

bool makeItem(const char* name, FileItem& item, bool literalLeaf) {
    item.name = name;
    return sys::resolveRef(name, item.ref, literalLeaf) == 0;
}

bool makeTargetItem(const char* name, FileItem& item) {
    item.name = name;
    return sys::resolveTargetRef(name, item.ref) == 0;
}

Estring existingName(const FileItem& target) {
    const std::string listed = sys::refName(target.ref);
    if (std::strcmp(listed.c_str(), leafOf(target.name)) == 0) return target.name;
    return target.name.left(int(leafOf(target.name) - target.name.c_str())) + listed.c_str();
}

int copyItemWithPrompt(const char* source, const char* target, int n, int count, CopyProgress* progress,
                       StdFile& descriptions) {
    FileItem s, t;
    if (!makeItem(source, s) || !makeTargetItem(target, t)) {
        askUser("Invalid Path", makeItem(source, s) ? target : source, MB_OK);
        return -1;
    }
    return copyItemWithPrompt(s, t, n, count, progress, descriptions);
}

int moveItemWithPrompt(const char* source, const char* target, int n, int count, CopyProgress* progress,
                       StdFile& descriptions) {
    FileItem s, t;
    if (!makeItem(source, s) || !makeTargetItem(target, t)) {
        askUser("Invalid Path", makeItem(source, s) ? target : source, MB_OK);
        return -1;
    }
    return moveItemWithPrompt(s, t, n, count, progress, descriptions);
}
