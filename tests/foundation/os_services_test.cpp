/*
 * Checks the operating-system services against the real host, through drive letters instead of
 * host paths. The fixture maps T: to a private temporary directory and M: to a directory that is
 * not there, so the tests can tell an unmapped letter from an empty drive. Working directory,
 * environment, drive map, code page, case tables and ini file override belong to the whole
 * process, which is why the fixture resets them after each of its tests. Messages, case tables and
 * threads need no drive and are tested without the fixture. The last test runs in a child process,
 * because it uses up the file descriptors for good.
 */
#include "foundation/os_services.h"

#include "foundation/user_prompt.h"
#include "no_more_files.h"
#include "platform/codepage.h"
#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/program.h"
#include "platform/threads.h"
#include "platform/xattr.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh T: holding file.txt and an empty directory sub. What a test does through
// T: can be checked on the host side under root.
class OsServices : public ::testing::Test {
protected:
    std::filesystem::path savedCwd;
    std::filesystem::path root;  // drive T:

    void SetUp() override {
        savedCwd = std::filesystem::current_path();
        std::random_device rd;
        // The random number keeps test processes running side by side out of each other's
        // directories.
        root = std::filesystem::temp_directory_path() / ("vn-os-services-" + std::to_string(rd()));
        std::filesystem::create_directories(root / "sub");
        // Resolves symbolic links in the temporary path, so that root is spelled the way the
        // system reports the working directory. This needs the directory to exist already.
        root = std::filesystem::canonical(root);
        // The directory behind M: is never created: the letter is known, but access to it fails.
        setenv("VN_DRIVES", ("T=" + root.string() + ";M=" + (root / "not-mounted").string()).c_str(), 1);
        // Comes after the change of VN_DRIVES, as in TearDown, so that the drives are worked out
        // from the new value.
        sys::resetDrives();
        std::ofstream(root / "file.txt") << "x";
        setenv("XDG_CONFIG_HOME", (root / "config").string().c_str(), 1);
    }
    // The order matters: the process leaves root before it is removed, the drives are reset once
    // VN_DRIVES is gone, and the case tables are rebuilt after the code page setting they depend
    // on.
    void TearDown() override {
        std::filesystem::current_path(savedCwd);  // drive changes move the working directory
        std::filesystem::remove_all(root);
        unsetenv("VN_DRIVES");
        unsetenv("XDG_CONFIG_HOME");
        sys::resetDrives();
        sys::setProgramPathForTest("");
        setIniFileOverride("");
        sys::setCodePageSetting(0);
        buildCaseTables();
    }
    // Tries a write and then an empty write of a probe attribute on file.txt. Both must succeed; a
    // test that depends on extended attributes skips itself otherwise.
    bool longNamesWork() {
        return writeLongName("T:\\file.txt", ".probe", "1") == 0 && writeLongName("T:\\file.txt", ".probe", "") == 0;
    }
};

}  // namespace

TEST_F(OsServices, CurrentDirectoryPerDrive) {
    ASSERT_EQ(setCurrentPath("T:\\sub"), 0u);
    EXPECT_EQ(currentDrive(), 'T');
    Estring dir;
    // Drive 0 stands for the current drive, which is T: since the call above.
    EXPECT_EQ(currentDirectory(dir, 0), 0u);
    EXPECT_STREQ(dir, "T:\\sub");
    ASSERT_EQ(setCurrentPath("T:\\"), 0u);
    EXPECT_EQ(currentDirectory(dir, 't'), 0u);
    // A root keeps its trailing backslash, while a subdirectory has none.
    EXPECT_STREQ(dir, "T:\\");
    EXPECT_EQ(setCurrentDrive('c'), 0u);
    EXPECT_EQ(currentDrive(), 'C');
    EXPECT_NE(currentDirectory(dir, 'M'), 0u);  // mapped, but nothing there
    // dir still held "T:\" from the query before, so the empty text shows that a failing call
    // clears its result.
    EXPECT_STREQ(dir, "");
    // Q has no mapping at all, which gives its own error, unlike the mapped but missing M.
    EXPECT_EQ(currentDirectory(dir, 'Q'), unsigned(sys::ERROR_INVALID_DRIVE));
    // Bit 0 is drive A, so T is bit 19. driveNumber below counts from 1 instead: A is 1 and C is
    // 3.
    EXPECT_NE(logicalDrives() & (1u << ('T' - 'A')), 0u);
    EXPECT_EQ(driveNumber('a'), 1);
    EXPECT_EQ(driveNumber('C'), 3);
}

