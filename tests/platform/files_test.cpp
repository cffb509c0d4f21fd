/*
 * Runs the platform file calls on a temporary host directory that the tests address as drive T:,
 * and checks the results from both sides. A test acts through T: paths and handles, then looks at
 * the same file under root with std::filesystem, readHost or readHostXattr, so a call that merely
 * agrees with itself does not pass. Tests that need extended attributes first ask xattrsWork and
 * skip or weaken their checks where the file system refuses them. Some tests change TZ, DELDIR or
 * XDG_DATA_HOME, which belong to the whole process, and put them back before they end.
 */
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/xattr.h"
#include "temp_drive.h"

#include <map>
#include <vector>

using namespace sys;

using Files = TempDrive;

namespace {

// An open mode pairs one action for a file that exists with one for a file that does not. Access
// and share flags are or-ed in at the call.
const unsigned openExisting = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW;
const unsigned createOrReplace = OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS;

// Writing an empty value removes the attribute, so a successful probe leaves nothing behind.
// ExtendedAttributesRoundTrip relies on that when it expects exactly one name in the list.
bool xattrsWork(const std::string& systemPath) {
    return writeXattr(systemPath, "vn.probe", "1") == NO_ERROR && writeXattr(systemPath, "vn.probe", "") == NO_ERROR;
}

}  // namespace

