// The formats libarchive reads, made at test time by the real tools: the
// listing is compared with what bsdtar lists, and what is extracted with the
// files the archive was made of; hostile members never land outside.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "archive_test_util.h"
#include "archives/libarchive_reader.h"
#include "platform/clock.h"
#include "platform/unix_entry.h"

using namespace archive_test;

namespace {

void makeTree(const TempDir& t) {
    writeFile(t.host("src/readme.txt"), std::string(900, 'r'));
    writeFile(t.host("src/name with spaces.txt"), "spaces");
    writeFile(t.host("src/docs/sub dir/notes.txt"), "notes\n");
    writeFile(t.host("src/a/x/f.txt"), std::string(70000, 'f'));
    run(t.host("src"), "find . -exec touch -d @1276605000 {} +");
}

struct Maker {
    const char* name;
    const char* program;  // the tool the test needs
    const char* command;  // run in src; ARC is the archive
};

const Maker makers[] = {
    {"ustar", "tar", "tar --format=ustar -cf ARC ."},
    {"pax", "tar", "tar --format=pax -cf ARC ."},
    {"gnu", "tar", "tar --format=gnu -cf ARC ."},
    {"gzip", "gzip", "tar -czf ARC ."},
    {"bzip2", "bzip2", "tar -cjf ARC ."},
    {"xz", "xz", "tar -cJf ARC ."},
    {"zstd", "zstd", "tar --zstd -cf ARC ."},
    {"lz4", "lz4", "tar -I lz4 -cf ARC ."},
    {"lzip", "lzip", "tar --lzip -cf ARC ."},
    {"lzma", "xz", "tar --lzma -cf ARC ."},
    {"7z", "7z", "7z a -bd ARC ."},
    {"iso", "xorriso", "xorriso -as mkisofs -quiet -J -R -o ARC ."},
    {"cpio", "cpio", "find . | cpio -o -H newc -F ARC"},
    {"ar", "ar", "ar rcU ARC readme.txt 'name with spaces.txt'"},
};

// bsdtar's names, as our listing stores them: "\" between components, no
// "./", no trailing "\".
std::set<std::string> bsdtarNames(const std::string& archive) {
    std::set<std::string> names;
    FILE* p = popen(("bsdtar -tf '" + archive + "' 2>/dev/null").c_str(), "r");
    if (!p) return names;
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
        std::string n = line;
        while (!n.empty() && (n.back() == '\n' || n.back() == '/')) n.pop_back();
        while (n.size() >= 2 && n[0] == '.' && n[1] == '/') n.erase(0, 2);
        if (n.empty() || n == ".") continue;
        std::replace(n.begin(), n.end(), '/', '\\');
        names.insert(n);
    }
    pclose(p);
    return names;
}

// Extracts every member of a into dir (host path) with libarchive.
int extractAll(const Archive& a, const std::string& dir, std::vector<std::string>& skipped,
               std::string& error) {
    // An earlier test may have left the current directory removed: then
    // the temporary directory is where this one goes back to.
    std::error_code ec;
    fs::path saved = fs::current_path(ec);
    if (ec) saved = fs::temp_directory_path();
    if (chdir(dir.c_str()) != 0) return -1;
    const int r = extractLibarchiveMembers(
        a, [](const std::string&) { return true; }, skipped, error);
    if (chdir(saved.c_str()) != 0) return -1;
    return r;
}

class LibarchiveFormat : public ::testing::TestWithParam<Maker> {};

TEST_P(LibarchiveFormat, ListsWhatBsdtarListsAndExtractsTheFiles) {
    const Maker& m = GetParam();
    if (!haveProgram(m.program) || !haveProgram("bsdtar"))
        GTEST_SKIP() << m.program << " or bsdtar not installed";
    TempDir t;
    makeTree(t);
    const std::string arc = t.host(std::string("test.") + m.name);
    std::string command = m.command;
    command.replace(command.find("ARC"), 3, "'" + arc + "'");
    ASSERT_TRUE(run(t.host("src"), command)) << command;

    ErrorRecorder errors;
    Archive a(systemPath(arc).c_str(), nullptr);
    ASSERT_EQ(a.status, 0);
    EXPECT_EQ(a.type, ARCHIVE_LIBARCHIVE);
    EXPECT_TRUE(errors.messages().empty()) << errors.messages()[0];

    std::set<std::string> listed;
    for (const Member& e : members(a)) {
        listed.insert(e.full);
        if (e.directory) continue;
        // Sizes and dates of the files the archive was made of.
        const std::string host = t.host("src/" + e.full);
        std::string slashed = host;
        std::replace(slashed.begin() + static_cast<long>(t.host("src/").size()), slashed.end(), '\\', '/');
        ASSERT_TRUE(fs::exists(slashed)) << e.full;
        EXPECT_EQ(e.size, fs::file_size(slashed)) << e.full;
        uint16_t date = 0, time = 0;
        sys::toPacked(1276605000, date, time);
        EXPECT_EQ(e.date, date) << e.full;
    }
    EXPECT_EQ(listed, bsdtarNames(arc));

    // The top level is listed as a panel lists it.
    auto top = listDir(a, "");
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top[0].name, "..");

    fs::create_directories(t.host("out"));
    std::vector<std::string> skipped;
    std::string error;
    EXPECT_EQ(extractAll(a, t.host("out"), skipped, error), 0) << error;
    EXPECT_TRUE(skipped.empty());
    for (const Member& e : members(a)) {
        if (e.directory) continue;
        std::string rel = e.full;
        std::replace(rel.begin(), rel.end(), '\\', '/');
        EXPECT_EQ(readFile(t.host("out/" + rel)), readFile(t.host("src/" + rel))) << rel;
    }
}

