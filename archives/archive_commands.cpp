// The commands of an archive panel: F5/F6 between an archive and a
// directory, F8 on members, and Shift-F7, a new archive of tagged files.
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "archives/added_files.h"
#include "archives/archive.h"
#include "archives/archive_operations.h"
#include "archives/archiver_command.h"
#include "archives/archive_support.h"
#include "archives/extraction_check.h"
#include "archives/extraction_progress.h"
#include "archives/libarchive_reader.h"
#include "archives/member_safety.h"
#include "dialogs/dialog.h"
#include "dialogs/message_box.h"
#include "dialogs/message_lines.h"
#include "fileops/answers.h"
#include "fileops/copy_command.h"
#include "fileops/copy_engine.h"
#include "fileops/delete.h"
#include "fileops/descriptions.h"
#include "fileops/destination_dialog.h"
#include "fileops/tree_services.h"
#include "foundation/config.h"
#include "foundation/display_text.h"
#include "foundation/os_services.h"
#include "foundation/std_file.h"
#include "panels/dir_entry.h"
#include "panels/panel_display.h"
#include "panels/panel_state.h"
#include "panels/panel_tags.h"
#include "panels/resolve_path.h"
#include "platform/files.h"
#include "platform/break_state.h"
#include "platform/clock.h"
#include "platform/drives.h"
#include "platform/private_dir.h"
#include "platform/target_path.h"
#include "screen/screen.h"

using namespace archive_support;

namespace {

// Carries out the archive commands of a panel by running an external archiver and then bringing
// disk and panels into line. Extraction unpacks into a private directory and moves the results
// out, while adding, deleting and making an archive hand the archiver a copy through changeOnCopy.
// Each command clears the previouslyTagged marks before the archiver runs, and takenEntries reads
// them afterwards to learn which entries were handled. For a move, the originals are deleted last,
// once the earlier steps have reported success. busyState is 1 while a command works and 0 again
// when it ends.
constexpr int ARCHIVE_NAME_HISTORY = 9;

// The cast is unchecked, so the panel's source must be an Archive. A panel without one gives null,
// which copyWithArchive and deleteMembers test for.
Archive* panelArchive(PanelState& p) { return static_cast<Archive*>(p.archive); }

bool filesShown(const PanelState& p) { return p.showing && p.panelType == PANEL_FILES; }

// The dialog of F5/F6 with an archive: the destination text, or false.
bool askArchiveDestination(PanelState& source, bool extract, bool move, Estring& text) {
    char title[400];
    const char* verb = extract ? "Extract" : "Compress";
    const char* how = move ? " and Move" : "";
    const DirEntry* cursor = source.current();
    // Three tagged files with extract and move give "Extract and Move 3 files to". With nothing
    // tagged the title quotes the cursor entry, shortened to 50.
    if (source.taggedCount > 0)
        std::snprintf(title, sizeof title, "%s%s %d file%c to", verb, how, source.taggedCount,
                      source.taggedCount >= 2 ? 's' : ' ');
    else
        std::snprintf(title, sizeof title, "%s%s \"%s\" to", verb, how,
                      shortenPath(cursor ? cursor->name : "", 50).c_str());
    return askDestinationText(source, title, nullptr, text);
}

// The entries a command took: those with the previously-tagged mark, or
// the cursor entry when nothing was tagged.
std::vector<int> takenEntries(PanelState& p, bool tagged) {
    // The caller must read `tagged` from taggedCount before the archiver runs and pass it in,
    // because the answer is needed after the run. The result holds indices into p.entries in
    // ascending order, and is empty when the cursor stands on "..".
    std::vector<int> out;
    if (!tagged) {
        if (p.current() && !p.current()->isDotDot()) out.push_back(p.currentIndex());
        return out;
    }
    for (int i = 0; i < p.count; ++i)
        if (p.entries[i]->previouslyTagged) out.push_back(i);
    return out;
}

// The entries a command is about to take: the tagged ones, or the cursor
// entry when nothing is tagged.
std::vector<int> entriesToTake(PanelState& p) {
    std::vector<int> out;
    if (p.taggedCount == 0) {
        if (p.current() && !p.current()->isDotDot()) out.push_back(p.currentIndex());
        return out;
    }
    for (int i = 0; i < p.count; ++i)
        if (p.entries[i]->tagged) out.push_back(i);
    return out;
}

// The names shown in a message, cut after about 200 characters.
void addShownName(std::string& names, const char* name) {
    if (names.size() > 200) return;
    if (!names.empty()) names += ", ";
    names += name;
    if (names.size() > 200) names += ", ...";
}

// A path whose attributes cannot be read counts as no directory.
bool isDirectory(const Estring& path) {
    uint32_t attributes = 0;
    return pathAttributes(path, attributes) == 0 && (attributes & 0x10);
}

// The overwrite question about a member an add would replace, with the size
// and date of the member and of the file when both are known.
int askReplaceMember(const Archive& a, const Estring& sourceDir, const AddedFile& f, const Estring& shownName) {
    const ArchiveEntry* member = nullptr;
    for (int32_t i = 0; i < a.entries.count && !member; ++i)
        if (!(a.entries[i]->attributes & 0x10) && MemberSafety::storedName(*a.entries[i]) == f.member)
            member = a.entries[i];
    sys::FileStatus st;
    if (!member || sys::pathInfo(joinName(sourceDir, f.shown.c_str()).c_str(), st) != 0)
        return askOverwrite(shownName);
    const OverwriteFacts incoming{st.size, int64_t(sys::fromPacked(st.writeDate, st.writeTime))};
    const OverwriteFacts existing{member->size, int64_t(sys::fromPacked(member->date, member->time))};
    return askOverwrite(shownName, &incoming, &existing);
}

}  // namespace

