// A permission change of a whole tree, as the File Attributes dialog makes it
// with "Everything inside" and X, against chmod -R on a copy of the same tree
// (goal: within 1.3x). 10,000 files in 100 directories; each timed round takes
// group and others' rights away and gives them back (go-rwx, then go+rX), so
// that every round changes every entry. The medians of five runs are reported.
//
// The work directory is VN_BENCH_DIR or /tmp; everything made is removed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "fileops/file_prompts.h"
#include "fileops/property_commands.h"
#include "platform/codepage.h"
#include "platform/drives.h"

#include "bench_work_dir.h"

namespace fs = std::filesystem;

namespace {

const fs::path& base() {
    static const fs::path b = bench_work::folder("permissions");
    return b;
}

bench_work::Cleanup<base> cleanup;

using bench_work::run;

void makeTree(const fs::path& dir) {
    if (fs::exists(dir)) return;
    for (int i = 0; i < 10000; ++i) {
        const fs::path d = dir / std::string("d").append(std::to_string(i / 100));
        if (i % 100 == 0) fs::create_directories(d);
        const int fd = ::open((d / std::string("file_").append(std::to_string(i))).c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                              i % 10 ? 0644 : 0755);
        if (fd >= 0) ::close(fd);
    }
}

bool noEsc() { return false; }
void skipError(int&, bool& giveUp, const char*, const char*) { giveUp = true; }
int treeYes(const char*, bool) { return 'y'; }

void BM_ChangeTree_ChmodR(benchmark::State& state) {
    makeTree(base() / "chmod-tree");
    const std::string tree = (base() / "chmod-tree").string();
    for (auto _ : state) {
        run({"chmod", "-R", "go-rwx", tree});
        run({"chmod", "-R", "go+rX", tree});
    }
}

void BM_ChangeTree_Vn(benchmark::State& state) {
    setenv("VN_DRIVES", ("T=" + base().string()).c_str(), 1);
    sys::setCodePageSetting(850);
    sys::resetDrives();
    filePrompts() = FilePrompts{skipError, noEsc, treeYes};
    makeTree(base() / "vn-tree");
    sys::ModeChange away, back;
    away.clear = 0077;
    back.set = 0055;
    back.executeDirectoriesOnly = true;
    for (auto _ : state) {
        applyModeChange("T:\\vn-tree", away, true);
        applyModeChange("T:\\vn-tree", back, true);
    }
}

}  // namespace

BENCHMARK(BM_ChangeTree_ChmodR)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ChangeTree_Vn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
