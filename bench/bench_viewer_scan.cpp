// The viewer's long scans over a 1 GiB text of short lines: a search for a
// line 1 MiB before the end (with and without case) against `grep -c`, and
// Alt-L to a line near the end against `sed -n 'Np'`, in the same run. The
// file stays in the page cache between runs, as it does for the tools.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/drives.h"
#include "viewer/random_file.h"
#include "viewer/search_text.h"
#include "viewer/view_layout.h"

namespace {

namespace fs = std::filesystem;
// One large text with a single marked line is made on first need, and the viewer's search and line
// skipping are timed on it beside grep and sed. bigText() hands each benchmark the file's two path
// forms and the number of the marked line. The viewer code opens the converted path anew in each
// pass, while the tools get the host path through a shell.
constexpr uint64_t textSize = 1ull << 30;
const char* const needle = "Needle in the haystack";

struct BigText {
    fs::path host;
    std::string system;
    int64_t lines = 0;       // lines in the file
    int64_t needleLine = 0;  // 1-based
};

// A non-empty system path marks the object as ready, which is why it is assigned last.
const BigText& bigText() {
    static BigText t;
    if (!t.system.empty()) return t;
    const fs::path dir = fs::path(VN_BINARY_DIR) / "bench-data";
    t.host = dir / "text1g.txt";
    const fs::path count = dir / "text1g.lines";
    // The text is kept between runs. The count file is written after the text, so a first
    // generation that was cut short leaves no count and is started over.
    if (!fs::exists(t.host) || fs::file_size(t.host) < textSize || !fs::exists(count)) {
        fs::create_directories(dir);
        std::ofstream out(t.host, std::ios::binary | std::ios::trunc);
        std::string chunk;
        uint64_t written = 0;
        int64_t line = 0;
        bool placed = false;
        // Whole chunks of 4,096 lines are written, so the file ends a little past 1 GiB.
        while (written < textSize) {
            chunk.clear();
            for (int k = 0; k < 4096; ++k) {
                ++line;
                // The needle replaces the first line that starts at or beyond 1,073,741,824 -
                // 1,048,576 = 1,072,693,248 bytes. It still takes a line number, so the numbering
                // has no gap.
                if (!placed && written + chunk.size() >= textSize - (1u << 20)) {
                    chunk += std::string(needle) + "\n";
                    placed = true;
                    t.needleLine = line;
                } else {
                    chunk += "line " + std::to_string(line) + " of some ordinary program text;\n";
                }
            }
            out << chunk;
            written += chunk.size();
        }
        std::ofstream(count) << line << ' ' << t.needleLine << '\n';
    }
    std::ifstream(count) >> t.lines >> t.needleLine;
    sys::toSystem(t.host.string(), t.system);
    return t;
}

void BM_ViewerSearch(benchmark::State& state) {
    const BigText& t = bigText();
    const bool caseSensitive = state.range(0) != 0;
    for (auto _ : state) {
        RandomFile f(t.system.c_str(), 0);
        // The insensitive case searches in capitals, which the text does not contain, so only a
        // search that ignores case can succeed.
        int64_t at = searchText(f, 0, caseSensitive ? needle : "NEEDLE IN THE HAYSTACK", false, caseSensitive, false, 0);
        if (at < 0) state.SkipWithError("not found");
        benchmark::DoNotOptimize(at);
    }
}
BENCHMARK(BM_ViewerSearch)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Floor_GrepCount(benchmark::State& state) {
    const BigText& t = bigText();
    // grep exits with 1 when nothing matches, so the status check also catches a missing needle.
    // LC_ALL=C keeps multibyte locale handling out of the time.
    const std::string cmd = std::string("LC_ALL=C grep -c ") + (state.range(0) ? "" : "-i ") + "'" + needle + "' '" +
                            t.host.string() + "' > /dev/null";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("grep failed");
}
BENCHMARK(BM_Floor_GrepCount)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ViewerGoToLine(benchmark::State& state) {
    const BigText& t = bigText();
    for (auto _ : state) {
        RandomFile f(t.system.c_str(), 0);
        ViewLayout layout(f);
        int64_t counted = 0;
        bool broken = false;
        int64_t at = layout.skipLines(0, t.needleLine - 1, counted, broken);
        if (counted != t.needleLine - 1) state.SkipWithError("line not reached");
        benchmark::DoNotOptimize(at);
    }
}
BENCHMARK(BM_ViewerGoToLine)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Floor_SedLine(benchmark::State& state) {
    const BigText& t = bigText();
    // Without a q command sed reads on to the end after printing the line, about 1 MiB more here.
    const std::string cmd = "LC_ALL=C sed -n '" + std::to_string(t.needleLine) + "p' '" + t.host.string() + "' > /dev/null";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("sed failed");
}
BENCHMARK(BM_Floor_SedLine)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