void deleteTakenMembers(PanelState& panel) {
    Archive* a = panelArchive(panel);
    if (refuseChange(a)) return;
    const ArchiverProgram& record = archiverProgram(a->type);
    if (!kindCan(record.Delete, a->type, "delete from")) return;
    const Estring prefix = memberPrefixOf(*a);
    const std::string archiveHost = hostOf(a->fileName);
    changeOnCopy(archiveHost, {}, [&](const std::string& copy) {
        ArchiverCall call;
        call.command = record.Delete;
        call.archive = copy;
        return runArchiver(call, prefix.c_str(), panel, record, false, a);
    });
    reopenArchive(panel);
}

namespace {

// The taken entries of a libarchive panel written below the current
// directory by libarchive itself, untagged as runArchiver untags them: a
// directory brings every member below it; unsafe names go to skipped.
int extractInProcess(Archive& a, PanelState& src, const std::string& stem, const Estring& target,
                     std::vector<std::string>& skipped, std::string& error) {
    std::vector<std::string> roots;
    const bool tagged = src.taggedCount > 0;
    for (int i : entriesToTake(src)) {
        if (tagged) {
            setTag(src, i, -1);
            src.entries[i]->previouslyTagged = 1;
        }
        roots.push_back(stem + src.entries[i]->name);
    }
    const MemberSafety safety(a);
    auto taken = [&](const std::string& name) {
        for (const std::string& r : roots)
            if (name == r ||
                (name.size() > r.size() && name.compare(0, r.size(), r) == 0 && name[r.size()] == '\\'))
                return true;
        return false;
    };
    auto wanted = [&](const std::string& name) {
        if (taken(name) && safety.unsafeName(name)) {
            skipped.push_back(name);
            return false;
        }
        return taken(name);
    };
    uint64_t total = 0;  // the listing's sizes of what comes out
    for (int32_t i = 0; i < a.entries.count; ++i)
        if (!a.entries[i]->name.empty() && taken(MemberSafety::storedName(*a.entries[i])))
            total += a.entries[i]->size;
    ExtractionProgress progress(a.fileName.c_str(), target.c_str(), total);
    return extractLibarchiveMembers(a, wanted, skipped, error,
                                    [&](uint64_t done) { return progress.update(done); });
}

}  // namespace

