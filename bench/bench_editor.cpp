// Loading and saving text in the editor: 10 MB and 40 MB files of short lines,
// so that a cost per line that grows with the file shows as a slope.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "editor/text_file.h"
#include "editor/vn_editor.h"
#include "platform/drives.h"
#include "screen/event_source.h"
#include "screen/screen.h"

namespace {

namespace fs = std::filesystem;

std::string textFile(int megabytes) {
    const fs::path dir = fs::path(VN_BINARY_DIR) / "bench-data";
    const fs::path file = dir / ("text" + std::to_string(megabytes) + "m.txt");
    const uint64_t size = uint64_t(megabytes) << 20;
    if (!fs::exists(file) || fs::file_size(file) < size) {
        fs::create_directories(dir);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        uint64_t written = 0;
        for (int i = 0; written < size; ++i) {
            std::string line = "line " + std::to_string(i) + " of some ordinary program text;\r\n";
            out << line;
            written += line.size();
        }
    }
    std::string sysPath;
    sys::toSystem(file.string(), sysPath);
    return sysPath;
}

void BM_EditorLoad(benchmark::State& state) {
    resetScreenForTest(25, 80);
    ScriptedEventSource none({ScriptedEventSource::idle()});
    setEventSource(&none);
    const std::string name = textFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        VNEditor e;
        bool ok = e.load(name.c_str(), -1, 0);
        benchmark::DoNotOptimize(ok);
        state.counters["lines"] = e.lineCount;
    }
    setEventSource(nullptr);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(fs::path(VN_BINARY_DIR) / "bench-data" /
                                                                                  ("text" + std::to_string(state.range(0)) + "m.txt"))));
}
BENCHMARK(BM_EditorLoad)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EditorSave(benchmark::State& state) {
    resetScreenForTest(25, 80);
    ScriptedEventSource none({ScriptedEventSource::idle()});
    setEventSource(&none);
    const std::string name = textFile(static_cast<int>(state.range(0)));
    VNEditor e;
    e.load(name.c_str(), -1, 0);
    for (auto _ : state) benchmark::DoNotOptimize(e.save());
    setEventSource(nullptr);
}
BENCHMARK(BM_EditorSave)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
