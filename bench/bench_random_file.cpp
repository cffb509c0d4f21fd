// RandomFile byte walks over a 1 GB file, forwards and backwards, against a
// plain loop of 16 KiB reads that touches every byte.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/drives.h"
#include "platform/files.h"
#include "viewer/random_file.h"

namespace {

namespace fs = std::filesystem;
constexpr uint64_t fileSize = 1ull << 30;

// Returns the path in the form the sys calls take, converted once and then remembered. The file
// stays in the build directory, so later runs need not write it again.
const std::string& bigFile() {
    static std::string sysPath;
    if (!sysPath.empty()) return sysPath;
    const fs::path dir = fs::path(VN_BINARY_DIR) / "bench-data";
    const fs::path file = dir / "random1g.bin";
    // The size check also replaces a file that an interrupted run left too short.
    if (!fs::exists(file) || fs::file_size(file) != fileSize) {
        fs::create_directories(dir);
        std::vector<char> chunk(1 << 20);
        std::mt19937 rng(1);
        for (char& c : chunk) c = static_cast<char>(rng());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (uint64_t i = 0; i < fileSize / chunk.size(); ++i) {
            // Flips one bit of another byte for each of the 1024 chunks, so neighbouring chunks
            // differ without new random data: chunk 5 differs from chunk 4 in byte 5 alone.
            chunk[i % chunk.size()] ^= 1;
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        }
    }
    sys::toSystem(file.string(), sysPath);
    return sysPath;
}

void BM_RandomFileForward(benchmark::State& state) {
    // Opened once for all passes, so readAheadHits adds up over them.
    RandomFile f(bigFile().c_str(), 0);
    uint64_t sum = 0;
    for (auto _ : state) {
        for (uint64_t i = 0; i < f.length; ++i) sum += static_cast<unsigned>(f.byteAt(i));
        // Keeps the compiler from dropping the walk as unused work.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.length));
    state.counters["readAheadHits"] = f.readAheadHits;
}
BENCHMARK(BM_RandomFileForward)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_RandomFileBackward(benchmark::State& state) {
    RandomFile f(bigFile().c_str(), 0);
    uint64_t sum = 0;
    for (auto _ : state) {
        // The test comes before the decrement takes effect in the body, so the unsigned index runs
        // from length - 1 down to 0 and an empty file gives no step.
        for (uint64_t i = f.length; i-- > 0;) sum += static_cast<unsigned>(f.byteAt(i));
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.length));
    state.counters["readAheadHits"] = f.readAheadHits;
}
BENCHMARK(BM_RandomFileBackward)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The floor for the two walks: the same file read in blocks of RandomFile::blockSize, with each
// byte added up.
void BM_PlainReadLoop(benchmark::State& state) {
    sys::FileHandle h = 0;
    if (sys::openFile(bigFile(), sys::OPEN_ACTION_OPEN_IF_EXISTS, sys::OPEN_ACCESS_READONLY | sys::OPEN_SHARE_DENYNONE, h) != 0) {
        state.SkipWithError("open failed");
        return;
    }
    std::vector<unsigned char> buf(RandomFile::blockSize);
    uint64_t sum = 0;
    for (auto _ : state) {
        uint64_t at = 0;
        // Without going back to the start, the second pass would find the end of the file at once.
        sys::seekFile(h, 0, sys::FILE_BEGIN, at);
        for (;;) {
            uint32_t got = 0;
            // Zero bytes read means the end of the file; an error ends the pass too.
            if (sys::readFile(h, buf.data(), static_cast<uint32_t>(buf.size()), got) != 0 || got == 0) break;
            for (uint32_t i = 0; i < got; ++i) sum += buf[i];
        }
        benchmark::DoNotOptimize(sum);
    }
    sys::closeFile(h);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize));
}
BENCHMARK(BM_PlainReadLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