// Extract: into a private directory in the destination, checked, then
// moved into place. The archiver runs away from the terminal; when it fails
// the message says how and what it wrote last, and whatever it wrote whole
// before that is still moved into place.
void extractToDirectory(PanelState* both, int source, const Estring& dest, bool move) {
    PanelState& src = both[source];
    for (int i = 0; i < src.count; ++i) src.entries[i]->previouslyTagged = 0;
    Archive* a = panelArchive(src);
    const bool tagged = src.taggedCount > 0;
    const Estring prefix = memberPrefixOf(*a);
    const std::string stem = stripDot(prefix.c_str());
    const std::string destHost = hostOf(dest);
    unsigned error = 0;
    const std::string tempHost =
        destHost.empty() ? std::string() : sys::makeOwnedDirectory(destHost, ".vn-extract-", &error);
    if (tempHost.empty()) {
        messageBox("Unable to create temporary directory", dest.withBackslash().c_str(), MB_OK);
        return;
    }
    const Estring temp = systemOf(tempHost);
    const ArchiverProgram& record = archiverProgram(a->type);
    std::vector<std::string> skipped;
    setCurrentPath(temp);
    sys::WatchedRun watched;
    ArchiverCall call;
    call.command = record.Extract;
    call.archive = hostOf(a->fileName);
    call.watched = &watched;
    std::string readError;  // libarchive's words when it failed
    const int code = a->readOnly() ? extractInProcess(*a, src, stem, dest, skipped, readError)
                                   : runArchiver(call, prefix.c_str(), src, record, true, a, &skipped);
    if (code == 2 && a->readOnly()) watched.stopped = true;
    setCurrentPath(dest);
    for (const std::string& removed : sys::confineTree(tempHost)) skipped.push_back(removed);

    const std::vector<int> taken = takenEntries(src, tagged);
    // What did not end cleanly may have left a file half written: each
    // member is checked against the listing before any is moved.
    std::vector<std::string> missing;
    bool whole = true;
    const bool ran = code >= 0 || watched.signal != 0;  // else it never started, and said why
    if (ran && (code != 0 || !watched.err.empty())) {
        std::vector<std::string> names;
        for (int i : taken) names.push_back(stem + src.entries[i]->name);
        const ExtractionCheck check = checkExtracted(*a, names, tempHost, skipped);
        for (const std::string& s : check.partial) missing.push_back(s.substr(stem.size()));
        if (code != 0)
            for (const std::string& s : check.missing) missing.push_back(s.substr(stem.size()));
        whole = check.partial.empty();
    }
    // How it failed, in its own words (an exit status of 0 too, when it
    // left a file half written all the same); not when the user stopped it.
    if (!watched.stopped && (code > 0 || !whole || watched.signal != 0))
        messageBox(("An error occurred extracting\n" +
                    (a->readOnly() ? readError : archiverFailureText(call, code)))
                       .c_str(),
                   a->fileName.c_str(), MB_OK);

    bool moved = code == 0 && whole;
    if (ran) {
        CopyProgress progress;
        progress.startTime = secondsNow();
        StdFile descriptions;
        std::unordered_set<std::string> known(skipped.begin(), skipped.end());
        known.insert(missing.begin(), missing.end());
        int n = 0;
        for (int i : taken) {
            const char* name = src.entries[i]->name;
            const Estring from = temp.withBackslash() + Estring(stem.c_str()) + name;
            // Left out on purpose, found missing or half written above, or
            // the archiver did not write it.
            const bool gone = known.count(stem + name) || known.count(name);
            if (gone || !sys::pathExists(from.c_str())) {
                if (!gone) missing.push_back(name);
                moved = false;
                continue;
            }
            const Estring to = dest.withBackslash() + name;
            const int r = moveItemWithPrompt(from.c_str(), to.c_str(), ++n, static_cast<int>(taken.size()),
                                             &progress, descriptions);
            if (r != 0) moved = false;
            if (r < 0 || sys::busyState.load() == 2) break;
        }
        descriptions.close();
        closeProgressWindow(progress);
    }
    sys::removeTree(tempHost);
    if (!missing.empty()) {
        std::string names;
        for (const std::string& m : missing) {
            if (names.size() > 200) {
                names += ", ...";
                break;
            }
            names += (names.empty() ? "" : ", ") + m;
        }
        messageBox("The archiver did not extract", names.c_str(), MB_OK);
    }
    showSkipped(skipped);
    if (move && moved && skipped.empty()) {
        if (tagged) restoreSelection(src);
        deleteTakenMembers(src);
    }
}

