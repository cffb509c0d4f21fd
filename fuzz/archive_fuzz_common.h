#pragma once
// Shared body of the archive fuzz targets: the input becomes a file, which one
// reader (or all of them, in their order) lists; then every directory that the
// listing names is listed through findFirst/findNext.
#include "foundation/user_prompt.h"
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "archives/archive.h"
#include "fuzz_temp_file.h"
#include "platform/drives.h"

namespace archive_fuzz {

inline int run(const uint8_t* data, size_t size, int onlyFormat) {
    static FuzzTempFile input("vn-fuzz-archive-");
    const std::string& path = input.systemPath;
    {
        std::ofstream out(input.host, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    setUserPrompt([](const char*, const char*, int) -> uint8_t { return 27; });
    Archive* a = onlyFormat < 0 ? new Archive(path.c_str(), nullptr)
                                : new Archive(path.c_str(), nullptr, static_cast<ArchiveType>(onlyFormat));
    uint64_t total = 0, packed = 0;
    a->totals(total, packed);
    for (int32_t i = -1; i < a->entries.count && i < 2000; ++i) {
        const char* dir = i < 0 ? "" : a->entries[i]->path.c_str();
        DirEntry* e = nullptr;
        if (a->findFirst(dir, &e) != 0) continue;
        do {
            freeDirEntry(e);
        } while (a->findNext(&e) == 0);
    }
    delete a;
    return 0;
}

}  // namespace archive_fuzz
