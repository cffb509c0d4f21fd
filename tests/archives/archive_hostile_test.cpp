// Truncated, damaged and hostile archives: every reader ends with the written
// message or quietly, and never reads outside its buffers (run under the
// sanitizers to see the latter).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>

#include "archive_test_util.h"
#include "zip_builder.h"

using namespace archive_test;

namespace {

std::string le16(uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

struct Outcome {
    int status;
    std::vector<std::string> messages;
    std::vector<Member> members;
};

// The readers take the bytes from memory, as the fuzz targets give them.
Outcome listBytes(const TempDir&, const std::string& bytes, int only = -1) {
    ErrorRecorder errors;
    std::unique_ptr<Archive> a(new Archive(bytes.data(), bytes.size(), "h.bin", static_cast<ArchiveType>(only)));
    Outcome o{a->status, errors.messages(), members(*a)};
    listDir(*a, "");
    return o;
}

// RAR 2.x blocks.
std::string rarBlock(uint8_t type, uint16_t flags, uint16_t headSize, const std::string& rest = "") {
    return le16(0) + static_cast<char>(type) + le16(flags) + le16(headSize) + rest;
}
std::string rarStart() {
    return std::string("Rar!\x1A\x07\x00", 7) + rarBlock(0x73, 0, 13, std::string(6, '\0'));
}
std::string rarFile(const std::string& name, uint32_t packed, uint16_t nameSize, uint8_t host = 2,
                    uint32_t attr = 0x20) {
    std::string fields = le32(packed) + le32(10) + static_cast<char>(host) + le32(0) + le32(0) +
                         static_cast<char>(20) + static_cast<char>(0x30) + le16(nameSize) + le32(attr);
    return rarBlock(0x74, 0x8000, static_cast<uint16_t>(32 + name.size()), fields + name);
}

TEST(HostileArchives, ZipNameLongerThanTheBuffer) {
    TempDir t;
    ZipBuilder z;
    z.add("ok.txt", 1);
    z.add(std::string(9000, 'n'), 1);
    Outcome o = listBytes(t, z.bytes(), ARCHIVE_ZIP);
    EXPECT_EQ(o.status, -1);
    EXPECT_EQ(o.messages, (std::vector<std::string>{"ZIP corrupt, cannot read file list"}));
}

TEST(HostileArchives, ZipCountsAndOffsetsThatLie) {
    TempDir t;
    ZipBuilder z;
    z.add("one", 1);
    std::string bytes = z.bytes();
    // A count far above the members (0xFFFF with no ZIP64 record behind it):
    // the next header is not a central header.
    std::string many = bytes;
    many[many.size() - 22 + 10] = '\xFF';
    many[many.size() - 22 + 11] = '\xFF';
    Outcome o = listBytes(t, many, ARCHIVE_ZIP);
    EXPECT_EQ(o.members.size(), 1u);
    EXPECT_EQ(o.messages, (std::vector<std::string>{"ZIP corrupt, bad central directory"}));
    // An end-record signature as the last bytes of the file.
    std::string cut = bytes.substr(0, bytes.size() - 18);
    o = listBytes(t, cut, ARCHIVE_ZIP);
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(o.members.empty());
    // A ZIP64 locator that points past the end of the file.
    ZipBuilder z64;
    z64.add("x", 1);
    z64.zip64 = true;
    std::string b64 = z64.bytes();
    const size_t locator = b64.size() - 22 - 20;
    b64.replace(locator + 8, 8, std::string("\xF0\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 8));
    o = listBytes(t, b64, ARCHIVE_ZIP);
    EXPECT_EQ(o.messages, (std::vector<std::string>{"ZIP corrupt, nonsense header read"}));
}

TEST(HostileArchives, RarBlockSizes) {
    TempDir t;
    // A block of HEAD_SIZE 0 would be read again for ever.
    Outcome o = listBytes(t, rarStart() + rarFile("a.txt", 0, 5) + rarBlock(0x7A, 0, 0), ARCHIVE_RAR);
    EXPECT_EQ(o.status, -1);
    EXPECT_EQ(o.messages, (std::vector<std::string>{"Error in RAR header"}));
    EXPECT_EQ(o.members.size(), 1u);
    // A name that would pass the buffer.
    o = listBytes(t, rarStart() + rarFile("b.txt", 0, 9000), ARCHIVE_RAR);
    EXPECT_EQ(o.messages, (std::vector<std::string>{"Error in RAR header"}));
    // Packed data reaching past the end: the listing ends there.
    o = listBytes(t, rarStart() + rarFile("c.txt", 0xFFFFFFF0u, 5) + rarFile("d.txt", 0, 5), ARCHIVE_RAR);
    EXPECT_EQ(o.status, 0);
    ASSERT_EQ(o.members.size(), 1u);
    EXPECT_EQ(o.members[0].full, "c.txt");
    // A name past the end of the file.
    o = listBytes(t, rarStart() + rarFile("e", 0, 200), ARCHIVE_RAR);
    EXPECT_EQ(o.members.size(), 1u);
}

TEST(HostileArchives, RarDirectoriesByHostSystem) {
    TempDir t;
    std::string bytes = rarStart() + rarFile("unixdir", 0, 7, 3, 0x41ED) + rarFile("groupw", 0, 6, 3, 0x81B4) +
                        rarFile("dosdir", 0, 6, 0, 0x10) + rarFile("dosfile", 0, 7, 2, 0x20);
    std::string flagged = rarFile("flagdir", 0, 7, 3, 0x81A4);
    flagged[3] = static_cast<char>(0xE0);  // dictionary bits all set: a directory
    Outcome o = listBytes(t, bytes + flagged, ARCHIVE_RAR);
    ASSERT_EQ(o.status, 0);
    std::map<std::string, bool> dirs;
    for (const Member& m : o.members) dirs[m.full] = m.directory;
    EXPECT_EQ(dirs, (std::map<std::string, bool>{
                        {"unixdir", true}, {"groupw", false}, {"dosdir", true}, {"dosfile", false}, {"flagdir", true}}));
}

// LHA level 0 header of a member with the given name.
std::string lha0(const std::string& name, uint32_t packed, uint8_t nameLength) {
    std::string h = std::string("-lh0-") + le32(packed) + le32(packed) + le16(0) + le16(0x21) + '\x20' + '\0' +
                    static_cast<char>(nameLength) + name + le16(0);
    return static_cast<char>(h.size()) + std::string(1, '\0') + h;
}

TEST(HostileArchives, LhaHeaders) {
    TempDir t;
    // A name length running past the header is cut at the header's end.
    std::string h = lha0("abc", 0, 200);
    Outcome o = listBytes(t, h + '\0', ARCHIVE_LHA);
    ASSERT_EQ(o.status, 0);
    ASSERT_EQ(o.members.size(), 1u);
    EXPECT_LE(o.members[0].full.size(), 5u);
    // Level 1 with a loop of extended headers: each names a next header of 3
    // bytes, more of them than the skip size allows.
    std::string ext;
    for (int i = 0; i < 50; ++i) ext += std::string(1, '\x40') + le16(3);
    std::string base = std::string("-lh0-") + le32(10) + le32(0) + le16(0) + le16(0x21) + '\x20' + '\x01' + '\x01' +
                       'f' + le16(0) + 'U' + le16(3);
    std::string l1 = static_cast<char>(base.size()) + std::string(1, '\0') + base;
    o = listBytes(t, l1 + ext + '\0', ARCHIVE_LHA);
    EXPECT_EQ(o.status, 0);
    // Level 2 with a total size below its fixed part ends the listing.
    std::string l2 = le16(5) + std::string("-lh0-") + le32(0) + le32(0) + le32(0) + '\x20' + '\x02' + std::string(5, '\0');
    o = listBytes(t, l2, ARCHIVE_LHA);
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(o.members.empty());
}

TEST(HostileArchives, ArjAndAceNamesStayInTheirHeaders) {
    TempDir t;
    // ARJ: main header, then a file header whose name has no NUL before the
    // header ends, then an extended header size that runs far past the end.
    auto arjHeader = [](uint8_t type, const std::string& name) {
        std::string basic = std::string(1, '\x1E') + '\x0B' + '\x01' + '\x00' + '\x00' + '\x00' +
                            static_cast<char>(type) + '\x00' + le32(0x21 << 16) + le32(0) + le32(4) +
                            le32(0) + le16(0) + le16(0) + le16(0);
        basic.resize(30, '\0');
        basic += name;
        return std::string("\x60\xEA", 2) + le16(static_cast<uint32_t>(basic.size())) + basic + le32(0);
    };
    std::string arj = arjHeader(2, std::string("main\0\0", 6)) + le16(0) + arjHeader(0, "noterminator") +
                      le16(0xFFFF);
    Outcome o = listBytes(t, arj, ARCHIVE_ARJ);
    ASSERT_EQ(o.status, 0);
    ASSERT_EQ(o.members.size(), 1u);
    EXPECT_EQ(o.members[0].full, "noterminator");
    // ACE: FNAME_SIZE beyond HEAD_SIZE.
    std::string archiveHeader = std::string(1, '\0') + le16(0) + std::string("**ACE**") + std::string(20, '\0');
    std::string fileFields = std::string(1, '\x01') + le16(0) + le32(0) + le32(3) + le32(0) + le32(0x10) +
                             std::string(10, '\0') + le16(60000) + "xyz";
    std::string ace = le16(0) + le16(static_cast<uint32_t>(archiveHeader.size())) + archiveHeader + le16(0) +
                      le16(static_cast<uint32_t>(fileFields.size())) + fileFields;
    o = listBytes(t, ace, ARCHIVE_ACE);
    ASSERT_EQ(o.status, 0);
    ASSERT_EQ(o.members.size(), 1u);
    EXPECT_EQ(o.members[0].full, "xyz");
    EXPECT_TRUE(o.members[0].directory);
}

TEST(HostileArchives, SignaturesAtTheEndOfAnExecutable) {
    TempDir t;
    std::string stub = "MZ" + std::string(3000, 'z');
    for (const std::string& tail : {std::string("PK\x03", 3), std::string("Rar!\x1A\x07", 6), std::string("-lh5", 4),
                                    std::string("**ACE*", 6), std::string("\x60\xEA", 2), std::string("PK\x03\x04", 4),
                                    std::string("Rar!\x1A\x07\x00", 7), std::string("-lh5-", 5),
                                    std::string("**ACE**", 7)}) {
        Outcome o = listBytes(t, stub + tail);
        EXPECT_LE(o.messages.size(), 1u);
        EXPECT_TRUE(o.members.empty());
    }
}

// Every prefix and many damaged copies of small real archives.
TEST(HostileArchives, TruncatedAndDamagedRealArchives) {
    TempDir t;
    writeFile(t.host("src/d/a.txt"), "hello hello hello");
    writeFile(t.host("src/b c.txt"), "x");
    std::vector<std::string> samples;
    struct Form {
        const char* program;
        const char* command;
    } forms[] = {{"zip", "zip -q -r ../s.arc ."},  {"arj", "arj a -r -a1 -y ../s.arc '*'"},
                 {"jlha", "jlha a0 ../s.arc *"},   {"jlha", "jlha a1 ../s.arc *"},
                 {"jlha", "jlha a2 ../s.arc *"}};
    for (const Form& f : forms) {
        if (!haveProgram(f.program)) continue;
        fs::remove(t.host("s.arc"));
        ASSERT_TRUE(run(t.host("src"), f.command));
        samples.push_back(readFile(t.host("s.arc")));
    }
    for (const char* corpus : {"la_rar.rar", "patool_t.ace", "ace_dir2.ace"}) {
        std::string p = std::string(VN_TESTDATA_DIR) + "/archives/" + corpus;
        if (fs::exists(p)) samples.push_back(readFile(p).substr(0, 3000));
    }
    std::mt19937 rng(11);
    for (const std::string& s : samples) {
        for (size_t n = 0; n <= s.size(); n += (s.size() > 600 ? 7 : 1)) {
            Outcome o = listBytes(t, s.substr(0, n));
            EXPECT_LE(o.messages.size(), 2u);
        }
        for (int i = 0; i < 150; ++i) {
            std::string d = s;
            for (int k = 0; k < 4; ++k) d[rng() % d.size()] = static_cast<char>(rng());
            listBytes(t, d);
        }
    }
}

}  // namespace
