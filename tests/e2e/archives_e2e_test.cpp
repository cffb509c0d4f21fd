// Archives browsed as directories in a real terminal: Ctrl-PgDn on an archive
// made by a real archiver shows its top level, directories inside open with
// Enter, ".." and Ctrl-PgUp lead back out to the directory holding the file.
#include <fstream>

#include "archives/zip_builder.h"
#include "e2e/vn_session.h"

using e2e::VnSession;

namespace {

bool have(const char* program) {
    return e2e::runProgram({"sh", "-c", std::string("command -v ") + program}) == 0;
}

// A tree to pack: a directory with a subdirectory and files, and a file at the top.
void makeTree(const e2e::fs::path& dir) {
    e2e::writeFile(dir / "docs" / "guide.txt", 120);
    e2e::writeFile(dir / "docs" / "deep" / "note.txt", 7);
    e2e::writeFile(dir / "readme.txt", 33);
    e2e::writeFile(dir / "zeta.bin", 4);
}

struct Format {
    const char* file;
    const char* program;
    std::vector<std::string> command;  // run inside the tree, the archive path appended
};

void PrintTo(const Format& f, std::ostream* os) { *os << f.file; }

class ArchivesE2E : public ::testing::TestWithParam<Format> {};

std::string rowWith(VnSession& s, const std::string& text) {
    for (const std::string& l : s.lines())
        if (l.find(text) != std::string::npos) return l;
    return {};
}

}  // namespace

