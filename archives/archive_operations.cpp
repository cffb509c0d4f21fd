// The archive operations. Every archiver run goes through runArchiverCall
// (archiver_command.h), which keeps names from becoming commands or
// options. What is written here is where the files go: an extraction lands
// in a new directory of mode 0700 (inside the destination, so that the moves
// into place are renames), is checked by confineTree (and, after a run that
// did not end cleanly, against the listing's sizes: extraction_check.h),
// moved with the copy engine (which asks before overwriting) and removed;
// an archive is changed on a copy in a private directory beside it, renamed
// over it on success.
#include "archives/archive_operations.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "archives/archive.h"
#include "archives/archiver_command.h"
#include "archives/archive_support.h"
#include "archives/extraction_check.h"
#include "archives/extraction_progress.h"
#include "archives/libarchive_reader.h"
#include "archives/member_safety.h"
#include "commands/macros.h"
#include "dialogs/message_box.h"
#include "dialogs/message_lines.h"
#include "fileops/copy_engine.h"
#include "fileops/delete.h"
#include "fileops/descriptions.h"
#include "foundation/config.h"
#include "foundation/os_services.h"
#include "foundation/std_file.h"
#include "foundation/user_prompt.h"
#include "panels/dir_entry.h"
#include "panels/panel_state.h"
#include "panels/panel_tags.h"
#include "panels/resolve_path.h"
#include "platform/break_state.h"
#include "platform/drives.h"
#include "platform/private_dir.h"
#include "platform/process.h"

using namespace archive_support;

namespace {

constexpr int commandLimit = 1020;

// Runs fn with the current directory at dir, then goes back.
template <typename Fn>
int inDirectory(const Estring& dir, Fn fn) {
    Estring saved;
    currentDirectory(saved, 0);
    setCurrentPath(dir);
    const int r = fn();
    if (!saved.empty()) setCurrentPath(saved);
    return r;
}

// Runs the call: 0 for success (an exit code up to the tolerated one), else
// the exit code (-1 not run).
int runChecked(const ArchiverCall& call) {
    int tolerated = 0;
    const int code = runArchiverCall(call, tolerated);
    return code >= 0 && code <= tolerated ? 0 : code;
}

// The file member of that stored name, or with `directories` a directory
// member too.
const ArchiveEntry* findMember(const Archive& a, const std::string& stored, bool directories = false) {
    for (int32_t i = 0; i < a.entries.count; ++i) {
        const ArchiveEntry* e = a.entries[i];
        if ((directories || !e->name.empty()) && MemberSafety::storedName(*e) == stored) return e;
    }
    return nullptr;
}

Archive* panelArchive(PanelState& p) { return static_cast<Archive*>(p.archive); }

// arj reads "*" and "?" in a member name as a pattern that reaches other
// members too. Told "-#", it takes members' numbers instead, so a call with
// such a name names all its members by number. False, after a message, when
// a member has no number or a part is a pattern of ours.
bool numberArjMembers(const Archive& a, ArchiverCall& call, std::vector<ArchiverPart>& parts) {
    if (a.type != ARCHIVE_ARJ || call.names != NAMES_MEMBERS) return true;
    bool wild = false;
    for (const ArchiverPart& p : parts)
        wild = wild || (p.isName && p.text.find_first_of("*?") != std::string::npos);
    if (!wild) return true;
    std::vector<ArchiverPart> numbers;
    for (const ArchiverPart& p : parts) {
        if (!p.isName) continue;
        std::string stored = stripDot(p.text);
        if (!stored.empty() && stored.back() == '\\') stored.pop_back();
        const ArchiveEntry* m = p.pattern == "!" ? findMember(a, stored, true) : nullptr;
        if (!m || m->ordinal == 0) {
            messageBox("Unable to name the member exactly", p.text.c_str(), MB_OK);
            return false;
        }
        ArchiverPart n;
        n.text = std::to_string(m->ordinal);
        numbers.push_back(n);
    }
    call.command = call.command + " -#";
    parts = std::move(numbers);
    return true;
}

// extractStoredMember for a libarchive format: the one member written by
// libarchive into the archive's temporary directory (tempHost).
Estring extractWithLibarchive(Archive& a, const std::string& member, const std::string& onDisk,
                              const std::string& tempHost) {
    std::vector<std::string> skipped;
    std::string error;
    const ArchiveEntry* entry = findMember(a, onDisk);
    ExtractionProgress progress(std::string(a.fileName.withBackslash().c_str()) + member, a.tempDir.c_str(),
                                entry ? entry->size : 0);
    const int code = inDirectory(a.tempDir, [&] {
        return extractLibarchiveMembers(
            a, [&](const std::string& name) { return name == onDisk; }, skipped, error,
            [&](uint64_t done) { return progress.update(done); });
    });
    sys::confineTree(tempHost);
    const Estring copy = a.tempDir.withBackslash() + onDisk.c_str();
    if (code != 0 || !skipped.empty() || !sys::pathExists(copy.c_str())) {
        if (code == 1) {
            a.reportError(("An error occurred extracting\n" + error).c_str(),
                          (member + " from " + a.fileName.c_str()).c_str(), 0);
        } else if (!skipped.empty()) {
            showSkipped(skipped);
        }
        a.extractedMember = "";
        releaseArchiveTemp(a);
        return Estring();
    }
    pathDateTime(copy, a.extractedDate, a.extractedTime);
    sys::fileStamp(hostOf(copy), a.extractedStamp);
    return copy;
}

}  // namespace