INSTANTIATE_TEST_SUITE_P(Made, LibarchiveFormat, ::testing::ValuesIn(makers),
                         [](const ::testing::TestParamInfo<Maker>& p) { return std::string(p.param.name); });

// A .deb is an ar archive: its members are listed, and the data inside is
// another archive that opens in its turn.
TEST(LibarchiveDeb, ListsTheMembersOfTheArArchive) {
    if (!haveProgram("dpkg-deb")) GTEST_SKIP() << "dpkg-deb not installed";
    TempDir t;
    writeFile(t.host("pkg/DEBIAN/control"),
              "Package: vn-test\nVersion: 1.0\nArchitecture: all\nMaintainer: t <t@t>\nDescription: t\n");
    writeFile(t.host("pkg/usr/share/doc/vn-test/readme"), "hello\n");
    ASSERT_TRUE(run(t.host(), "dpkg-deb -Zxz --build pkg test.deb"));
    Archive a(systemPath(t.host("test.deb")).c_str(), nullptr);
    ASSERT_EQ(a.status, 0);
    std::set<std::string> names;
    for (const Member& m : members(a)) names.insert(m.full);
    EXPECT_EQ(names, (std::set<std::string>{"control.tar.xz", "data.tar.xz", "debian-binary"}));
}

// A symbolic link is listed as a link, its target's file as a file.
TEST(LibarchiveLinks, ASymbolicLinkIsListedAsALink) {
    TempDir t;
    writeFile(t.host("src/target.txt"), "t");
    fs::create_symlink("target.txt", t.host("src/alias"));
    ASSERT_TRUE(run(t.host("src"), "tar -cf ../links.tar alias target.txt"));
    Archive a(systemPath(t.host("links.tar")).c_str(), nullptr);
    ASSERT_EQ(a.status, 0);
    std::map<std::string, int> links;
    DirEntry* e = nullptr;
    for (int r = a.findFirst("", &e); r == 0; r = a.findNext(&e)) {
        links[e->name] = e->link;
        if (a.allocateEntries) freeDirEntry(e);
    }
    EXPECT_EQ(links["alias"], sys::LINK_SYMBOLIC);
    EXPECT_EQ(links["target.txt"], 0);
}

// A single compressed file holds its one member, named without the
// compressor's extension, with its decompressed bytes.
TEST(LibarchiveSingleFile, AGzipFileHoldsItsDecompressedMember) {
    TempDir t;
    writeFile(t.host("log"), "line one\nline two\n");
    ASSERT_TRUE(run(t.host(), "gzip log"));
    Archive a(systemPath(t.host("log.gz")).c_str(), nullptr);
    ASSERT_EQ(a.status, 0);
    const auto listed = members(a);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].full, "log");
    fs::create_directories(t.host("out"));
    std::vector<std::string> skipped;
    std::string error;
    EXPECT_EQ(extractAll(a, t.host("out"), skipped, error), 0) << error;
    EXPECT_EQ(readFile(t.host("out/log")), "line one\nline two\n");
}

// Files that are no archive stay files: plain text, and bytes that are not
// compressed.
TEST(LibarchiveSingleFile, TextIsNoArchive) {
    TempDir t;
    writeFile(t.host("notes.txt"), "# a comment\nsome text = 1\n");
    writeFile(t.host("empty"), "");
    EXPECT_EQ(Archive(systemPath(t.host("notes.txt")).c_str(), nullptr).status, -1);
    EXPECT_EQ(Archive(systemPath(t.host("empty")).c_str(), nullptr).status, -1);
}

