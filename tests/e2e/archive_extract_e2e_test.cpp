// Extraction with F5 when the archiver fails: a destination that fills up
// (a small tmpfs the test mounts as root), an archiver that would ask for a
// password, one stopped with Ctrl-C or killed. No question of the archiver
// reaches the terminal, the message says how it ended and what it wrote
// last, the members written whole before the failure are kept, and no
// partial file or private directory is left under the destination.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "e2e/vn_session.h"

using e2e::VnSession;

namespace {

bool have(const char* program) {
    return e2e::runProgram({"sh", "-c", std::string("command -v ") + program}) == 0;
}

// The names in a directory that begin with ".vn-extract-".
std::vector<std::string> stagingLeft(const e2e::fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : e2e::fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(".vn-extract-", 0) == 0) out.push_back(e.path().filename());
    return out;
}

class ArchiveExtractE2E : public ::testing::Test {
protected:
    void SetUp() override {
        e2e::writeFile(s.work / "tree" / "a.bin", 100000);
        e2e::writeFile(s.work / "tree" / "big.bin", 300000);
        e2e::writeFile(s.work / "tree" / "c.bin", 5000);
        e2e::fs::create_directories(s.work / "out");
    }
    void TearDown() override {
        if (mounted) e2e::runProgram({"umount", "-l", (s.work / "out").string()});
    }
    // A 256 KiB file system on out: a.bin fits, big.bin does not.
    bool mountSmall() {
        if (::geteuid() != 0) return false;
        mounted = e2e::runProgram({"mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs",
                                   (s.work / "out").string()}) == 0;
        return mounted;
    }
    // `command` run in the tree, making the archive from the names that follow.
    void make(const std::string& command, const std::vector<std::string>& names) {
        std::vector<std::string> cmd = {"sh", "-c", "cd \"$0\" && " + command + " \"$@\" >/dev/null",
                                        (s.work / "tree").string()};
        cmd.insert(cmd.end(), names.begin(), names.end());
        ASSERT_EQ(e2e::runProgram(cmd), 0) << command;
    }
    // Starts vn with the archive on the left and out on the right, puts the
    // cursor on `first`, tags it and the entries after it (`count` in all;
    // none: the cursor entry alone) and extracts with F5.
    void extract(const e2e::fs::path& archive, const std::string& first, int count) {
        ASSERT_TRUE(s.start(80, 25, {"/l", e2e::systemPath(archive), "/r", e2e::systemPath(s.work / "out")}));
        ASSERT_TRUE(s.waitFor("10Quit"));
        s.keys({"Home"});
        ASSERT_TRUE(s.waitRow(21, "\u2551.."));
        ASSERT_TRUE(s.stepUntilRow(21, "\u2551" + first, "Down", 12)) << "no entry " << first;
        for (int n = 1; n <= count; ++n) {
            s.keys({"Insert"});
            ASSERT_TRUE(s.waitFor("in " + std::to_string(n) + " selected file")) << s.screen();
        }
        s.keys({"F5"});
        ASSERT_TRUE(s.waitFor(" to")) << s.screen();
        s.keys({"Enter"});
    }
    // vn's own screen is up: the panels' top frame on the first row.
    bool panelsShown() { return s.row(0).find("\u2554") == 0; }
    uintmax_t sizeOf(const std::string& name) {
        std::error_code ec;
        const uintmax_t n = e2e::fs::file_size(s.work / "out" / name, ec);
        return ec ? 0 : n;
    }
    bool there(const std::string& name) { return e2e::fs::exists(s.work / "out" / name); }

    VnSession s;
    bool mounted = false;
};

struct FullDiskCase {
    const char* name;
    const char* program;
    const char* make;       // run in the tree with the names after it
    const char* extension;
    const char* status;     // the exit status the message shows
    const char* said;       // what the archiver wrote about it
};

class FullDiskE2E : public ArchiveExtractE2E, public ::testing::WithParamInterface<FullDiskCase> {};