TEST_F(Files, OpenActionsReadWriteSeek) {
    FileHandle h;
    unsigned action;
    // A missing last component and a missing directory give different codes, which callers can
    // tell apart.
    EXPECT_EQ(openFile("T:\\missing.txt", openExisting, OPEN_SHARE_DENYNONE, h), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(openFile("T:\\nodir\\f", openExisting, OPEN_SHARE_DENYNONE, h), ERROR_PATH_NOT_FOUND);
    ASSERT_EQ(openFile("T:\\f.bin", createOrReplace, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYWRITE, h, &action), NO_ERROR);
    EXPECT_EQ(action, FILE_CREATED);
    uint32_t done;
    ASSERT_EQ(writeFile(h, "hello world", 11, done), NO_ERROR);
    uint64_t pos;
    // The file holds 11 bytes, so five back from the end is offset 6, where "world" starts.
    ASSERT_EQ(seekFile(h, -5, FILE_END, pos), NO_ERROR);
    EXPECT_EQ(pos, 6u);
    char buf[16];
    ASSERT_EQ(readFile(h, buf, sizeof buf, done), NO_ERROR);
    // The read asked for 16 bytes and got 5. The buffer is not terminated, so done has to bound
    // the string.
    EXPECT_EQ(std::string(buf, done), "world");
    // The target lies far beyond the 11 bytes written: seeking past the end is allowed and does
    // not fail. The cast comes before the shift because 5 << 32 does not fit an int.
    ASSERT_EQ(seekFile(h, int64_t(5) << 32, FILE_BEGIN, pos), NO_ERROR);  // 64-bit offsets
    EXPECT_EQ(pos, uint64_t(5) << 32);
    unsigned type = 9;
    EXPECT_EQ(queryHandleType(h, type), NO_ERROR);
    EXPECT_EQ(type, HANDTYPE_FILE);
    EXPECT_EQ(closeFile(h), NO_ERROR);
    // An open refused because the file exists reports ERROR_OPEN_FAILED, unlike movePath, which
    // reports ERROR_FILE_EXISTS for a target that is taken.
    EXPECT_EQ(openFile("T:\\f.bin", OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW, OPEN_SHARE_DENYNONE, h),
              ERROR_OPEN_FAILED);
    // Replacing keeps the name and empties the file, so the action is FILE_TRUNCATED and not
    // FILE_CREATED. The host then reads an empty file although nothing was written through the
    // handle.
    ASSERT_EQ(openFile("T:\\f.bin", createOrReplace, OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE, h, &action), NO_ERROR);
    EXPECT_EQ(action, FILE_TRUNCATED);
    closeFile(h);
    EXPECT_EQ(readHost("f.bin"), "");
    EXPECT_EQ(readFile(0, buf, 1, done), ERROR_INVALID_HANDLE);
    EXPECT_EQ(openFile("T:\\", openExisting, OPEN_SHARE_DENYNONE, h), ERROR_ACCESS_DENIED);
}

TEST_F(Files, ShareModesConflictWithSharingViolation) {
    makeFile("s.txt", "keep");
    // An open without an access flag counts as a reader. That is why DENYREAD followed by a plain
    // open is refused in the last row, while DENYWRITE followed by a plain open succeeds in the
    // first two. The fifth row fixes one more rule: a later open may deny reading and writing
    // although an earlier reader is still open.
    struct Case { unsigned first, second; unsigned expected; } cases[] = {
        {OPEN_SHARE_DENYWRITE, OPEN_SHARE_DENYWRITE, NO_ERROR},
        {OPEN_SHARE_DENYWRITE, OPEN_SHARE_DENYNONE, NO_ERROR},
        {OPEN_SHARE_DENYWRITE, OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, ERROR_SHARING_VIOLATION},
        {OPEN_SHARE_DENYREADWRITE, OPEN_SHARE_DENYNONE, ERROR_SHARING_VIOLATION},
        {OPEN_SHARE_DENYNONE, OPEN_SHARE_DENYREADWRITE, NO_ERROR},
        {OPEN_SHARE_DENYREAD, OPEN_SHARE_DENYWRITE, ERROR_SHARING_VIOLATION},
    };
    for (auto& c : cases) {
        FileHandle a, b;
        ASSERT_EQ(openFile("T:\\s.txt", openExisting, c.first, a), NO_ERROR);
        EXPECT_EQ(openFile("T:\\s.txt", openExisting, c.second, b), c.expected) << c.first << " " << c.second;
        // Only a successful open leaves a handle to close. The first handle is closed in every
        // round, or its share mode would decide the next row as well.
        if (c.expected == NO_ERROR) closeFile(b);
        closeFile(a);
    }
    // A replace that is refused must not truncate first.
    FileHandle a, b;
    ASSERT_EQ(openFile("T:\\s.txt", openExisting, OPEN_SHARE_DENYWRITE, a), NO_ERROR);
    EXPECT_EQ(openFile("T:\\s.txt", createOrReplace, OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE, b),
              ERROR_SHARING_VIOLATION);
    closeFile(a);
    EXPECT_EQ(readHost("s.txt"), "keep");
}

TEST_F(Files, AttributesMapToModeNameAndExtendedAttribute) {
    makeFile("plain.txt");
    makeFile(".dot");
    std::filesystem::create_directory(root / "dir");
    FileStatus st;
    ASSERT_EQ(pathInfo("T:\\plain.txt", st), NO_ERROR);
    EXPECT_EQ(st.attributes, 0u);
    // makeFile called with a name alone writes one byte.
    EXPECT_EQ(st.size, 1u);
    // The leading dot alone makes a file hidden, with no stored attribute.
    ASSERT_EQ(pathInfo("T:\\.dot", st), NO_ERROR);
    EXPECT_EQ(st.attributes, FILE_HIDDEN);
    ASSERT_EQ(pathInfo("T:\\dir", st), NO_ERROR);
    EXPECT_EQ(st.attributes, FILE_DIRECTORY);
    EXPECT_EQ(pathInfo("T:\\nope", st), ERROR_FILE_NOT_FOUND);

    // Read-only lives in the file mode: all three write bits go, and clearing the attribute gives
    // at least the owner's back. This part needs no extended attributes, so it runs before the
    // probe below.
    ASSERT_EQ(setPathAttributes("T:\\plain.txt", FILE_READONLY), NO_ERROR);
    auto perms = std::filesystem::status(root / "plain.txt").permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                       std::filesystem::perms::others_write), std::filesystem::perms::none);
    ASSERT_EQ(pathInfo("T:\\plain.txt", st), NO_ERROR);
    EXPECT_EQ(st.attributes, FILE_READONLY);
    // POSIX lets a file be unlinked whatever its own mode says, so this refusal has to come from
    // deleteFile itself.
    EXPECT_EQ(deleteFile("T:\\plain.txt"), ERROR_ACCESS_DENIED);
    ASSERT_EQ(setPathAttributes("T:\\plain.txt", 0), NO_ERROR);
    EXPECT_NE(std::filesystem::status(root / "plain.txt").permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);

    // The bits below have no place in the mode or the name. Where they cannot be stored the call
    // must say so and not drop them silently, and that is still checked before the skip.
    if (!xattrsWork("T:\\plain.txt")) {
        EXPECT_EQ(setPathAttributes("T:\\plain.txt", FILE_ARCHIVED), ERROR_EAS_NOT_SUPPORTED);
        GTEST_SKIP() << "the temporary file system refuses user.* extended attributes";
    }
    ASSERT_EQ(setPathAttributes("T:\\plain.txt", FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED), NO_ERROR);
    ASSERT_EQ(pathInfo("T:\\plain.txt", st), NO_ERROR);
    EXPECT_EQ(st.attributes, unsigned(FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED));
    std::string stored;
    ASSERT_EQ(readHostXattr((root / "plain.txt").string(), "user.vn.attrib", stored), NO_ERROR);
    EXPECT_FALSE(stored.empty());
    // With no bits left, nothing stays stored: the attribute reads back empty, and reading it is
    // no error.
    ASSERT_EQ(setPathAttributes("T:\\plain.txt", 0), NO_ERROR);
    ASSERT_EQ(readHostXattr((root / "plain.txt").string(), "user.vn.attrib", stored), NO_ERROR);
    EXPECT_TRUE(stored.empty());
}