// Compress: the tagged files of a directory panel into the archive of the
// other panel. A file that would replace a member is asked about first, as a
// copy asks before it overwrites a file; the files kept out go unnamed. A
// move then deletes only the sources that the archive, read again, holds.
void addToArchive(PanelState* both, int source, bool move) {
    if (refuseChange(panelArchive(both[source ^ 1]))) return;
    PanelState& src = both[source];
    for (int i = 0; i < src.count; ++i) src.entries[i]->previouslyTagged = 0;
    PanelState& dst = both[source ^ 1];
    Archive* a = panelArchive(dst);
    const ArchiverProgram& record = archiverProgram(a->type);
    if (!kindCan(record.Compress, a->type, "add to")) return;
    const Estring sourceDir(src.path);

    struct Taken {
        const DirEntry* entry;
        std::vector<AddedFile> files;
        std::vector<bool> kept;  // not added: the member stays as it is
        bool complete;           // every file of the entry is in files
    };
    std::vector<Taken> taken;
    ChosenParts chosen;
    Estring archiveShown;
    a->displayPath(archiveShown);
    const std::map<std::string, uint64_t> before = fileMembers(*a);
    resetAnswers();
    bool anyAdded = false;
    for (int i : entriesToTake(src)) {
        Taken t{src.entries[i], {}, {}, false};
        t.files = addedFiles(sourceDir, *t.entry, t.complete);
        bool anyKept = false;
        for (const AddedFile& f : t.files) {
            int go = 1;
            if (before.count(f.member)) go = askReplaceMember(*a, sourceDir, f, joinName(archiveShown, f.shown.c_str()));
            if (go < 0) return;  // nothing has run yet
            t.kept.push_back(go == 0);
            anyKept = anyKept || go == 0;
        }
        bool adds = !anyKept;
        if (anyKept) {
            // The others are named one by one.
            std::vector<ArchiverPart>& parts = chosen[t.entry];
            for (size_t k = 0; k < t.files.size(); ++k) {
                if (t.kept[k]) continue;
                ArchiverPart p;
                p.isName = true;
                p.text = t.files[k].shown.c_str();
                p.pattern.assign(1, '!');
                parts.push_back(p);
            }
            adds = !parts.empty();
        }
        anyAdded = anyAdded || adds;
        taken.push_back(std::move(t));
    }
    if (!anyAdded) return;

    const std::string archiveHost = hostOf(a->fileName);
    const bool ok = changeOnCopy(archiveHost, {}, [&](const std::string& copy) {
        setCurrentPath(sourceDir);
        ArchiverCall call;
        call.command = record.Compress;
        call.archive = copy;
        call.names = NAMES_FILES;
        return runArchiver(call, "", src, record, false, nullptr, nullptr, &chosen);
    });
    const bool reread = reopenArchive(dst) == 0 && panelArchive(dst);
    if (!ok || !move) return;

    const std::map<std::string, uint64_t> after = reread ? fileMembers(*panelArchive(dst)) : before;
    std::string missing;
    for (const Taken& t : taken) {
        const Estring path = joinName(sourceDir, t.entry->name);
        bool whole = reread && t.complete && chosen.find(t.entry) == chosen.end();
        for (const AddedFile& f : t.files) whole = whole && memberHolds(after, f);
        if (whole) {
            if (t.entry->isDirectory()) {
                ++treeDeletionDepth();
                deleteTreeContents(path.c_str());
                --treeDeletionDepth();
            } else {
                deleteFile(path.c_str(), DELETE_SILENT);
            }
            continue;
        }
        for (size_t k = 0; k < t.files.size(); ++k) {
            if (t.kept[k]) continue;
            const AddedFile& f = t.files[k];
            if (reread && memberHolds(after, f))
                deleteFile(joinName(sourceDir, f.shown.c_str()).c_str(), DELETE_SILENT);
            else
                addShownName(missing, f.shown.c_str());
        }
        if (!t.complete) addShownName(missing, t.entry->name);
    }
    if (!missing.empty()) messageBox("Not moved: the archiver did not add", missing.c_str(), MB_OK);
}

