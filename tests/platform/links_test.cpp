// Links made on real directories: the way a relative link goes, through a
// directory reached by a symbolic link too, and what replacing may touch.
#include "platform/links.h"

#include "platform/errors.h"
#include "temp_drive.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The first path is the directory the link lives in, the second its target. Each component of the
// first beyond the common part costs one "..": /a/b/c and /x/y share only the root, so three steps
// go up before x/y.
TEST(RelativeHostPath, GoesUpToTheCommonPartAndDownAgain) {
    const struct {
        const char* from;
        const char* to;
        const char* want;
    } cases[] = {
        {"/a/b", "/a/b/c", "c"},
        {"/a/b", "/a/c", "../c"},
        {"/a/b/c", "/x/y", "../../../x/y"},
        {"/", "/a/b", "a/b"},
        {"/a/bc", "/a/b/d", "../b/d"},  // components, not prefixes of text
        {"/a/b/", "/a/b/c", "c"},
    };
    for (const auto& c : cases) EXPECT_EQ(sys::relativeHostPath(c.from, c.to), c.want) << c.from << " " << c.to;
}

using LinksTest = TempDrive;

TEST_F(LinksTest, ARelativeLinkLeadsToTheSourceFromWhereItReallyIs) {
    makeFile("src/file.txt", "data");
    std::filesystem::create_directories(root / "deep/dir");
    std::filesystem::create_directory_symlink(root / "deep/dir", root / "short");
    // Made through T:\short, the link lives in deep/dir: two levels up.
    ASSERT_EQ(sys::makeLink("T:\\src\\file.txt", "T:\\short\\rel", sys::LINK_SYMBOLIC_RELATIVE, false), 0u);
    // Worked out from the text T:\short\rel, the link would be ../src/file.txt, which from
    // deep/dir leads to the missing deep/src/file.txt.
    EXPECT_EQ(std::filesystem::read_symlink(root / "deep/dir/rel").string(), "../../src/file.txt");
    EXPECT_EQ(readHost("deep/dir/rel"), "data");
    ASSERT_EQ(sys::makeLink("T:\\src\\file.txt", "T:\\abs", sys::LINK_SYMBOLIC_ABSOLUTE, false), 0u);
    EXPECT_EQ(std::filesystem::read_symlink(root / "abs"), root / "src/file.txt");
}

TEST_F(LinksTest, AnExistingNameIsReplacedOnlyWhenAskedAndNeverADirectory) {
    makeFile("file.txt", "new");
    makeFile("old.txt", "old");
    std::filesystem::create_directories(root / "dir/inside");
    EXPECT_EQ(sys::makeLink("T:\\file.txt", "T:\\old.txt", sys::LINK_HARD, false), unsigned(sys::ERROR_FILE_EXISTS));
    EXPECT_EQ(readHost("old.txt"), "old");
    ASSERT_EQ(sys::makeLink("T:\\file.txt", "T:\\old.txt", sys::LINK_HARD, true), 0u);
    struct stat a {}, b {};
    ASSERT_EQ(::stat((root / "file.txt").c_str(), &a), 0);
    ASSERT_EQ(::stat((root / "old.txt").c_str(), &b), 0);
    // A hard link is the same inode under two names, so the link count is 2 and the old content is
    // gone.
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_EQ(a.st_nlink, 2u);
    // Refused even though replacing was asked for, and the directory keeps what it holds.
    EXPECT_NE(sys::makeLink("T:\\file.txt", "T:\\dir", sys::LINK_SYMBOLIC_ABSOLUTE, true), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(root / "dir/inside")) << "a directory is never replaced";
    // Directories cannot be hard-linked.
    EXPECT_EQ(sys::makeLink("T:\\dir", "T:\\dirlink", sys::LINK_HARD, false), unsigned(sys::ERROR_ACCESS_DENIED));
    // Nothing is left behind under a temporary name.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(root)) entries += e.is_symlink() || e.is_regular_file();
    // Only file.txt and old.txt count, as dir is neither a link nor a regular file. A leftover
    // temporary name or a dirlink would make it three.
    EXPECT_EQ(entries, 2);
}

}  // namespace
