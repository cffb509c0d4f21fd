// Listing a ZIP of 100,000 members: from opening the file to the first record
// of findFirst, against `unzip -Z1 FILE | wc -l` on the same file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "archives/archive.h"
#include "platform/drives.h"

namespace {

namespace fs = std::filesystem;

const std::string& bigZip() {
    static std::string path;
    if (!path.empty()) return path;
    const fs::path dir = fs::path(VN_BINARY_DIR) / "bench-data";
    const fs::path zip = dir / "members100k.zip";
    if (!fs::exists(zip)) {
        fs::create_directories(dir / "tree");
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
BENCHMARK(BM_UnzipZ1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