TEST_F(Files, ExtendedAttributesRoundTrip) {
    makeFile("ea.txt");
    if (!xattrsWork("T:\\ea.txt")) GTEST_SKIP() << "the temporary file system refuses user.* extended attributes";
    // The explicit length is needed because the value holds a zero byte: four bytes and "hello"
    // make 9. Built from the literal alone, the string would end after three bytes.
    std::string value("\xFD\xFF\x05\x00hello", 9), back;
    ASSERT_EQ(writeXattr("T:\\ea.txt", ".LONGNAME", value), NO_ERROR);
    // On the host the name gets the prefix "user.", so ".LONGNAME" is stored with two dots.
    // listXattrs takes the prefix off again.
    ASSERT_EQ(readHostXattr((root / "ea.txt").string(), "user..LONGNAME", back), NO_ERROR);
    EXPECT_EQ(back, value);
    std::vector<std::string> names;
    // The path is spelt in upper case on purpose: lookup finds ea.txt without regard to case.
    ASSERT_EQ(listXattrs("T:\\EA.TXT", names), NO_ERROR);
    EXPECT_EQ(names, std::vector<std::string>{".LONGNAME"});
    ASSERT_EQ(writeXattr("T:\\ea.txt", ".LONGNAME", ""), NO_ERROR);
    // A missing attribute reads as an empty value with NO_ERROR, so callers cannot tell absent
    // from empty.
    ASSERT_EQ(readXattr("T:\\ea.txt", ".LONGNAME", back), NO_ERROR);
    EXPECT_EQ(back, "");
    EXPECT_EQ(writeXattr("T:\\ea.txt", ".LONGNAME", ""), NO_ERROR);  // removing twice is fine
}

