#pragma once
// Shared body of the archive fuzz targets: one reader (or all of them, in their
// order) lists the input, then every directory that the listing names is listed
// once through findFirst/findNext. The single-format targets read the input from
// memory; the target of all readers writes it to a file, so that the file path
// and the read-ahead worker stay fuzzed too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "archives/archive.h"
#include "archives/member_safety.h"
#include "foundation/user_prompt.h"
#include "fuzz_temp_file.h"

namespace archive_fuzz {

// Messages are answered with Esc.
inline uint8_t dropMessage(const char*, const char*, int) { return 27; }

// A member whose stored name climbs out (a ".." component, with either
// separator) or is absolute must be one that extraction refuses.
inline void checkSafety(const Archive& a) {
    const MemberSafety safety(a);
    for (int32_t i = 0; i < a.entries.count; ++i) {
        const ArchiveEntry& e = *a.entries[i];
        const std::string stored = MemberSafety::storedName(e);
        bool climbs = !stored.empty() && (stored[0] == '\\' || stored[0] == '/' || (stored.size() >= 2 && stored[1] == ':'));
        for (size_t at = 0; at <= stored.size() && !climbs;) {
            size_t end = stored.find_first_of("\\/", at);
            if (end == std::string::npos) end = stored.size();
            climbs = stored.compare(at, end - at, "..") == 0 && end - at == 2;
            at = end + 1;
        }
        if (climbs && !safety.unsafe(e)) std::abort();
        if (e.outside && !safety.unsafe(e)) std::abort();  // one not listed is never extracted either
    }
}

inline void listEverything(Archive* a) {
    checkSafety(*a);
    uint64_t total = 0, packed = 0;
    a->totals(total, packed);
    // Each directory once: members of one directory share their path.
    std::set<std::string> listed;
    for (int32_t i = -1; i < a->entries.count && listed.size() < 2000; ++i) {
        const char* dir = i < 0 ? "" : a->entries[i]->path.c_str();
        if (!listed.insert(dir).second) continue;
        DirEntry* e = nullptr;
        if (a->findFirst(dir, &e) != 0) continue;
        do {
            freeDirEntry(e);
        } while (a->findNext(&e) == 0);
    }
    delete a;
}

inline int fromMemory(const uint8_t* data, size_t size, ArchiveType onlyFormat) {
    setUserPrompt(dropMessage);
    listEverything(new Archive(data, size, "fuzz.arc", onlyFormat));
    return 0;
}

inline int fromFile(const uint8_t* data, size_t size) {
    static FuzzTempFile input("vn-fuzz-archive-");
    {
        std::ofstream out(input.host, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    setUserPrompt(dropMessage);
    listEverything(new Archive(input.systemPath.c_str(), nullptr));
    return 0;
}

}  // namespace archive_fuzz
