// File operations against the tools users compare them with, in the same run
// and on the same file system: copying 10,000 small files (goal: within 1.3x
// of cp -r), one 4 GiB file (within 1.1x of cp), moving 10,000 files on one
// file system (within 1.5x of mv) and deleting a tree of 100,000 files (within
// 1.5x of rm -rf). The commands run as the panels call them: tagged entries,
// the destination given, the progress window drawn on an in-memory screen.
//
// The work directory is VN_BENCH_DIR or /tmp; everything made is removed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "fileops/answers.h"
#include "fileops/copy_command.h"
#include "fileops/delete.h"
#include "fileops/file_prompts.h"
#include "foundation/os_services.h"
#include "panels/panel_state.h"
#include "panels/panel_tags.h"
#include "panels/read_panel.h"
#include "platform/codepage.h"
#include "platform/drives.h"
#include "screen/screen.h"
#include "foundation/config.h"

#include "bench_work_dir.h"

namespace fs = std::filesystem;

namespace {

// Builds the path on the first call and keeps it, so every benchmark and the drive T: mapping
// refer to one folder for the whole process.
const fs::path& base() {
    static const fs::path b = bench_work::folder("fileops");
    return b;
}

bench_work::Cleanup<base> cleanup;

using bench_work::run;

// With perDir 0 all files lie flat in dir; otherwise file i goes into d<i / perDir>, so 10000
// files at 1000 each fill d0 to d9 and file_2500.txt lands in d2. Files already there are
// truncated and rewritten with the same bytes, so a second call with the same arguments restores
// the same tree.
void makeSmallFiles(const fs::path& dir, int count, int perDir) {
    for (int i = 0; i < count; ++i) {
        const fs::path d = perDir ? dir / std::string("d").append(std::to_string(i / perDir)) : dir;
        // Runs only at the first file of each group (i = 0, 1000, 2000 for perDir 1000), before
        // that file is opened, as open() does not create parent directories.
        if (perDir == 0 ? i == 0 : i % perDir == 0) fs::create_directories(d);
        const std::string name = (d / ("file_" + std::to_string(i) + ".txt")).string();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) continue;
        // Sizes run from 100 to 699 bytes (100 + i % 600), so 700 bytes cover the longest write. A
        // larger modulus needs a larger buffer.
        char data[700];
        std::fill(data, data + sizeof data, char('a' + i % 26));
        (void)!::write(fd, data, size_t(100 + i % 600));
        ::close(fd);
    }
}

// These four give fixed answers in place of the interactive prompts, so no run waits for a key.
bool noEsc() { return false; }
uint8_t answerYes(const char*, const char*, int) { return 'y'; }
void skipError(int&, bool& giveUp, const char*, const char*) { giveUp = true; }
int treeYes(const char*, bool) { return 'y'; }

// vn's side: drive T: is the work directory, the left panel lists `dir` with
// every entry tagged.
struct VnSide {
    VnSide() {
        // The static initialiser runs once per process, however many benchmarks construct a
        // VnSide, because the screen, panels and prompts it sets up are global. VN_DRIVES is set
        // before the drives are reset, so that T: can be found from then on.
        static bool once = [] {
            setenv("VN_DRIVES", ("T=" + base().string()).c_str(), 1);
            sys::setCodePageSetting(850);
            sys::resetDrives();
            buildCaseTables();
            resetScreenForTest(25, 80);
            allocatePanels();
            filePrompts() = FilePrompts{skipError, noEsc, treeYes};
            setUserPrompt(answerYes);
            return true;
        }();
        (void)once;
    }
    // dir is relative to the root of T:, and an empty string lists the root itself.
    void listTagged(const std::string& dir) {
        PanelState& p = panels[0];
        p.setPath(("T:\\" + dir).c_str());
        p.showing = true;
        // Forgets the previously listed path, since the files on disk change between iterations
        // while the path stays the same.
        p.listedPath[0] = 0;
        readPanel(p);
        selectAll(p, 1, 0);
    }
    void command(int mode, const std::string& destination) {
        Estring newName;
        copyMoveCommand(panels, 0, mode, destination.c_str(), newName);
    }
};

void BM_CopySmallFiles_CpR(benchmark::State& state) {
    makeSmallFiles(base() / "small", 10000, 1000);
    for (auto _ : state) {
        // cp-copy must not exist here: cp -r into an existing directory would create cp-copy/small
        // instead, hence the untimed removal after each run.
        run({"cp", "-r", (base() / "small").string(), (base() / "cp-copy").string()});
        state.PauseTiming();
        fs::remove_all(base() / "cp-copy");
        state.ResumeTiming();
    }
}

