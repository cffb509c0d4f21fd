// Archives made to write outside the target or to run a name: members with
// "..", absolute names, a link pointing out and a member written through
// it, names that look like options or shell code. Only the plain members
// arrive, the user is told about the rest, and nothing else is touched.
#include "archive_ops_fixture.h"

#include <cstdlib>
#include <filesystem>

namespace archive_ops_test {
namespace {

class HostileZip : public ArchiveOps {
protected:
    void SetUp() override {
        ArchiveOps::SetUp();
        if (!have("unzip") || !have("python3")) GTEST_SKIP() << "unzip and python3 are needed";
        // python's zipfile writes any member names it is given.
        const std::string script =
            "import zipfile,sys\n"
            "z=zipfile.ZipFile(sys.argv[1],'w')\n"
            "z.writestr('ok.txt','ok\\n')\n"
            "z.writestr('../evil.txt','evil')\n"
            "z.writestr('/abs-evil.txt','evil')\n"
            "z.writestr('sub/../../evil2.txt','evil')\n"
            "z.writestr('-minus','minus\\n')\n"
            "z.writestr('semi;$(touch pwned).txt','semi\\n')\n"
            "i=zipfile.ZipInfo('link'); i.external_attr=0xA1FF<<16; z.writestr(i,'/tmp')\n"
            "z.writestr('link/through.txt','evil')\n"
            "i=zipfile.ZipInfo('d/up'); i.external_attr=0xA1FF<<16; z.writestr(i,'../../..')\n"
            "z.writestr('d/fine.txt','fine\\n')\n"
            "i=zipfile.ZipInfo('d/in'); i.external_attr=0xA1FF<<16; z.writestr(i,'fine.txt')\n"
            "z.close()\n";
        write("make.py", script);
        sh("", "python3 make.py bad.zip");
    }
};

TEST_F(HostileZip, OnlyPlainMembersArriveAndTheRestIsReported) {
    show(0, "bad.zip");
    show(1, "out");
    for (int i = 0; i < panels[0].count; ++i) setTag(panels[0], i, 1);
    ASSERT_GT(panels[0].taggedCount, 5);
    extractToDirectory(panels, 0, tree.sysPath("out").c_str(), false);

    EXPECT_EQ(read("out/ok.txt"), "ok\n");
    EXPECT_EQ(read("out/-minus"), "minus\n");
    EXPECT_EQ(read("out/semi;$(touch pwned).txt"), "semi\n");
    EXPECT_EQ(read("out/d/fine.txt"), "fine\n");
    // A link inside the tree stays; one that climbs out is gone.
    EXPECT_TRUE(std::filesystem::is_symlink(host("out/d/in")));
    EXPECT_FALSE(exists("out/d/up"));
    EXPECT_FALSE(exists("out/link/through.txt"));
    EXPECT_FALSE(std::filesystem::is_symlink(host("out/link")));
    for (const char* outside :
         {"evil.txt", "evil2.txt", "out/evil.txt", "out/evil2.txt", "pwned", "out/pwned"})
        EXPECT_FALSE(exists(outside)) << outside;
    EXPECT_FALSE(std::filesystem::exists(tree.host.parent_path() / "evil.txt"));
    EXPECT_FALSE(std::filesystem::exists("/abs-evil.txt"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/through.txt"));

    ASSERT_FALSE(errors.messages().empty());
    EXPECT_EQ(errors.messages().back(), "Not extracted: members that would be written outside the target");
    const std::string& told = errors.texts().back();
    EXPECT_NE(told.find("abs-evil.txt"), std::string::npos) << told;
    EXPECT_NE(told.find("link"), std::string::npos) << told;
    EXPECT_NE(told.find("d/up"), std::string::npos) << told;
    expectNoWorkDirectories("out");
}

TEST_F(HostileZip, AMemberToViewIsTakenOutByItsOwnNameOnly) {
    show(0, "bad.zip");
    Archive* a = static_cast<Archive*>(panels[0].archive);
    const Estring copy = extractMember(*a, "-minus");
    ASSERT_FALSE(copy.empty()) << (errors.messages().empty() ? "" : errors.messages()[0]);
    std::string h;
    sys::toHost(copy.c_str(), h);
    EXPECT_EQ(archive_test::readFile(h), "minus\n");
    EXPECT_FALSE(extractMember(*a, "semi;$(touch pwned).txt").empty());
    EXPECT_FALSE(exists("pwned"));
    show(0, "bad.zip\\link");
    a = static_cast<Archive*>(panels[0].archive);
    EXPECT_TRUE(extractMember(*a, "through.txt").empty());
    EXPECT_FALSE(std::filesystem::exists("/tmp/through.txt"));
}

}  // namespace
}  // namespace archive_ops_test
