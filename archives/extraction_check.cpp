#include "archives/extraction_check.h"

#include <unordered_map>
#include <unordered_set>

#include "archives/archive.h"
#include "archives/member_safety.h"
#include "platform/file_tree.h"

namespace {

// Whether a stored name is a taken entry or lies below one.
bool isTaken(const std::string& stored, const std::unordered_set<std::string>& taken) {
    if (taken.count(stored)) return true;
    for (size_t cut = stored.find('\\'); cut != std::string::npos; cut = stored.find('\\', cut + 1))
        if (taken.count(stored.substr(0, cut))) return true;
    return false;
}

// The file a member was written to below root, each component named as
// the panels would name it.
sys::FileRef memberFile(const std::string& root, const std::string& stored) {
    sys::FileRef file{root};
    size_t start = 0;
    for (;;) {
        const size_t cut = stored.find('\\', start);
        file = sys::childRefNamed(file, stored.substr(start, cut == std::string::npos ? cut : cut - start));
        if (cut == std::string::npos) return file;
        start = cut + 1;
    }
}

}  // namespace

ExtractionCheck checkExtracted(const Archive& a, const std::vector<std::string>& taken,
                               const std::string& stagingHost, const std::vector<std::string>& skipped) {
    const std::unordered_set<std::string> takenSet(taken.begin(), taken.end());
    // Left out by the archiver call or removed afterwards (those are named
    // with "/").
    std::unordered_set<std::string> skippedSet;
    for (std::string s : skipped) {
        for (char& c : s)
            if (c == '/') c = '\\';
        skippedSet.insert(std::move(s));
    }
    // Each member once, with every size it is listed at (a name stored twice
    // is written by whichever copy the archiver took last).
    struct Member {
        std::string stored;
        std::vector<uint64_t> sizes;
    };
    std::vector<Member> members;
    std::unordered_map<std::string, size_t> index;
    for (int32_t i = 0; i < a.entries.count; ++i) {
        const ArchiveEntry* e = a.entries[i];
        if ((e->attributes & 0x10) || e->name.empty()) continue;
        std::string stored = MemberSafety::storedName(*e);
        if (!isTaken(stored, takenSet) || skippedSet.count(stored)) continue;
        auto [at, added] = index.emplace(stored, members.size());
        if (added) members.push_back({std::move(stored), {}});
        members[at->second].sizes.push_back(e->size);
    }

    ExtractionCheck result;
    for (const Member& m : members) {
        const sys::FileRef file = memberFile(stagingHost, m.stored);
        sys::RefInfo info;
        if (sys::refInfo(file, info) != 0) {
            result.missing.push_back(m.stored);
            continue;
        }
        if (info.kind != sys::KIND_FILE) continue;  // a link is as long as its target's name
        bool whole = false;
        for (uint64_t size : m.sizes) whole = whole || size == info.size;
        if (whole) continue;
        sys::deleteRef(file, true, false);
        result.partial.push_back(m.stored);
    }
    return result;
}