int32_t& lastCompressKind() {
    static int32_t kind = 0;
    return kind;
}

int runArchiver(const ArchiverCall& prefix, const char* memberPrefix, PanelState& panel,
                const ArchiverProgram& record, bool extracting, const Archive* scope,
                std::vector<std::string>* skipped, const ChosenParts* chosen) {
    const std::string listSwitch =
        (extracting ? record.ExtractListfileSwitch : record.CompressListfileSwitch).c_str();
    const std::string dirSpec = (extracting ? record.ExtractDirSpec : record.CompressDirSpec).c_str();
    MemberSafety* safety = scope ? new MemberSafety(*scope) : nullptr;
    const std::string stem = stripDot(memberPrefix ? memberPrefix : "");
    // A directory member is named to the extractors as the archive stores it:
    // ZIP and LHA names end in "\\", the others' do not, and unrar-free and
    // arj match names exactly.
    const bool storedWithEnd = scope && (scope->type == ARCHIVE_ZIP || scope->type == ARCHIVE_LHA);
    const std::string directoryEnd = !extracting || storedWithEnd ? "\\" : "";

    // The parts for one entry.
    bool expanded = false;
    auto partsOf = [&](const DirEntry& e) {
        std::vector<ArchiverPart> parts;
        if (e.isDotDot()) return parts;
        const std::string stored = stem + e.name;
        if (safety && !e.isDirectory() && extracting && safety->unsafeName(stored)) {
            if (skipped) skipped->push_back(stored);
            return parts;
        }
        // Members one by one: for an empty dirSpec, always when deleting (the
        // archivers' patterns differ in how they reach subdirectories), and
        // when a member of the directory must be left out.
        if (safety && e.isDirectory() && (dirSpec.empty() || !extracting || safety->unsafeUnder(stored))) {
            expanded = true;
            for (const ArchiveEntry* m : safety->membersUnder(stored)) {
                const bool dir = (m->attributes & 0x10) || m->name.empty();
                const std::string name = MemberSafety::storedName(*m);
                // A directory comes out with the members below it; an empty
                // one only when its own member is named.
                if (extracting && dir && !safety->emptyDirectory(name)) continue;
                if (extracting && safety->unsafe(*m)) {
                    if (skipped) skipped->push_back(name);
                    continue;
                }
                ArchiverPart p;
                p.isName = true;
                p.text = (m->dotPrefix ? ".\\" : "") + name + (dir ? directoryEnd : "");
                p.pattern.assign(1, '!');
                parts.push_back(p);
            }
            // The directory's own member, when it has one, goes last; an
            // extraction names it only when nothing below it was named.
            if (!extracting || parts.empty())
                for (int32_t i = 0; i < scope->entries.count; ++i) {
                    const ArchiveEntry* m = scope->entries[i];
                    if (m->name.empty() && MemberSafety::storedName(*m) == stored) {
                        ArchiverPart p;
                        p.isName = true;
                        p.text = (m->dotPrefix ? ".\\" : "") + stored + directoryEnd;
                        p.pattern.assign(1, '!');
                        parts.push_back(p);
                    }
                }
            return parts;
        }
        return archiverArgument(e, memberPrefix, dirSpec.c_str());
    };

    ArchiverCall base = prefix;
    int result = 0;
    auto run = [&](const std::vector<ArchiverPart>& parts) {
        ArchiverCall call = base;
        call.parts.insert(call.parts.end(), parts.begin(), parts.end());
        const int code = runChecked(call);
        if (code != 0) result = code;
        return code;
    };

    std::vector<int> taken;
    if (panel.taggedCount == 0) {
        if (panel.current()) taken.push_back(panel.currentIndex());
    } else {
        for (int i = 0; i < panel.count; ++i)
            if (panel.entries[i]->tagged) taken.push_back(i);
    }

    // Every part, the entries untagged as they are taken.
    std::vector<ArchiverPart> all;
    std::vector<bool> ofDirectory;  // the part names a directory
    const bool tagged = panel.taggedCount > 0;
    for (int i : taken) {
        DirEntry& e = *panel.entries[i];
        if (tagged) {
            setTag(panel, i, -1);
            e.previouslyTagged = 1;
        }
        const auto picked = chosen ? chosen->find(&e) : ChosenParts::const_iterator();
        if (chosen && picked != chosen->end()) {
            expanded = expanded || !picked->second.empty();
            for (const ArchiverPart& p : picked->second) {
                all.push_back(p);
                ofDirectory.push_back(false);
            }
            continue;
        }
        for (ArchiverPart& p : partsOf(e)) {
            all.push_back(std::move(p));
            ofDirectory.push_back(e.isDirectory());
        }
    }
    delete safety;
    safety = nullptr;
    if (all.empty()) return 0;
    if (scope && !numberArjMembers(*scope, base, all)) return -1;
    const bool byNumber = base.command.length() != prefix.command.length();

    auto runAll = [&](const std::vector<ArchiverPart>& given) {
        // A list file holds one name a line: a name with a line break in it
        // would become other names there, so it goes on a command line.
        std::vector<ArchiverPart> named = given, listed;
        if (!listSwitch.empty() && (tagged || expanded) && !byNumber) {
            named.clear();
            for (const ArchiverPart& p : given)
                (listFileLine(p, prefix.names).find_first_of("\r\n") == std::string::npos ? listed : named)
                    .push_back(p);
        }
        if (!listed.empty()) {
            Estring listName;
            if (tempFileName(listName) != 0) {
                messageBox("Unable to create temporary file", tempDirectory().c_str(), MB_OK);
                return -1;
            }
            const std::string listHost = hostOf(listName);
            {
                std::ofstream out(listHost, std::ios::binary | std::ios::trunc);
                for (const ArchiverPart& p : listed) out << listFileLine(p, prefix.names) << '\n';
            }
            std::vector<ArchiverPart> parts(2);
            parts[0].text = listSwitch;
            parts[0].ours = false;
            parts[1].text = listHost;
            parts[1].glued = listSwitch.back() != ' ';
            run(parts);
            deleteFile(listName.c_str(), DELETE_SILENT_ALL);
            if (result != 0 || named.empty()) return result;
        }

        // Runs of command lines below the limit; a failed run ends the command.
        const size_t prefixLength = std::strlen(base.command.c_str()) + base.archive.size() + 2;
        std::vector<ArchiverPart> batch;
        size_t length = prefixLength;
        for (const ArchiverPart& p : named) {
            const size_t add = partWord(p).size() + 1;
            if (!batch.empty() && length + add >= commandLimit) {
                if (run(batch) != 0) return result;
                batch.clear();
                length = prefixLength;
            }
            batch.push_back(p);
            length += add;
        }
        if (!batch.empty()) run(batch);
        return result;
    };

    // arj's -r looks for each name given in every subdirectory too, and it
    // reads "*" and "?" in names as patterns. Files go in a run without -r,
    // directories after it; a file named with a pattern character is
    // refused before anything runs.
    if (prefix.names == NAMES_FILES && archiverKey(prefix.command) == "arj") {
        std::vector<ArchiverPart> files, dirs;
        for (size_t i = 0; i < all.size(); ++i) {
            if (!ofDirectory[i] && hostNameOfFile(all[i].text).find_first_of("*?") != std::string::npos) {
                messageBox("Unable to name the file exactly", all[i].text.c_str(), MB_OK);
                return -1;
            }
            (ofDirectory[i] ? dirs : files).push_back(all[i]);
        }
        std::string flat, word;
        std::istringstream words(prefix.command.c_str());
        while (words >> word)
            if (word != "-r" && word != "-R") flat += (flat.empty() ? "" : " ") + word;
        if (!files.empty()) {
            base.command = Estring(flat.c_str());
            if (runAll(files) != 0) return result;
        }
        base.command = prefix.command;
        return dirs.empty() ? result : runAll(dirs);
    }
    return runAll(all);
}

