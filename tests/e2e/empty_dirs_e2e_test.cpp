// Empty directory members come out of the archivers that are handed member
// names one by one (unrar-free, lha, arj): F5 on an empty directory makes it
// in the destination, and F5 on a directory whose only content is an empty
// directory makes both.
#include <chrono>
#include <fstream>
#include <thread>

#include "archives/rar_builder.h"
#include "e2e/vn_session.h"

using e2e::VnSession;

namespace {

// True when the shell finds the program on PATH. The name is pasted into the command text
// unquoted, so pass a plain program name.
bool have(const char* program) {
    return e2e::runProgram({"sh", "-c", std::string("command -v ") + program}) == 0;
}

// Looks every 50 ms, the last time once the waits add up to defaultWaitMs. A plain file of that
// name does not count.
bool waitForDirectory(const e2e::fs::path& p) {
    for (int waited = 0; waited <= VnSession::defaultWaitMs; waited += 50) {
        if (e2e::fs::is_directory(p)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

struct Kind {
    // The part after the dot also becomes the test's name, so it must differ between kinds.
    const char* file;
    const char* program;  // needed to extract (and, but for RAR, to make)
    // Null means RarBuilder writes the archive; otherwise "$1" in the command is the archive's
    // path.
    const char* make;     // run in a tree holding empty/, tree/leaf/ and full/f.txt
};

// GoogleTest finds this by argument lookup and prints the file name for a parameter instead of its
// raw bytes.
void PrintTo(const Kind& k, std::ostream* os) { *os << k.file; }

class EmptyDirsE2E : public ::testing::TestWithParam<Kind> {
protected:
    // Makes the archive in the work directory; false when it cannot be made.
    bool makeArchive() {
        const Kind& k = GetParam();
        if (!k.make) {
            archive_test::RarBuilder rar;
            rar.addDirectory("empty");
            rar.addDirectory("full");
            rar.add("full/f.txt", "f\n");
            rar.addDirectory("tree");
            rar.addDirectory("tree/leaf");
            // The temporary stream closes at the end of this statement, so the archive is whole on
            // disk before vn opens it.
            std::ofstream(s.work / k.file, std::ios::binary) << rar.bytes();
            return true;
        }
        const e2e::fs::path tree = s.root / "tree";
        e2e::fs::create_directories(tree / "empty");
        e2e::fs::create_directories(tree / "tree" / "leaf");
        e2e::writeFile(tree / "full" / "f.txt", 2);
        // After the script, sh -c takes its arguments from $0 on: the tree is $0, the archive $1.
        // If the cd fails, the archiver does not run.
        return e2e::runProgram({"sh", "-c", std::string("cd \"$0\" && ") + k.make + " >/dev/null 2>&1",
                                tree.string(), (s.work / k.file).string()}) == 0;
    }
    // Starts from ".." each time, so the result does not depend on where the last extraction left
    // the cursor.
    void cursorTo(const std::string& name) {
        s.keys({"Home"});
        ASSERT_TRUE(s.waitRow(21, "\u2551.."));
        ASSERT_TRUE(s.stepUntilRow(21, "\u2551" + name, "Down", 8)) << "no entry " << name;
    }
    // Returns once Enter is sent, not when the extraction is done; the caller has to wait for the
    // result on disk.
    void extract(const std::string& name) {
        cursorTo(name);
        s.keys({"F5"});
        ASSERT_TRUE(s.waitFor("Extract \"" + name + "\" to")) << s.screen();
        s.keys({"Enter"});
    }
    VnSession s;
};

}  // namespace

TEST_P(EmptyDirsE2E, F5MakesAnEmptyDirectoryMember) {
    const Kind& k = GetParam();
    if (!have(k.program)) GTEST_SKIP() << k.program << " is not installed";
    ASSERT_TRUE(makeArchive()) << "could not make " << k.file;
    const e2e::fs::path out = s.work / "out";
    e2e::fs::create_directories(out);
    ASSERT_TRUE(s.start(80, 25, {"/l", e2e::systemPath(s.work / k.file), "/r", e2e::systemPath(out)}));
    // The panel's path ending in the archive's name shows that vn is inside it; only then do the
    // keys reach its members.
    ASSERT_TRUE(s.waitFor(std::string(k.file) + "\\ ")) << s.screen();

    extract("empty");
    EXPECT_TRUE(waitForDirectory(out / "empty")) << s.screen();
    extract("tree");
    EXPECT_TRUE(waitForDirectory(out / "tree" / "leaf")) << s.screen();
    extract("full");
    EXPECT_TRUE(waitForDirectory(out / "full")) << s.screen();
    // The directory can appear before its file is written, and a late error would slip past the
    // check for its absence, so both get a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(e2e::fs::exists(out / "full" / "f.txt")) << s.screen();
    EXPECT_EQ(s.screen().find("did not extract"), std::string::npos) << s.screen();
}

INSTANTIATE_TEST_SUITE_P(Kinds, EmptyDirsE2E,
                         ::testing::Values(Kind{"dirs.rar", "unrar-free", nullptr},
                                           Kind{"dirs.lzh", "lha", "lha aq \"$1\" empty full tree"},
                                           Kind{"dirs.arj", "arj", "arj a -r -y -a1 \"$1\" '*'"}),
                         [](const ::testing::TestParamInfo<Kind>& param) {
                             // Test names take no dots: "dirs.rar" has its dot at 4, so substr(5)
                             // gives "rar".
                             std::string name = param.param.file;
                             return name.substr(name.find('.') + 1);
                         });

// A RAR archive made by rar itself, from the shared samples.
TEST(EmptyDirsCorpusE2E, F5MakesTheEmptyDirectoryOfARarSample) {
    const e2e::fs::path sample = e2e::fs::path(VN_TESTDATA_DIR) / "archives" / "la_rar.rar";
    if (!e2e::fs::exists(sample)) GTEST_SKIP() << "no archive corpus at " << sample.parent_path();
    if (!have("unrar-free")) GTEST_SKIP() << "unrar-free is not installed";
    VnSession s;
    // vn works on a copy, so the shared sample stays as it is.
    e2e::fs::copy_file(sample, s.work / "la.rar");
    const e2e::fs::path out = s.work / "out";
    e2e::fs::create_directories(out);
    ASSERT_TRUE(s.start(80, 25, {"/l", e2e::systemPath(s.work / "la.rar"), "/r", e2e::systemPath(out)}));
    ASSERT_TRUE(s.waitFor("la.rar\\ ")) << s.screen();
    ASSERT_TRUE(s.stepUntilRow(21, "\u2551testemptydir", "Down", 8));
    s.keys({"F5"});
    ASSERT_TRUE(s.waitFor("Extract \"testemptydir\" to")) << s.screen();
    s.keys({"Enter"});
    EXPECT_TRUE(waitForDirectory(out / "testemptydir")) << s.screen();
    // The directory may be there before vn has finished; an error message gets time to show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(s.screen().find("did not extract"), std::string::npos) << s.screen();
}