void BM_CopySmallFiles_Vn(benchmark::State& state) {
    VnSide vn;
    makeSmallFiles(base() / "small", 10000, 1000);
    fs::create_directories(base() / "vn-copy");
    for (auto _ : state) {
        state.PauseTiming();
        // The root also holds vn-copy, the destination, which must not be copied into itself, so
        // the loop below untags everything but small.
        vn.listTagged("");
        // Only the tree of small files is tagged.
        for (int i = 0; i < panels[0].count; ++i)
            if (std::string(panels[0].entries[i]->name) != "small") setTag(panels[0], i, -1);
        state.ResumeTiming();
        vn.command(0, "T:\\vn-copy\\");
        state.PauseTiming();
        fs::remove_all(base() / "vn-copy/small");
        state.ResumeTiming();
    }
}

void makeBigFile() {
    const fs::path big = base() / "big/one.bin";
    if (fs::exists(big)) return;
    fs::create_directories(big.parent_path());
    const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> chunk(1 << 20);
    // The pattern repeats every 256 bytes: i = 0 gives 7, i = 1 gives 138, i = 2 gives 269, which
    // wraps to 13. Written 4096 times, the 1 MiB chunk makes 4 GiB.
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = char(i * 131 + 7);
    for (int i = 0; i < 4096; ++i) (void)!::write(fd, chunk.data(), chunk.size());
    ::close(fd);
}

void BM_CopyBigFile_Cp(benchmark::State& state) {
    makeBigFile();
    for (auto _ : state) {
        run({"cp", (base() / "big/one.bin").string(), (base() / "cp-one.bin").string()});
        state.PauseTiming();
        fs::remove(base() / "cp-one.bin");
        state.ResumeTiming();
    }
}

void BM_CopyBigFile_Vn(benchmark::State& state) {
    VnSide vn;
    makeBigFile();
    fs::create_directories(base() / "vn-big");
    for (auto _ : state) {
        state.PauseTiming();
        // The directory big holds only one.bin, so tagging every entry selects just that file.
        vn.listTagged("big");
        state.ResumeTiming();
        vn.command(0, "T:\\vn-big\\");
        state.PauseTiming();
        fs::remove(base() / "vn-big/one.bin");
        state.ResumeTiming();
    }
}

void BM_MoveFiles_Mv(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(base() / "mv-src");
        fs::remove_all(base() / "mv-dst");
        makeSmallFiles(base() / "mv-src", 10000, 0);
        fs::create_directories(base() / "mv-dst");
        state.ResumeTiming();
        // The path arrives as $0, which spares quoting it inside the script. The shell expands *
        // to the 10,000 names and exec replaces it with mv; starting the shell and expanding the
        // names are part of the measured time.
        run({"sh", "-c", "cd \"$0\" && exec mv -t ../mv-dst -- *", (base() / "mv-src").string()});
    }
}

void BM_MoveFiles_Vn(benchmark::State& state) {
    VnSide vn;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(base() / "vn-src");
        fs::remove_all(base() / "vn-dst");
        makeSmallFiles(base() / "vn-src", 10000, 0);
        fs::create_directories(base() / "vn-dst");
        // Must follow makeSmallFiles: a move empties the source, so each iteration needs new files
        // and a new listing of them.
        vn.listTagged("vn-src");
        state.ResumeTiming();
        vn.command(COPY_MODE_MOVE, "T:\\vn-dst\\");
    }
}

void BM_DeleteTree_RmRf(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        makeSmallFiles(base() / "rm-tree", 100000, 1000);
        state.ResumeTiming();
        run({"rm", "-rf", (base() / "rm-tree").string()});
    }
}

void BM_DeleteTree_Vn(benchmark::State& state) {
    VnSide vn;
    // Replaces the whole setting and is not restored, so it holds for whatever runs later in the
    // process. Questions about the non-empty tree are answered by treeYes.
    config().Confirmations = CONFIRM_DELETE_NON_EMPTY;
    for (auto _ : state) {
        state.PauseTiming();
        makeSmallFiles(base() / "vn-tree", 100000, 1000);
        sys::setCurrentDir("T:\\");
        // Clears answers kept from the previous iteration, so each deletion starts from the same
        // state.
        resetAnswers();
        state.ResumeTiming();
        deleteDirectory("T:\\vn-tree");
    }
}

}  // namespace

// Real time is used because the tools work in child processes, whose CPU time is not this
// process's own. The fixed iteration counts bound the untimed setup, which for the deletions
// writes 100,000 files per iteration.
BENCHMARK(BM_CopySmallFiles_CpR)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CopySmallFiles_Vn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CopyBigFile_Cp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CopyBigFile_Vn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MoveFiles_Mv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MoveFiles_Vn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DeleteTree_RmRf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DeleteTree_Vn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
