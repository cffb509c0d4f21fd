// readPanel of a directory of 100,000 files against the host's floor (a bare
// getdents64 + fstatat loop over the same directory), sortPanel of 100,000
// names, and evaluateFilter per entry.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "panels/filter.h"
#include "panels/panel_state.h"
#include "panels/read_panel.h"
#include "panels/sort_panel.h"
#include "platform/codepage.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "foundation/config.h"
#include "foundation/os_services.h"

namespace {

constexpr int fileCount = 100000;

// Holds one directory under two names: host for the bare system calls, system for the sys calls
// and the panel.
struct BigDir {
    std::filesystem::path host;
    std::string system;
    BigDir()
    {
        host = std::filesystem::temp_directory_path() / ("vn-bench-read-" + std::to_string(getpid()));
        std::filesystem::create_directories(host);
        for (int i = 0; i < fileCount; ++i) {
            // 7919 shares no factor with 100,000, so each number from 0 to 99,999 occurs exactly
            // once but out of order: i = 1 gives file_7919.txt and i = 13 gives file_2947.txt. The
            // product stays below 2^31, so int is enough; a larger fileCount needs this checked
            // again.
            std::string name = "file_" + std::to_string(i * 7919 % fileCount) + (i % 3 ? ".txt" : ".c");
            int fd = ::open((host / name).c_str(), O_CREAT | O_WRONLY, 0644);
            // Every fifth file gets 4 bytes and the rest stay empty, so the sizes are not all
            // equal.
            if (i % 5 == 0 && fd >= 0)
                (void)!::write(fd, "data", 4);
            if (fd >= 0)
                ::close(fd);
        }
        // The drives are reset before the host path is converted with them.
        sys::resetDrives();
        sys::toSystem(host.string(), system);
    }
    ~BigDir()
    {
        // The overload with an error code does not throw, which matters in a destructor.
        std::error_code ec;
        std::filesystem::remove_all(host, ec);
    }
};

// The first benchmark to run pays for creating the files, before its timed loop starts.
BigDir& bigDir()
{
    static BigDir d;
    return d;
}

// The record as the kernel writes it: d_reclen is the length of the whole record with its padding,
// and d_name ends with a zero byte.
struct LinuxDirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

void BM_Floor_Getdents64Fstatat(benchmark::State& state)
{
    BigDir& d = bigDir();
    static char buf[1 << 16];
    for (auto _ : state) {
        int fd = ::open(d.host.c_str(), O_RDONLY | O_DIRECTORY);
        long n, count = 0;
        uint64_t total = 0;
        while ((n = syscall(SYS_getdents64, fd, buf, sizeof buf)) > 0) {
            for (long off = 0; off < n;) {
                auto* e = reinterpret_cast<LinuxDirent64*>(buf + off);
                struct stat st;
                // Reads the entry itself and not the target of a link. The names "." and ".." are
                // in the listing too, so count ends two above the number of files.
                if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                    total += uint64_t(st.st_size);
                    ++count;
                }
                off += e->d_reclen;
            }
        }
        ::close(fd);
        // Makes the totals count as used, so the loop cannot be optimised away.
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}

// The floor of a listing that must ask every entry for its stored attribute
// bits, as a first listing must: the same loop with one getxattr per entry,
// relative to the directory where the kernel allows it (getxattrat, Linux 6.13).
void BM_Floor_Getdents64FstatatGetxattr(benchmark::State& state)
{
    BigDir& d = bigDir();
    static char buf[1 << 16];
    // The argument block of getxattrat: the buffer's address as a 64-bit number, then its size and
    // the flags, 16 bytes in all.
    struct Args {
        uint64_t value;
        uint32_t size, flags;
    };
    for (auto _ : state) {
        int fd = ::open(d.host.c_str(), O_RDONLY | O_DIRECTORY);
        long n, count = 0;
        uint64_t total = 0;
        char value[16];
        // Points at value above, which therefore has to live as long as args does.
        Args args{uint64_t(uintptr_t(value)), sizeof value, 0};
        std::string path;
        while ((n = syscall(SYS_getdents64, fd, buf, sizeof buf)) > 0) {
            for (long off = 0; off < n;) {
                auto* e = reinterpret_cast<LinuxDirent64*>(buf + off);
                struct stat st;
                if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                    total += uint64_t(st.st_size);
                    // Only ENOSYS, a kernel without this call, leads to the fallback. Any other
                    // failure, such as an entry without the attribute, is already the answer, and
                    // asking again would count the cost twice.
                    if (syscall(464, fd, e->d_name, 0, "user.vn.attrib", &args, sizeof args) < 0 && errno == ENOSYS) {
                        // The older call takes no directory descriptor, so the full path is built
                        // for each entry; that cost is part of the floor on such kernels.
                        path = d.host.string() + "/" + e->d_name;
                        (void)getxattr(path.c_str(), "user.vn.attrib", value, sizeof value);
                    }
                    ++count;
                }
                off += e->d_reclen;
            }
        }
        ::close(fd);
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}

// The platform's find services alone, as readPanel asks them.
void BM_PlatformFind(benchmark::State& state)
{
    // Does not touch the files between passes, unlike BM_PlatformFindFirstTime below, so attribute
    // answers remembered from an earlier pass can still count.
    BigDir& d = bigDir();
    for (auto _ : state) {
        sys::FindRecord rec;
        sys::FindHandle h = 0;
        long count = 0;
        for (unsigned rc = sys::findFirst(d.system + "\\*", 0x31, h, rec); rc == 0; rc = sys::findNext(h, rec))
            ++count;
        sys::findClose(h);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}

// The first listing of a directory, as at start-up: no attribute answer is
// remembered yet. Touching every file (outside the timing) moves its change
// time, so the answers remembered by an earlier run no longer count.
void BM_PlatformFindFirstTime(benchmark::State& state)
{
    BigDir& d = bigDir();
    for (auto _ : state) {
        state.PauseTiming();
        // A null time argument sets both file times to now, and that also moves the change time.
        for (const auto& e : std::filesystem::directory_iterator(d.host))
            ::utimensat(AT_FDCWD, e.path().c_str(), nullptr, 0);
        state.ResumeTiming();
        sys::FindRecord rec;
        sys::FindHandle h = 0;
        long count = 0;
        for (unsigned rc = sys::findFirst(d.system + "\\*", 0x31, h, rec); rc == 0; rc = sys::findNext(h, rec))
            ++count;
        sys::findClose(h);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}

void BM_ReadPanel(benchmark::State& state)
{
    BigDir& d = bigDir();
    resetConfig();
    allocatePanels();
    PanelState& p = panels[0];
    p.showing = true;
    p.pageSize = 20;
    p.sortOrder = uint8_t(state.range(0));
    p.setPath(d.system.c_str());
    // Both paths are equal, so each pass reads the panel again as one that already shows this
    // directory.
    copyText(p.listedPath, PanelState::pathSize, d.system.c_str());
    for (auto _ : state) {
        readPanel(p);
        benchmark::DoNotOptimize(p.count);
    }
    // The listing holds one entry besides the 100,000 files. A short listing would look fast, so
    // it is reported as an error instead of a time.
    if (p.count != fileCount + 1)
        state.SkipWithError("listing incomplete");
    state.SetItemsProcessed(state.iterations() * fileCount);
    // The next run of this function, with another sort order, allocates the panels again.
    releasePanels();
}

// args: sort order, and 1 for names of Cyrillic and accented letters under
// UTF-8 (compared by their case-folded characters) instead of ASCII ones.
void BM_SortPanel(benchmark::State& state)
{
    const bool utf8 = state.range(1) != 0;
    // Set before the names are made and sorted, since it decides how their bytes are read: 1208 is
    // UTF-8.
    sys::setCodePageSetting(utf8 ? 1208 : 437);
    PanelState p;
    p.setPath("C:\\x");
    // The fixed seed gives every sort order the same entries, so their times can be compared.
    std::mt19937 rng(42);
    for (int i = 0; i < fileCount; ++i) {
        const char* stem = !utf8 ? "name_" : i % 2 ? "\xD0\xB8\xD0\xBC\xD1\x8F_" : "n\xC3\xA9m_";  // имя_, ném_
        // 100,000 draws from a million numbers repeat some of them, so the sort also meets stems
        // that are equal.
        std::string name = std::string(stem).append(std::to_string(rng() % 1000000)).append(i % 4 ? ".txt" : ".dat");
        DirEntry* e = allocateDirEntry(name.c_str());
        // The same group for all entries, so the order is decided by the key under test.
        e->sortGroup = 'C';
        e->size = rng() % 100000;
        e->date = uint16_t(rng());
        e->time = uint16_t(rng());
        appendEntry(p, e);
    }
    // Saves the unsorted order. Only pointers are copied; the entries still belong to the panel.
    std::vector<DirEntry*> shuffled(p.entries, p.entries + p.count);
    p.sortOrder = uint8_t(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // Without this every pass after the first would sort a list already in order. The restore
        // is outside the timing.
        std::memcpy(p.entries, shuffled.data(), sizeof(DirEntry*) * shuffled.size());
        state.ResumeTiming();
        sortPanel(p);
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
    // Puts the setting back, so this code page does not carry over into the next benchmark.
    sys::setCodePageSetting(0);
}

// Reversing the order of a sorted listing of 100,000 entries, the cursor kept
// on its entry (as Ctrl-F8 does, less the drawing): turned round in place, and
// sorted again by the reverse order as a full sort would. The floor: the
// records a sort by name starts from (group, the first sixteen folded bytes
// of the name as two numbers, the entry), the least that sort does.
// arg: the order the listing is in.
struct SortedPanel {
    PanelState p;
    explicit SortedPanel(int order)
    {
        sys::setCodePageSetting(437);
        p.setPath("C:\\x");
        p.pageSize = 20;
        std::mt19937 rng(42);
        for (int i = 0; i < fileCount; ++i) {
            std::string name = std::string("name_").append(std::to_string(rng() % 1000000)).append(i % 4 ? ".txt" : ".dat");
            DirEntry* e = allocateDirEntry(name.c_str());
            e->sortGroup = 'C';
            e->size = rng() % 100000;
            e->date = uint16_t(rng());
            e->time = uint16_t(rng());
            appendEntry(p, e);
        }
        p.sortOrder = uint8_t(order);
        sortPanel(p);
    }
};

void BM_ReverseSort(benchmark::State& state)
{
    SortedPanel s(int(state.range(0)));
    PanelState& p = s.p;
    for (auto _ : state) {
        const int previous = p.sortOrder;
        p.sortOrder = uint8_t(previous < 5 ? previous + 5 : previous - 5);
        reverseKeepingCursor(p, previous);
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}

void BM_ResortReversed(benchmark::State& state)
{
    SortedPanel s(int(state.range(0)));
    PanelState& p = s.p;
    for (auto _ : state) {
        const int previous = p.sortOrder;
        p.sortOrder = uint8_t(previous < 5 ? previous + 5 : previous - 5);
        sortKeepingCursor(p);
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}

void BM_Floor_SortKeys(benchmark::State& state)
{
    SortedPanel s(SORT_NAME);
    struct Keyed {
        uint64_t key, key2;
        DirEntry* entry;
        char group;
    };
    std::vector<Keyed> keys(size_t(s.p.count));
    for (auto _ : state) {
        for (int i = 0; i < s.p.count; ++i) {
            DirEntry* e = s.p.entries[i];
            FoldedBytes f(e->name);
            uint64_t k[2] = {0, 0};
            bool ended = false;
            for (int b = 0; b < 16; ++b) {
                const unsigned c = ended ? 0 : unsigned(f.next());
                ended = c == 0;
                k[b / 8] = k[b / 8] << 8 | (c == '_' ? 1u : c);
            }
            keys[size_t(i)] = {k[0], k[1], e, e->sortGroup};
        }
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}

void BM_EvaluateFilter(benchmark::State& state, const char* expression)
{
    DirEntry* e = allocateDirEntry("readme_2024.txt");
    e->size = 123456;
    e->attributes = 0x20;
    // A packed date: years since 1980 from bit 9, the month from bit 5, the day below. 44 * 512 +
    // 6 * 32 + 1 = 22721 is 1 June 2024.
    e->date = uint16_t(((2024 - 1980) << 9) | (6 << 5) | 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluateFilter(expression, *e));
    freeDirEntry(e);
}

}  // namespace

BENCHMARK(BM_Floor_Getdents64Fstatat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_Getdents64FstatatGetxattr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlatformFind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlatformFindFirstTime)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadPanel)->Arg(SORT_NAME)->Arg(SORT_UNSORTED)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortPanel)
    ->Args({SORT_NAME, 0})
    ->Args({SORT_EXTENSION, 0})
    ->Args({SORT_TIME, 0})
    ->Args({SORT_RSIZE, 0})
    ->Args({SORT_NAME, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReverseSort)->Arg(SORT_NAME)->Arg(SORT_EXTENSION)->Arg(SORT_SIZE)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResortReversed)->Arg(SORT_NAME)->Arg(SORT_EXTENSION)->Arg(SORT_SIZE)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_SortKeys)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EvaluateFilter, star, "*")->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_EvaluateFilter, two_patterns, "*.c | *.h")->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_EvaluateFilter, tests, "!*.bak & %size>100k & %attrib=A")->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
