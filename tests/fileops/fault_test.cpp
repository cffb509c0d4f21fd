// Faults that must leave every byte where it was: a disk that fills up in the
// middle of a file and of a tree (a small tmpfs the test mounts as root), and
// permission lost in the middle of a tree copy (the copy runs as another user
// through runuser). Skipped with a message where neither is possible.
#include "fileops_fixture.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fileops/copy_engine.h"

namespace {

// system() returns a wait status, not an exit code, so it has to be unpacked. A command ended by a
// signal, or one that could not be started, gives -1, which callers comparing with 0 treat as
// failure.
int runCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The small disk is mounted below the root of drive T:, so a path such as full\big crosses into
// another file system while still lying on the same drive letter.
class DiskFullTest : public FileOpsTest {
protected:
    fs::path full;
    // TearDown runs even when SetUp skips, and this tells it whether there is anything to unmount.
    bool mounted = false;
    CopyProgress progress{0, 1, 0, nullptr, 0, {}};

    void SetUp() override {
        FileOpsTest::SetUp();
        if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
        full = root / "full";
        fs::create_directories(full);
        if (runCommand("mount -t tmpfs -o size=1m tmpfs " + full.string() + " 2>/dev/null") != 0)
            GTEST_SKIP() << "tmpfs cannot be mounted here";
        mounted = true;
    }
    void TearDown() override {
        closeProgressWindow(progress);
        if (mounted) {
            // Unmounting comes before the base TearDown, because a directory that is still a mount
            // point cannot be removed with the rest of the tree.
            runCommand("umount " + full.string());
        }
        FileOpsTest::TearDown();
    }
    int copy(const char* from, const char* to) {
        StdFile none;
        return copyItemWithPrompt(from, to, 1, 1, &progress, none);
    }
    int move(const char* from, const char* to) {
        StdFile none;
        return moveItemWithPrompt(from, to, 1, 1, &progress, none);
    }
    // Every file below dir is either absent or whole (the size of its source).
    void expectOnlyWholeFiles(const fs::path& dir, uintmax_t size) {
        for (auto& e : fs::recursive_directory_iterator(dir)) {
            if (e.is_regular_file()) {
                EXPECT_EQ(e.file_size(), size) << e.path();
            }
        }
        // The count starts at the drive's root, so a temporary copy left outside dir is found as
        // well.
        EXPECT_EQ(partFiles(), 0);
    }
};

TEST_F(DiskFullTest, FullDiskInTheMiddleOfAFileLeavesNoTarget) {
    // 3 MB against a disk of 1 MB: no attempt can succeed, so the retry is sure to fail too.
    makeFile("big", std::string(3u << 20, 'b'));
    script().errorAnswers = {'r', 's'};  // Retry once (fails again), then Skip
    EXPECT_GT(copy("big", "full\\big"), 0);
    // One error comes from the first attempt and one from the retry. This is an ASSERT because the
    // next line reads the first element.
    ASSERT_GE(script().errors.size(), 2u);
    EXPECT_EQ(script().errors[0], 112);
    EXPECT_FALSE(exists("full/big"));
    EXPECT_EQ(partFiles(), 0);
    EXPECT_EQ(fs::file_size(root / "big"), 3u << 20);
}

TEST_F(DiskFullTest, FullDiskInTheMiddleOfATreeKeepsWholeFilesOnly) {
    // Six files of 307200 bytes make 1843200, and the disk holds 1048576, so at most three can
    // arrive whole.
    for (int i = 0; i < 6; ++i) makeFile("src/f" + std::to_string(i), std::string(300u << 10, char('a' + i)));
    EXPECT_EQ(copy("src", "full\\src"), 0);  // every failed file was skipped
    // Without this check the loop below would pass on an empty list, even if the disk had not
    // filled up.
    EXPECT_FALSE(script().errors.empty());
    for (int e : script().errors) EXPECT_EQ(e, 112);
    expectOnlyWholeFiles(full / "src", 300u << 10);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(fs::file_size(root / ("src/f" + std::to_string(i))), 300u << 10);
}

TEST_F(DiskFullTest, OverwriteThatCannotFinishKeepsTheOldTarget) {
    makeFile("big", std::string(3u << 20, 'n'));
    std::ofstream(full / "keep") << "the old contents";
    // Answers the overwrite question beforehand. The scripted prompt has no answers queued and
    // would return Esc, so the copy would not get as far as the full disk.
    answers().overwriteAll = 1;
    EXPECT_GT(copy("big", "full\\keep"), 0);
    std::ifstream in(full / "keep");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old contents");
    EXPECT_EQ(partFiles(), 0);
}

TEST_F(DiskFullTest, MoveAcrossFileSystemsKeepsEverySourceThatDidNotArrive) {
    // Five files of 409600 bytes: two fit in 1 MB and a third does not, so the move has to stop
    // partway.
    for (int i = 0; i < 5; ++i) makeFile("src/d/f" + std::to_string(i), std::string(400u << 10, 'm'));
    // The mount gets a drive letter of its own, which makes this a move between drives. The drive
    // table is reset after the variable changes, and the current drive and directory are then
    // chosen again.
    setenv("VN_DRIVES", ("T=" + root.string() + ";V=" + full.string()).c_str(), 1);
    sys::resetDrives();
    sys::setCurrentDrive('T');
    sys::setCurrentDir("T:\\");
    EXPECT_EQ(move("src", "V:\\moved"), skippedItem);  // not done: part of it stays
    expectOnlyWholeFiles(full / "moved", 400u << 10);
    int arrived = 0, kept = 0;
    for (int i = 0; i < 5; ++i) {
        const std::string name = "f" + std::to_string(i);
        const bool there = fs::exists(full / "moved/d" / name);
        const bool here = exists("src/d/" + name);
        // Comparing the two flags for inequality catches both faults: a file in neither place was
        // lost, and a file in both was copied without its source being removed.
        EXPECT_NE(there, here) << name << " must be in exactly one place";
        arrived += there;
        kept += here;
    }
    // Together with the next check this shows that the disk filled up during the move, neither
    // before the first file nor after the last.
    EXPECT_GT(arrived, 0);
    EXPECT_GT(kept, 0);
    EXPECT_TRUE(exists("src/d")) << "a directory with skipped entries stays";
}

// The child half of the permission test: runs as another user in the
// directory the parent prepared, and takes the write permission away from the
// target directory while the copy runs.
TEST(PermissionChild, CopyWhilePermissionGoes) {
    const char* base = std::getenv("VN_PERMISSION_DIR");
    if (!base) GTEST_SKIP() << "runs only as the child of PermissionTest";
    // This is a plain TEST in a process of its own, so the drive, screen and prompt setup of
    // FileOpsTest is repeated here. Nothing is restored, since the process ends afterwards.
    setenv("VN_DRIVES", (std::string("P=") + base).c_str(), 1);
    sys::setCodePageSetting(850);
    sys::resetDrives();
    resetScreenForTest(25, 80);
    sys::setCurrentDrive('P');
    sys::setCurrentDir("P:\\");
    setUserPrompt(scriptedAsk);
    // The Esc poll serves as a hook into the running copy: its third call takes write permission
    // from dst. It returns false, so the copy carries on and meets the refusal itself.
    filePrompts() = FilePrompts{scriptedError, [] {
                                    // After the first few pieces the target directory turns read-only.
                                    if (++script().escCalls == 3) ::chmod((std::string(getenv("VN_PERMISSION_DIR")) + "/dst").c_str(), 0555);
                                    return false;
                                },
                                scriptedTree};
    CopyProgress progress{0, 1, 0, nullptr, 0, {}};
    StdFile none;
    // Files that failed were skipped by the scripted answer, and a copy with skipped files still
    // returns 0. The errors are therefore looked for separately below.
    EXPECT_EQ(copyItemWithPrompt("src", "dst", 1, 1, &progress, none), 0);
    closeProgressWindow(progress);
    bool denied = false;
    for (int e : script().errors) denied = denied || e == 5;
    EXPECT_TRUE(denied) << "the unreadable file and the lost permission are reported";
}

TEST(PermissionTest, PermissionLostMidwayLeavesOnlyWholeCopies) {
    if (::geteuid() != 0) GTEST_SKIP() << "changing to another user needs root";
    if (runCommand("command -v runuser >/dev/null && id nobody >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "runuser or the user nobody is missing";
    std::random_device rd;
    const fs::path base = fs::temp_directory_path() / ("vn-perm-" + std::to_string(rd()));
    fs::create_directories(base / "src");
    // Eight files of 200000 bytes give the copy enough work for the permission to change before
    // the end.
    for (int i = 0; i < 8; ++i) std::ofstream(base / ("src/f" + std::to_string(i))) << std::string(200000, 'p');
    // Mode 0600 keeps this file readable by root alone, so the child cannot copy it. The open mode
    // on base lets the child create dst there.
    std::ofstream(base / "src/secret") << "root only";
    ::chmod((base / "src/secret").c_str(), 0600);
    ::chmod(base.c_str(), 0777);
    // readlink adds no terminator. The zeroed buffer and the size less one leave a zero byte
    // behind the longest path it can return.
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    // The binary may lie in a directory the other user cannot enter, which would look like a
    // failed copy. The tree is removed first because GTEST_SKIP returns at once.
    if (runCommand("runuser -u nobody -- test -x " + std::string(self)) != 0) {
        fs::remove_all(base);
        GTEST_SKIP() << "nobody cannot run this test binary where it lies (" << self << ")";
    }
    // The variable turns the skipped child test into a real run, and the filter keeps the new
    // process from running other tests. A failed check in the child comes back as a non-zero exit
    // code.
    const int rc = runCommand("VN_PERMISSION_DIR=" + base.string() + " runuser -u nobody -- " + std::string(self) +
                              " --gtest_filter=PermissionChild.* >/dev/null 2>&1");
    EXPECT_EQ(rc, 0) << "the copy run as nobody failed its checks";
    int whole = 0;
    for (auto& e : fs::recursive_directory_iterator(base / "dst")) {
        EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
        if (e.is_regular_file()) {
            EXPECT_EQ(e.file_size(), 200000u) << e.path();
            ++whole;
        }
    }
    EXPECT_LT(whole, 8) << "the permission was lost before the end";
    EXPECT_FALSE(fs::exists(base / "dst/secret"));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(fs::file_size(base / ("src/f" + std::to_string(i))), 200000u);
    // dst was left without write permission. The error code form of remove_all keeps a failed
    // cleanup from throwing out of the test.
    std::error_code ec;
    ::chmod((base / "dst").c_str(), 0755);
    fs::remove_all(base, ec);
}

}  // namespace