// Hostile members: climbing out, absolute, a link to outside and a file
// through it, a FIFO and a set-user-ID file. Only what is safe is written,
// and nothing lands outside the target.
TEST(LibarchiveSafety, NothingIsWrittenOutsideTheTarget) {
    if (!haveProgram("bsdtar")) GTEST_SKIP() << "bsdtar not installed";
    TempDir t;
    fs::create_directories(t.host("outside"));
    fs::create_directories(t.host("work/target"));
    writeFile(t.host("work/manifest"),
              "#mtree\n"
              "../evil type=file contents=manifest\n"
              "link type=link link=" +
                  t.host("outside") +
                  "\n"
                  "link/pwned type=file contents=manifest\n"
                  "fifo type=fifo\n"
                  "suid type=file mode=4755 contents=manifest\n"
                  "ok.txt type=file contents=manifest\n");
    writeFile(t.host("work/abs"), "abs");
    ASSERT_TRUE(run(t.host("work"), "tar -cPf abs.tar '" + t.host("work/abs") + "'"));
    ASSERT_TRUE(run(t.host("work"), "bsdtar -cPf evil.tar @manifest @abs.tar"));
    fs::remove(t.host("work/abs"));

    Archive a(systemPath(t.host("work/evil.tar")).c_str(), nullptr);
    ASSERT_EQ(a.status, 0);
    EXPECT_EQ(a.outsideCount(), 2);  // ../evil and the absolute name
    std::vector<std::string> skipped;
    std::string error;
    extractAll(a, t.host("work/target"), skipped, error);
    EXPECT_FALSE(fs::exists(t.host("work/evil")));
    EXPECT_FALSE(fs::exists(t.host("work/abs")));
    EXPECT_FALSE(fs::exists(t.host("outside/pwned")));
    EXPECT_TRUE(fs::is_empty(t.host("outside")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(t.host("work/target/fifo"))));
    ASSERT_TRUE(fs::exists(t.host("work/target/suid")));
    EXPECT_EQ(fs::status(t.host("work/target/suid")).permissions() & fs::perms::set_uid, fs::perms::none);
    EXPECT_EQ(readFile(t.host("work/target/ok.txt")), readFile(t.host("work/manifest")));
    std::set<std::string> left(skipped.begin(), skipped.end());
    EXPECT_TRUE(left.count("fifo"));
}

// An encrypted member says so, when listed and when extracted, and is not
// written.
TEST(LibarchiveSafety, AnEncryptedMemberSaysSo) {
    if (!haveProgram("7z")) GTEST_SKIP() << "7z not installed";
    TempDir t;
    writeFile(t.host("src/secret.txt"), "secret");
    ASSERT_TRUE(run(t.host("src"), "7z a -bd -psecret ../e.7z secret.txt"));
    ErrorRecorder errors;
    Archive a(systemPath(t.host("e.7z")).c_str(), nullptr);
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(errors.messages().size(), 1u);
    EXPECT_NE(errors.messages()[0].find("encrypted"), std::string::npos);
    fs::create_directories(t.host("out"));
    std::vector<std::string> skipped;
    std::string error;
    EXPECT_EQ(extractAll(a, t.host("out"), skipped, error), 1);
    EXPECT_EQ(error, "The member is encrypted: secret.txt");
    EXPECT_TRUE(fs::is_empty(t.host("out")));
}

// A damaged archive lists what could be read and shows libarchive's words
// with the archive's name.
TEST(LibarchiveDamage, ATruncatedArchiveListsWhatCouldBeRead) {
    TempDir t;
    writeFile(t.host("src/first.txt"), "first\n");
    std::string big;
    for (int i = 0; i < 40000; ++i) big += std::to_string(i * 7919) + "\n";
    writeFile(t.host("src/second.txt"), big);
    ASSERT_TRUE(run(t.host("src"), "tar -czf ../t.tar.gz first.txt second.txt"));
    const std::string whole = readFile(t.host("t.tar.gz"));
    writeFile(t.host("cut.tar.gz"), whole.substr(0, whole.size() / 2));
    ErrorRecorder errors;
    Archive a(systemPath(t.host("cut.tar.gz")).c_str(), nullptr);
    ASSERT_EQ(a.status, 0);
    std::set<std::string> names;
    for (const Member& m : members(a)) names.insert(m.full);
    EXPECT_TRUE(names.count("first.txt"));
    ASSERT_EQ(errors.messages().size(), 1u);
    EXPECT_FALSE(errors.messages()[0].empty());
    EXPECT_EQ(errors.texts()[0], systemPath(t.host("cut.tar.gz")));
}

}  // namespace

namespace {

// Stopped in the middle of a member: 2, and the file it was writing is gone
// rather than left at its full size with a hole where the rest would be.
TEST(LibarchiveStop, AStoppedMemberIsNotLeftBehind) {
    TempDir t;
    writeFile(t.host("src/big.txt"), std::string(3000000, 'b'));
    ASSERT_TRUE(run(t.host("src"), "tar -cJf ../big.tar.xz big.txt"));
    Archive a(systemPath(t.host("big.tar.xz")).c_str(), nullptr);
    ASSERT_EQ(a.status, 0);
    fs::create_directories(t.host("out"));
    std::error_code ec;
    fs::path saved = fs::current_path(ec);
    if (ec) saved = fs::temp_directory_path();
    ASSERT_EQ(chdir(t.host("out").c_str()), 0);
    std::vector<std::string> skipped;
    std::string error;
    uint64_t seen = 0;
    const int r = extractLibarchiveMembers(
        a, [](const std::string&) { return true; }, skipped, error,
        [&](uint64_t done) {
            seen = done;
            return false;
        });
    ASSERT_EQ(chdir(saved.c_str()), 0);
    EXPECT_EQ(r, 2);
    EXPECT_GT(seen, 0u);
    EXPECT_LT(seen, 3000000u);
    EXPECT_FALSE(fs::exists(t.host("out/big.txt")));
}

}  // namespace