TEST_P(ArchivesE2E, CtrlPgDnListsTheArchiveAndCtrlPgUpLeavesIt) {
    const Format& f = GetParam();
    if (!have(f.program)) GTEST_SKIP() << f.program << " is not installed";
    VnSession s;
    const e2e::fs::path tree = s.root / "tree";
    makeTree(tree);
    std::vector<std::string> cmd = {"sh", "-c", "cd \"$0\" && \"$@\"", tree.string()};
    cmd.insert(cmd.end(), f.command.begin(), f.command.end());
    cmd.push_back((s.work / f.file).string());
    ASSERT_EQ(e2e::runProgram(cmd), 0) << "could not make " << f.file;
    e2e::writeFile(s.work / "plain.txt", 10);   // sorts after the archive

    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.keys({"Down"});                           // ".." then the archive
    ASSERT_TRUE(s.waitRow(21, std::string("\u2551") + f.file));
    s.keys({"C-NPage"});
    ASSERT_TRUE(s.waitFor(std::string(f.file) + "\\ ")) << s.screen();
    // ".." first, then the directory, then the files by name.
    EXPECT_TRUE(s.waitRow(1, "\u2551..           \u2502\u25baUP-DIR\u25c4"));
    EXPECT_TRUE(s.waitRow(2, "\u2551docs         \u2502\u25baSUBDIR\u25c4"));
    EXPECT_TRUE(s.waitRow(3, "\u2551readme.txt   \u2502      33"));
    EXPECT_TRUE(s.waitRow(4, "\u2551zeta.bin     \u2502       4"));

    s.keys({"Down", "Enter"});                  // into docs
    ASSERT_TRUE(s.waitFor(std::string(f.file) + "\\docs\\ ")) << s.screen();
    EXPECT_TRUE(s.waitRow(2, "\u2551deep         \u2502\u25baSUBDIR\u25c4"));
    EXPECT_TRUE(s.waitRow(3, "\u2551guide.txt    \u2502     120"));
    s.keys({"Home", "Enter"});                  // ".." back to the top level
    ASSERT_TRUE(s.waitRow(2, "\u2551docs "));
    EXPECT_NE(rowWith(s, std::string(f.file) + "\\ ").find("\u2554"), std::string::npos);

    s.keys({"C-PPage"});                        // out of the archive
    ASSERT_TRUE(s.waitRow(3, "\u2551plain.txt")) << s.screen();
    EXPECT_TRUE(s.waitRow(21, std::string("\u2551") + f.file)) << "the cursor stays on the archive";
    EXPECT_EQ(s.screen().find(std::string(f.file) + "\\ "), std::string::npos);

    s.keys({"Down", "C-NPage"});                // a file that is no archive changes nothing
    EXPECT_TRUE(s.waitRow(21, "\u2551plain.txt"));
    EXPECT_TRUE(s.waitRow(3, "\u2551plain.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ArchivesE2E,
    ::testing::Values(Format{"pack.zip", "zip", {"sh", "-c", "zip -q -r -X \"$0\" docs readme.txt zeta.bin"}},
                      Format{"pack.arj", "arj", {"sh", "-c", "arj a -r -y \"$0\" '*' >/dev/null"}},
                      Format{"pack.lzh", "lha", {"sh", "-c", "lha aq \"$0\" docs readme.txt zeta.bin"}}),
    [](const ::testing::TestParamInfo<Format>& param) {
        std::string name = param.param.file;
        return name.substr(name.find('.') + 1);
    });

// RAR and ACE archives cannot be made here; the shared corpus holds real ones.
TEST(ArchivesCorpusE2E, RarAndAceOpenInThePanel) {
    const e2e::fs::path corpus = e2e::fs::path(VN_TESTDATA_DIR) / "archives";
    if (!e2e::fs::exists(corpus / "la_rar.rar")) GTEST_SKIP() << "no archive corpus at " << corpus;
    struct Case {
        const char* file;
        std::vector<const char*> rows;   // entry rows 2 and on, after ".."
        const char* enter;               // a directory to enter with Enter from the top
        const char* inside;              // a row that directory shows
    };
    const Case cases[] = {
        {"la_rar.rar", {"testdir ", "testemptydir ", "test.txt ", "testlink "}, nullptr, nullptr},
        {"ace_dir2.ace", {"dir2 "}, "dir2", "b "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        VnSession s;
        e2e::fs::copy_file(corpus / c.file, s.work / c.file);
        ASSERT_TRUE(s.start());
        ASSERT_TRUE(s.waitFor("10Quit"));
        s.keys({"Down", "C-NPage"});
        ASSERT_TRUE(s.waitFor(std::string(c.file) + "\\ ")) << s.screen();
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_TRUE(s.waitRow(static_cast<int>(i) + 2, std::string("\u2551") + c.rows[i])) << s.screen();
        if (c.enter) {
            s.keys({"Down", "Enter"});
            ASSERT_TRUE(s.waitFor(std::string(c.file) + "\\" + c.enter + "\\ ")) << s.screen();
            EXPECT_TRUE(s.waitRow(2, std::string("\u2551") + c.inside)) << s.screen();
        }
    }
}

// "cd" typed with a directory of the archive in another letter case lists
// that directory, spelled as the archive spells it.
TEST(ArchivesCdE2E, CdIntoAnArchiveTakesTheArchivesSpelling) {
    if (!have("zip")) GTEST_SKIP() << "zip is not installed";
    VnSession s;
    const e2e::fs::path tree = s.root / "tree";
    makeTree(tree);
    ASSERT_EQ(e2e::runProgram({"sh", "-c", "cd \"$0\" && zip -q -r -X \"$1\" docs readme.txt", tree.string(),
                               (s.work / "pack.zip").string()}),
              0);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.literal("cd " + e2e::systemPath(s.work / "pack.zip") + "\\DOCS");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("pack.zip\\docs\\ ")) << s.screen();
    EXPECT_TRUE(s.waitRow(3, "\u2551guide.txt    \u2502     120")) << s.screen();
    s.literal("cd DEEP");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("pack.zip\\docs\\deep\\ ")) << s.screen();
    EXPECT_TRUE(s.waitRow(2, "\u2551note.txt     \u2502       7")) << s.screen();
}

// Members whose names lead outside the archive's directory are not listed;
// entering the archive says how many and which, once.
TEST(ArchivesOutsideE2E, EnteringSaysWhichMembersAreLeftOut) {
    VnSession s;
    archive_test::ZipBuilder two;
    for (const char* name : {"../x", "/abs", "ok.txt", "docs/a.txt"}) two.add(name, 3);
    std::ofstream(s.work / "two.zip", std::ios::binary) << two.bytes();
    archive_test::ZipBuilder one;
    for (const char* name : {"fine.txt", "sub/../../y"}) one.add(name, 3);
    std::ofstream(s.work / "one.zip", std::ios::binary) << one.bytes();

    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    ASSERT_TRUE(s.stepUntilRow(21, "\u2551two.zip"));
    s.keys({"C-NPage"});
    ASSERT_TRUE(s.waitFor("2 members left out: their names lead outside the archive's directory"))
        << s.screen();
    EXPECT_TRUE(s.waitFor("/abs, ../x")) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone("left out")) << s.screen();
    ASSERT_TRUE(s.waitFor("two.zip\\ ")) << s.screen();
    EXPECT_TRUE(s.waitRow(2, "\u2551docs ")) << s.screen();
    EXPECT_TRUE(s.waitRow(3, "\u2551ok.txt ")) << s.screen();
    EXPECT_EQ(s.screen().find("abs "), std::string::npos) << s.screen();

    s.keys({"Down", "Enter"});  // into docs and back: no second notice
    ASSERT_TRUE(s.waitFor("two.zip\\docs\\ ")) << s.screen();
    s.keys({"Home", "Enter"});
    ASSERT_TRUE(s.waitRow(2, "\u2551docs ")) << s.screen();
    EXPECT_EQ(s.screen().find("left out"), std::string::npos) << s.screen();

    s.keys({"C-PPage"});
    ASSERT_TRUE(s.waitFor("10Quit"));
    ASSERT_TRUE(s.waitGone("two.zip\\ ")) << s.screen();
    ASSERT_TRUE(s.stepUntilRow(21, "\u2551one.zip", "Up"));
    s.keys({"C-NPage"});
    ASSERT_TRUE(s.waitFor("1 member left out: its name leads outside the archive's directory")) << s.screen();
    EXPECT_TRUE(s.waitFor("sub/../../y")) << s.screen();
}