Estring extractMember(Archive& a, const char* name) {
    std::string inner = a.currentDir.c_str();
    if (!inner.empty()) inner += '\\';
    inner += name;
    return extractStoredMember(a, inner.c_str());
}

Estring extractStoredMember(Archive& a, const char* innerPath) {
    const ArchiveEntry* entry = findMember(a, innerPath);
    std::string member = innerPath;
    if (entry && entry->dotPrefix) member = ".\\" + member;
    const std::string onDisk = stripDot(member);
    if (!a.tempDir.empty() && compareNational(a.extractedMember.c_str(), member.c_str()) == 0) {
        const Estring copy = a.tempDir.withBackslash() + onDisk.c_str();
        if (sys::pathExists(copy.c_str())) return copy;
    }
    if (!a.tempDir.empty()) releaseArchiveTemp(a);

    MemberSafety safety(a);
    if (safety.unsafeName(onDisk)) {
        showSkipped({onDisk});
        return Estring();
    }
    const std::string root = sys::privateTempDirectory();
    const std::string tempHost = root.empty() ? std::string() : sys::makePrivateDirectory(root, "arc-");
    if (tempHost.empty()) {
        messageBox("Unable to create temporary directory", root.c_str(), MB_OK);
        return Estring();
    }
    a.tempDir = systemOf(tempHost);
    a.extractedMember = member.c_str();

    if (a.readOnly()) return extractWithLibarchive(a, member, onDisk, tempHost);
    const ArchiverProgram& record = archiverProgram(a.type);
    ArchiverCall call;
    call.command = record.Extract;
    call.archive = hostOf(a.fileName);
    ArchiverPart part;
    part.isName = true;
    part.text = member;
    part.pattern.assign(1, '!');
    call.parts.push_back(part);
    if (!numberArjMembers(a, call, call.parts)) {
        a.extractedMember = "";
        return Estring();
    }
    sys::WatchedRun watched;
    call.watched = &watched;
    const int code = inDirectory(a.tempDir, [&] { return runChecked(call); });
    sys::confineTree(tempHost);
    const Estring copy = a.tempDir.withBackslash() + onDisk.c_str();
    // A copy the archiver may have left half written is no copy to view or edit.
    const bool partial =
        (code != 0 || !watched.err.empty()) && !checkExtracted(a, {onDisk}, tempHost, {}).partial.empty();
    if (code != 0 || partial || !sys::pathExists(copy.c_str())) {
        char text[600];
        std::snprintf(text, sizeof text, "%s to %s (%d)", member.c_str(), a.tempDir.c_str(), code);
        std::string message = "An error occurred extracting";
        if (code > 0 || partial || (watched.signal != 0 && !watched.stopped))
            message += "\n" + archiverFailureText(call, code);
        a.reportError(message.c_str(), text, 0);
        // What it wrote is nobody's copy: it goes now, not when the archive is left.
        a.extractedMember = "";
        releaseArchiveTemp(a);
        return Estring();
    }
    pathDateTime(copy, a.extractedDate, a.extractedTime);
    sys::fileStamp(hostOf(copy), a.extractedStamp);
    return copy;
}

