#include "archives/member_safety.h"

#include "archives/archive.h"

MemberSafety::MemberSafety(const Archive& a) : archive(a) {
    for (int32_t i = 0; i < a.entries.count; ++i) {
        const ArchiveEntry* e = a.entries[i];
        const std::string stored = storedName(*e);
        if (!(e->attributes & 0x10) && !e->name.empty()) files.insert(stored);
        if (e->rooted) rooted.insert(stored);
        // Its directories, up to one a member before it has filled already.
        for (size_t cut = stored.rfind('\\'); cut != std::string::npos && cut > 0;
             cut = stored.rfind('\\', cut - 1))
            if (!filled.insert(stored.substr(0, cut)).second) break;
    }
}

std::string MemberSafety::storedName(const ArchiveEntry& e) {
    std::string s = e.path.c_str();
    if (!e.name.empty()) {
        if (!s.empty()) s += '\\';
        s += e.name.c_str();
    }
    return s;
}

bool MemberSafety::leadsOutside(std::string_view stored) {
    if (stored.empty()) return false;
    if (stored[0] == '\\' || (stored.size() >= 2 && stored[1] == ':')) return true;
    // One pass: a component that is exactly "..".
    size_t start = 0;
    for (size_t i = 0; i <= stored.size(); ++i) {
        if (i < stored.size() && stored[i] != '\\') continue;
        if (i - start == 2 && stored[start] == '.' && stored[start + 1] == '.') return true;
        start = i + 1;
    }
    return false;
}

bool MemberSafety::unsafeName(const std::string& stored) const {
    if (stored.empty()) return false;
    if (leadsOutside(stored) || rooted.count(stored)) return true;
    // A directory on the way that is also stored as a file (or link).
    for (size_t end = stored.find('\\'); end != std::string::npos; end = stored.find('\\', end + 1))
        if (files.count(stored.substr(0, end))) return true;
    return false;
}

// A member left out of the listing because its name leads outside is never
// extracted either, whatever the split of its name made of it.
bool MemberSafety::unsafe(const ArchiveEntry& e) const { return e.outside || unsafeName(storedName(e)); }

std::vector<const ArchiveEntry*> MemberSafety::membersUnder(const std::string& dir) const {
    std::vector<const ArchiveEntry*> out;
    // The added separator keeps "ab\x" out of the results for "a".
    const std::string lead = dir + "\\";
    for (int32_t i = 0; i < archive.entries.count; ++i) {
        const ArchiveEntry* e = archive.entries[i];
        const std::string s = storedName(*e);
        if (s.compare(0, lead.size(), lead) == 0) out.push_back(e);
    }
    return out;
}

bool MemberSafety::unsafeUnder(const std::string& dir) const {
    for (const ArchiveEntry* e : membersUnder(dir))
        if (unsafe(*e)) return true;
    return false;
}
