// F5 and F6 from a directory panel into an archive panel, with real zip and
// arj: names a list file cannot hold, a move that deletes only what the
// archive then holds, and the overwrite question before a member is replaced.
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e/vn_session.h"

using e2e::VnSession;

namespace {

bool have(const char* program) {
    return e2e::runProgram({"sh", "-c", std::string("command -v ") + program}) == 0;
}

void writeText(const e2e::fs::path& p, const std::string& text) {
    e2e::fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string readText(const e2e::fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// An archive kind as the test makes and unpacks it.
struct Kind {
    const char* name;
    const char* program;
    const char* extension;
    std::vector<std::string> make;     // + archive + names, run in the directory of the names
    std::vector<std::string> extract;  // + archive + destination directory
};

void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

const Kind zipKind{"Zip", "zip", ".zip", {"zip", "-q"}, {"unzip", "-^", "-qo"}};
const Kind arjKind{"Arj", "arj", ".arj", {"arj", "a", "-y"}, {"arj", "x", "-y"}};

class ArchiveAddE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have("zip") || !have("unzip")) GTEST_SKIP() << "zip and unzip are needed";
        e2e::fs::create_directories(s.work / "src");
    }
    // An archive of kind k in the work directory holding the named files of
    // the directory `from`.
    e2e::fs::path makeArchive(const Kind& k, const e2e::fs::path& from, const std::vector<std::string>& names) {
        const e2e::fs::path archive = s.work / (std::string("pack") + k.extension);
        std::vector<std::string> cmd = {"sh", "-c", "cd \"$0\" && exec \"$@\"", from.string()};
        cmd.insert(cmd.end(), k.make.begin(), k.make.end());
        cmd.push_back(archive.string());
        cmd.insert(cmd.end(), names.begin(), names.end());
        EXPECT_EQ(e2e::runProgram(cmd), 0);
        return archive;
    }
    // The archive unpacked by its own tool into a new directory.
    e2e::fs::path unpack(const Kind& k, const e2e::fs::path& archive) {
        const e2e::fs::path dir = s.work / "unpacked";
        e2e::fs::remove_all(dir);
        e2e::fs::create_directories(dir);
        std::vector<std::string> cmd = k.extract;
        cmd.push_back(archive.string());
        if (std::string(k.program) == "zip") cmd.push_back("-d");
        cmd.push_back(dir.string() + "/");
        std::string out;
        e2e::runProgram(cmd, &out);
        return dir;
    }
    bool startWith(const e2e::fs::path& archive) {
        return s.start(80, 25, {"/l", e2e::systemPath(s.work / "src"), "/r", e2e::systemPath(archive)}) &&
               s.waitFor("10Quit");
    }
    // Tags the first n entries below "..", waiting for each tag to show.
    void tagFirst(int n, const std::string& lastStatus) {
        s.keys({"Home"});
        ASSERT_TRUE(s.waitRow(21, "\u2551.."));
        s.keys({"Down"});
        for (int i = 0; i < n; ++i) {
            const std::string want = i + 1 == n ? lastStatus : std::to_string(i + 1) + " selected file";
            s.keys({"Insert"});
            ASSERT_TRUE(s.waitFor(want)) << s.screen();
        }
    }
    // Waits until every path is gone (or the time is up).
    void waitGone(const std::vector<e2e::fs::path>& paths, int ms = 10000) {
        for (int waited = 0; waited <= ms; waited += 50) {
            bool any = false;
            for (const auto& p : paths) any = any || e2e::fs::exists(p);
            if (!any) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    VnSession s;
};

class LineBreakNameE2E : public ArchiveAddE2E, public ::testing::WithParamInterface<Kind> {};

// The list file holds a name a line: "x<LF>y" must not become "x" and "y"
// there, nor be deleted from the disk when the archive did not get it.
TEST_P(LineBreakNameE2E, F6MovesANameWithALineFeedIntoTheArchiveWhole) {
    const Kind& k = GetParam();
    if (!have(k.program)) GTEST_SKIP() << k.program << " is needed";
    const std::string lf = "x\ny";
    writeText(s.work / "src" / lf, "AAA");
    writeText(s.work / "src" / "x", "B");
    writeText(s.work / "seed" / "keep.txt", "kept\n");
    const e2e::fs::path archive = makeArchive(k, s.work / "seed", {"keep.txt"});
    ASSERT_TRUE(startWith(archive));
    tagFirst(2, "4 bytes in 2 selected files");
    s.keys({"F6"});
    ASSERT_TRUE(s.waitFor("Compress and Move 2 files to")) << s.screen();
    s.keys({"Enter"});
    waitGone({s.work / "src" / "x", s.work / "src" / lf});
    ASSERT_TRUE(s.waitFor("10Quit")) << s.screen();

    const e2e::fs::path got = unpack(k, archive);
    EXPECT_EQ(readText(got / lf), "AAA") << "the archive holds x<LF>y with its bytes";
    EXPECT_EQ(readText(got / "x"), "B");
    EXPECT_FALSE(e2e::fs::exists(got / "y")) << "no member y";
    EXPECT_FALSE(e2e::fs::exists(s.work / "src" / lf)) << "moved: the source goes once the archive holds it";
    EXPECT_FALSE(e2e::fs::exists(s.work / "src" / "x"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, LineBreakNameE2E, ::testing::Values(zipKind, arjKind),
                         [](const auto& param) { return std::string(param.param.name); });

// An archiver that ends well but leaves a file out (zip told to take only
// files written since 2000): the move keeps that file and says so.
TEST_F(ArchiveAddE2E, F6KeepsTheSourcesTheArchiverDidNotAdd) {
    std::ofstream(s.root / "vn.ini", std::ios::binary) << "[Archiver:ZIP]\r\nCompress=zip -r -t 01012000\r\n";
    writeText(s.work / "src" / "new.txt", "new\n");
    writeText(s.work / "src" / "old.txt", "old\n");
    e2e::setFileTime(s.work / "src" / "old.txt", "1990-01-01 00:00");
    writeText(s.work / "seed" / "keep.txt", "kept\n");
    const e2e::fs::path archive = makeArchive(zipKind, s.work / "seed", {"keep.txt"});
    ASSERT_TRUE(startWith(archive));
    tagFirst(2, "8 bytes in 2 selected files");
    s.keys({"F6"});
    ASSERT_TRUE(s.waitFor("Compress and Move 2 files to")) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("Not moved: the archiver did not add")) << s.screen();
    EXPECT_NE(s.screen().find("old.txt"), std::string::npos) << s.screen();
    EXPECT_EQ(readText(s.work / "src" / "old.txt"), "old\n") << "the file the archive lacks stays";
    EXPECT_FALSE(e2e::fs::exists(s.work / "src" / "new.txt")) << "the one it holds is moved";
    EXPECT_EQ(readText(unpack(zipKind, archive) / "new.txt"), "new\n");
}

// "File already exists, Overwrite?" for each member an add would replace,
// answered by the keys of the table; the members' sizes after the command
// (readme.txt and zeta.bin: 33 and 4 bytes in the archive, 5 and 6 bytes on
// disk).
struct OverwriteCase {
    const char* name;
    bool move;
    std::vector<std::string> answers;  // one key per question asked
    size_t readme, zeta;               // the members' sizes afterwards
};

void PrintTo(const OverwriteCase& c, std::ostream* os) { *os << c.name; }

class OverwriteIntoArchiveE2E : public ArchiveAddE2E, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(OverwriteIntoArchiveE2E, TheQuestionComesBeforeTheArchiverRuns) {
    const OverwriteCase& c = GetParam();
    e2e::writeFile(s.work / "seed" / "readme.txt", 33);
    e2e::writeFile(s.work / "seed" / "zeta.bin", 4);
    const e2e::fs::path archive = makeArchive(zipKind, s.work / "seed", {"readme.txt", "zeta.bin"});
    const auto stamp = e2e::fs::last_write_time(archive);
    e2e::writeFile(s.work / "src" / "readme.txt", 5);
    e2e::writeFile(s.work / "src" / "zeta.bin", 6);
    ASSERT_TRUE(startWith(archive));
    tagFirst(2, "11 bytes in 2 selected files");
    s.keys({c.move ? "F6" : "F5"});
    ASSERT_TRUE(s.waitFor(c.move ? "Compress and Move 2 files to" : "Compress 2 files to")) << s.screen();
    s.keys({"Enter"});
    const char* const asked[] = {"pack.zip\\readme.txt", "pack.zip\\zeta.bin"};
    for (size_t i = 0; i < c.answers.size(); ++i) {
        ASSERT_TRUE(s.waitUntil(
            [&](const std::string& sc) {
                return sc.find("File already exists, Overwrite?") != std::string::npos &&
                       sc.find(asked[i]) != std::string::npos;
            },
            asked[i]))
            << s.screen();
        EXPECT_NE(s.screen().find("None"), std::string::npos);
        if (i == 0) {
            // The file on disk and the member it would replace.
            EXPECT_NE(s.screen().find("New       5 bytes"), std::string::npos) << s.screen();
            EXPECT_NE(s.screen().find("Existing 33 bytes"), std::string::npos) << s.screen();
        }
        s.keys({c.answers[i]});
    }
    ASSERT_TRUE(s.waitGone("File already exists")) << "no further question";
    // Done when the archive holds the sizes the table expects (at once when
    // nothing was to change).
    e2e::fs::path got;
    for (int waited = 0; waited <= 10000; waited += 100) {
        got = unpack(zipKind, archive);
        if (e2e::fs::exists(got / "readme.txt") && e2e::fs::file_size(got / "readme.txt") == c.readme &&
            e2e::fs::exists(got / "zeta.bin") && e2e::fs::file_size(got / "zeta.bin") == c.zeta)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(s.waitFor("10Quit")) << s.screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    got = unpack(zipKind, archive);
    EXPECT_EQ(e2e::fs::file_size(got / "readme.txt"), c.readme) << s.screen();
    EXPECT_EQ(e2e::fs::file_size(got / "zeta.bin"), c.zeta);
    if (c.readme == 33 && c.zeta == 4) {
        EXPECT_EQ(e2e::fs::last_write_time(archive), stamp) << "nothing replaced: the archive is not written";
    }
    // A move deletes what went into the archive, and only that.
    EXPECT_EQ(e2e::fs::exists(s.work / "src" / "readme.txt"), !c.move || c.readme == 33);
    EXPECT_EQ(e2e::fs::exists(s.work / "src" / "zeta.bin"), !c.move || c.zeta == 4);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, OverwriteIntoArchiveE2E,
    ::testing::Values(OverwriteCase{"YesThenSkip", false, {"Enter", "s"}, 5, 4},
                      OverwriteCase{"All", false, {"a"}, 5, 6},
                      OverwriteCase{"None", false, {"e"}, 33, 4},
                      OverwriteCase{"CancelRunsNothing", false, {"Escape"}, 33, 4},
                      OverwriteCase{"MoveSkipThenYes", true, {"s", "Enter"}, 33, 6},
                      OverwriteCase{"MoveNone", true, {"e"}, 33, 4}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace

namespace {

class DirectoryIntoArchiveE2E : public ArchiveAddE2E, public ::testing::WithParamInterface<Kind> {};

// A directory whose file answered "Skip" goes file by file without it: the
// member stays, the others are added, and the move deletes only those.
TEST_P(DirectoryIntoArchiveE2E, F6OfADirectoryLeavesTheSkippedMemberAndItsSource) {
    const Kind& k = GetParam();
    if (!have(k.program)) GTEST_SKIP() << k.program << " is needed";
    writeText(s.work / "seed" / "docs" / "guide.txt", "old guide\n");
    const e2e::fs::path archive = makeArchive(k, s.work / "seed", {"docs/guide.txt"});
    writeText(s.work / "src" / "docs" / "guide.txt", "new\n");
    writeText(s.work / "src" / "docs" / "sub" / "guide.txt", "deeper\n");
    writeText(s.work / "src" / "docs" / "sub" / "more.txt", "more\n");
    ASSERT_TRUE(startWith(archive));
    s.keys({"Home"});
    ASSERT_TRUE(s.waitRow(21, "\u2551.."));
    s.keys({"Down"});
    ASSERT_TRUE(s.waitRow(21, "\u2551docs")) << s.screen();
    s.keys({"F6"});
    ASSERT_TRUE(s.waitFor("Compress and Move \"docs\" to")) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("File already exists, Overwrite?")) << s.screen();
    EXPECT_NE(s.screen().find("docs\\guide.txt"), std::string::npos) << s.screen();
    s.keys({"s"});
    waitGone({s.work / "src" / "docs" / "sub" / "more.txt"});
    ASSERT_TRUE(s.waitFor("10Quit")) << s.screen();
    EXPECT_EQ(s.screen().find("File already exists"), std::string::npos) << "one question" << s.screen();

    const e2e::fs::path got = unpack(k, archive);
    EXPECT_EQ(readText(got / "docs" / "guide.txt"), "old guide\n") << "the skipped member is kept";
    EXPECT_EQ(readText(got / "docs" / "sub" / "guide.txt"), "deeper\n");
    EXPECT_EQ(readText(got / "docs" / "sub" / "more.txt"), "more\n");
    EXPECT_EQ(readText(s.work / "src" / "docs" / "guide.txt"), "new\n") << "its source stays";
    EXPECT_FALSE(e2e::fs::exists(s.work / "src" / "docs" / "sub" / "guide.txt"));
    EXPECT_FALSE(e2e::fs::exists(s.work / "src" / "docs" / "sub" / "more.txt"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DirectoryIntoArchiveE2E, ::testing::Values(zipKind, arjKind),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
