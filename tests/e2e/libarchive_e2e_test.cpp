// The archives libarchive reads, on the screen: a .tar.gz opens with Enter,
// F3 shows a member, F5 writes a tree with the original bytes, ".." leaves;
// a .gz holds its one file; hostile members land nowhere outside; a damaged
// archive says so; F8 says the archive cannot be changed.
#include <fstream>

#include "e2e/vn_session.h"

using e2e::VnSession;

namespace {

class LibarchiveE2E : public ::testing::Test {
protected:
    void SetUp() override {
        e2e::fs::create_directories(s.work / "tree" / "sub" / "deeper");
        std::ofstream(s.work / "tree" / "notes.txt") << "hello from the tarball\n";
        e2e::writeFile(s.work / "tree" / "sub" / "deeper" / "data.bin", 200000);
        e2e::fs::create_directories(s.work / "out");
    }
    bool sh(const std::string& command) {
        return e2e::runProgram(
                   {"sh", "-c", "cd \"$0\" && " + command + " >/dev/null 2>&1", s.work.string()}) == 0;
    }
    // vn on the work directory and out; the cursor on `name` in the left panel.
    void startOn(const std::string& name) {
        ASSERT_TRUE(s.start(80, 25, {"/l", e2e::systemPath(s.work), "/r", e2e::systemPath(s.work / "out")}));
        ASSERT_TRUE(s.waitFor("10Quit"));
        cursorTo(name);
    }
    void cursorTo(const std::string& name) {
        s.keys({"Home"});
        ASSERT_TRUE(s.waitRow(21, "\u2551.."));
        ASSERT_TRUE(s.stepUntilRow(21, "\u2551" + name, "Down", 12)) << "no entry " << name << "\n"
                                                                     << s.screen();
    }
    std::string bytesOf(const e2e::fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    VnSession s;
};

TEST_F(LibarchiveE2E, ATarGzOpensViewsExtractsAndIsLeft) {
    ASSERT_TRUE(sh("tar -czf pack.tar.gz -C tree ."));
    startOn("pack.tar.gz");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("pack.tar.gz\\")) << s.screen();
    ASSERT_TRUE(s.waitFor("notes.txt")) << s.screen();
    ASSERT_TRUE(s.waitFor("sub")) << s.screen();

    cursorTo("notes.txt");
    s.keys({"F3"});
    ASSERT_TRUE(s.waitFor("hello from the tarball")) << s.screen();
    s.keys({"F10"});
    ASSERT_TRUE(s.waitFor("5Copy"));

    cursorTo("sub");
    s.keys({"F5"});
    ASSERT_TRUE(s.waitFor(" to")) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitUntil(
        [&](const std::string&) { return e2e::fs::exists(s.work / "out" / "sub" / "deeper" / "data.bin"); },
        "data.bin extracted"))
        << s.screen();
    EXPECT_EQ(bytesOf(s.work / "out" / "sub" / "deeper" / "data.bin"),
              bytesOf(s.work / "tree" / "sub" / "deeper" / "data.bin"));

    cursorTo("..");
    s.keys({"Enter"});
    ASSERT_TRUE(
        s.waitUntil([](const std::string& scr) { return scr.find("pack.tar.gz\\") == std::string::npos; },
                    "the archive left"))
        << s.screen();
    EXPECT_NE(s.row(21).find("pack.tar.gz"), std::string::npos) << s.screen();
}

TEST_F(LibarchiveE2E, AGzFileShowsItsOneMember) {
    ASSERT_TRUE(sh("cp tree/notes.txt server.log && gzip server.log"));
    startOn("server.log.gz");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("server.log.gz\\")) << s.screen();
    cursorTo("server.log");
    s.keys({"F3"});
    ASSERT_TRUE(s.waitFor("hello from the tarball")) << s.screen();
}

// ../evil and an absolute name are not even listed; a link to outside and
// a file through it are taken with everything: nothing lands outside out.
TEST_F(LibarchiveE2E, HostileMembersWriteNothingOutsideTheTarget) {
    e2e::fs::create_directories(s.work / "outside");
    std::ofstream(s.work / "manifest") << "#mtree\n"
                                   << "../evil type=file contents=manifest\n"
                                   << "link type=link link=" << (s.work / "outside").string() << "\n"
                                   << "link/pwned type=file contents=manifest\n"
                                   << "ok.txt type=file contents=manifest\n";
    std::ofstream(s.work / "abs") << "abs";
    ASSERT_TRUE(sh("tar -cPf abs.tar \"$PWD/abs\" && bsdtar -cPf evil.tar @manifest @abs.tar && rm abs"));
    startOn("evil.tar");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("2 members left out")) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("evil.tar\\")) << s.screen();
    cursorTo("link");
    // The directory made of link/pwned, the link itself and ok.txt.
    for (int n = 1; n <= 3; ++n) {
        s.keys({"Insert"});
        ASSERT_TRUE(s.waitFor("in " + std::to_string(n) + " selected file")) << s.screen();
    }
    s.keys({"F5"});
    ASSERT_TRUE(s.waitFor(" to")) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("Not extracted")) << s.screen();
    EXPECT_NE(s.screen().find("link/pwned"), std::string::npos) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitUntil([&](const std::string&) { return e2e::fs::exists(s.work / "out" / "ok.txt"); },
                            "ok.txt extracted"))
        << s.screen();
    EXPECT_TRUE(e2e::fs::is_empty(s.work / "outside"));
    EXPECT_FALSE(e2e::fs::exists(s.work / "evil"));
    EXPECT_FALSE(e2e::fs::exists(s.work / "abs"));
}

