// Owners by name and number, and the tree change on real directories: links
// not followed, very deep trees, X.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/owners.h"
#include "temp_drive.h"

namespace {

namespace fs = std::filesystem;

// Uses lstat so that a link would report its own mode, and keeps the set-id and sticky bits but
// not the file type; a path that is missing gives 0.
uint32_t modeOf(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(Owners, NamesAndNumbersBothWays) {
    // Starts at 1 so that the 0 expected for root must have been written by the call.
    uint32_t id = 1;
    EXPECT_TRUE(sys::userId("root", id));
    EXPECT_EQ(id, 0u);
    EXPECT_TRUE(sys::userId("4000000", id)) << "a number without a name is taken as it is";
    EXPECT_EQ(id, 4000000u);
    EXPECT_FALSE(sys::userId("no-such-user-here", id));
    EXPECT_FALSE(sys::userId("", id));
    EXPECT_FALSE(sys::groupId("12x", id));
    EXPECT_EQ(sys::userName(0), "root");
    EXPECT_EQ(sys::groupName(0), "root");
    EXPECT_EQ(sys::userName(4000000), "4000000");
    const std::vector<std::string> users = sys::userNames();
    EXPECT_TRUE(std::is_sorted(users.begin(), users.end()));
    EXPECT_NE(std::find(users.begin(), users.end(), "root"), users.end());
    EXPECT_FALSE(sys::groupNames().empty());
}

class ChangeTree : public TempDrive {};

TEST_F(ChangeTree, LinksAreNotFollowedAndDeepTreesAreChangedThroughout) {
    makeFile("outside.txt");
    fs::permissions(root / "outside.txt", fs::perms(0600));
    fs::path deep = root / "top";
    for (int i = 0; i < 260; ++i) deep /= "d";
    fs::create_directories(deep);
    makeFile((deep / "leaf.txt").lexically_relative(root).string());
    fs::permissions(deep / "leaf.txt", fs::perms(0600));
    fs::permissions(deep, fs::perms(0700));
    fs::create_symlink(root / "outside.txt", root / "top/link");
    // This link leads back to the directory that holds top, so a walk that followed it would enter
    // the same tree again and again.
    fs::create_directory_symlink(root, root / "top/loop");
    sys::ModeChange c;
    // With executeDirectoriesOnly, the two execute bits reach only directories and files that
    // already have one: 0600 becomes 0644, while 0700 becomes 0755.
    c.set = 0055;  // go+rX
    c.executeDirectoriesOnly = true;
    int errors = 0;
    // The callback counts each reported error, so an entry that was skipped shows up even if the
    // call itself returns 0.
    ASSERT_EQ(sys::changeTree("T:\\top", c, [&](const std::string&, unsigned) {
                  ++errors;
                  return sys::CHANGE_SKIP;
              }),
              0u);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(modeOf(root / "outside.txt"), 0600u) << "a link's target is left alone";
    EXPECT_EQ(modeOf(deep / "leaf.txt"), 0644u) << "X leaves a file without execute as it is";
    EXPECT_EQ(modeOf(deep), 0755u) << "below the depth where descriptors are kept";
    EXPECT_EQ(sys::changedMode(0700, false, c), 0755u) << "an executable file gets X";
}

}  // namespace
