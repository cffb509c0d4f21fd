// The archive operations against the archiver run by hand: extracting a
// directory of 10,000 ZIP members into a directory (our private directory,
// its check and the moves into place, against `unzip -o -q` into the target
// directly), and entering an archive of 10 MB inside an archive (taking it
// out, reading its listing) against `unzip` taking it out plus
// `unzip -Z1` listing it. Both sides run unzip quietly, so that the
// terminal's speed at printing 10,000 names does not count.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "archives/archive.h"
#include "archives/archive_operations.h"
#include "foundation/config.h"
#include "foundation/user_prompt.h"
#include "panels/change_directory.h"
#include "panels/listing_source.h"
#include "panels/panel_state.h"
#include "panels/read_panel.h"
#include "platform/drives.h"
#include "screen/screen.h"

namespace {

namespace fs = std::filesystem;

fs::path dataDir() { return fs::path(VN_BINARY_DIR) / "bench-data"; }

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// all/m0000 ... all/m9999, 200 bytes each, stored.
const fs::path& tenThousand() {
    // Filled in only after the archive is known to exist. On failure the empty path is returned,
    // which the benchmarks test before doing anything else.
    static fs::path zip;
    if (!zip.empty()) return zip;
    const fs::path z = dataDir() / "members10k.zip";
    if (!fs::exists(z)) {
        fs::create_directories(dataDir() / "t10k" / "all");
        // The members are copies of one random seed, which is deleted before zip runs so that it
        // does not become a member itself. Zipping from the parent directory gives the names their
        // "all/" prefix.
        const std::string make = "cd '" + (dataDir() / "t10k" / "all").string() +
                                 "' && head -c 200 /dev/urandom > seed && for i in $(seq -w 0 9999); do "
                                 "cp seed m$i; done && rm seed && cd .. && zip -q -0 -r '" +
                                 z.string() + "' all && cd .. && rm -rf t10k";
        if (!run(make)) return zip;
    }
    zip = z;
    return zip;
}

// outer.zip holding inner.zip of 10 MB (100 members of 100 KB, stored).
const fs::path& nested() {
    static fs::path zip;
    if (!zip.empty()) return zip;
    const fs::path z = dataDir() / "outer10m.zip";
    if (!fs::exists(z)) {
        const fs::path t = dataDir() / "t10m";
        fs::create_directories(t / "d");
        // 100 files of 102,400 bytes make 10,240,000 bytes of data. Both zip calls use -0, so
        // taking inner.zip out is a plain copy with nothing to inflate.
        const std::string make =
            "cd '" + t.string() +
            "' && for i in $(seq -w 0 99); do head -c 102400 /dev/urandom > d/f$i; done && "
            "zip -q -0 -r inner.zip d && zip -q -0 '" +
            z.string() + "' inner.zip && cd .. && rm -rf t10m";
        if (!run(make)) return zip;
    }
    zip = z;
    return zip;
}

// Hands a new archive to the caller, or null after deleting one whose status is not 0. The cast of
// outer is unchecked, so outer must be null or point to an Archive.
ListingSource* openArchive(const char* file, ListingSource* outer) {
    Archive* a = new Archive(file, static_cast<Archive*>(outer));
    if (a->status == 0) return a;
    delete a;
    return nullptr;
}

// Sets up the global state the panel code works on: screen, configuration, archive openers and
// panels. A benchmark must create it before touching panels[], and the destructor releases the
// panels when the benchmark returns.
struct Program {
    Program() {
        resetScreenForTest(25, 80);
        resetConfig();
        archiverProgram(ARCHIVER_ZIP).Extract = "unzip -o -q";
        setListingOpener(openArchive);
        setMemberOpener(openMemberArchive);
        Archive::releaseTempDir = releaseArchiveTemp;
        // Nobody is there to answer, so a prompt is printed to stderr and gets a fixed reply
        // instead of stalling the run. Null texts are replaced because printing null with %s is
        // undefined.
        setUserPrompt([](const char* m, const char* t, int) -> uint8_t {
            std::fprintf(stderr, "%s: %s\n", m ? m : "", t ? t : "");
            return 27;
        });
        allocatePanels();
        panels[0].showing = panels[1].showing = true;
    }
    ~Program() { releasePanels(); }
};

std::string systemOf(const fs::path& p) {
    std::string s;
    sys::toSystem(p.string(), s);
    return s;
}

void BM_ExtractTenThousandMembers(benchmark::State& state) {
    const fs::path& zip = tenThousand();
    if (zip.empty()) {
        state.SkipWithError("could not make the archive (zip missing?)");
        return;
    }
    Program program;
    const fs::path dest = dataDir() / "dest10k";
    PanelState& p = panels[0];
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dest);
        fs::create_directories(dest);
        changeDirectory(p, systemOf(zip).c_str());
        readPanel(p);
        // The row counts from the first visible entry, so "all" at index 1 with top at 0 gives row
        // 1. This has to follow readPanel(), which fills the entries being searched.
        for (int i = 0; i < p.count; ++i)
            if (std::string(p.entries[i]->name) == "all") p.cursorRow = i - p.top;
        state.ResumeTiming();
        extractToDirectory(panels, 0, Estring(systemOf(dest).c_str()), false);
    }
    // Looks at the last iteration alone, since each one starts by deleting dest. The
    // highest-numbered member stands for the whole set.
    if (!fs::exists(dest / "all" / "m9999")) state.SkipWithError("members not extracted");
    fs::remove_all(dest);
}

