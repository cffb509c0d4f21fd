// The choices of the Copy and Move dialogs (links, attributes, hard links),
// checked on the disk, saved in the ini file; and the overwrite question that
// shows the size and date of both files.
#include "e2e/vn_session.h"

#include <sys/stat.h>
#include <unistd.h>

using e2e::VnSession;

namespace {

// Each test gets its own VnSession and an empty dest under s.root. The usual order is to put the
// files (and any vn.ini) in place, call startVn, drive the dialog with keys, then check the disk.
// Helpers that use ASSERT_ macros must return void, since those macros leave the function with a
// plain return.
class CopyOptionsE2E : public ::testing::Test {
protected:
    void SetUp() override {
        dest = s.root / "dest";
        e2e::fs::create_directories(dest);
    }
    void startVn() {
        // With dest in the right panel, the copy dialog already offers it as the destination, so
        // Enter alone is enough to copy there.
        ASSERT_TRUE(s.start(80, 25, {"/r", e2e::systemPath(dest)}));
        ASSERT_TRUE(s.waitFor("10Quit"));
    }
    void cursorTo(const std::string& name) {
        // Starting from ".." lets the search go Down only, wherever an earlier copy left the
        // cursor.
        s.keys({"Home"});
        ASSERT_TRUE(s.waitRow(21, "\u2551.."));
        ASSERT_TRUE(s.stepUntilRow(21, "\u2551" + name, "Down", 10)) << "no entry " << name;
    }
    // F5 on name; toggles lets the dialog's check boxes be changed first (Tab
    // from the destination to the first box, then Down to the others).
    void copyWith(const std::string& name, const std::vector<std::string>& toggles = {}) {
        cursorTo(name);
        s.keys({"F5"});
        // The keys must not go out before the dialog is up; when boxes are to be changed, the wait
        // is for the text of a check box itself.
        ASSERT_TRUE(s.waitFor(toggles.empty() ? "F10-Tree" : "Keep hard links")) << s.screen();
        pressApart(toggles);
        s.keys({"Enter"});
    }
    // Each key waits for the one before: two arrow keys waiting at once
    // collapse into one, as auto-repeated keys do.
    void pressApart(const std::vector<std::string>& keys) {
        for (const std::string& k : keys) ASSERT_TRUE(s.keyAndWait(k));
    }
    bool waitForFile(const e2e::fs::path& p) {
        // symlink_status looks at the entry itself. A copied link to "data.bin" has no such file
        // beside it in dest, so a plain exists(p) would follow it and stay false.
        return s.waitUntil([&](const std::string&) { return e2e::fs::exists(e2e::fs::symlink_status(p)); }, p.string());
    }
    // Characters of a screen line (UTF-8 lead bytes).
    static int columns(const std::string& line) {
        int n = 0;
        for (unsigned char c : line) n += (c & 0xC0) != 0x80;
        return n;
    }
    static struct stat lstatOf(const e2e::fs::path& p) {
        // Zeroed, so that a path that cannot be read gives mode 0, which is neither a link nor a
        // regular file.
        struct stat st{};
        ::lstat(p.c_str(), &st);
        return st;
    }