// unzip would ask "Continue? (y/n/^C)" on the terminal; arj gives up by
// itself; jlha's lha ends with 0 after writing half of big.bin and nothing
// of c.bin. Each time a.bin arrives whole and nothing partial does.
TEST_P(FullDiskE2E, ExtractionThatFillsTheDiskKeepsWhatWasWrittenWhole) {
    const FullDiskCase& c = GetParam();
    const std::string maker = std::string(c.make).substr(0, std::string(c.make).find(' '));
    if (!have(c.program) || !have(maker.c_str())) GTEST_SKIP() << c.program << " and " << maker << " are needed";
    if (!mountSmall()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    const e2e::fs::path archive = s.work / (std::string("pack") + c.extension);
    make(std::string(c.make) + " " + archive.string(), {"a.bin", "big.bin", "c.bin"});
    extract(archive, "a.bin", 3);

    ASSERT_TRUE(s.waitFor("An error occurred extracting")) << "no answer was typed";
    const std::string box = s.screen();
    EXPECT_NE(box.find(std::string(c.program) + " ended with exit status " + c.status), std::string::npos)
        << box;
    EXPECT_NE(box.find(c.said), std::string::npos) << box;
    EXPECT_TRUE(panelsShown()) << box;
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("The archiver did not extract")) << s.screen();
    EXPECT_NE(s.screen().find("big.bin, c.bin"), std::string::npos) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone("The archiver did not extract"));

    EXPECT_EQ(sizeOf("a.bin"), 100000u);
    EXPECT_FALSE(there("big.bin")) << sizeOf("big.bin");
    EXPECT_FALSE(there("c.bin")) << sizeOf("c.bin");
    EXPECT_TRUE(stagingLeft(s.work / "out").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Archivers, FullDiskE2E,
    ::testing::Values(FullDiskCase{"Zip", "unzip", "zip -q", ".zip", "50", "write error (disk full?)"},
                      FullDiskCase{"Arj", "arj", "arj a -y", ".arj", "5", "Disk full?"},
                      FullDiskCase{"Lha", "lha", "lha a", ".lzh", "0", "No space"}),
    [](const auto& param) { return std::string(param.param.name); });

// F3 on a member takes it out to the private temporary directory first;
// there too a full disk ends the archiver without a question, and the copy
// it left half written goes.
TEST_F(ArchiveExtractE2E, ViewingAMemberOnAFullDiskAsksNothing) {
    if (!have("zip") || !have("unzip")) GTEST_SKIP() << "zip and unzip are needed";
    if (!mountSmall()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    make("zip -q " + (s.work / "pack.zip").string(), {"a.bin", "big.bin"});
    s.extraEnvironment = {"TMPDIR=" + (s.work / "out").string()};
    ASSERT_TRUE(s.start(80, 25, {"/l", e2e::systemPath(s.work / "pack.zip")}));
    ASSERT_TRUE(s.waitFor("10Quit"));
    ASSERT_TRUE(s.stepUntilRow(21, "\u2551big.bin", "Down", 12));
    s.keys({"F3"});
    ASSERT_TRUE(s.waitFor("An error occurred extracting")) << "no answer was typed";
    EXPECT_NE(s.screen().find("unzip ended with exit status 50"), std::string::npos) << s.screen();
    EXPECT_TRUE(panelsShown()) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone("An error occurred extracting"));
    std::vector<std::string> left;
    for (const auto& e : e2e::fs::recursive_directory_iterator(s.work / "out"))
        if (e.is_regular_file()) left.push_back(e.path().string());
    EXPECT_TRUE(left.empty()) << left.front();
}

// unzip asks for the password of an encrypted member on the terminal; with
// none to ask on it skips the member, and the other one arrives.
TEST_F(ArchiveExtractE2E, AnArchiverThatWouldAskForAPasswordAsksNothing) {
    if (!have("zip") || !have("unzip")) GTEST_SKIP() << "zip and unzip are needed";
    const std::string archive = (s.work / "locked.zip").string();
    make("zip -q -P secret " + archive, {"a.bin"});
    make("zip -q " + archive, {"c.bin"});
    extract(s.work / "locked.zip", "a.bin", 2);

    ASSERT_TRUE(s.waitFor("An error occurred extracting")) << "no password was typed";
    EXPECT_NE(s.screen().find("unable to get password"), std::string::npos) << s.screen();
    EXPECT_TRUE(panelsShown()) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("The archiver did not extract")) << s.screen();
    EXPECT_NE(s.screen().find("a.bin"), std::string::npos) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone("The archiver did not extract"));
    EXPECT_EQ(sizeOf("c.bin"), 5000u);
    EXPECT_FALSE(there("a.bin"));
    EXPECT_TRUE(stagingLeft(s.work / "out").empty());
}

