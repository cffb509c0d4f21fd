// The archive operations against the archiver run by hand: extracting a
// directory of 1,000, 10,000 and 100,000 ZIP members into a directory (our private directory,
// its check and the moves into place, against `unzip -o -q` into the target
// directly), and entering an archive of 10 MB inside an archive (taking it
// out, reading its listing) against `unzip` taking it out plus
// `unzip -Z1` listing it. Both sides run unzip quietly, so that the
// terminal's speed at printing the names does not count.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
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

// A word and a number: "m12", "members1000.zip". (Appended, not added: GCC 12
// warns falsely about a literal + std::to_string.)
std::string numbered(const char* word, int i, const char* ending = "") {
    std::string name = word;
    name += std::to_string(i);
    name += ending;
    return name;
}

// all/m0 ... all/m<count-1>, 200 bytes each, stored.
fs::path members(int count) {
    static std::map<int, fs::path> made;
    if (auto it = made.find(count); it != made.end()) return it->second;
    const fs::path z = dataDir() / numbered("members", count, ".zip");
    if (!fs::exists(z)) {
        const fs::path t = dataDir() / numbered("t", count);
        fs::remove_all(t);
        fs::create_directories(t / "all");
        std::string seed(200, '\0');
        std::mt19937 gen(1);
        for (char& c : seed) c = char(gen());
        for (int i = 0; i < count; ++i) std::ofstream(t / "all" / numbered("m", i), std::ios::binary) << seed;
        const bool zipped = run("cd '" + t.string() + "' && zip -q -0 -r '" + z.string() + "' all");
        fs::remove_all(t);
        if (!zipped) return {};
    }
    return made[count] = z;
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

// The argument is the number of members, so that the rows show how the time
// grows with it.
void BM_ExtractMembers(benchmark::State& state) {
    const int count = int(state.range(0));
    const fs::path zip = members(count);
    if (zip.empty()) {
        state.SkipWithError("could not make the archive (zip missing?)");
        return;
    }
    Program program;
    const fs::path dest = dataDir() / "dest-members";
    PanelState& p = panels[0];
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dest);
        fs::create_directories(dest);
        changeDirectory(p, systemOf(zip).c_str());
        readPanel(p);
        for (int i = 0; i < p.count; ++i)
            if (std::string(p.entries[i]->name) == "all") p.cursorRow = i - p.top;
        state.ResumeTiming();
        extractToDirectory(panels, 0, Estring(systemOf(dest).c_str()), false);
    }
    if (!fs::exists(dest / "all" / numbered("m", count - 1))) state.SkipWithError("members not extracted");
    fs::remove_all(dest);
}

void BM_UnzipMembers(benchmark::State& state) {
    const fs::path zip = members(int(state.range(0)));
    if (zip.empty()) {
        state.SkipWithError("could not make the archive (zip missing?)");
        return;
    }
    const fs::path dest = dataDir() / "dest-members-unzip";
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

BENCHMARK(BM_ExtractMembers)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UnzipMembers)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EnterNestedArchive)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_UnzipAndListNestedArchive)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
