// File find and directory compare against the usual tools on the same trees,
// in the same run:
//   names:    FindEngine "*.c" over 200,000 files   vs  find DIR -name '*.c'  (goal 1.0x)
//   contents: FindEngine "*" containing a text      vs  grep -rl TEXT DIR     (goal 1.0x)
//   compare:  both panels by contents, 10,000 files  vs  diff -rq L R          (goal 1.5x)
// The trees are made once in the temporary directory and are in the page
// cache for every run, as they are for the other tools.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/config.h"
#include "panels/panel_state.h"
#include "panels/read_panel.h"
#include "platform/drives.h"
#include "screen/screen.h"
#include "tests/e2e/run_program.h"
#include "tools/directory_compare.h"
#include "tools/find_engine.h"

namespace fs = std::filesystem;

namespace {

const int dirCount = 2000, filesPerDir = 100;  // 200,000 files
const int compareFiles = 10000;

// Appends whole words until the text has at least `size` bytes, so it can run up to 7 bytes over:
// "include" and its separator added at 4095 of 4096 bytes end at 4103. The same seed and size give
// the same text.
std::string text(int seed, int size) {
    static const char* words[] = {"alpha", "beta", "gamma", "delta", "static", "return", "int", "void",
                                  "struct", "for", "while", "if", "else", "const", "char", "include"};
    std::string out;
    unsigned x = unsigned(seed) * 2654435761u + 1;
    while (int(out.size()) < size) {
        // Unsigned arithmetic wraps, which the generator relies on. Bits 16 to 19 pick one of the
        // 16 words and bit 8 picks the separator.
        x = x * 1103515245u + 12345u;
        out += words[(x >> 16) % 16];
        out += (x & 0x100) ? '\n' : ' ';
    }
    return out;
}

struct Trees {
    fs::path root;
    std::string findRoot, left, right;
    Trees() {
        // The process number keeps the trees of two runs at the same time apart.
        root = fs::temp_directory_path() / ("vn-bench-tools-" + std::to_string(::getpid()));
        // One file in a hundred is a C source: 2,000 matches, fewer than the
        // 4,000 results at which find stops.
        static const char* ext[] = {".cc", ".h", ".txt", ".o", ".cpp", ".md", ".py", ".json", ".html", ".sh"};
        for (int d = 0; d < dirCount; ++d) {
            fs::path dir = root / "tree" / ("group" + std::to_string(d / 50)) / ("dir" + std::to_string(d));
            fs::create_directories(dir);
            for (int f = 0; f < filesPerDir; ++f) {
                // Sizes lie between 300 and 1199 bytes: file 25 of a directory asks for 300 + 925
                // % 900 = 325.
                std::string body = text(d * filesPerDir + f, 300 + (f * 37) % 900);
                // Ten files get the searched word, numbers 7, 20018, 40029 and so on up to 180106.
                // None of the filler words contains it, so a contents search has ten files to
                // find.
                if ((d * filesPerDir + f) % 20011 == 7) body += "\nneedleword\n";
                // Only file 0 of a directory ends in ".c"; files 10, 20 and so on take ".cc",
                // which "*.c" does not match. The temporary stream is closed at the end of the
                // statement.
                std::ofstream(dir / ("file" + std::to_string(f) + (f == 0 ? ".c" : ext[f % 10])), std::ios::binary) << body;
            }
        }
        for (const char* side : {"L", "R"}) {
            fs::create_directories(root / side);
            // The file number is the seed on both sides, so L and R hold equal pairs and a
            // comparison by contents meets no early difference.
            for (int f = 0; f < compareFiles; ++f)
                std::ofstream(root / side / ("f" + std::to_string(f) + ".dat"), std::ios::binary) << text(f, 4096);
        }
        sys::resetDrives();
        sys::toSystem((root / "tree").string(), findRoot);
        sys::toSystem((root / "L").string(), left);
        sys::toSystem((root / "R").string(), right);
    }
    ~Trees() { fs::remove_all(root); }
};

// Built by the first call and shared from then on. The benchmarks call this ahead of their timing
// loops, so that making the files is not measured.
Trees& trees() {
    static Trees t;
    return t;
}

// A new engine is made for each iteration, so no results carry over, and its set-up counts in the
// time. The count is copied out because the engine ends with the iteration.
void ourFind(benchmark::State& state, const char* mask, const char* containing, int workers) {
    Trees& t = trees();
    size_t found = 0;
    for (auto _ : state) {
        FindEngine engine;
        FindRequest r;
        r.start = t.findRoot;
        r.mask = mask;
        r.containing = containing;
        r.workers = workers;
        engine.run(r);
        found = engine.results.size();
    }
    state.counters["found"] = double(found);
}

// The "found" counter is the number of output lines, to be held against the engine's result count:
// 2,000 for the names. For diff it stays 0, since -q prints nothing about equal files.
void tool(benchmark::State& state, std::vector<std::string> args) {
    trees();
    std::string out;
    for (auto _ : state) e2e::runProgram(args, &out);
    size_t lines = 0;
    for (char c : out) lines += c == '\n';
    state.counters["found"] = double(lines);
}

void BM_NamesFind(benchmark::State& s) { tool(s, {"find", (trees().root / "tree").string(), "-name", "*.c"}); }
void BM_NamesVn(benchmark::State& s) { ourFind(s, "*.c", "", 0); }
void BM_ContentsGrep(benchmark::State& s) { tool(s, {"grep", "-rl", "needleword", (trees().root / "tree").string()}); }
void BM_ContentsGrepIgnoreCase(benchmark::State& s) {
    tool(s, {"grep", "-rli", "needleword", (trees().root / "tree").string()});
}
// The benchmark's argument is the number of workers: 1, 2 or 4.
void BM_ContentsVn(benchmark::State& s) { ourFind(s, "*", "needleword", int(s.range(0))); }

void BM_CompareDiff(benchmark::State& s) {
    tool(s, {"diff", "-rq", (trees().root / "L").string(), (trees().root / "R").string()});
}

void BM_CompareVn(benchmark::State& state) {
    Trees& t = trees();
    resetConfig();
    resetScreenForTest(25, 80);
    TCONFIG& c = config();
    c.CMPTime = 0;
    c.CMPSize = 0;
    c.CMPUnmatched = 1;
    c.CMPContents = 1;
    allocatePanels();
    // Reading both listings is part of the timed work, as diff too must list its directories. Only
    // the configuration and the allocation of the panels stay outside.
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            PanelState& p = panels[side];
            p.setPath(side ? t.right.c_str() : t.left.c_str());
            p.listedPath[0] = 0;
            p.showing = true;
            p.pageSize = 20;
            readPanel(p);
        }
        benchmark::DoNotOptimize(compareTagPanels(panels[0], panels[1]));
    }
    // Taken before releasePanels, while the panel still has its listing.
    state.counters["files"] = double(panels[0].count);
    releasePanels();
}

}  // namespace

BENCHMARK(BM_NamesFind)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_NamesVn)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ContentsGrep)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ContentsGrepIgnoreCase)->Unit(benchmark::kMillisecond)->Iterations(3);
// Wall-clock time is used because the main thread's CPU time would leave out what other threads
// do.
BENCHMARK(BM_ContentsVn)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CompareDiff)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CompareVn)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_MAIN();
