// Loading and saving text in the editor: files of 6 to 200 MiB of short lines,
// so that a cost per line that grows with the file shows as a slope, against
// the floor of any editor that keeps a line per block: read the file in large
// pieces, split it at the line ends, copy each line into a block of its own
// (the C library's malloc), free them and give the memory back.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
BENCHMARK(BM_EditorLoad)->Arg(6)->Arg(12)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Floor_ReadSplitLines(benchmark::State& state) {
    textFile(static_cast<int>(state.range(0)));
    const fs::path file = fs::path(VN_BINARY_DIR) / "bench-data" / ("text" + std::to_string(state.range(0)) + "m.txt");
    std::vector<char> buf(1 << 20);
    size_t count = 0;
    for (auto _ : state) {
        int fd = ::open(file.c_str(), O_RDONLY);
        std::vector<char*> lines;
        std::string carry;
        ssize_t got;
        while ((got = ::read(fd, buf.data(), buf.size())) > 0) {
            const char* p = buf.data();
            const char* end = p + got;
            while (const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) {
                carry.append(p, nl);
                char* line = static_cast<char*>(std::malloc(carry.size() + 1));
                std::memcpy(line, carry.c_str(), carry.size() + 1);
                lines.push_back(line);
                carry.clear();
                p = nl + 1;
            }
            carry.append(p, end);
        }
        ::close(fd);
        count = lines.size();
        for (char* l : lines) std::free(l);
        malloc_trim(0);  // gives the memory back, as the editor's pool does
    }
    state.counters["lines"] = double(count);
}
BENCHMARK(BM_Floor_ReadSplitLines)->Arg(6)->Arg(12)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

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
BENCHMARK(BM_EditorSave)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick for saving: cp of the same file to a new name beside it (cp
// neither flushes to the disk nor carries attributes; the save does both).
void BM_CopyWithCp(benchmark::State& state) {
    const std::string name = textFile(static_cast<int>(state.range(0)));
    std::string host;
    sys::toHost(name, host);
    const std::string copy = host + ".cp";
    const std::string command = "cp '" + host + "' '" + copy + "'";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
    fs::remove(copy);
}
BENCHMARK(BM_CopyWithCp)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor for a save that survives a crash: cp, then the copy flushed to the
// disk (sync FILE).
void BM_CopyAndSyncWithCp(benchmark::State& state) {
    const std::string name = textFile(static_cast<int>(state.range(0)));
    std::string host;
    sys::toHost(name, host);
    const std::string copy = host + ".cp";
    const std::string command = "cp '" + host + "' '" + copy + "' && sync '" + copy + "'";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
    fs::remove(copy);
}
BENCHMARK(BM_CopyAndSyncWithCp)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