void copyWithArchive(PanelState* both, int source, bool move) {
    PanelState& src = both[source];
    PanelState& dst = both[source ^ 1];
    Archive* sourceArchive = panelArchive(src);
    Archive* destArchive = filesShown(dst) ? panelArchive(dst) : nullptr;
    const bool extract = sourceArchive != nullptr;
    if (!extract && !destArchive) return;
    if (refuseChange(destArchive) || (move && refuseChange(sourceArchive))) return;
    const DirEntry* cursor = src.current();
    if (src.count == 0 || (src.taggedCount == 0 && (!cursor || cursor->isDotDot()))) return;

    Estring text;
    if (extract && destArchive)
        text = panelDiskDirectory(src).withBackslash();
    else if (extract)
        text = Estring(dst.path).withBackslash();
    else
        text = Estring(dst.path);
    if (!askArchiveDestination(src, extract, move, text) || text.empty()) return;

    if (!extract) {
        Estring shown;
        destArchive->displayPath(shown);
        Estring d = text;
        while (d.length() > 3 && d[d.length() - 1] == '\\') d = d.left(d.length() - 1);
        const int n = shown.length();
        const bool inside =
            compareNational(d.left(n).c_str(), shown.c_str()) == 0 && (d.length() == n || d[n] == '\\');
        if (!inside) {
            Estring newName;
            copyMoveCommand(both, source, move ? COPY_MODE_MOVE : 0, text.c_str(), newName);
            return;
        }
        if (d.length() > n) {
            messageBox("Compressing into subdirectories not supported", "", MB_OK);
            return;
        }
        if (move) {
            for (int i = 0; i < src.count; ++i) {
                const DirEntry* e = src.entries[i];
                if (!(src.taggedCount ? e->tagged : e == cursor)) continue;
                const Estring path = Estring(src.path).withBackslash() + e->name;
                if (compareNational(path.c_str(), destArchive->fileName.c_str()) == 0) {
                    messageBox("Cannot move an archive into itself", "", MB_OK);
                    return;
                }
            }
        }
    }

    Estring dest = text;
    if (extract) {
        const bool endsInSlash = dest.length() > 0 && dest[dest.length() - 1] == '\\';
        if (resolvePath(dest, &src) != 0) {
            messageBox("Invalid path", text.c_str(), MB_OK);
            return;
        }
        while (dest.length() > 3 && dest[dest.length() - 1] == '\\') dest = dest.left(dest.length() - 1);
        if (!isDirectory(dest)) {
            messageBox(endsInSlash ? "Directory does not exist" : "Destination must be a valid directory",
                       dest.c_str(), MB_OK);
            return;
        }
    }

    sys::busyState.store(1);
    for (int i = 0; i < src.count; ++i) src.entries[i]->previouslyTagged = 0;
    if (extract)
        extractToDirectory(both, source, dest, move);
    else
        addToArchive(both, source, move);
    sys::busyState.store(0);
}

void deleteMembers(PanelState& panel) {
    Archive* a = panelArchive(panel);
    if (!a || panel.count == 0) return;
    const DirEntry* cursor = panel.current();
    if (panel.taggedCount == 0 && (!cursor || cursor->isDotDot())) return;
    sys::busyState.store(1);
    for (int i = 0; i < panel.count; ++i) panel.entries[i]->previouslyTagged = 0;
    deleteTakenMembers(panel);
    sys::busyState.store(0);
}