    VnSession s;
    e2e::fs::path dest;
};

// The two files differ in size, date and half of the day, so swapped or repeated lines in the
// question would fail the test.
TEST_F(CopyOptionsE2E, OverwriteQuestionShowsSizeAndDateOfBothFiles) {
    e2e::writeFile(s.work / "report.txt", 12345);
    e2e::setFileTime(s.work / "report.txt", "2021-03-04 05:06");
    e2e::writeFile(dest / "report.txt", 7);
    e2e::setFileTime(dest / "report.txt", "2009-10-11 12:13");
    startVn();
    copyWith("report.txt");
    ASSERT_TRUE(s.waitFor("File already exists, Overwrite?"));
    const std::string screen = s.screen();
    // 05:06 is shown as 5:06a and 12:13 as 12:13p; the spaces are part of the check, as they make
    // both sizes end in the same column.
    EXPECT_NE(screen.find("New      12,345 bytes  03/04/21 5:06a"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Existing      7 bytes  10/11/09 12:13p"), std::string::npos) << screen;
    for (const std::string& line : s.lines()) EXPECT_LE(columns(line), 80) << line;
    s.keys({"s"});  // Skip, as always
    ASSERT_TRUE(s.waitGone("File already exists"));
    EXPECT_EQ(e2e::fs::file_size(dest / "report.txt"), 7u);
}

TEST_F(CopyOptionsE2E, LinksAreCopiedAsLinksOrAsTheFileTheyPointTo) {
    e2e::writeFile(s.work / "data.bin", 300);
    // The target is relative, so the copied link can be compared with the same text, "data.bin".
    e2e::fs::create_symlink("data.bin", s.work / "plain");
    e2e::fs::create_symlink("data.bin", s.work / "followed");
    startVn();
    copyWith("plain");
    ASSERT_TRUE(waitForFile(dest / "plain"));
    EXPECT_TRUE(S_ISLNK(lstatOf(dest / "plain").st_mode)) << "the default keeps a link";
    EXPECT_EQ(e2e::fs::read_symlink(dest / "plain"), "data.bin");

    // The default copy comes first because OK saves the choices, and a box switched here would
    // still be switched in the next dialog.
    copyWith("followed", {"Tab", "Space"});
    ASSERT_TRUE(waitForFile(dest / "followed"));
    const struct stat st = lstatOf(dest / "followed");
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "a regular file, not a link";
    // 300 is the size of data.bin; lstat on a link would give 8, the length of its target's name.
    EXPECT_EQ(st.st_size, 300);
}

TEST_F(CopyOptionsE2E, WithoutKeepingAttributesTheCopyIsANewFile) {
    e2e::writeFile(s.work / "old.sh", 10);
    e2e::fs::permissions(s.work / "old.sh", e2e::fs::perms(0777));
    e2e::setFileTime(s.work / "old.sh", "2001-02-03 04:05");
    e2e::writeFile(s.work / "kept.sh", 10);
    e2e::fs::permissions(s.work / "kept.sh", e2e::fs::perms(0777));
    e2e::setFileTime(s.work / "kept.sh", "2001-02-03 04:05");
    const mode_t mask = ::umask(022);
    ::umask(mask);
    startVn();
    copyWith("kept.sh");
    ASSERT_TRUE(waitForFile(dest / "kept.sh"));
    // 07777 drops the file type bits and leaves the permissions with setuid, setgid and sticky.
    EXPECT_EQ(lstatOf(dest / "kept.sh").st_mode & 07777, 0777u);
    EXPECT_EQ(lstatOf(dest / "kept.sh").st_mtime, lstatOf(s.work / "kept.sh").st_mtime);

    const time_t before = ::time(nullptr);
    // Tab reaches the link box, Down the attributes box, and Space switches that one off.
    copyWith("old.sh", {"Tab", "Down", "Space"});
    ASSERT_TRUE(waitForFile(dest / "old.sh"));
    const struct stat st = lstatOf(dest / "old.sh");
    // 0777 without the bits of 022 is 0755.
    EXPECT_EQ(st.st_mode & 07777, 0777u & ~0022u) << "the permissions less the umask of vn (022)";
    // The source is dated 2001, so a kept time would fall far below this bound; one second is
    // allowed for clock rounding.
    EXPECT_GE(st.st_mtime, before - 1) << "the present time, not the source's";
}

TEST_F(CopyOptionsE2E, HardLinksInACopiedTreeStayOneFile) {
    e2e::writeFile(s.work / "tree/a/one.txt", 50);
    e2e::fs::create_directories(s.work / "tree/b");
    // The two names lie in different directories, so the link has to be recognised across the
    // whole tree, not just within one directory.
    e2e::fs::create_hard_link(s.work / "tree/a/one.txt", s.work / "tree/b/two.txt");
    e2e::writeFile(s.work / "tree/single.txt", 5);
    startVn();
    copyWith("tree");
    ASSERT_TRUE(waitForFile(dest / "tree/single.txt"));
    ASSERT_TRUE(waitForFile(dest / "tree/b/two.txt"));
    const struct stat one = lstatOf(dest / "tree/a/one.txt"), two = lstatOf(dest / "tree/b/two.txt");
    EXPECT_EQ(one.st_ino, two.st_ino) << "one inode, as cp -a keeps it";
    EXPECT_EQ(one.st_nlink, 2u);
    // Linking to the source instead of copying would also give equal inodes in dest, so the
    // source's inode is ruled out separately.
    EXPECT_NE(one.st_ino, lstatOf(s.work / "tree/a/one.txt").st_ino) << "a copy, not the source";
    EXPECT_EQ(lstatOf(dest / "tree/single.txt").st_nlink, 1u);
}

// Without Auto Save: OK writes the changed choices into the ini file at once,
// and nothing else of it.
TEST_F(CopyOptionsE2E, ChoicesAreSavedInTheIniAndComeBackAfterARestart) {
    // Only CopyHardLinks is present at first, so the test covers both a changed key and added
    // ones. The temporary stream closes at the end of the statement, before vn starts.
    std::ofstream(s.root / "vn.ini", std::ios::binary)
        << "[General Options]\r\nAutoSave=off\r\nCopyHardLinks=on\r\nEditor=my-editor\r\n\r\n[Colours]\r\n";
    e2e::writeFile(s.work / "x.txt", 1);
    startVn();
    cursorTo("x.txt");
    s.keys({"F5"});
    ASSERT_TRUE(s.waitFor("Keep hard links"));
    EXPECT_NE(s.screen().find("[ ]  Copy the file a link points to"), std::string::npos) << s.screen();
    EXPECT_NE(s.screen().find("[X]  Keep modes, owner, times"), std::string::npos) << s.screen();
    // Space on the first box turns link following on; two steps down, Space turns hard links off.
    // The attributes box between them is passed over.
    pressApart({"Tab", "Space", "Down", "Down", "Space"});
    s.keys({"Enter"});
    ASSERT_TRUE(waitForFile(dest / "x.txt"));
    ASSERT_TRUE(s.waitGone("Copy \"x.txt\""));
    const auto ini = [&] {
        std::ifstream in(s.root / "vn.ini", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // The existing key changes in place, the two missing ones join the end of their section before
    // the blank line, and Editor and [Colours] stay as they were.
    EXPECT_EQ(ini(),
              "[General Options]\r\nAutoSave=off\r\nCopyHardLinks=off\r\nEditor=my-editor\r\n"
              "CopyFollowLinks=on\r\nCopyKeepAttributes=on\r\n\r\n[Colours]\r\n");

    s.keys({"F10"});
    ASSERT_TRUE(s.waitFor("Are you sure you want to exit"));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("vn-exit="));
    s.tmux({"kill-server"});
    // The old server may still be going away.
    bool started = false;
    // Up to 20 tries with a 100 ms pause before each, so about two seconds of pauses at most.
    for (int attempt = 0; attempt < 20 && !started; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        started = s.start(80, 25, {"/r", e2e::systemPath(dest)});
    }
    ASSERT_TRUE(started);
    ASSERT_TRUE(s.waitFor("10Quit"));
    cursorTo("x.txt");
    s.keys({"F5"});
    ASSERT_TRUE(s.waitFor("Keep hard links"));
    // Both boxes now show the opposite of their state before the first copy, which can only come
    // from the saved file.
    EXPECT_NE(s.screen().find("[X]  Copy the file a link points to"), std::string::npos) << s.screen();
    EXPECT_NE(s.screen().find("[ ]  Keep hard links"), std::string::npos) << s.screen();
    s.keys({"Escape"});
}

// The ini has none of the copy keys, so the boxes shown are the built-in defaults.
TEST_F(CopyOptionsE2E, MoveOffersNoLinkFollowingAndAnOldIniKeepsTheDefaults) {
    std::ofstream(s.root / "vn.ini", std::ios::binary) << "[General Options]\r\nAutoSave=off\r\n";
    e2e::writeFile(s.work / "m.txt", 1);
    startVn();
    cursorTo("m.txt");
    s.keys({"F6"});
    ASSERT_TRUE(s.waitFor("Keep hard links"));
    const std::string screen = s.screen();
    EXPECT_EQ(screen.find("Copy the file a link points to"), std::string::npos) << screen;
    EXPECT_NE(screen.find("[X]  Keep modes, owner, times"), std::string::npos) << screen;
    EXPECT_NE(screen.find("[X]  Keep hard links"), std::string::npos) << screen;
    s.keys({"Escape"});
}

}  // namespace