TEST_F(Files, DatesArePackedLocalTimeAndClamped) {
    const char* oldTz = std::getenv("TZ");
    // The value is copied because a later setenv may invalidate the pointer getenv returned.
    std::string saved = oldTz ? oldTz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    uint16_t d, t;
    // Packed dates begin in 1980, so anything earlier becomes the first day at midnight.
    toPacked(0, d, t);  // 1970
    EXPECT_EQ(d, packDate(1980, 1, 1));
    EXPECT_EQ(t, 0);
    toPacked(time_t(7258118400LL), d, t);  // 2200-01-01
    EXPECT_EQ(d, packDate(2107, 12, 31));
    // Packed times count seconds in steps of two, so 58 is the last one of a minute. The other
    // times used here have even seconds too, which is why the round trip below is exact.
    EXPECT_EQ(t, packTime(23, 59, 58));
    toPacked(time_t(1700000000), d, t);  // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(d, packDate(2023, 11, 14));
    EXPECT_EQ(t, packTime(22, 13, 20));
    EXPECT_EQ(fromPacked(d, t), time_t(1700000000));

    makeFile("dated");
    FileStatus before;
    ASSERT_EQ(pathInfo("T:\\dated", before), NO_ERROR);
    // Setting the write time must leave the access time alone, hence the record taken before the
    // change.
    ASSERT_EQ(setPathWriteTime("T:\\dated", packDate(1999, 12, 31), packTime(23, 58, 30)), NO_ERROR);
    FileStatus after;
    ASSERT_EQ(pathInfo("T:\\dated", after), NO_ERROR);
    EXPECT_EQ(after.writeDate, packDate(1999, 12, 31));
    EXPECT_EQ(after.writeTime, packTime(23, 58, 30));
    EXPECT_EQ(after.accessDate, before.accessDate);
    EXPECT_EQ(after.accessTime, before.accessTime);
    if (oldTz) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    // The C library keeps the zone it last read, so it is told again after TZ is restored;
    // otherwise later tests could run in UTC.
    tzset();
}

TEST_F(Files, MoveDeleteAndDirectories) {
    makeFile("a.txt", "A");
    makeFile("b.txt", "B");
    // A plain host rename would replace b.txt without a word; movePath has to refuse instead.
    EXPECT_EQ(movePath("T:\\a.txt", "T:\\b.txt"), ERROR_FILE_EXISTS);
    EXPECT_EQ(readHost("b.txt"), "B");
    // Lookup without regard to case would find a.txt itself under the target name. That must not
    // count as an existing target.
    ASSERT_EQ(movePath("T:\\a.txt", "T:\\A.TXT"), NO_ERROR);  // case change only
    EXPECT_TRUE(std::filesystem::exists(root / "A.TXT"));
    EXPECT_FALSE(std::filesystem::exists(root / "a.txt"));
    ASSERT_EQ(createDir("T:\\d"), NO_ERROR);
    EXPECT_EQ(createDir("T:\\D"), NO_ERROR);  // host names differing in case are distinct
    makeFile("d/inner");
    // Both d and D exist now and D is empty. ERROR_DIR_NOT_EMPTY shows that the exact spelling
    // wins over a match that differs in case.
    EXPECT_EQ(removeDir("T:\\d"), ERROR_DIR_NOT_EMPTY);
    EXPECT_EQ(deleteFile("T:\\d"), ERROR_ACCESS_DENIED);
    ASSERT_EQ(deleteFile("T:\\d\\inner"), NO_ERROR);
    EXPECT_EQ(removeDir("T:\\d"), NO_ERROR);
    EXPECT_EQ(deleteFile("T:\\gone\\inner"), ERROR_PATH_NOT_FOUND);
    ASSERT_EQ(setPathAttributes("T:\\b.txt", FILE_READONLY), NO_ERROR);
    // forceDelete removes a read-only file, which deleteFile refuses.
    EXPECT_EQ(forceDelete("T:\\b.txt"), NO_ERROR);
}

TEST_F(Files, DeleteGoesToTrashWhenDeldirNamesTheDrive) {
    makeFile("t.txt", "T");
    // Points the trash into the temporary directory, so the user's own trash is not touched.
    setenv("XDG_DATA_HOME", (root / "data").string().c_str(), 1);
    std::filesystem::create_directories(root / "data");
    // DELDIR only switches the trash on for its drive here: the file lands under XDG_DATA_HOME,
    // not in the directory named after the drive.
    setenv("DELDIR", "T:\\DELETE,512", 1);
    EXPECT_EQ(deleteFile("T:\\t.txt"), NO_ERROR);
    unsetenv("DELDIR");
    unsetenv("XDG_DATA_HOME");
    EXPECT_FALSE(std::filesystem::exists(root / "t.txt"));
    EXPECT_TRUE(std::filesystem::exists(root / "data" / "Trash" / "files" / "t.txt"));
    EXPECT_TRUE(std::filesystem::exists(root / "data" / "Trash" / "info" / "t.txt.trashinfo"));
}