void BM_UnzipTenThousandMembers(benchmark::State& state) {
    const fs::path& zip = tenThousand();
    if (zip.empty()) {
        state.SkipWithError("could not make the archive (zip missing?)");
        return;
    }
    // A directory of its own keeps this run apart from the files of the panel benchmark.
    const fs::path dest = dataDir() / "dest10k-unzip";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dest);
        fs::create_directories(dest);
        state.ResumeTiming();
        run("unzip -o -q '" + zip.string() + "' 'all/*' -d '" + dest.string() + "'");
    }
    fs::remove_all(dest);
}

void BM_EnterNestedArchive(benchmark::State& state) {
    const fs::path& zip = nested();
    if (zip.empty()) {
        state.SkipWithError("could not make the archive (zip missing?)");
        return;
    }
    Program program;
    PanelState& p = panels[0];
    // One path names both levels: the outer archive's file, then the member inside it, so a single
    // changeDirectory() call enters both.
    const std::string inner = systemOf(zip) + "\\inner.zip";
    const std::string out = systemOf(dataDir());
    for (auto _ : state) {
        if (!changeDirectory(p, inner.c_str())) {
            state.SkipWithError("nested archive not entered");
            return;
        }
        readPanel(p);
        // Leaving is untimed but necessary: otherwise the next iteration would start inside the
        // nested archive and have nothing to take out.
        state.PauseTiming();
        changeDirectory(p, out.c_str());  // leaves both, removing the copy
        state.ResumeTiming();
    }
}

void BM_UnzipAndListNestedArchive(benchmark::State& state) {
    const fs::path& zip = nested();
    if (zip.empty()) {
        state.SkipWithError("could not make the archive (zip missing?)");
        return;
    }
    const fs::path tmp = dataDir() / "nested-unzip";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(tmp);
        fs::create_directories(tmp);
        state.ResumeTiming();
        // The && lists inner.zip only once it has been taken out, so the timed command covers both
        // steps in the order the panel needs them.
        run("unzip -o -q '" + zip.string() + "' inner.zip -d '" + tmp.string() + "' && unzip -Z1 '" +
            (tmp / "inner.zip").string() + "' > /dev/null");
    }
    fs::remove_all(tmp);
}

}  // namespace

// The counts are fixed because the library would otherwise choose them from this thread's CPU
// time. Work in child processes hardly adds to that, and the untimed clearing of directories would
// be repeated for every extra iteration.
BENCHMARK(BM_ExtractTenThousandMembers)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UnzipTenThousandMembers)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EnterNestedArchive)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_UnzipAndListNestedArchive)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
