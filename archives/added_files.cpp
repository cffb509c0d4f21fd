/*
 * Builds both sides of a comparison between files on disk and an archive's listing. addedFiles
 * resolves the entry and, for a directory, lets walk recurse below it, extending the member name
 * and the shown path in step. fileMembers turns the listing into a map keyed by
 * MemberSafety::storedName, and memberHolds looks a file up there by its member name.
 */
#include "archives/added_files.h"

#include "archives/archive.h"
#include "archives/archive_support.h"
#include "archives/member_safety.h"
#include "fileops/file_item.h"
#include "panels/dir_entry.h"
#include "platform/file_tree.h"

namespace {

// Appends to out what lies below dir. On false, out still holds whatever could be read.
bool walk(const sys::FileRef& dir, const std::string& member, const Estring& shown, std::vector<AddedFile>& out) {
    std::vector<sys::RefEntry> entries;
    if (sys::listRef(dir, entries) != 0) return false;
    bool complete = true;
    for (const sys::RefEntry& e : entries) {
        const sys::FileRef ref = sys::childRef(dir, e.hostName);
        const std::string m = member + "\\" + e.hostName;
        const Estring s = joinName(shown, e.name.c_str());
        if (e.kind == sys::KIND_DIRECTORY) {
            // The recursive call stands first, so an earlier failure does not short-circuit it and
            // skip this directory.
            complete = walk(ref, m, s, out) && complete;
            continue;
        }
        AddedFile f;
        f.member = m;
        f.shown = s;
        sys::RefInfo info;
        // If refInfo fails, the file is still listed, but with regular false, so memberHolds
        // compares just its name.
        if (sys::refInfo(ref, info) == 0 && info.kind == sys::KIND_FILE) {
            f.regular = true;
            f.size = info.size;
        }
        out.push_back(f);
    }
    return complete;
}

}  // namespace

std::vector<AddedFile> addedFiles(const Estring& sourceDir, const DirEntry& entry, bool& complete) {
    std::vector<AddedFile> out;
    complete = false;
    const Estring path = joinName(sourceDir, entry.name);
    sys::FileRef ref;
    if (sys::resolveRef(path.c_str(), ref) != 0) return out;
    const std::string host = archive_support::hostOf(path);
    if (host.empty()) return out;
    const std::string leaf = host.substr(host.rfind('/') + 1);  // a host name may hold "\\"
    sys::RefInfo info;
    if (sys::refInfo(ref, info) != 0) return out;
    if (info.kind == sys::KIND_DIRECTORY) {
        complete = walk(ref, leaf, Estring(entry.name), out);
        return out;
    }
    complete = true;
    AddedFile f;
    f.member = leaf;
    f.shown = entry.name;
    f.regular = info.kind == sys::KIND_FILE;
    f.size = info.size;
    out.push_back(f);
    return out;
}

std::map<std::string, uint64_t> fileMembers(const Archive& a) {
    std::map<std::string, uint64_t> out;
    for (int32_t i = 0; i < a.entries.count; ++i) {
        const ArchiveEntry* e = a.entries[i];
        // Of two members with the same stored name, the later one in the list sets the size.
        if (!(e->attributes & 0x10) && !e->name.empty()) out[MemberSafety::storedName(*e)] = e->size;
    }
    return out;
}

bool memberHolds(const std::map<std::string, uint64_t>& members, const AddedFile& f) {
    const auto found = members.find(f.member);
    return found != members.end() && (!f.regular || found->second == f.size);
}