// A name in the trash is free only when neither folder holds it: an entry
// without its information file, or an information file without its entry,
// stays as it is and the deleted file gets the next name.
TEST_F(Files, TheTrashNeverReplacesAnEntry) {
    // Two half entries: a.txt has no information file, b.txt.trashinfo has no entry. Checking only
    // one of the two folders would miss one of them.
    makeFile("data/Trash/files/a.txt", "old a");
    makeFile("data/Trash/info/b.txt.trashinfo", "old b");
    makeFile("a.txt", "A");
    makeFile("b.txt", "B");
    setenv("XDG_DATA_HOME", (root / "data").string().c_str(), 1);
    setenv("DELDIR", "T:\\", 1);
    EXPECT_EQ(deleteFile("T:\\a.txt"), NO_ERROR);
    EXPECT_EQ(deleteFile("T:\\b.txt"), NO_ERROR);
    unsetenv("DELDIR");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(readHost("data/Trash/files/a.txt"), "old a");
    EXPECT_EQ(readHost("data/Trash/files/a.txt.1"), "A");
    // The older entry must not gain an information file, which would give it the origin of the
    // file deleted now.
    EXPECT_FALSE(std::filesystem::exists(root / "data/Trash/info/a.txt.trashinfo"));
    EXPECT_NE(readHost("data/Trash/info/a.txt.1.trashinfo").find("Path=" + (root / "a.txt").string()),
              std::string::npos);
    EXPECT_EQ(readHost("data/Trash/info/b.txt.trashinfo"), "old b");
    EXPECT_FALSE(std::filesystem::exists(root / "data/Trash/files/b.txt"));
    EXPECT_EQ(readHost("data/Trash/files/b.txt.1"), "B");
}

// The bits kept in user.vn.attrib reach every reader: a directory listing (which
// asks relative to the open directory) and the record of an open handle.
TEST_F(Files, StoredBitsReachFindAndOpenHandles) {
    makeFile("d/kept.txt");
    makeFile("d/other.txt");
    if (!xattrsWork("T:\\d\\kept.txt")) GTEST_SKIP() << "the temporary file system refuses user.* extended attributes";
    ASSERT_EQ(setPathAttributes("T:\\d\\kept.txt", FILE_ARCHIVED | FILE_HIDDEN), NO_ERROR);
    FindHandle h;
    FindRecord rec;
    std::map<std::string, uint32_t> found;
    for (unsigned rc = findFirst("T:\\d\\*", 0x37, h, rec); rc == NO_ERROR; rc = findNext(h, rec))
        found[rec.name] = rec.attributes;
    findClose(h);
    EXPECT_EQ(found["kept.txt"], unsigned(FILE_ARCHIVED | FILE_HIDDEN));
    EXPECT_EQ(found["other.txt"], 0u);
    // Stored hidden counts for the attribute rule; must-have archived selects it.
    std::vector<std::string> names;
    for (unsigned rc = findFirst("T:\\d\\*", 0x2000 | FILE_HIDDEN, h, rec); rc == NO_ERROR; rc = findNext(h, rec))
        names.push_back(rec.name);
    findClose(h);
    EXPECT_EQ(names, std::vector<std::string>{"kept.txt"});
    // With no attribute bits asked for, a file hidden only by its stored bits is left out, just as
    // one hidden by its name would be.
    for (unsigned rc = findFirst("T:\\d\\*", 0, h, rec); rc == NO_ERROR; rc = findNext(h, rec))
        EXPECT_NE(rec.name, "kept.txt");
    findClose(h);

    FileHandle f;
    ASSERT_EQ(openFile("T:\\d\\kept.txt", openExisting, OPEN_SHARE_DENYNONE, f), NO_ERROR);
    FileStatus st;
    ASSERT_EQ(fileInfo(f, st), NO_ERROR);
    closeFile(f);
    EXPECT_EQ(st.attributes, unsigned(FILE_ARCHIVED | FILE_HIDDEN));
}

