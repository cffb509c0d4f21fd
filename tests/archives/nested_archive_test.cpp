// Archives inside archives: a typed path walks through two levels, Enter or
// Ctrl-PgDn on a member archive opens it inside the one shown, members come
// out of the innermost, and leaving releases every temporary copy.
#include "archive_ops_fixture.h"

#include "panels/change_dir.h"

namespace archive_ops_test {
namespace {

class Nested : public ArchiveOps {
protected:
    void SetUp() override {
        ArchiveOps::SetUp();
        if (!have("zip") || !have("unzip")) GTEST_SKIP() << "zip and unzip are needed";
        write("build/dir/x.txt", "deep\n");
        sh("build",
           "zip -qr inner.zip dir && mkdir -p sub && mv inner.zip sub/ && zip -qr mid.zip sub && "
           "zip -q ../outer.zip mid.zip");
    }
    std::string tempOf(int side) {
        std::string h;
        Archive* a = static_cast<Archive*>(panels[side].archive);
        if (a && a->parent) sys::toHost(a->parent->tempDir.c_str(), h);
        return h;
    }
};

TEST_F(Nested, ATypedPathRunsThroughTwoArchivesAndBackOut) {
    show(0, "outer.zip\\mid.zip\\sub\\inner.zip\\dir");
    PanelState& p = panels[0];
    ASSERT_NE(p.archive, nullptr);
    ASSERT_NE(p.archive->outerSource(), nullptr);
    ASSERT_NE(p.archive->outerSource()->outerSource(), nullptr);
    EXPECT_EQ(std::string(p.path), tree.sysPath("outer.zip\\mid.zip\\sub\\inner.zip\\dir"));
    EXPECT_GE(indexOf(0, "x.txt"), 0);
    const std::string innerCopyDir = tempOf(0);
    EXPECT_TRUE(std::filesystem::exists(innerCopyDir));

    cursorTo(0, "x.txt");
    extractToDirectory(panels, 0, tree.sysPath("out").c_str(), false);
    EXPECT_EQ(read("out/x.txt"), "deep\n");

    // Back to the middle archive: the innermost goes, and its copy with it
    // when the middle one takes out another member.
    show(0, "outer.zip\\mid.zip\\sub");
    EXPECT_EQ(p.archive->outerSource()->outerSource(), nullptr);
    show(0, "out");
    EXPECT_EQ(p.archive, nullptr);
    EXPECT_FALSE(std::filesystem::exists(innerCopyDir));
    EXPECT_TRUE(errors.messages().empty());
}

TEST_F(Nested, CtrlPgDnOnAMemberArchiveOpensItInsideTheOneShown) {
    show(0, "outer.zip");
    cursorTo(0, "mid.zip");
    ASSERT_TRUE(openArchiveEntry(panels, 0));
    EXPECT_EQ(std::string(panels[0].path), tree.sysPath("outer.zip\\mid.zip"));
    EXPECT_GE(indexOf(0, "sub"), 0);
    changePanelDir(panels, 0, "sub");
    cursorTo(0, "inner.zip");
    ASSERT_TRUE(openArchiveEntry(panels, 0));
    EXPECT_EQ(std::string(panels[0].path), tree.sysPath("outer.zip\\mid.zip\\sub\\inner.zip"));
    EXPECT_GE(indexOf(0, "dir"), 0);
    // A member that is no archive opens nothing.
    changePanelDir(panels, 0, "dir");
    cursorTo(0, "x.txt");
    EXPECT_FALSE(openArchiveEntry(panels, 0));
    EXPECT_EQ(std::string(panels[0].path), tree.sysPath("outer.zip\\mid.zip\\sub\\inner.zip\\dir"));
}

TEST_F(Nested, AddingToANestedArchiveReachesTheOuterFile) {
    write("more/new.txt", "new\n");
    show(0, "more");
    show(1, "outer.zip\\mid.zip");
    cursorTo(0, "new.txt");
    addToArchive(panels, 0, false);
    EXPECT_TRUE(errors.messages().empty()) << errors.messages()[0];
    // Leaving puts the changed middle archive back into the outer one.
    show(1, "out");
    releasePanels();
    allocatePanels();
    panels[0].setPath(tree.system.c_str());
    panels[0].showing = true;
    show(0, "outer.zip\\mid.zip");
    EXPECT_GE(indexOf(0, "new.txt"), 0);
}

TEST_F(Nested, APathToAMissingMemberFailsWithoutAMessage) {
    EXPECT_FALSE(changeDirectory(panels[0], tree.sysPath("outer.zip\\nothing.zip\\x").c_str()));
    EXPECT_FALSE(
        changeDirectory(panels[0], tree.sysPath("outer.zip\\mid.zip\\sub\\inner.zip\\nodir").c_str()));
    EXPECT_EQ(panels[0].archive, nullptr);
    EXPECT_TRUE(errors.messages().empty());
}

// A .tar.gz inside a .zip inside a .7z: libarchive takes the outer and the
// inner level, our reader the middle one, and a member comes out whole.
TEST_F(Nested, LibarchiveFormatsNestWithOurOwn) {
    if (!have("7z")) GTEST_SKIP() << "7z is needed";
    write("pack/dir/y.txt", "deepest\n");
    sh("pack", "tar -czf t.tar.gz dir && zip -q m.zip t.tar.gz && 7z a -bd ../o.7z m.zip");
    show(0, "o.7z\\m.zip\\t.tar.gz\\dir");
    PanelState& p = panels[0];
    ASSERT_NE(p.archive, nullptr);
    EXPECT_GE(indexOf(0, "y.txt"), 0);
    cursorTo(0, "y.txt");
    extractToDirectory(panels, 0, tree.sysPath("out").c_str(), false);
    EXPECT_EQ(read("out/y.txt"), "deepest\n");
    EXPECT_TRUE(errors.messages().empty()) << errors.messages()[0];
}

}  // namespace
}  // namespace archive_ops_test