bool updateMember(Archive& a) {
    if (a.tempDir.empty() || a.extractedMember.empty()) return true;
    const std::string onDisk = stripDot(a.extractedMember.c_str());
    const Estring copy = a.tempDir.withBackslash() + onDisk.c_str();
    sys::FileStamp now;
    uint16_t date = 0, time = 0;
    const unsigned error = pathDateTime(copy, date, time);
    if (error != 0 || !sys::fileStamp(hostOf(copy), now)) {
        a.reportError("Error reading file time stamp", systemMessageText(error ? error : 2).c_str(), 0);
        return false;
    }
    if (now == a.extractedStamp) return true;

    const ArchiverProgram& record = archiverProgram(a.type);
    int code = -1;
    if (!refuseChange(&a) && kindCan(record.Compress, a.type, "add to")) {
        const bool changed = changeOnCopy(hostOf(a.fileName), {}, [&](const std::string& work) {
            ArchiverCall call;
            call.command = record.Compress;
            call.archive = work;
            call.names = NAMES_FILES;
            ArchiverPart part;
            part.isName = true;
            part.text = onDisk;
            part.pattern.assign(1, '!');
            call.parts.push_back(part);
            code = inDirectory(a.tempDir, [&] { return runChecked(call); });
            return code;
        });
        if (code == 0 && !changed) code = -1;
        if (code != 0) {
            char text[600];
            std::snprintf(text, sizeof text, "%s to %s (%d)", a.extractedMember.c_str(), a.fileName.c_str(),
                          code);
            a.reportError("An error occurred updating", text, 0);
        }
    }
    if (code != 0) {
        // The edit is not lost: the copy stays where it is.
        messageBox("The edited copy is kept in", copy.c_str(), MB_OK);
        a.tempDir = "";
        a.extractedMember = "";
        return false;
    }
    a.extractedStamp = now;
    a.extractedDate = date;
    a.extractedTime = time;
    return true;
}

