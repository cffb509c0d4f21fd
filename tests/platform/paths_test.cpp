#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "temp_drive.h"

#include <algorithm>
#include <set>
#include <vector>

using namespace sys;

using Paths = TempDrive;

TEST_F(Paths, FullPathResolvesRelativeDotsAndSeparators) {
    std::filesystem::create_directories(root / "a" / "b");
    ASSERT_EQ(setCurrentDir("T:\\a\\b"), NO_ERROR);
    ASSERT_EQ(setCurrentDrive('t'), NO_ERROR);  // lower case accepted
    struct Case { const char* in; const char* out; } cases[] = {
        {"x.txt", "T:\\a\\b\\x.txt"},
        {"..\\x", "T:\\a\\x"},
        {"\\", "T:\\"},
        {"T:", "T:\\a\\b"},
        {"T:\\..\\..", "T:\\"},
        {"T:/a/./b/", "T:\\a\\b"},
        {"t:\\a\\", "T:\\a"},
        {"C:\\", "C:\\"},
    };
    for (auto& c : cases) {
        std::string full;
        ASSERT_EQ(fullPath(c.in, full), NO_ERROR) << c.in;
        EXPECT_EQ(full, c.out) << c.in;
    }
    std::string dir;
    EXPECT_EQ(currentDir('T', dir), NO_ERROR);
    EXPECT_EQ(dir, "a\\b");
    EXPECT_EQ(currentDir('C', dir), NO_ERROR);
    std::string full;
    EXPECT_EQ(fullPath("Q:\\x", full), ERROR_INVALID_DRIVE);
    EXPECT_EQ(setCurrentDrive('Q'), ERROR_INVALID_DRIVE);
    EXPECT_EQ(setCurrentDir("T:\\missing"), ERROR_PATH_NOT_FOUND);
}

TEST_F(Paths, RootsAndRoundTrips) {
    std::string host, system;
    ASSERT_EQ(toHost("C:\\", host), NO_ERROR);
    EXPECT_EQ(host, "/");
    ASSERT_EQ(toHost("T:\\", host), NO_ERROR);
    EXPECT_EQ(host, root.string());
    ASSERT_TRUE(toSystem(root.string(), system));
    EXPECT_EQ(system, "T:\\");
    ASSERT_TRUE(toSystem(root.string() + "/", system));
    EXPECT_EQ(system, "T:\\");
    ASSERT_TRUE(toSystem("/", system));
    EXPECT_EQ(system, "C:\\");
    makeFile("dir/f.txt");
    ASSERT_EQ(toHost("T:\\dir\\f.txt\\", host), NO_ERROR);
    EXPECT_EQ(host, (root / "dir" / "f.txt").string());
    ASSERT_TRUE(toSystem(host, system));
    EXPECT_EQ(system, "T:\\dir\\f.txt");
    // Not below T: -> C:
    ASSERT_TRUE(toSystem("/usr/bin", system));
    EXPECT_EQ(system, "C:\\usr\\bin");
}

TEST_F(Paths, LongestPrefixAndHome) {
    std::filesystem::create_directories(root / "sub" / "deep");
    setenv("VN_DRIVES", ("T=" + root.string() + ";U=" + (root / "sub").string() + ";H=~").c_str(), 1);
    resetDrives();
    std::string system, host;
    ASSERT_TRUE(toSystem((root / "sub" / "deep").string(), system));
    EXPECT_EQ(system, "U:\\deep");
    ASSERT_TRUE(toSystem((root / "subway").string(), system));
    EXPECT_EQ(system, "T:\\subway");  // a prefix counts only at a component boundary
    const char* home = std::getenv("HOME");
    if (home) { EXPECT_EQ(driveRoot('H'), std::filesystem::path(home).lexically_normal().string()); }
    EXPECT_EQ(driveMap() & (1u << ('U' - 'A')), 1u << ('U' - 'A'));
}

TEST_F(Paths, CaseInsensitiveLookupPrefersExactMatch) {
    makeFile("Docs/ReadMe.txt", "one");
    makeFile("Docs/a", "lower");
    makeFile("Docs/A", "upper");
    std::string host;
    ASSERT_EQ(toHost("T:\\DOCS\\readme.TXT", host), NO_ERROR);
    EXPECT_EQ(host, (root / "Docs" / "ReadMe.txt").string());
    ASSERT_EQ(toHost("T:\\docs\\A", host), NO_ERROR);
    EXPECT_EQ(host, (root / "Docs" / "A").string());
    ASSERT_EQ(toHost("T:\\docs\\a", host), NO_ERROR);
    EXPECT_EQ(host, (root / "Docs" / "a").string());
    // A missing leaf keeps the case as typed so that it can be created.
    ASSERT_EQ(toHost("T:\\docs\\New\\File", host), NO_ERROR);
    EXPECT_EQ(host, (root / "Docs" / "New" / "File").string());
}

