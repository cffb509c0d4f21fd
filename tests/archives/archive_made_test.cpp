// Archives made at test time by the real archivers, listed through
// findFirst/findNext as a panel lists them.
#include <gtest/gtest.h>

#include <algorithm>

#include "archive_test_util.h"
#include "platform/clock.h"

using namespace archive_test;

namespace {

// The common tree: explicit and implicit directories, names with blanks, an
// empty directory, and the a\x / "a b" sort case.
void makeTree(const TempDir& t) {
    // The lengths written here come back as sizes in top() and in the tests: 900 for readme.txt, 6
    // for "spaces". A change to the tree has to be made there too.
    writeFile(t.host("src/readme.txt"), std::string(900, 'r'));
    writeFile(t.host("src/name with spaces.txt"), "spaces");
    writeFile(t.host("src/docs/sub dir/notes.txt"), "notes");
    writeFile(t.host("src/a/x/f.txt"), "f");
    writeFile(t.host("src/a/y.txt"), "y");
    writeFile(t.host("src/a b/g.txt"), "g");
    // No file path implies this directory, so it is listed only if the archiver stores it as a
    // member of its own. It is also the last thing created, because adding an entry to a directory
    // changes that directory's time, which is set next.
    fs::create_directories(t.host("src/emptydir"));
    // 2010-06-15 12:30:00 UTC for every file and directory.
    run(t.host("src"), "find . -exec touch -d @1276605000 {} +");
}

// The expected root listing, in the order sorted() produces. "emptydir" must stay at index 4,
// where the test of each archiver erases it for those that do not store empty directories.
std::vector<Listed> top() {
    return {{"..", true, 0},  {"a", true, 0}, {"a b", true, 0}, {"docs", true, 0}, {"emptydir", true, 0},
            {"name with spaces.txt", false, 6}, {"readme.txt", false, 900}};
}

// Orders by name in plain byte order, so that expectations do not depend on how the archive sorts
// files and directories. The first element stays in place as "..", so the list must not be empty.
std::vector<Listed> sorted(std::vector<Listed> v) {
    std::sort(v.begin() + 1, v.end(), [](const Listed& x, const Listed& y) {
        return std::tie(x.name, x.directory) < std::tie(y.name, y.directory);
    });
    return v;
}

// One archiver run and what to expect of it. The name becomes the test's suffix, and a name
// beginning with "lha" also exempts directories from the date check.
struct Maker {
    const char* name;
    const char* program;
    const char* command;  // run in the tree's directory; ARC is the archive
    bool storesEmptyDirs;
};

// The quoted '*' reaches arj, which expands it itself, while the bare * for jlha is expanded by
// the shell. With -D zip stores no directory members, so that row lists the directories from the
// file paths alone.
const Maker makers[] = {
    {"zip", "zip", "zip -q -r ARC .", true},
    {"zip_nodirs", "zip", "zip -q -r -D ARC .", false},
    {"arj", "arj", "arj a -r -a1 -y ARC '*'", true},
    {"arj_dos", "arj", "arj a -2d -r -a1 -y ARC '*'", true},
    {"lha0", "jlha", "jlha a0 ARC *", true},
    {"lha1", "jlha", "jlha a1 ARC *", true},
    {"lha2", "jlha", "jlha a2 ARC *", true},
};

class MadeArchive : public ::testing::TestWithParam<Maker> {};

TEST_P(MadeArchive, ListsEveryLevelOfTheTree) {
    const Maker& m = GetParam();
    if (!haveProgram(m.program)) GTEST_SKIP() << m.program << " is not installed";
    TempDir t;
    makeTree(t);
    std::string cmd = m.command;
    // Only the first ARC is replaced. The archive lies beside src and not in it, so the archiver
    // cannot pack its own output. It is called out.arc whichever program writes it, so the name
    // does not tell the kind.
    cmd.replace(cmd.find("ARC"), 3, "'" + t.host("out.arc") + "'");
    ASSERT_TRUE(run(t.host("src"), cmd)) << cmd;

    ErrorRecorder errors;
    Archive a(systemPath(t.host("out.arc")).c_str(), nullptr);
    ASSERT_EQ(a.status, 0);
    EXPECT_TRUE(errors.messages().empty());
    const std::string bytes = readFile(t.host("out.arc"));
    // Reads the same archive from memory, with no type given, and must find the same members. The
    // string holding the bytes is declared first and so outlives the Archive.
    Archive inMemory(bytes.data(), bytes.size(), "out.arc", ARCHIVE_NONE);
    EXPECT_EQ(members(inMemory), members(a));

    std::vector<Listed> want = top();
    // Index 4 is "emptydir" in top().
    if (!m.storesEmptyDirs) want.erase(want.begin() + 4);
    EXPECT_EQ(sorted(listDir(a, "")), want);
    EXPECT_EQ(sorted(listDir(a, "a")), (std::vector<Listed>{{"..", true, 0}, {"x", true, 0}, {"y.txt", false, 1}}));
    EXPECT_EQ(listDir(a, "a\\x"), (std::vector<Listed>{{"..", true, 0}, {"f.txt", false, 1}}));
    EXPECT_EQ(sorted(listDir(a, "docs")), (std::vector<Listed>{{"..", true, 0}, {"sub dir", true, 0}}));
    EXPECT_EQ(listDir(a, "docs\\sub dir"), (std::vector<Listed>{{"..", true, 0}, {"notes.txt", false, 5}}));
    EXPECT_TRUE(listDir(a, "nowhere").empty());
    // "doc" is merely the beginning of "docs". A directory has to match by whole path parts.
    EXPECT_TRUE(listDir(a, "doc").empty());

    // Every member carries the files' time, whether the archiver stored DOS
    // words or a Unix time.
    uint16_t date, time;
    sys::toPacked(1276605000, date, time);
    for (const Member& e : members(a)) {
        // rfind with position 0 tests for a prefix, so this covers lha0, lha1 and lha2. Their
        // files are still checked.
        if (e.directory && std::string(m.name).rfind("lha", 0) == 0) continue;  // jlha dates directories itself
        EXPECT_EQ(e.date, date) << e.full;
        EXPECT_EQ(e.time, time) << e.full;
    }
}

// The suffix has to be unique and made of letters, digits and underscores, as the test library
// demands. The first row runs as Archivers/MadeArchive.ListsEveryLevelOfTheTree/zip.
INSTANTIATE_TEST_SUITE_P(Archivers, MadeArchive, ::testing::ValuesIn(makers),
                         [](const ::testing::TestParamInfo<Maker>& p) { return std::string(p.param.name); });

// A stand-in DOS executable in front of an archive: the self-extractor form.
std::string mzStub(size_t n) {
    std::string s = "MZ";
    s.resize(n, '\0');
    // Bytes 2 to 63 stay zero and the text repeats from there on. It is 30 characters long, so
    // byte 64 takes index 4, the blank after "stub".
    for (size_t i = 64; i < n; ++i) s[i] = static_cast<char>("stub text, no extractor here. "[i % 30]);
    return s;
}

TEST(MadeArchives, SelfExtractorForms) {
    TempDir t;
    makeTree(t);
    struct Form {
        const char* program;
        const char* command;
        int type;
    } forms[] = {
        {"zip", "zip -q -r ARC .", ARCHIVE_ZIP},
        {"arj", "arj a -r -a1 -y ARC '*'", ARCHIVE_ARJ},
        {"jlha", "jlha a0 ARC *", ARCHIVE_LHA},
        {"jlha", "jlha a2 ARC *", ARCHIVE_LHA},
    };
    int made = 0;
    for (const Form& f : forms) {
        if (!haveProgram(f.program)) continue;
        // made counts the forms that were really built. As zip comes first, plain0.arc is the zip
        // archive whenever zip is installed, and the -A part below relies on that.
        std::string arc = t.host("plain" + std::to_string(made) + ".arc");
        std::string cmd = f.command;
        cmd.replace(cmd.find("ARC"), 3, "'" + arc + "'");
        ASSERT_TRUE(run(t.host("src"), cmd));
        std::string exe = t.host("sfx" + std::to_string(made) + ".exe");
        // The archive's own offsets still count from its first byte, so in this file they are 5000
        // too small and the reader has to allow for the stub.
        writeFile(exe, mzStub(5000) + readFile(arc));
        ++made;
        ErrorRecorder errors;
        Archive a(systemPath(exe).c_str(), nullptr);
        ASSERT_EQ(a.status, 0) << f.command;
        EXPECT_EQ(a.type, f.type);
        EXPECT_TRUE(errors.messages().empty());
        EXPECT_EQ(sorted(listDir(a, "")), top()) << f.command;
    }
    // zip -A adjusts the offsets to count from the start of the executable.
    if (haveProgram("zip")) {
        std::string exe = t.host("adjusted.exe");
        writeFile(exe, mzStub(5000) + readFile(t.host("plain0.arc")));
        ASSERT_TRUE(run(t.host(""), "zip -q -A adjusted.exe"));
        Archive a(systemPath(exe).c_str(), nullptr);
        ASSERT_EQ(a.status, 0);
        EXPECT_EQ(sorted(listDir(a, "")), top());
    }
    // An executable without an archive in it is none.
    writeFile(t.host("plain.exe"), mzStub(200000));
    ErrorRecorder errors;
    Archive none(systemPath(t.host("plain.exe")).c_str(), nullptr);
    // The search through 200,000 bytes of stub has to end without a match. An ordinary program is
    // no error, so nothing is reported.
    EXPECT_EQ(none.status, -1);
    EXPECT_TRUE(errors.messages().empty());
}

TEST(MadeArchives, EmptyZipListsOnlyDotDot) {
    if (!haveProgram("zip")) GTEST_SKIP() << "zip is not installed";
    TempDir t;
    writeFile(t.host("r.txt"), "r");
    // Adding a member and deleting it again leaves an archive with no members.
    ASSERT_TRUE(run(t.host(""), "zip -q e.zip r.txt && zip -q -d e.zip r.txt"));
    // A ZIP end record without a comment takes 22 bytes, so this confirms that the file holds
    // nothing else before the listing is checked.
    ASSERT_EQ(fs::file_size(t.host("e.zip")), 22u);
    Archive a(systemPath(t.host("e.zip")).c_str(), nullptr);
    ASSERT_EQ(a.status, 0);
    EXPECT_EQ(a.entries.count, 0);
    EXPECT_EQ(listDir(a, ""), (std::vector<Listed>{{"..", true, 0}}));
}

TEST(MadeArchives, ThousandsOfMembers) {
    TempDir t;
    // File number f holds f bytes, so file0.txt is empty and each directory adds up to 0 + 1 + ...
    // + 99 = 4950 bytes.
    for (int d = 0; d < 30; ++d)
        for (int f = 0; f < 100; ++f)
            writeFile(t.host("src/dir" + std::to_string(d) + "/file" + std::to_string(f) + ".txt"),
                      std::string(static_cast<size_t>(f), 'x'));
    struct Form {
        const char* program;
        const char* command;
    } forms[] = {{"zip", "zip -q -r ARC ."}, {"arj", "arj a -r -y ARC '*'"}, {"jlha", "jlha a1 ARC *"}};
    for (const Form& f : forms) {
        if (!haveProgram(f.program)) continue;
        std::string arc = t.host(std::string(f.program) + ".arc");
        std::string cmd = f.command;
        cmd.replace(cmd.find("ARC"), 3, "'" + arc + "'");
        ASSERT_TRUE(run(t.host("src"), cmd));
        Archive a(systemPath(arc).c_str(), nullptr);
        ASSERT_EQ(a.status, 0) << f.program;
        auto topLevel = listDir(a, "");
        // Thirty directories and "..". Below, dir17 has its 100 files and "..".
        EXPECT_EQ(topLevel.size(), 31u) << f.program;
        auto dir17 = listDir(a, "dir17");
        ASSERT_EQ(dir17.size(), 101u) << f.program;
        uint64_t size = 0, packed = 0;
        a.totals(size, packed);
        EXPECT_EQ(size, 30u * 4950u);
    }
}

TEST(MadeArchives, DotSlashNamesLoseTheirPrefix) {
    if (!haveProgram("bsdtar")) GTEST_SKIP() << "bsdtar is not installed";
    TempDir t;
    writeFile(t.host("src/src/main.c"), "int main;");
    writeFile(t.host("src/readme.txt"), "read me");
    // bsdtar stores the names as they are given, with "./" in front.
    ASSERT_TRUE(run(t.host("src"), "bsdtar --format zip -cf ../d.zip ./src/main.c ./readme.txt"));
    Archive a(systemPath(t.host("d.zip")).c_str(), nullptr);
    ASSERT_EQ(a.status, 0);
    EXPECT_EQ(sorted(listDir(a, "")), (std::vector<Listed>{{"..", true, 0}, {"readme.txt", false, 7}, {"src", true, 0}}));
    // The prefix is gone from the listed names but remembered as a flag, on the archive and on
    // each member.
    EXPECT_TRUE(a.dotPrefix);
    EXPECT_EQ(listDir(a, "src"), (std::vector<Listed>{{"..", true, 0}, {"main.c", false, 9}}));
    for (const Member& m : members(a)) EXPECT_TRUE(m.dotPrefix) << m.full;
}

}  // namespace