void putBackEditedMember(PanelState& panel) {
    Archive* a = panelArchive(panel);
    if (!a || a->tempDir.empty() || a->extractedMember.empty()) return;
    const sys::FileStamp before = a->extractedStamp;
    const bool done = updateMember(*a);
    if (done && !(a->extractedStamp == before)) reopenArchive(panel);
}

void releaseArchiveTemp(Archive& a) {
    if (a.tempDir.empty()) return;
    updateMember(a);
    if (!a.tempDir.empty()) {
        const std::string host = hostOf(a.tempDir);
        if (!host.empty()) sys::removeTree(host);
    }
    a.tempDir = "";
    a.extractedMember = "";
}

int reopenArchive(PanelState& panel) {
    Archive* old = panelArchive(panel);
    if (!old) return 0;
    const Estring file = old->fileName;
    Archive* parent = old->parent;
    Estring shown;
    old->displayPath(shown);
    delete old;
    panel.archive = parent;
    Archive* fresh = new Archive(file.c_str(), parent);
    if (fresh->status != 0) {
        delete fresh;
        // The panel goes to the directory that held the archive.
        const int cut = shown.findLast('\\');
        Estring up = cut > 2 ? shown.left(cut) : shown.left(3);
        panel.setPath(up.c_str());
        return -1;
    }
    panel.archive = fresh;
    return 0;
}

uint64_t directoryTotals(Archive& a, const char* dir, uint64_t& files, uint64_t& directories) {
    const std::string base = dir ? dir : "";
    const std::string lead = base.empty() ? std::string() : base + "\\";
    uint64_t bytes = 0;
    std::string lastPath = "\x01";
    for (int32_t i = 0; i < a.entries.count; ++i) {
        const ArchiveEntry* e = a.entries[i];
        const std::string path = e->path.c_str();
        if (!base.empty() && path != base && path.compare(0, lead.size(), lead) != 0) continue;
        if (path != lastPath && path != base) {
            ++directories;
            lastPath = path;
        }
        if (!(e->attributes & 0x10) && !e->name.empty()) {
            ++files;
            bytes += e->size;
        }
    }
    return bytes;
}

uint64_t archiveDirectoryTotals(ListingSource& archive, const char* dir, uint64_t& files,
                                uint64_t& directories) {
    Archive* a = dynamic_cast<Archive*>(&archive);
    return a ? directoryTotals(*a, dir, files, directories) : 0;
}

ListingSource* openArchiveFile(const char* file, ListingSource* outer) {
    Archive* a = new Archive(file, static_cast<Archive*>(outer));
    if (a->status != 0) {
        delete a;
        return nullptr;
    }
    showOutsideMembers(*a);
    return a;
}

ListingSource* openMemberArchive(ListingSource& outer, const char* innerPath) {
    Archive* a = dynamic_cast<Archive*>(&outer);
    if (!a || !findMember(*a, innerPath)) return nullptr;
    // The listing's current directory is the one holding the member, so
    // that the nested archive's path runs through it.
    std::string dir = innerPath;
    const size_t cut = dir.rfind('\\');
    dir = cut == std::string::npos ? std::string() : dir.substr(0, cut);
    DirEntry* first = nullptr;
    a->findFirst(dir.c_str(), &first);
    if (first && a->allocateEntries) freeDirEntry(first);
    const Estring copy = extractStoredMember(*a, innerPath);
    if (copy.empty()) return nullptr;
    return openArchiveFile(copy.c_str(), a);
}
