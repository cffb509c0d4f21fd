// The tree scan of a drive of 100,000 directories against `find -type d` on
// the same tree, and the size count of it against `du -s` (goal for both:
// within 1.5x). The tree is 10 x 10 x 10 x 100 directories with one small
// file in each of the 100,000 leaves; it is walked warm, as the tools are.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "panels/panel_display.h"
#include "panels/panel_hooks.h"
#include "panels/panel_state.h"
#include "panels/read_panel.h"
#include "platform/drives.h"
#include "screen/screen.h"
#include "foundation/config.h"
#include "tree/dir_tree.h"
#include "tree/tree_view.h"

namespace {

// A directory tree of fixed shape is written to disk once, mapped to drive B: and then walked by
// find, by du and by the program's own scan. The first call of bigTree() builds it before any
// timing starts; the constructor also connects the tree hooks and reads the root of B: into
// panels[0]. BM_ScanDrive and BM_SizeCount both work on that one panel, so they need bigTree()
// first. The tools run as child processes through run(), on the host path of the same tree.
struct BigTree {
    std::filesystem::path base;  // drive B:, holding "tree"
    BigTree()
    {
        base = std::filesystem::temp_directory_path() / ("vn-bench-tree-" + std::to_string(getpid()));
        const std::filesystem::path top = base / "tree";
        std::string path;
        for (int a = 0; a < 10; ++a)
            for (int b = 0; b < 10; ++b)
                for (int c = 0; c < 10; ++c) {
                    char level[24];
                    // For a = 3, b = 0, c = 7 this gives a3/b0/c7, and d = 42 then adds leaf42.
                    // With the upper levels there are 100,000 + 1,000 + 100 + 10 directories below
                    // tree.
                    std::snprintf(level, sizeof level, "a%d/b%d/c%d", a, b, c);
                    const std::filesystem::path mid = top / level;
                    std::filesystem::create_directories(mid);
                    for (int d = 0; d < 100; ++d) {
                        path = (mid / ("leaf" + std::to_string(d))).string();
                        ::mkdir(path.c_str(), 0755);
                        path += "/file.txt";
                        int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
                        if (fd >= 0) {
                            (void)!::write(fd, "some bytes", 10);
                            ::close(fd);
                        }
                    }
                }
        // The order matters from here on: the variable is set before the drives are reset, and the
        // panels are allocated before panels[0] gets a path on the new drive.
        setenv("VN_DRIVES", ("B=" + base.string()).c_str(), 1);
        sys::resetDrives();
        resetScreenForTest(25, 80);
        resetConfig();
        treeHooks.readTree = showTreeInPanel;
        treeHooks.knownSize = treeKnownSize;
        treeHooks.noteListing = noteTreeListing;
        treeHooks.freeTree = freeTree;
        panelViewHooks.treeLinePath = treeLinePath;
        allocatePanels();
        panels[0].setPath("B:\\");
        panels[0].showing = true;
        readPanel(panels[0]);
    }
    ~BigTree()
    {
        std::error_code ec;
        // The overload with an error code reports a failed removal without throwing, since an
        // exception leaving a destructor would end the program.
        std::filesystem::remove_all(base, ec);
    }
};

BigTree& bigTree()
{
    static BigTree t;
    return t;
}

// Runs a command with its output thrown away.
void run(const char* program, const char* a, const char* b, const char* c)
{
    pid_t pid = fork();
    if (pid == 0) {
        int devNull = ::open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        dup2(devNull, 2);
        // The argument list ends at the first null pointer, so du, called with c as nullptr, gets
        // just its two arguments.
        execlp(program, program, a, b, c, static_cast<char*>(nullptr));
        // Reached only when the program could not be started. exit() would run the static
        // destructors in the child, and ~BigTree would delete the tree the parent is still
        // measuring.
        _exit(127);
    }
    int status = 0;
    // Waiting here puts the child's whole run into the timed pass.
    waitpid(pid, &status, 0);
}

void BM_FindTypeD(benchmark::State& state)
{
    const std::string top = (bigTree().base / "tree").string();
    for (auto _ : state)
        run("find", top.c_str(), "-type", "d");
}

void BM_ScanDrive(benchmark::State& state)
{
    PanelState& p = panels[0];
    bigTree();
    for (auto _ : state) {
        scanDrive(p);
        benchmark::DoNotOptimize(p.treeNodeCount);
    }
    state.counters["directories"] = p.treeNodeCount;
}

void BM_DuS(benchmark::State& state)
{
    const std::string top = (bigTree().base / "tree").string();
    for (auto _ : state)
        run("du", "-s", top.c_str(), nullptr);
}

void BM_SizeCount(benchmark::State& state)
{
    bigTree();
    PanelState& p = panels[0];
    scanDrive(p);
    p.treeComplete = false;  // the count measured, not the writing of the tree
    for (auto _ : state) {
        // The cursor is put on tree before each count, and once more after the loop so that
        // current() is the entry whose size is reported.
        findName(p, "tree");
        benchmark::DoNotOptimize(computeDirectorySizes(p, true));
    }
    findName(p, "tree");
    state.counters["bytes"] = double(p.current()->size);
}

}  // namespace

// The tools work in child processes, whose CPU time is not part of the benchmark thread's, so wall
// time is the measure for both sides.
BENCHMARK(BM_FindTypeD)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ScanDrive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DuS)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SizeCount)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_MAIN();
