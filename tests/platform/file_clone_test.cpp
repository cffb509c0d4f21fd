// A copy on a file system with shared extents clones them: checked on a
// loop-mounted btrfs image, where the machine allows one.
#include "platform/file_tree.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <random>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

bool kernelHas(const std::string& fsName) {
    std::ifstream in("/proc/filesystems");
    std::string line;
    while (std::getline(in, line))
        if (line.size() >= fsName.size() && line.compare(line.size() - fsName.size(), fsName.size(), fsName) == 0)
            return true;
    return false;
}

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Every extent of the file is shared with another file, and there is at least
// one; extents gets their number.
bool allExtentsShared(const std::string& path, unsigned& extents, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return why = "cannot open " + path, false;
    const unsigned count = 256;
    std::vector<char> buf(sizeof(fiemap) + count * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buf.data());
    map->fm_start = 0;
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = count;
    const int rc = ::ioctl(fd, FS_IOC_FIEMAP, map);
    const int err = errno;
    ::close(fd);
    if (rc != 0) return why = std::string("FIEMAP: ") + std::strerror(err), false;
    extents = map->fm_mapped_extents;
    if (extents == 0) return why = "no extents", false;
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i)
        if (!(map->fm_extents[i].fe_flags & FIEMAP_EXTENT_SHARED))
            return why = "extent " + std::to_string(i) + " not shared", false;
    return true;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Copies as the copy engine does, in pieces of 8 MiB; firstStep gets what the
// first piece moved.
unsigned copyThrough(const std::string& from, const std::string& to, uint64_t* firstStep = nullptr) {
    sys::FileCopy c;
    if (unsigned rc = sys::openCopy(sys::FileRef{from}, sys::FileRef{to}, c)) return rc;
    for (bool first = true;; first = false) {
        uint64_t moved = 0;
        if (unsigned rc = sys::copyStep(c, 8u << 20, moved)) return rc;
        if (first && firstStep) *firstStep = moved;
        if (moved == 0) break;
    }
    return sys::finishCopy(c, false, false);
}

class FileClone : public ::testing::Test {
protected:
    fs::path work, image, mountPoint;
    bool mounted = false;

    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "mounting a btrfs image needs root";
        if (!kernelHas("btrfs")) GTEST_SKIP() << "the kernel has no btrfs";
        if (!run("command -v mkfs.btrfs")) GTEST_SKIP() << "mkfs.btrfs is not installed (btrfs-progs)";
        if (!fs::exists("/dev/loop-control")) GTEST_SKIP() << "no loop devices here";
        std::random_device rd;
        work = fs::temp_directory_path() / ("vn-clone-" + std::to_string(rd()));
        fs::create_directories(work);
        image = work / "btrfs.img";
        mountPoint = work / "mnt";
        fs::create_directories(mountPoint);
        if (!run("truncate -s 300M '" + image.string() + "'") || !run("mkfs.btrfs -q '" + image.string() + "'"))
            GTEST_SKIP() << "cannot make a btrfs image";
        if (!run("mount -o loop '" + image.string() + "' '" + mountPoint.string() + "'"))
            GTEST_SKIP() << "cannot loop-mount the btrfs image (no loop device or no permission)";
        mounted = true;
    }
    void TearDown() override {
        if (mounted && ::umount2(mountPoint.c_str(), 0) != 0) ::umount2(mountPoint.c_str(), MNT_DETACH);
        std::error_code ec;
        if (!work.empty()) fs::remove_all(work, ec);
    }
    // A file of the given size whose bytes differ along its length.
    void makeFile(const fs::path& p, size_t size) {
        std::string data(size, '\0');
        std::mt19937 gen(42);
        for (size_t i = 0; i < size; i += 4096) data[i] = char(gen());
        std::ofstream(p, std::ios::binary) << data;
    }
};

TEST_F(FileClone, CopyOnBtrfsSharesTheExtentsAndTheBytes) {
    const fs::path source = mountPoint / "big.bin", target = mountPoint / "copy.bin";
    makeFile(source, 64u << 20);
    uint64_t firstStep = 0;
    ASSERT_EQ(copyThrough(source.string(), target.string(), &firstStep), 0u);
    // One clone of the whole file, not one per piece of the byte copy.
    EXPECT_EQ(firstStep, uint64_t(64u << 20));
    std::string why;
    unsigned sourceExtents = 0, targetExtents = 0;
    EXPECT_TRUE(allExtentsShared(source.string(), sourceExtents, why)) << why;
    EXPECT_TRUE(allExtentsShared(target.string(), targetExtents, why)) << why;
    EXPECT_EQ(targetExtents, sourceExtents);
    EXPECT_EQ(fs::file_size(target), fs::file_size(source));
    EXPECT_TRUE(readAll(target) == readAll(source));
    // No leftover temporary name beside the copy.
    EXPECT_EQ(std::distance(fs::directory_iterator(mountPoint), fs::directory_iterator()), 2);
}

// Out of the btrfs onto another file system the clone is refused and the
// bytes are copied, for the first file and for the ones after it.
TEST_F(FileClone, CopyToAnotherFileSystemFallsBackToTheByteCopy) {
    const fs::path outside = work / "out";
    fs::create_directories(outside);
    for (int i = 0; i < 3; ++i) {
        const fs::path source = mountPoint / ("f" + std::to_string(i));
        makeFile(source, size_t(100000 + i));
        ASSERT_EQ(copyThrough(source.string(), (outside / source.filename()).string()), 0u) << i;
        EXPECT_TRUE(readAll(outside / source.filename()) == readAll(source)) << i;
    }
}

}  // namespace