TEST_F(LibarchiveE2E, ADamagedArchiveShowsWhatCouldBeReadAndWhy) {
    // Bytes that do not compress: the cut falls inside the second member.
    std::string noise(300000, 0);
    uint32_t x = 12345;
    for (char& c : noise) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    std::ofstream(s.work / "tree" / "noise.bin", std::ios::binary) << noise;
    ASSERT_TRUE(sh("tar -czf whole.tar.gz -C tree notes.txt noise.bin"));
    const std::string whole = bytesOf(s.work / "whole.tar.gz");
    std::ofstream(s.work / "cut.tar.gz", std::ios::binary) << whole.substr(0, whole.size() / 2);
    startOn("cut.tar.gz");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor(e2e::systemPath(s.work / "cut.tar.gz"))) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("cut.tar.gz\\")) << s.screen();
    EXPECT_NE(s.screen().find("notes.txt"), std::string::npos) << s.screen();
}

TEST_F(LibarchiveE2E, F8OnAMemberSaysTheArchiveCannotBeChanged) {
    ASSERT_TRUE(sh("tar -cJf pack.tar.xz -C tree ."));
    startOn("pack.tar.xz");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("pack.tar.xz\\")) << s.screen();
    cursorTo("notes.txt");
    s.keys({"F8"});
    ASSERT_TRUE(s.waitFor("This archive cannot be changed")) << s.screen();
    EXPECT_EQ(s.screen().find("Do you wish to delete"), std::string::npos);
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone("This archive cannot be changed"));
    EXPECT_EQ(e2e::runProgram(
                  {"sh", "-c", "tar -tJf \"$0\" | grep -q notes.txt", (s.work / "pack.tar.xz").string()}),
              0);
}

// An edited member cannot go back: the refusal is said and the edit kept.
TEST_F(LibarchiveE2E, AnEditedMemberIsKeptAndTheArchiveLeftAsItWas) {
    ASSERT_TRUE(sh("tar -czf pack.tar.gz -C tree notes.txt"));
    const std::string before = bytesOf(s.work / "pack.tar.gz");
    startOn("pack.tar.gz");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("pack.tar.gz\\")) << s.screen();
    cursorTo("notes.txt");
    s.keys({"F4"});
    ASSERT_TRUE(s.waitFor("hello from the tarball")) << s.screen();
    s.literal("X");
    s.keys({"F2"});
    s.keys({"F10"});
    ASSERT_TRUE(s.waitFor("This archive cannot be changed")) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("The edited copy is kept in")) << s.screen();
    EXPECT_EQ(bytesOf(s.work / "pack.tar.gz"), before);
}

}  // namespace

// A long decompression shows its window with a bar; Esc stops it and leaves
// no file of the member's name; run again to the end, the bytes are whole.
// Base64 text keeps xz's decoder busy on literals for a few seconds.
TEST_F(LibarchiveE2E, ALongExtractionShowsItsProgressAndStopsOnEsc) {
    ASSERT_TRUE(sh("head -c 60M /dev/urandom | base64 -w 76 > big.txt && XZ_OPT='-T0 -1' tar -cJf big.tar.xz big.txt"));
    startOn("big.tar.xz");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("big.tar.xz\\", 20000)) << s.screen();
    cursorTo("big.txt");
    auto noneUnderOut = [&] {
        for (const auto& e : e2e::fs::directory_iterator(s.work / "out"))
            ADD_FAILURE() << "left in the target: " << e.path().filename();
    };

    s.keys({"F5"});
    ASSERT_TRUE(s.waitFor(" to")) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("Extracting")) << s.screen();
    ASSERT_TRUE(s.waitFor("\u2588")) << s.screen();  // some of the bar filled
    EXPECT_NE(s.screen().find("\u2591"), std::string::npos) << s.screen();
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone("Extracting")) << s.screen();
    s.keys({"Enter"});  // the member not extracted, named
    ASSERT_TRUE(s.waitFor("5Copy")) << s.screen();
    noneUnderOut();

    s.keys({"F5"});
    ASSERT_TRUE(s.waitFor(" to")) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("Extracting")) << s.screen();
    ASSERT_TRUE(s.waitGone("Extracting", 30000)) << s.screen();
    ASSERT_TRUE(s.waitUntil([&](const std::string&) { return e2e::fs::exists(s.work / "out" / "big.txt"); },
                            "big.txt extracted"))
        << s.screen();
    EXPECT_TRUE(bytesOf(s.work / "out" / "big.txt") == bytesOf(s.work / "big.txt"));
}

// The info panel shows a member's mode, owner and group as stored, and a
// symbolic link member with its target.
TEST_F(LibarchiveE2E, TheInfoPanelShowsAMembersModeAndOwners) {
    ASSERT_TRUE(sh("cp tree/notes.txt run.sh && ln -s run.sh start && tar --owner=alice:1234 --group=staff:50 "
                   "--mode=0750 -cf owned.tar run.sh start"));
    startOn("owned.tar");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("owned.tar\\")) << s.screen();
    cursorTo("run.sh");
    s.keys({"C-l"});
    ASSERT_TRUE(s.waitFor(" INFO ")) << s.screen();
    ASSERT_TRUE(s.waitFor("-rwxr-x---  alice staff")) << s.screen();
    cursorTo("start");
    ASSERT_TRUE(s.waitFor("start -> run.sh")) << s.screen();
    ASSERT_TRUE(s.waitFor("lrwxr-x---  alice staff")) << s.screen();
}