// An archiver that has written a.bin and half of big.bin when it is ended:
// by the user's Ctrl-C, or by a signal from elsewhere.
struct EndedCase {
    const char* name;
    bool byUser;
};

class EndedArchiverE2E : public ArchiveExtractE2E, public ::testing::WithParamInterface<EndedCase> {};

TEST_P(EndedArchiverE2E, WhatWasWrittenWholeIsKeptAndNoPartialFile) {
    if (!have("zip") || !have("unzip")) GTEST_SKIP() << "zip and unzip are needed";
    const e2e::fs::path archive = s.work / "pack.zip";
    make("zip -q " + archive.string(), {"a.bin", "big.bin", "c.bin"});
    const e2e::fs::path script = s.root / "slow-unzip";
    const e2e::fs::path pidFile = s.root / "slow.pid";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\n"
               "unzip -qo \"$1\" a.bin\n"
               "head -c 1000 /dev/zero > big.bin\n"
               "echo $$ > '" << pidFile.string() << "'\n"
               "echo writing big.bin\n"
               "exec sleep 60\n";
    }
    e2e::fs::permissions(script, e2e::fs::perms::owner_all);
    std::ofstream(s.root / "vn.ini", std::ios::binary) << "[Archiver:ZIP]\r\nExtract=" << script.string()
                                                         << "\r\n";
    extract(archive, "a.bin", 3);
    ASSERT_TRUE(s.waitFor("writing big.bin")) << s.screen();
    EXPECT_TRUE(panelsShown()) << s.screen();
    if (GetParam().byUser) {
        s.keys({"C-c"});
    } else {
        pid_t pid = 0;
        std::ifstream(pidFile) >> pid;
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        ASSERT_TRUE(s.waitFor("An error occurred extracting")) << s.screen();
        EXPECT_NE(s.screen().find("slow-unzip was ended by signal 9"), std::string::npos) << s.screen();
        s.keys({"Enter"});
    }
    ASSERT_TRUE(s.waitFor("The archiver did not extract")) << s.screen();
    EXPECT_NE(s.screen().find("big.bin, c.bin"), std::string::npos) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone("The archiver did not extract"));
    EXPECT_EQ(sizeOf("a.bin"), 100000u);
    EXPECT_FALSE(there("big.bin"));
    EXPECT_TRUE(stagingLeft(s.work / "out").empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, EndedArchiverE2E,
                         ::testing::Values(EndedCase{"CtrlC", true}, EndedCase{"Killed", false}),
                         [](const auto& param) { return std::string(param.param.name); });

// A private directory a killed vn left in the destination goes with the
// next extraction there; one named after a process still running stays.
TEST_F(ArchiveExtractE2E, ALeftoverOfAnEarlierExtractionIsRemovedNextTime) {
    if (!have("zip") || !have("unzip")) GTEST_SKIP() << "zip and unzip are needed";
    make("zip -q " + (s.work / "pack.zip").string(), {"c.bin"});
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const e2e::fs::path left = s.work / "out" / (".vn-extract-" + std::to_string(gone) + "-Ab12Cd");
    const e2e::fs::path live = s.work / "out" / (".vn-extract-" + std::to_string(getpid()) + "-Ef34Gh");
    for (const e2e::fs::path& dir : {left, live}) {
        e2e::writeFile(dir / "big.bin", 1000);
        ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
    }
    extract(s.work / "pack.zip", "c.bin", 0);
    for (int i = 0; i < 400 && !there("c.bin"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(sizeOf("c.bin"), 5000u) << s.screen();
    EXPECT_FALSE(e2e::fs::exists(left));
    EXPECT_TRUE(e2e::fs::exists(live / "big.bin"));
    EXPECT_EQ(stagingLeft(s.work / "out").size(), 1u);
}

}  // namespace
