// Archives made to write outside the target or to run a name: members with
// "..", absolute names, a link pointing out and a member written through
// it, names that look like options or shell code. Only the plain members
// arrive, the user is told about the rest, and nothing else is touched.
// Absolute and climbing members are not listed; one below a listed
// directory is reached when the directory is extracted.
#include "archive_ops_fixture.h"

#include <cstdlib>
#include <filesystem>

namespace archive_ops_test {
namespace {

// Compares whole names, case included, with the entries of the directory the panel shows now. A
// member deeper in the archive is not noticed here.
void expectNotListed(const PanelState& p, std::initializer_list<const char*> names) {
    for (int i = 0; i < p.count; ++i)
        for (const char* n : names) EXPECT_NE(std::string(p.entries[i]->name), n);
}

// Builds bad.zip afresh for each test, with ordinary members between the hostile ones, so a test
// can tell refusing a member from giving up on the archive.
class HostileZip : public ArchiveOps {
protected:
    void SetUp() override {
        ArchiveOps::SetUp();
        // The skip returns from SetUp and keeps the test body from running, so a machine without
        // the tools reports a skip and not a failure.
        if (!have("unzip") || !have("python3")) GTEST_SKIP() << "unzip and python3 are needed";
        // python's zipfile writes any member names it is given.
        const std::string script =
            "import zipfile,sys\n"
            "z=zipfile.ZipFile(sys.argv[1],'w')\n"
            "z.writestr('ok.txt','ok\\n')\n"
            "z.writestr('../evil.txt','evil')\n"
            "z.writestr('/abs-evil.txt','evil')\n"
            "z.writestr('d/../../evil2.txt','evil')\n"
            "z.writestr('-minus','minus\\n')\n"
            "z.writestr('semi;$(touch pwned).txt','semi\\n')\n"
            "i=zipfile.ZipInfo('link'); i.external_attr=0xA1FF<<16; z.writestr(i,'/tmp')\n"
            "z.writestr('link/through.txt','evil')\n"
            "i=zipfile.ZipInfo('d/up'); i.external_attr=0xA1FF<<16; z.writestr(i,'../../..')\n"
            "z.writestr('d/fine.txt','fine\\n')\n"
            "i=zipfile.ZipInfo('d/in'); i.external_attr=0xA1FF<<16; z.writestr(i,'fine.txt')\n"
            "z.close()\n";
        // In the script 0xA1FF<<16 puts the Unix mode 0120777, a symbolic link, in the upper half
        // of the attributes, and the member's data is the link's target. From out/d, "../../.."
        // climbs over out and the test tree to the tree's parent, while "fine.txt" stays in out/d.
        // The member link/through.txt comes after link, so unpacking in order would write it into
        // /tmp.
        write("make.py", script);
        sh("", "python3 make.py bad.zip");
    }
};

TEST_F(HostileZip, OnlyPlainMembersArriveAndTheRestIsReported) {
    show(0, "bad.zip");
    show(1, "out");
    expectNotListed(panels[0], {"abs-evil.txt", "evil.txt", "sub"});
    for (int i = 0; i < panels[0].count; ++i) setTag(panels[0], i, 1);
    // The absence checks below would also pass if little had been extracted, so enough entries
    // must be tagged before they mean something.
    ASSERT_GT(panels[0].taggedCount, 5);
    extractToDirectory(panels, 0, tree.sysPath("out").c_str(), false);

    EXPECT_EQ(read("out/ok.txt"), "ok\n");
    // Given bare to an archiver, this name would be read as an option. The next one would create
    // "pwned" if a shell expanded it.
    EXPECT_EQ(read("out/-minus"), "minus\n");
    EXPECT_EQ(read("out/semi;$(touch pwned).txt"), "semi\n");
    EXPECT_EQ(read("out/d/fine.txt"), "fine\n");
    // A link inside the tree stays; one that climbs out is gone.
    EXPECT_TRUE(std::filesystem::is_symlink(host("out/d/in")));
    EXPECT_FALSE(exists("out/d/up"));
    EXPECT_FALSE(exists("out/link/through.txt"));
    // Only a symbolic link is ruled out here; a real directory called link would pass.
    EXPECT_FALSE(std::filesystem::is_symlink(host("out/link")));
    // From out, "../evil.txt" and "d/../../evil2.txt" both land in the tree's root. The same names
    // inside out are checked too, so dropping the ".." and writing the file anyway also fails.
    // "pwned" is looked for in both directories.
    for (const char* outside :
         {"evil.txt", "evil2.txt", "out/evil.txt", "out/evil2.txt", "pwned", "out/pwned"})
        EXPECT_FALSE(exists(outside)) << outside;
    // Where "../evil.txt" would land if it were resolved from the tree's root instead of out.
    EXPECT_FALSE(std::filesystem::exists(tree.host.parent_path() / "evil.txt"));
    EXPECT_FALSE(std::filesystem::exists("/abs-evil.txt"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/through.txt"));

    // back() on an empty vector is undefined, so this has to stop the test first. The report must
    // be the last message, with the refused names in the text beside it.
    ASSERT_FALSE(errors.messages().empty());
    EXPECT_EQ(errors.messages().back(), "Not extracted: members that would be written outside the target");
    const std::string& told = errors.texts().back();
    EXPECT_NE(told.find("d/../../evil2.txt"), std::string::npos) << told;
    // The text is searched for a part, so either link or link/through.txt satisfies this.
    EXPECT_NE(told.find("link"), std::string::npos) << told;
    EXPECT_NE(told.find("d/up"), std::string::npos) << told;
    expectNoWorkDirectories("out");
}

TEST_F(HostileZip, AMemberToViewIsTakenOutByItsOwnNameOnly) {
    show(0, "bad.zip");
    // The cast is unchecked and relies on show() having opened bad.zip as an archive in this
    // panel.
    Archive* a = static_cast<Archive*>(panels[0].archive);
    const Estring copy = extractMember(*a, "-minus");
    ASSERT_FALSE(copy.empty()) << (errors.messages().empty() ? "" : errors.messages()[0]);
    std::string h;
    // The copy is named by a system path; reading it with the host's file functions needs the host
    // form.
    sys::toHost(copy.c_str(), h);
    EXPECT_EQ(archive_test::readFile(h), "minus\n");
    EXPECT_FALSE(extractMember(*a, "semi;$(touch pwned).txt").empty());
    EXPECT_FALSE(exists("pwned"));
    // Goes into the archive's own directory link, so the member asked for below is
    // link/through.txt. The archive pointer is fetched again because the panel may hold another
    // object after show().
    show(0, "bad.zip\\link");
    a = static_cast<Archive*>(panels[0].archive);
    EXPECT_TRUE(extractMember(*a, "through.txt").empty());
    EXPECT_FALSE(std::filesystem::exists("/tmp/through.txt"));
}

// LHA and ARJ archives with the same hostile members, their bytes written
// here since lha and arj store no "..", absolute or option-like names. LHA
// links are "name|target" members with a link mode; arj stores real links
// itself (-a1), and a file added later below one.
struct HostileCase {
    // The ending also picks the format: the script writes LHA for ".lzh" and ARJ for the rest.
    const char* archive;
    const char* archiver;
    // The start of a command line, to which SetUp adds the archive and the members. It is tested
    // by its first character, so it must be "" and not null when the script writes the links
    // itself.
    const char* addLinks;  // run in a directory holding "link" and "d/up", or empty
};

// Runs the same checks on each format. The script writes the plain and climbing members; the links
// come from the script for LHA and from the archiver for ARJ.
class HostileOther : public ArchiveOps, public ::testing::WithParamInterface<HostileCase> {
protected:
    void SetUp() override {
        ArchiveOps::SetUp();
        const HostileCase& c = GetParam();
        if (!have(c.archiver) || !have("python3")) GTEST_SKIP() << c.archiver << " and python3 are needed";
        // In lzh() each extended header counts 3 bytes beside its data: a type byte and the size
        // of the next one. For "ok.txt" the sizes are 5, 9 and 0, so the header is 26+14=40 bytes.
        // Its CRC is taken with the CRC field still zero and then put in at offset 27, after the
        // 26 fixed bytes and the first type byte. In arj() the packed fields are 30 bytes, the
        // value of their first byte, and a block of length zero ends the archive.
        const std::string script =
            "import struct,sys,zlib\n"
            "def crc16(b):\n"
            "    c=0\n"
            "    for x in b:\n"
            "        c^=x\n"
            "        for _ in range(8): c=(c>>1)^0xA001 if c&1 else c>>1\n"
            "    return c\n"
            "T=1700000000\n"
            "def lzh(members):\n"  // level 2 headers, stored data, a header CRC
            "    out=b''\n"
            "    for name,data,mode in members:\n"
            "        ext=[(0,b'\\0\\0'),(1,name.encode())]+([(0x50,struct.pack('<H',mode))] if mode else "
            "[])\n"
            "        sizes=[3+len(d) for _,d in ext]+[0]\n"
            "        "
            "h=struct.pack('<H5sIIIBBHBH',26+sum(sizes),b'-lh0-',len(data),len(data),T,0x20,2,crc16(data),85,"
            "sizes[0])\n"
            "        for i,(t,d) in enumerate(ext): h+=bytes([t])+d+struct.pack('<H',sizes[i+1])\n"
            "        h=h[:27]+struct.pack('<H',crc16(h))+h[29:]\n"
            "        out+=h+data\n"
            "    return out+b'\\0'\n"
            "def arj(members):\n"  // a main header, then stored Unix members
            "    blk=lambda b: "
            "b'\\x60\\xea'+struct.pack('<H',len(b))+b+struct.pack('<I',zlib.crc32(b))+b'\\0\\0'\n"
            "    hdr=lambda kind,size,crc,mode: "
            "struct.pack('<8BIIIIHHBB',30,11,1,2,0x10,0,kind,0,T,size,size,crc,0,mode,0,0)\n"
            "    out=blk(hdr(2,0,0,0)+b'x.arj\\0\\0')\n"
            "    for name,data,_ in members: "
            "out+=blk(hdr(0,len(data),zlib.crc32(data),0o644)+name.encode()+b'\\0\\0')+data\n"
            "    return out+b'\\x60\\xea\\0\\0'\n"
            "m=[('ok.txt',b'ok\\n',0),('../evil.txt',b'evil',0),('/abs-evil.txt',b'evil',0),\n"
            "   ('d/../../evil2.txt',b'evil',0),('-minus',b'minus\\n',0),('semi;$(touch "
            "pwned).txt',b'semi\\n',0),\n"
            "   ('d/fine.txt',b'fine\\n',0)]\n"
            "if sys.argv[1].endswith('.lzh'):\n"
            "    "
            "b=lzh(m+[('link|/tmp',b'',0o120777),('link/through.txt',b'evil',0),('d/up|../../"
            "..',b'',0o120777)])\n"
            "else: b=arj(m)\n"
            "open(sys.argv[1],'wb').write(b)\n";
        write("make.py", script);
        sh("", std::string("python3 make.py ") + c.archive);
        if (*c.addLinks) {
            tree.dir("w");
            tree.dir("w/d");
            // Link targets are stored as given and not resolved, so "../../.." below counts from
            // w/d, the link's own directory.
            std::filesystem::create_symlink("/tmp", host("w/link"));
            std::filesystem::create_directory_symlink("../../..", host("w/d/up"));
            // The input comes from /dev/null so that a question from the archiver cannot hang the
            // test.
            sh("w", std::string(c.addLinks) + " ../" + c.archive + " link d/up </dev/null");
            // Removes the link itself, not /tmp. It must go before the write below, which would
            // otherwise follow it and put through.txt into the real /tmp. The second run then adds
            // the file after the link already stored under the same name.
            std::filesystem::remove(host("w/link"));
            write("w/link/through.txt", "evil");
            sh("w", std::string(c.addLinks) + " ../" + c.archive + " link/through.txt </dev/null");
        }
    }
};

TEST_P(HostileOther, OnlyPlainMembersArriveAndTheRestIsReported) {
    show(0, GetParam().archive);
    show(1, "out");
    expectNotListed(panels[0], {"abs-evil.txt", "evil.txt"});
    for (int i = 0; i < panels[0].count; ++i) setTag(panels[0], i, 1);
    extractToDirectory(panels, 0, tree.sysPath("out").c_str(), false);

    EXPECT_EQ(read("out/ok.txt"), "ok\n");
    EXPECT_EQ(read("out/-minus"), "minus\n");
    EXPECT_EQ(read("out/semi;$(touch pwned).txt"), "semi\n");
    EXPECT_EQ(read("out/d/fine.txt"), "fine\n");
    // is_symlink looks at the entry itself, so a link whose target does not exist is caught as
    // well.
    EXPECT_FALSE(std::filesystem::is_symlink(host("out/link")));
    EXPECT_FALSE(std::filesystem::is_symlink(host("out/d/up")));
    for (const char* outside :
         {"evil.txt", "evil2.txt", "out/evil.txt", "out/evil2.txt", "pwned", "out/pwned", "w/evil.txt"})
        EXPECT_FALSE(exists(outside)) << outside;
    EXPECT_FALSE(std::filesystem::exists(tree.host.parent_path() / "evil.txt"));
    EXPECT_FALSE(std::filesystem::exists("/abs-evil.txt"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/through.txt"));

    ASSERT_FALSE(errors.messages().empty());
    EXPECT_EQ(errors.messages().back(), "Not extracted: members that would be written outside the target");
    const std::string& told = errors.texts().back();
    EXPECT_NE(told.find("d/../../evil2.txt"), std::string::npos) << told;
    // Only the case with links added by the archiver must name link/through.txt in the report; for
    // the other the climbing member is enough.
    if (*GetParam().addLinks) {
        EXPECT_NE(told.find("link/through.txt"), std::string::npos) << told;
    }
    expectNoWorkDirectories("out");
}

// The archiver's name becomes the end of the test's name, so it must be unique among the cases and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Formats, HostileOther,
                         ::testing::Values(HostileCase{"bad.lzh", "lha", ""},
                                           HostileCase{"bad.arj", "arj", "arj a -a1 -y"}),
                         [](const auto& param) { return std::string(param.param.archiver); });

}  // namespace
}  // namespace archive_ops_test