// A directory of more entries than one read of the directory and one batch of
// entries hold: every entry is listed once, a dangling symbolic link as well,
// and each keeps its own stored bits.
TEST_F(Files, LargeListingKeepsEveryEntryAndItsBits) {
    makeFile("big/probe.txt");
    // Without extended attributes the names are still checked, and every file is then expected to
    // have no bits.
    const bool bits = xattrsWork("T:\\big\\probe.txt");
    std::map<std::string, uint32_t> expected{{"probe.txt", 0}};
    for (int i = 0; i < 3000; ++i) {
        std::string name = "file_" + std::to_string(i) + "_with_a_longer_name_to_fill_the_records.txt";
        makeFile("big/" + name, "");
        uint32_t a = 0;
        // Marks 31 of the 3000 files, from 0 to 2910. Even and odd multiples get different bits,
        // so bits credited to the wrong marked file show up: file 0 gets archived and system, file
        // 97 archived only.
        if (bits && i % 97 == 0) {
            a = i % 2 ? FILE_ARCHIVED : FILE_ARCHIVED | FILE_SYSTEM;
            ASSERT_EQ(setPathAttributes("T:\\big\\" + name, a), NO_ERROR);
        }
        expected[name] = a;
    }
    std::filesystem::create_symlink(root / "nowhere", root / "big" / "dangling");
    expected["dangling"] = 0;  // a link whose target is missing lists as a plain file
    std::map<std::string, uint32_t> found;
    FindHandle h;
    FindRecord rec;
    int records = 0;
    for (unsigned rc = findFirst("T:\\big\\*", 0x37, h, rec); rc == NO_ERROR; rc = findNext(h, rec)) {
        // Counted apart from the map, since a name listed twice would vanish in it. Expected are
        // 3002 entries plus "." and "..", so 3004 records.
        ++records;
        if (rec.name != "." && rec.name != "..") found[rec.name] = rec.attributes;
    }
    findClose(h);
    EXPECT_EQ(records, int(expected.size()) + 2);
    EXPECT_EQ(found, expected);
}

// Listings remember attribute answers per file; a change by another program
// (here written straight to the host attribute) must still show at the next listing.
TEST_F(Files, ListingSeesAttributeChangesMadeOutside) {
    makeFile("e/f.txt");
    if (!xattrsWork("T:\\e\\f.txt")) GTEST_SKIP() << "the temporary file system refuses user.* extended attributes";
    auto listed = [] {
        FindHandle h;
        FindRecord rec;
        // The start value matches none of the expected results, so a listing that misses f.txt
        // fails the check.
        uint32_t a = 0xFFFF;
        for (unsigned rc = findFirst("T:\\e\\*", 0x37, h, rec); rc == NO_ERROR; rc = findNext(h, rec))
            if (rec.name == "f.txt") a = rec.attributes;
        findClose(h);
        return a;
    };
    const std::string host = (root / "e" / "f.txt").string();
    EXPECT_EQ(listed(), 0u);
    // Goes round setPathAttributes, so no write through the platform layer can refresh a
    // remembered answer. The text "20" has to list as FILE_ARCHIVED.
    ASSERT_EQ(writeHostXattr(host, "user.vn.attrib", "20"), NO_ERROR);
    EXPECT_EQ(listed(), unsigned(FILE_ARCHIVED));
    ASSERT_EQ(writeHostXattr(host, "user.vn.attrib", ""), NO_ERROR);
    EXPECT_EQ(listed(), 0u);
    // A change through the layer's own call must show at once as well, after the host attribute
    // was emptied.
    ASSERT_EQ(setPathAttributes("T:\\e\\f.txt", FILE_SYSTEM), NO_ERROR);
    EXPECT_EQ(listed(), unsigned(FILE_SYSTEM));
}
