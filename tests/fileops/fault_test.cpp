// Faults that must leave every byte where it was: a disk that fills up in the
// middle of a file and of a tree (a small tmpfs the test mounts as root),
// permission lost in the middle of a tree copy (the copy runs as another user
// through runuser), a source that changes while it is copied, and a copy
// killed with SIGKILL in the middle of a file. Skipped with a message where
// one is not possible.
#include "fileops_fixture.h"

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fileops/copy_engine.h"
#include "platform/errors.h"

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

// A source that another program shortens or lengthens between two pieces of
// the copy (the look for Esc after each piece is where it happens).
class ChangingSourceTest : public FileOpsTest {
protected:
    CopyProgress progress{0, 1, 0, nullptr, 0, {}};
    static inline std::string source;
    static inline off_t newSize = 0;

    void TearDown() override {
        closeProgressWindow(progress);
        FileOpsTest::TearDown();
    }
    // After the first piece the source gets its new size.
    static bool changeSource() {
        if (script().escCalls++ == 0) {
            EXPECT_EQ(::truncate(source.c_str(), newSize), 0);
        }
        return false;
    }
    int copyWhileChanging(const char* from, const char* to, off_t size) {
        source = host(from);
        newSize = size;
        filePrompts().escWaiting = changeSource;
        StdFile none;
        return copyItemWithPrompt(from, to, 1, 1, &progress, none);
    }
};

TEST_F(ChangingSourceTest, CopyOfASourceThatChangedIsRemovedAndTheFileNamed) {
    struct Case {
        const char* what;
        size_t size;     // of the source when the copy starts
        off_t newSize;   // after the first piece
        bool existing;   // an older target is there and is overwritten
    } cases[] = {
        {"shrinks in the middle", 20u << 20, 1u << 20, false},
        {"grows in the middle", 20u << 20, 30u << 20, false},
        {"grows after its only piece", 1000, 5000, false},
        {"shrinks after its only piece", 1000, 10, false},
        {"shrinks while it replaces a file", 20u << 20, 1u << 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script() = PromptScript{};
        answers().overwriteAll = c.existing ? 1 : 0;
        makeFile("src.bin", std::string(c.size, 's'));
        fs::remove(root / "dst.bin");
        if (c.existing) makeFile("dst.bin", "the old contents");
        EXPECT_GT(copyWhileChanging("src.bin", "dst.bin", c.newSize), 0) << "not copied, after the message";
        ASSERT_EQ(script().errors.size(), 1u);
        EXPECT_EQ(script().errors[0], int(sys::ERROR_SOURCE_CHANGED));
        EXPECT_EQ(script().asked.back(), "error " + std::to_string(sys::ERROR_SOURCE_CHANGED) + "|src.bin");
        if (c.existing) {
            EXPECT_EQ(readFile("dst.bin"), "the old contents");
        } else {
            EXPECT_FALSE(exists("dst.bin"));
        }
        EXPECT_EQ(partFiles(), 0);
        EXPECT_EQ(fs::file_size(root / "src.bin"), uintmax_t(c.newSize));
    }
    EXPECT_NE(std::string(sys::messageText(sys::ERROR_SOURCE_CHANGED)).find("changed"), std::string::npos);
}

TEST_F(ChangingSourceTest, RetryCopiesTheSourceAsItIsNow) {
    makeFile("src.bin", std::string(20u << 20, 'r'));
    script().errorAnswers = {'r'};
    EXPECT_EQ(copyWhileChanging("src.bin", "dst.bin", 3u << 20), 0);
    EXPECT_EQ(script().errors.size(), 1u);
    EXPECT_TRUE(readFile("dst.bin") == std::string(3u << 20, 'r'));
}

// A tree copy killed with SIGKILL in the middle of a file: whatever stands
// under its final name in the target is whole. Every source is sparse (data,
// a hole, data), so each file takes two pieces and the look for Esc between
// them is a moment inside a file.
class KilledCopyTest : public FileOpsTest {};

TEST_F(KilledCopyTest, NoFileStandsUnderItsNameBeforeItIsWhole) {
    const int count = 8;
    for (int i = 0; i < count; ++i) {
        const std::string path = host("src/d1/f" + std::to_string(i));
        fs::create_directories(fs::path(path).parent_path());
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::string data(4096, char('a' + i));
        ASSERT_EQ(::pwrite(fd, data.data(), data.size(), 0), ssize_t(data.size()));
        ASSERT_EQ(::pwrite(fd, data.data(), data.size(), 1 << 20), ssize_t(data.size()));
        ::close(fd);
    }
    struct stat st {};
    ::stat(host("src/d1/f0").c_str(), &st);
    if (uint64_t(st.st_blocks) * 512 >= uint64_t(st.st_size)) GTEST_SKIP() << "this file system keeps no holes";

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed in the middle of the first file after three have arrived.
        filePrompts().escWaiting = [] {
            int named = 0;
            std::error_code ec;
            for (auto& e : fs::directory_iterator(fs::path(getenv("VN_KILL_DIR")), ec)) named += e.is_regular_file();
            if (named >= 3) ::raise(SIGKILL);
            return false;
        };
        setenv("VN_KILL_DIR", host("dst/d1").c_str(), 1);
        CopyProgress progress{0, 1, 0, nullptr, 0, {}};
        StdFile none;
        copyItemWithPrompt("src", "dst", 1, 1, &progress, none);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the copy ended before it was killed";
    int whole = 0;
    for (auto& e : fs::recursive_directory_iterator(root / "dst")) {
        if (!e.is_regular_file()) continue;
        const std::string name = e.path().filename().string();
        if (name.find(".part") != std::string::npos) continue;  // a temporary name is no final name
        EXPECT_TRUE(readFile("dst/d1/" + name) == readFile("src/d1/" + name))
            << name << " is not whole: " << e.file_size() << " bytes";
        ++whole;
    }
    EXPECT_GE(whole, 3);
    EXPECT_LT(whole, count);
}
// The child half of the permission test: runs as another user in the
// directory the parent prepared, and takes the write permission away from the
// target directory while the copy runs.
TEST(PermissionChild, CopyWhilePermissionGoes) {
    const char* base = std::getenv("VN_PERMISSION_DIR");
    if (!base) GTEST_SKIP() << "runs only as the child of PermissionTest";
    setenv("VN_DRIVES", (std::string("P=") + base).c_str(), 1);
    sys::setCodePageSetting(850);
    sys::resetDrives();
    resetScreenForTest(25, 80);
    sys::setCurrentDrive('P');
    sys::setCurrentDir("P:\\");
    setUserPrompt(scriptedAsk);
    filePrompts() = FilePrompts{scriptedError, [] {
                                    // After the first few pieces the target directory turns read-only.
                                    if (++script().escCalls == 3) ::chmod((std::string(getenv("VN_PERMISSION_DIR")) + "/dst").c_str(), 0555);
                                    return false;
                                },
                                scriptedTree};
    CopyProgress progress{0, 1, 0, nullptr, 0, {}};
    StdFile none;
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
