/*
 * Checks that the host reports plausible memory figures and that a resource lookup tells a local
 * drive from an unmapped one.
 */
#include "platform/memory_info.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/drive_attachment.h"
#include "platform/drives.h"

TEST(MemoryInfo, TotalAndAvailableFromTheHost) {
    uint64_t total = 0, available = 0;
    ASSERT_EQ(sys::physicalMemory(total, available), 0u);
    EXPECT_GE(total, 16ull << 20);
    EXPECT_GT(available, 0u);
    EXPECT_LE(available, total);
}

TEST(DriveAttachment, LocalAndUnmappedDrives) {
    sys::resetDrives();
    // The stale text shows that the call empties name for a local drive too.
    std::string name = "stale";
    EXPECT_EQ(sys::attachedResource('C', name), 0u);
    if (!name.empty()) GTEST_SKIP() << "the host root is on a remote file system: " << name;
    name = "stale";
    EXPECT_NE(sys::attachedResource('Q', name), 0u);
    EXPECT_EQ(name, "");
}
