// Directory reading: sys::findFirst/findNext over 100,000 files against the floor
// of a bare getdents64 + fstatat loop on the same directory (goal: within 1.5x).
#include "platform/drives.h"
#include "platform/files.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const int fileCount = 100000;

// Creates the files on construction and removes them on destruction. Drive T: is mapped to root,
// so the files are under T:\d for the sys calls and under root/d for the bare loop.
struct Tree {
    std::filesystem::path root;
    Tree() {
        root = std::filesystem::temp_directory_path() / ("vn-bench-find-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "d");
        for (int i = 0; i < fileCount; ++i) {
            std::string name = (root / "d" / ("file_" + std::to_string(i) + ".txt")).string();
            int fd = ::open(name.c_str(), O_WRONLY | O_CREAT, 0644);
            if (fd >= 0) ::close(fd);
        }
        setenv("VN_DRIVES", ("T=" + root.string()).c_str(), 1);
        sys::resetDrives();
    }
    ~Tree() { std::filesystem::remove_all(root); }
};

// Built on the first call, which both benchmarks make before their timed loop, and shared from
// then on.
Tree& tree() {
    static Tree t;
    return t;
}

void BM_FloorGetdentsFstatat(benchmark::State& state) {
    std::string dir = (tree().root / "d").string();
    // Each record begins with a 64-bit field, so the buffer must be aligned for the cast below.
    alignas(8) char buf[32768];
    for (auto _ : state) {
        // Opened anew on each pass, because a descriptor read to its end would return no more
        // entries.
        int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        long n, count = 0;
        struct stat st;
        while ((n = ::syscall(SYS_getdents64, fd, buf, sizeof buf)) > 0) {
            // One call returns many records of varying length; d_reclen leads from one to the
            // next.
            for (long off = 0; off < n;) {
                auto* d = reinterpret_cast<dirent64*>(buf + off);
                if (::fstatat(fd, d->d_name, &st, 0) == 0) ++count;
                off += d->d_reclen;
            }
        }
        ::close(fd);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}

void BM_SysFind(benchmark::State& state) {
    // Called only for its effect: the files and drive T: must exist before findFirst.
    tree();
    for (auto _ : state) {
        sys::FindHandle h;
        sys::FindRecord rec;
        long count = 0;
        // A return code of 0 means that rec holds an entry; any other code ends the count, be it
        // the end of the listing or an error.
        for (unsigned rc = sys::findFirst("T:\\d\\*", 0x37, h, rec); rc == 0; rc = sys::findNext(h, rec)) ++count;
        sys::findClose(h);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}

}  // namespace

BENCHMARK(BM_FloorGetdentsFstatat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SysFind)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
