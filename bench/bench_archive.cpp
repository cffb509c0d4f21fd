// Listing a ZIP of 100,000 members: from opening the file to the first record
// of findFirst, against the floor of any reader (open the file, find the end
// record, read the central directory in one piece and walk its headers) and
// against `unzip -Z1 FILE | wc -l` on the same file.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archives/archive.h"
#include "platform/drives.h"

namespace {

namespace fs = std::filesystem;

const std::string& bigZip() {
    // Set only once the archive exists, so an empty result tells the caller that making it failed,
    // and a later call tries again. The file stays on disk and is reused by later runs.
    static std::string path;
    if (!path.empty()) return path;
    const fs::path dir = fs::path(VN_BINARY_DIR) / "bench-data";
    const fs::path zip = dir / "members100k.zip";
    if (!fs::exists(zip)) {
        fs::create_directories(dir / "tree");
        // 100 directories of 1,000 empty files give the 100,000 members; zip -r adds entries for
        // the directories too.
        const std::string make = "cd '" + (dir / "tree").string() +
                                 "' && for d in $(seq -w 0 99); do mkdir -p dir$d && (cd dir$d && seq -w 0 999 | "
                                 "sed 's/^/member_/' | xargs touch); done && zip -q -0 -r '" + zip.string() +
                                 "' . && cd .. && rm -rf tree";
        if (std::system(make.c_str()) != 0) return path;
    }
    path = zip.string();
    return path;
}

void BM_ArchiveFirstRecord(benchmark::State& state) {
    const std::string& host = bigZip();
    if (host.empty()) {
        state.SkipWithError("could not make the archive (zip missing?)");
        return;
    }
    std::string sysPath;
    sys::toSystem(host, sysPath);
    int32_t count = 0;
    for (auto _ : state) {
        // Built inside the timed loop, so each iteration opens the file anew, and destroying the
        // listing is timed as well.
        Archive a(sysPath.c_str(), nullptr);
        DirEntry* e = nullptr;
        if (a.status != 0 || a.findFirst("", &e) != 0) {
            state.SkipWithError("archive not read");
            return;
        }
        freeDirEntry(e);
        count = a.entries.count;
    }
    state.counters["members"] = count;
}
BENCHMARK(BM_ArchiveFirstRecord)->Unit(benchmark::kMillisecond)->UseRealTime();

// Joins single bytes because headers can start at any offset. The top byte is widened to unsigned
// first, as 0x80 or more shifted by 24 would not fit an int.
uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

void BM_Floor_CentralDirectoryWalk(benchmark::State& state) {
    const std::string& host = bigZip();
    if (host.empty()) {
        state.SkipWithError("could not make the archive (zip missing?)");
        return;
    }
    long members = 0;
    for (auto _ : state) {
        int fd = ::open(host.c_str(), O_RDONLY);
        off_t size = ::lseek(fd, 0, SEEK_END);
        // The end record takes 22 bytes and a comment of at most 65,535 may follow, so this window
        // reaches it whatever the comment's length.
        std::vector<unsigned char> end(size_t(std::min<off_t>(size, 65558)));
        (void)!::pread(fd, end.data(), end.size(), size - off_t(end.size()));
        size_t e = end.size() - 22;
        while (e > 0 && le32(end.data() + e) != 0x06054B50) --e;
        // Only size and offset are taken from the end record. Its 16-bit member count cannot
        // express 100,000, so the walk below counts the headers itself.
        uint64_t cdSize = le32(end.data() + e + 12), cdOffset = le32(end.data() + e + 16);
        std::vector<unsigned char> cd(cdSize);
        (void)!::pread(fd, cd.data(), cd.size(), off_t(cdOffset));
        ::close(fd);
        members = 0;
        // Each step passes the 46 fixed bytes and the name, extra field and comment. The 16-byte
        // name "dir00/member_000" with, say, 24 bytes of extra field and no comment moves on by 46
        // + 16 + 24 = 86.
        for (size_t at = 0; at + 46 <= cd.size() && le32(cd.data() + at) == 0x02014B50; ++members)
            at += 46 + le16(cd.data() + at + 28) + le16(cd.data() + at + 30) + le16(cd.data() + at + 32);
        benchmark::DoNotOptimize(members);
    }
    state.counters["members"] = double(members);
}
BENCHMARK(BM_Floor_CentralDirectoryWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnzipZ1(benchmark::State& state) {
    const std::string& host = bigZip();
    if (host.empty()) {
        state.SkipWithError("could not make the archive (zip missing?)");
        return;
    }
    const std::string cmd = "unzip -Z1 '" + host + "' | wc -l > /dev/null";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("unzip failed");
}
// Wall time is needed here because unzip and wc run as child processes, whose CPU time is not
// counted for this thread.
BENCHMARK(BM_UnzipZ1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
