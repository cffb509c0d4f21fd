// walkTree on real directories: nesting of enter/leave, sizes, links, very
// deep trees and pseudo file systems.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/drives.h"
#include "platform/tree_walk.h"

namespace {

namespace fs = std::filesystem;

// Writes the walk as a string, "+name" for entering and "-total" for leaving. The starting
// directory gets a leave but no enter, so its total stands last without a name, and deepest counts
// levels below it.
struct Recorder : sys::TreeWalker {
    std::string log;
    uint64_t files = 0;
    int depth = 0, deepest = 0;
    void enter(const char* name) override
    {
        log += std::string("+") + name;
        deepest = std::max(deepest, ++depth);
    }
    bool leave(uint64_t total) override
    {
        log += "-" + std::to_string(total);
        --depth;
        return true;
    }
    void file(uint64_t size) override { files += size; }
};

class TreeWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        // The random suffix keeps runs going on at the same time out of each other's directories.
        root = fs::temp_directory_path() / ("vn-walk-" + std::to_string(rd()));
        fs::create_directories(root);
        // Drive W is the temporary tree and P is /proc. The variable must be set before
        // resetDrives.
        setenv("VN_DRIVES", ("W=" + root.string() + ";P=/proc").c_str(), 1);
        sys::resetDrives();
    }
    void TearDown() override
    {
        // Must come before remove_all, which would otherwise descend into the mounted proc file
        // system.
        if (mounted)
            umount2((root / "procfs").c_str(), MNT_DETACH);
        unsetenv("VN_DRIVES");
        sys::resetDrives();
        // With an error code, remove_all reports a failure here instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void file(const std::string& rel, size_t n)
    {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << std::string(n, 'x');
    }
    fs::path root;
    bool mounted = false;
};

TEST_F(TreeWalk, NestsAndTotalsWithoutFollowingLinks)
{
    file("a/one", 5);
    file("a/b/two", 7);
    fs::create_directories(root / "c");
    ASSERT_EQ(symlink((root / "a").c_str(), (root / "c/loop").c_str()), 0);
    Recorder r;
    ASSERT_EQ(sys::walkTree("W:\\a", sys::WALK_SIZES, r), 0u);
    // b is entered and left with 7; then a itself is left with 5 + 7 = 12.
    EXPECT_EQ(r.log, "+b-7-12");
    EXPECT_EQ(r.files, 12u);

    Recorder dirsOnly;
    ASSERT_EQ(sys::walkTree("W:\\c", 0, dirsOnly), 0u);
    EXPECT_EQ(dirsOnly.log, "-0") << "the link to a directory is not one";
}

TEST_F(TreeWalk, VeryDeepTreesAreWalkedToTheBottom)
{
    fs::path p = root;
    for (int i = 0; i < 300; ++i)
        p /= "d";
    fs::create_directories(p);
    std::ofstream(p / "f") << "xyz";
    Recorder r;
    ASSERT_EQ(sys::walkTree("W:\\", sys::WALK_SIZES, r), 0u);
    // The start adds no level, so 300 nested directories give exactly 300.
    EXPECT_EQ(r.deepest, 300);
    EXPECT_EQ(r.files, 3u);
}

TEST_F(TreeWalk, PseudoFileSystemsAreNotEntered)
{
    Recorder atProc;
    EXPECT_EQ(sys::walkTree("P:\\", 0, atProc), 0u);
    EXPECT_EQ(atProc.log, "-0");

    fs::create_directories(root / "procfs");
    // Mounting needs privileges; without them only the check on /proc above has run.
    if (mount("proc", (root / "procfs").c_str(), "proc", 0, nullptr) != 0)
        GTEST_SKIP() << "cannot mount a proc file system here";
    // Set only after the mount succeeded, so that TearDown unmounts it even when an assertion ends
    // the test early.
    mounted = true;
    Recorder r;
    ASSERT_EQ(sys::walkTree("W:\\", 0, r), 0u);
    // The first -0 belongs to procfs, the second to the root.
    EXPECT_EQ(r.log, "+procfs-0-0") << "reported, not entered";
}

struct Stopper : Recorder {
    bool leave(uint64_t total) override
    {
        // Logs the leave before refusing to go on, so the test can count how many took place.
        Recorder::leave(total);
        return false;
    }
};

TEST_F(TreeWalk, ALeaveThatSaysStopEndsTheWalk)
{
    fs::create_directories(root / "a/b");
    fs::create_directories(root / "c");
    Stopper s;
    EXPECT_EQ(sys::walkTree("W:\\", 0, s), 95u);
    // Directory order is not fixed, so either b or c may be left first; only the number of leaves
    // is certain.
    EXPECT_EQ(std::count(s.log.begin(), s.log.end(), '-'), 1) << s.log;
}

}  // namespace