// Returns -1 when the command does not apply to the panel, and 0 once the dialog has been shown,
// even if it was cancelled or makeArchive failed.
int compressFiles(PanelState& panel) {
    if (panel.archive || !filesShown(panel) || panel.count == 0) return -1;
    const DirEntry* cursor = panel.current();
    if (panel.taggedCount == 0 && (!cursor || cursor->isDotDot())) return -1;
    PanelState& other = otherPanel(panel);
    std::string name;
    if (other.panelType == PANEL_FILES && !other.archive)
        name = std::string(Estring(other.path).withBackslash().c_str());
    std::string base = cursor && !cursor->isDotDot() ? cursor->name : "archive";
    const size_t dot = base.rfind('.');
    // Only the last extension goes: "a.tar.gz" becomes "a.tar". A leading dot is kept, so
    // ".profile" stays whole.
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    name += base;
    // Zero-filled because string::copy writes no NUL; at most 260 bytes are copied, leaving the
    // last one as the end.
    char field[261] = {};
    name.copy(field, wholeCharsWithin(name, sizeof field - 1));  // a long name is cut between characters
    int32_t& kind = lastCompressKind();

    // The dialog is rebuilt until Enter or Esc ends it. The field and the kind live outside the
    // loop, so what was entered survives a new round.
    int key = 0;
    do {
        Dialog d(-1, -3, 60, 8, colour(COLOUR_MESSAGES));
        d.printCentred(-1, " Compress Files ");
        d.addStaticText(1, 0, "Archive Name:");
        d.addStringField(15, 0, true, field, 42, 260, ARCHIVE_NAME_HISTORY);
        static const char* const labels[ARCHIVER_COUNT] = {"ZIP", "RAR", "LHARC", "ARJ", "ACE"};
        // The label order must match the archive type numbers, because the chosen index also
        // selects the archiver and the extension in makeArchive.
        for (int i = 0; i < ARCHIVER_COUNT; ++i) d.addRadioButton(3 + i * 11, 2, i == 0, kind, i, labels[i]);
        const int ok = d.addPushButton(18, 4, true, KEY_ENTER, "OK");
        d.addPushButton(30, 4, true, KEY_ESC, "Cancel");
        // The string starts with a NUL, so its length is passed. The seven bytes line up with the
        // static text, which has no key, the name field and the five radio buttons.
        static const char hot[] = "\0nzrlac";
        d.setHotKeys(hot, 7);
        d.setDefaultButton(ok);
        key = d.run();
        if (key == KEY_ENTER) d.saveHistories();
    } while (key != KEY_ENTER && key != KEY_ESC);
    Estring target = Estring(field).trim();
    if (key != KEY_ENTER || target.empty()) return 0;
    if (resolvePath(target, &panel) != 0) {
        messageBox("Invalid path", field, MB_OK);
        return 0;
    }
    makeArchive(panel, target, kind);
    return 0;
}

int makeArchive(PanelState& panel, const Estring& target, int kind) {
    const ArchiverProgram& record = archiverProgram(kind);
    if (!kindCan(record.Compress, kind, "make")) return -1;
    static const char* const extensions[ARCHIVER_COUNT] = {".zip", ".rar", ".lzh", ".arj", ".ace"};
    // A name without an extension gets the kind's: zip and arj would add it
    // themselves, lha would make an archive named as typed.
    Estring named = target;
    if (leafOf(std::string(target.c_str())).find('.') == std::string::npos) named += extensions[kind];
    // The archive made or added to is the one of that name, never one whose
    // name differs in case.
    std::string host;
    if (sys::toHostTarget(named.c_str(), host) != 0) host.clear();
    const Estring sourceDir(panel.path);
    sys::busyState.store(1);
    for (int i = 0; i < panel.count; ++i) panel.entries[i]->previouslyTagged = 0;
    const bool ok = changeOnCopy(host, {leafOf(host) + extensions[kind]}, [&](const std::string& copy) {
        setCurrentPath(sourceDir);
        ArchiverCall call;
        call.command = record.Compress;
        call.archive = copy;
        call.names = NAMES_FILES;
        return runArchiver(call, "", panel, record, false);
    });
    sys::busyState.store(0);
    return ok ? 0 : -1;
}