TEST_F(OsServices, PathInformationAndDevices) {
    uint16_t date = 0, time = 0;
    EXPECT_EQ(pathDateTime("T:\\file.txt", date, time), 0u);
    EXPECT_NE(date, 0);
    // A marker value: a failing call must leave both the date and the time as they were, unlike
    // the text results above, which are cleared.
    uint16_t untouched = 4711;
    EXPECT_EQ(pathDateTime("T:\\none", untouched, untouched), unsigned(sys::ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(untouched, 4711);
    EXPECT_EQ(setPathAttributes("T:\\file.txt", 1), 0u);
    uint32_t attributes = 0;
    EXPECT_EQ(pathAttributes("T:\\file.txt", attributes), 0u);
    // Compares the whole value, so an additional attribute bit would fail here too.
    EXPECT_EQ(attributes, 1u);
    setPathAttributes("T:\\file.txt", 0);
    // C: reaches the host's root directory here, so this is /dev/null. A path that does not exist
    // answers false as well.
    EXPECT_TRUE(isCharacterDevice("C:\\dev\\null"));
    EXPECT_FALSE(isCharacterDevice("T:\\file.txt"));
    EXPECT_FALSE(isCharacterDevice("T:\\none"));
}

TEST_F(OsServices, VolumeQueries) {
    Estring label = "old";
    ASSERT_EQ(volumeLabel('T', label), 0u);  // unlabelled volumes give "" and success too
    uint32_t serial = 0;
    Estring label2;
    EXPECT_EQ(driveSerialAndLabel('T', serial, label2), 0u);
    // The host decides what the label is, so the two queries are compared with each other instead
    // of with a fixed text.
    EXPECT_STREQ(label2, label);
    EXPECT_NE(serial, 0u);
    EXPECT_EQ(setVolumeLabel('T', "FIFTEEN_BYTES_X"), unsigned(sys::ERROR_ACCESS_DENIED));
    Estring fs;
    EXPECT_EQ(fileSystemName(fs, 'T'), 0u);
    EXPECT_FALSE(fs.empty());
    EXPECT_NE(fileSystemName(fs, 'Q'), 0u);
    // The name found for T: must not survive the failed query for Q.
    EXPECT_STREQ(fs, "");
    uint64_t total = 0, free = 0;
    uint32_t cluster = 0;
    EXPECT_EQ(diskSpace('T', total, free, cluster), 0u);
    EXPECT_GT(cluster, 0u);
    EXPECT_GE(total, free);
    // Existing but unreachable drives report "not ready" here.
    EXPECT_EQ(diskSpace('M', total, free, cluster), unsigned(sys::ERROR_NOT_READY));
}

TEST_F(OsServices, LongNameAttribute) {
    if (!longNamesWork()) GTEST_SKIP() << "the temporary file system refuses user.* extended attributes";
    Estring text = "stale";
    // A file without the attribute is no error: the call succeeds and replaces the old text with
    // an empty one.
    EXPECT_EQ(readLongName(text, "T:\\file.txt", ".LONGNAME"), 0u);
    EXPECT_STREQ(text, "");
    ASSERT_EQ(writeLongName("T:\\file.txt", ".LONGNAME", "My Document"), 0u);
    std::string raw;
    ASSERT_EQ(sys::readHostXattr((root / "file.txt").string(), "user..LONGNAME", raw), 0u);
    // The stored form is FD FF, the length in two bytes with the low one first (0B 00 is 11), then
    // the 11 characters: 2 + 2 + 11 = 15 bytes. The size is given explicitly because the zero byte
    // would otherwise end the literal.
    EXPECT_EQ(raw, std::string("\xFD\xFF\x0B\x00My Document", 15));
    ASSERT_EQ(readLongName(text, "T:\\file.txt", ".LONGNAME"), 0u);
    EXPECT_STREQ(text, "My Document");

    // Takes the old path and then the new one, and compares only the last part. Here file.txt
    // stays file.txt, so the long name is kept; T:\old need not exist.
    dropStaleLongName("T:\\old\\file.txt", "T:\\file.txt");  // only the directory changed
    readLongName(text, "T:\\file.txt", ".LONGNAME");
    EXPECT_STREQ(text, "My Document");
    dropStaleLongName("T:\\FILE.TXT", "T:\\file.txt");  // case counts
    readLongName(text, "T:\\file.txt", ".LONGNAME");
    EXPECT_STREQ(text, "");

    writeLongName("T:\\file.txt", ".LONGNAME", "x");
    // An empty name leaves no header with a zero length behind: the raw value, 15 bytes when last
    // read, comes back empty.
    ASSERT_EQ(writeLongName("T:\\file.txt", ".LONGNAME", ""), 0u);
    ASSERT_EQ(sys::readHostXattr((root / "file.txt").string(), "user..LONGNAME", raw), 0u);
    EXPECT_EQ(raw, "");
}

// The numbers are a mixture, and each must give some text before the number in parentheses. For
// 112 the tail is " (112)".
TEST(SystemMessage, AlwaysOneLineEndingInTheNumber) {
    for (unsigned n : {0u, 2u, 3u, 5u, 32u, 112u, 282u, 640u, 9999u}) {
        Estring text;
        systemMessage(text, n);
        std::string s = text.c_str();
        std::string tail = " (" + std::to_string(n) + ")";
        EXPECT_EQ(s.find_first_of("\r\n"), std::string::npos) << s;
        // Has to stop the test, since the subtraction below would wrap around for a text shorter
        // than the tail.
        ASSERT_GT(s.size(), tail.size());
        EXPECT_EQ(s.substr(s.size() - tail.size()), tail);
    }
    Estring text;
    systemMessage(text, 2);
    EXPECT_STREQ(text, "The file cannot be found. (2)");
}

TEST(CaseTables, NationalMappingAndNameOrder) {
    // The code page is chosen first, because buildCaseTables fills the tables for the one in
    // force.
    sys::setCodePageSetting(850);
    buildCaseTables();
    EXPECT_EQ(upperCase[0x82], 0x90);  // é É
    EXPECT_EQ(lowerCase[0x90], 0x82);
    EXPECT_EQ(lowerCase['A'], 'a');
    EXPECT_EQ(upperCase['_'], '_');
    // Both 'i' and the dotless 'ı' (0xD5 in 850) map to 'I': the lowest wins.
    if (upperCase[0xD5] == 'I') {
        EXPECT_EQ(lowerCase['I'], 'i');
    }
    // An array and not a pointer to a literal, because the conversion changes the text in place.
    char text[] = "Caf\x82";
    toUpperText(text);
    EXPECT_STREQ(text, "CAF\x90");
    toLowerText(text);
    EXPECT_STREQ(text, "caf\x82");
    EXPECT_EQ(compareNational("caf\x82", "CAF\x90"), 0);
    EXPECT_LT(compareNational("abc", "ABD"), 0);
    EXPECT_GT(compareNational("abc", "AB"), 0);
    // compareNames sorts the underscore before letters and digits. By byte value it is 0x5F, above
    // 'A' (0x41) and '0' (0x30), so compareNational gives the opposite order for "a_b" and "aab".
    EXPECT_LT(compareNames("a_b", "aab"), 0);
    EXPECT_LT(compareNames("a_b", "a0b"), 0);
    EXPECT_GT(compareNational("a_b", "aab"), 0);  // plain byte order otherwise
    // The end of a name still comes before an underscore.
    EXPECT_LT(compareNames("a", "a_"), 0);
}

TEST_F(OsServices, SettingsFilesLiveInTheXdgDirectoriesUnlessAnIniFileIsBesideTheProgram) {
    setenv("XDG_STATE_HOME", (root / "state").string().c_str(), 1);
    // No ini file beside the program: the settings go to the user's directories,
    // named after the program; the help file and the manual stay beside it.
    sys::setProgramPathForTest("T:\\sub\\vn");
    EXPECT_STREQ(programFile(INI_FILE_KIND), "T:\\config\\vn\\vn.ini");
    EXPECT_STREQ(programFile(MENU_FILE_KIND), "T:\\config\\vn\\vn.mnu");
    EXPECT_STREQ(programFile(HISTORY_FILE_KIND), "T:\\state\\vn\\vn.hst");
    EXPECT_STREQ(programFile(HELP_FILE_KIND), "T:\\sub\\vn.vnh");
    EXPECT_STREQ(programFile(MANUAL_KIND), "T:\\sub\\vn.inf");
    // The test never made this directory; asking for the history file did.
    EXPECT_TRUE(std::filesystem::is_directory(root / "state" / "vn"));
    // An ini file named on the command line takes the menu and history along.
    setIniFileOverride("T:\\cfg.d\\my.cfg");
    // Only the last extension is replaced: the dot in the directory cfg.d stays untouched.
    EXPECT_STREQ(programFile(MENU_FILE_KIND), "T:\\cfg.d\\my.mnu");
    EXPECT_STREQ(programFile(HISTORY_FILE_KIND), "T:\\cfg.d\\my.hst");
    // The override moves the files that go with the ini file, but not the answer for the ini file
    // itself.
    EXPECT_STREQ(programFile(INI_FILE_KIND), "T:\\config\\vn\\vn.ini");
    setIniFileOverride("");

    // Unset variables (and relative ones, which the rules ignore) mean the
    // defaults under HOME, made with the directories above them.
    unsetenv("XDG_CONFIG_HOME");
    setenv("XDG_STATE_HOME", "relative/state", 1);
    // A copy is needed, since the setenv below may invalidate the pointer getenv returned.
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", (root / "home").string().c_str(), 1);
    std::filesystem::create_directories(root / "home");
    EXPECT_STREQ(programFile(INI_FILE_KIND), "T:\\home\\.config\\vn\\vn.ini");
    EXPECT_STREQ(programFile(HISTORY_FILE_KIND), "T:\\home\\.local\\state\\vn\\vn.hst");
    EXPECT_TRUE(std::filesystem::is_directory(root / "home/.local/state/vn"));
    setenv("HOME", savedHome.c_str(), 1);
    unsetenv("XDG_STATE_HOME");

    // An ini file beside the program makes it a portable copy: everything stays
    // beside it, named after it.
    std::filesystem::create_directories(root / "sub.d");
    // An empty file is enough: its presence decides, not its content.
    std::ofstream(root / "sub.d" / "VN.ini") << "";
    sys::setProgramPathForTest("T:\\sub.d\\VN.EXE");
    EXPECT_STREQ(programFile(INI_FILE_KIND), "T:\\sub.d\\VN.ini");
    EXPECT_STREQ(programFile(MENU_FILE_KIND), "T:\\sub.d\\VN.mnu");
    EXPECT_STREQ(programFile(HISTORY_FILE_KIND), "T:\\sub.d\\VN.hst");
    EXPECT_STREQ(programFile(HELP_FILE_KIND), "T:\\sub.d\\VN.vnh");
}

// Follows one thread from start to end, then checks semaphores that time out or have no handle,
// and last a chain of code page translations.
TEST(Threads, HandleSemaphoresAndTranslation) {
    struct Work {
        EventSem done;
        MutexSem lock;
        int value = 0;
    } w;
    ThreadHandle t;
    EXPECT_FALSE(t.isRunning());
    // The lambda captures nothing, so it can be passed as a plain function; it reaches w through
    // the pointer argument. w must therefore outlive the thread, which the wait below ensures.
    t.set(beginThread([](void* p) {
        auto* work = static_cast<Work*>(p);
        work->lock.request();
        work->value = 42;
        work->lock.release();
        work->done.post();
    }, &w));
    EXPECT_TRUE(t.isRunning());
    EXPECT_EQ(w.done.wait(5000), 0u);
    EXPECT_EQ(t.wait(), 0u);
    EXPECT_FALSE(t.isRunning());
    EXPECT_EQ(w.value, 42);
    // The first wait gave up the handle, so a second one has nothing to wait for.
    EXPECT_EQ(t.wait(), unsigned(sys::ERROR_INVALID_HANDLE));
    EventSem e;
    // Nobody posts this semaphore, so the wait can only end by its time limit.
    EXPECT_EQ(e.wait(10), unsigned(sys::ERROR_TIMEOUT));
    EventSem failed;
    // The real semaphore is closed before its handle is overwritten, or it would be lost.
    sys::closeEventSem(failed.handle);
    failed.handle = 0;  // as after a failed creation
    EXPECT_EQ(failed.post(), unsigned(sys::ERROR_INVALID_HANDLE));
    EXPECT_GT(secondsNow(), 0.0);

    Estring text = "\x8f\xa0";  // Па in 866
    // Each step replaces text with its translation: 8F A0 becomes CF E0, and then four bytes in
    // 1208, which is UTF-8.
    ASSERT_EQ(translateCodePage(text, 866, 1251), 0u);
    EXPECT_STREQ(text, "\xcf\xe0");
    ASSERT_EQ(translateCodePage(text, 1251, 1208), 0u);
    EXPECT_STREQ(text, "\xd0\x9f\xd0\xb0");
    EXPECT_EQ(translateCodePage(text, 1208, 9), unsigned(sys::ERROR_INVALID_PARAMETER));
}

namespace {

// Prompts shown, each written to standard error as "message | detail".
int promptsShown = 0;
// Writes to standard error because that is the stream the death test compares with its pattern.
uint8_t tellPrompt(const char* message, const char* detail, int) {
    ++promptsShown;
    std::fprintf(stderr, "%s | %s\n", message, detail);
    return 27;
}

}  // namespace

// A translation whose way back from Unicode fails tells the user, once, with
// the target code page and the system's message, and leaves the text as it
// was; one whose source cannot be read, or an unknown code page, only gives
// the result. A fresh process, so that no converter is at hand already.
TEST(Translation, AFailureBackFromUnicodeIsToldOnce) {
    SKIP_WHERE_SANITIZERS_NEED_FILES();
    // In this style the child starts the test program anew instead of continuing as a copy of this
    // process, which may have loaded converters.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first translation loads the converters for 437 and 866 while files can still be opened.
    // Afterwards 1251 cannot be loaded: as a source it fails silently, as the target of 437 it
    // fails on the way back and prompts. The counter lives in the child, so the child checks it
    // and reports through its exit code, while the pattern checks the message.
    EXPECT_EXIT(
        {
            setUserPrompt(tellPrompt);
            Estring text = "\xB3 A";  // a line, in 437 and 866 alike
            const bool warm = translateCodePage(text, 437, 866) == 0 && text == "\xB3 A";
            useUpFileDescriptors();
            const unsigned unknown = translateCodePage(text, 437, 9);
            const unsigned unread = translateCodePage(text, 1251, 437);
            const int silent = promptsShown;
            const unsigned rc = translateCodePage(text, 437, 1251);
            std::exit(warm && unknown == sys::ERROR_INVALID_PARAMETER && unread != 0 && silent == 0 && rc != 0 &&
                              promptsShown == 1 && text == "\xB3 A"
                          ? 0
                          : 1);
        },
        testing::ExitedWithCode(0), "Error translating text from Unicode to CP1251 \\| [^\n]+ \\(50\\)\n");
}