TEST_F(Paths, ReversibleNamesForInvalidUtf8AndMissingCharacters) {
    // Two names that both become "x_.txt" in code page 850, one invalid UTF-8 and
    // one with a character 850 lacks; plus a name 850 can show exactly.
    makeFile("n/x\xff.txt", "bytes");
    makeFile("n/x\xe4\xb8\xad.txt", "cjk");  // U+4E2D
    makeFile("n/caf\xc3\xa9", "latin");
    FindRecord rec;
    FindHandle h;
    std::vector<std::string> names;
    for (unsigned rc = findFirst("T:\\n\\*", 0x37, h, rec); rc == NO_ERROR; rc = findNext(h, rec))
        names.push_back(rec.name);
    findClose(h);
    ASSERT_EQ(names.size(), 5u);  // ".", "..", three files
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names[2], "caf\x82");  // é in 850
    EXPECT_NE(names[3], names[4]);
    std::set<std::string> contents;
    for (int i = 2; i < 5; ++i) {
        FileHandle f;
        ASSERT_EQ(openFile("T:\\n\\" + names[i], OPEN_ACTION_OPEN_IF_EXISTS, OPEN_SHARE_DENYNONE, f), NO_ERROR)
            << names[i];
        char buf[16];
        uint32_t got;
        readFile(f, buf, sizeof buf, got);
        closeFile(f);
        contents.insert(std::string(buf, got));
    }
    EXPECT_EQ(contents, (std::set<std::string>{"bytes", "cjk", "latin"}));
    // The listed name of the directory path converts back to the same host file.
    std::string host, system;
    ASSERT_EQ(toHost("T:\\n\\" + names[3], host), NO_ERROR);
    ASSERT_TRUE(toSystem(host, system));
    EXPECT_EQ(system, "T:\\n\\" + names[3]);
    // A real file that has the stand-in form keeps it; the stand-in name moves aside.
    makeFile("m/y_", "real");
    makeFile("m/y\xff", "stand-in");
    std::string listed;
    hostNameToSystem((root / "m").string(), "y\xff", listed);
    EXPECT_NE(listed, "y_");
    EXPECT_EQ(pathExists("T:\\m\\" + listed), true);
    EXPECT_FALSE(sameFile("T:\\m\\" + listed, "T:\\m\\y_"));
}

TEST_F(Paths, SameFileFollowsIdentityNotText) {
    makeFile("sub/f", "x");
    setenv("VN_DRIVES", ("T=" + root.string() + ";U=" + (root / "sub").string()).c_str(), 1);
    resetDrives();
    EXPECT_TRUE(sameFile("T:\\sub\\F", "U:\\f"));
    makeFile("sub/g", "x");
    EXPECT_FALSE(sameFile("U:\\g", "U:\\f"));
}

// A stand-in whose host file has gone is forgotten: the listed name can then be
// created as written, and the old host name coming back gets a name of its own.
TEST_F(Paths, StandInOfAVanishedFileIsForgotten) {
    makeFile("s/y\xff", "old");
    std::string listed;
    hostNameToSystem((root / "s").string(), "y\xff", listed);
    ASSERT_EQ(listed, "y_");
    std::filesystem::remove(root / "s" / "y\xff");
    std::string host;
    ASSERT_EQ(toHost("T:\\s\\y_", host), NO_ERROR);
    EXPECT_EQ(host, (root / "s" / "y_").string());
    FileHandle f;
    ASSERT_EQ(openFile("T:\\s\\y_", OPEN_ACTION_CREATE_IF_NEW, OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, f),
              NO_ERROR);
    closeFile(f);
    EXPECT_TRUE(std::filesystem::exists(root / "s" / "y_"));
    makeFile("s/y\xff", "back");
    hostNameToSystem((root / "s").string(), "y\xff", listed);
    EXPECT_NE(listed, "y_");
    ASSERT_EQ(toHost("T:\\s\\" + listed, host), NO_ERROR);
    EXPECT_EQ(host, (root / "s" / "y\xff").string());
}

TEST_F(Paths, HomeDriveTakesOnlyTheTildeOfTheUser) {
    setenv("VN_DRIVES", ("T=" + root.string() + ";H=~;J=~nobody").c_str(), 1);
    resetDrives();
    if (const char* home = std::getenv("HOME")) {
        EXPECT_EQ(driveRoot('H'), std::filesystem::path(home).lexically_normal().string());
    }
    EXPECT_EQ(driveRoot('J'), "");  // "~user" is not this user's home plus "user"
}
