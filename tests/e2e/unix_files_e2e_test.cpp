// The Unix side of the file commands in a real terminal, checked on disk:
// links made with the Make Link command, F7 making every level of a nested
// path, and F8 with the trash setting (and Shift-Del deleting for good).
#include "e2e/vn_session.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using e2e::VnSession;

namespace {

class UnixFilesE2E : public ::testing::Test {
protected:
    void SetUp() override {
        dest = s.root / "dest";
        e2e::fs::create_directories(dest);
        e2e::writeFile(s.work / "alpha.txt", 100);
        e2e::writeFile(s.work / "beta.txt", 200);
    }
    void startVn(const std::string& ini = "") {
        if (!ini.empty()) s.writeIni(ini);
        ASSERT_TRUE(s.start(80, 25, {"/r", e2e::systemPath(dest)}));
        ASSERT_TRUE(s.waitFor("10Quit"));
    }
    void cursorTo(const std::string& name) {
        s.keys({"Home"});
        ASSERT_TRUE(s.waitRow(21, "\u2551.."));
        ASSERT_TRUE(s.stepUntilRow(21, "\u2551" + name, "Down", 10)) << "no entry " << name;
    }
    static bool waitUntil(const std::function<bool()>& ok, int ms = VnSession::defaultWaitMs) {
        for (int waited = 0; waited <= ms; waited += 50) {
            if (ok()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    static bool present(const e2e::fs::path& p) {
        struct stat st;
        return ::lstat(p.c_str(), &st) == 0;
    }

    // Alt-Shift-F6 (or the Files menu with "menu") and the kind of link
    // chosen in the dialog's row of radio buttons.
    void openLinkDialog(bool menu, const std::string& title) {
        if (menu) {
            s.keys({"F9"});
            ASSERT_TRUE(s.waitFor("Commands"));
            s.keys({"f"});
            ASSERT_TRUE(s.waitFor("Make Link         AlSh-F6"));
            s.keys({"k"});
        } else {
            s.keys({"M-S-F6"});
        }
        ASSERT_TRUE(s.waitFor(title));
    }
    void chooseKind(const std::string& label) {
        s.keys({"Tab"});
        ASSERT_TRUE(s.stepUntilRow(9, "(\u2022) " + label, "Down", 3)) << s.screen();
    }
    static std::string linkText(const e2e::fs::path& p) {
        std::error_code ec;
        return e2e::fs::read_symlink(p, ec).string();
    }
    static struct stat statOf(const e2e::fs::path& p) {
        struct stat st {};
        ::lstat(p.c_str(), &st);
        return st;
    }

    VnSession s;
    e2e::fs::path dest;
};

// A symbolic link holding the full path, one holding the way from the other
// panel's directory, and a hard link that takes the place of the first after
// the overwrite question; each in the other panel's directory by default.
TEST_F(UnixFilesE2E, MakeLinkMakesSymbolicAndHardLinksInTheOtherPanel) {
    startVn();
    const e2e::fs::path work = e2e::fs::canonical(s.work);
    cursorTo("alpha.txt");
    openLinkDialog(false, "Link \"alpha.txt\" as");
    EXPECT_NE(s.screen().find(e2e::systemPath(dest) + "\\alpha.txt"), std::string::npos) << s.screen();
    EXPECT_NE(s.screen().find("(\u2022) Symbolic, absolute"), std::string::npos) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(waitUntil([&] { return present(dest / "alpha.txt"); }));
    EXPECT_EQ(linkText(dest / "alpha.txt"), (work / "alpha.txt").string());

    cursorTo("beta.txt");
    openLinkDialog(false, "Link \"beta.txt\" as");
    chooseKind("Symbolic, relative");
    s.keys({"Enter"});
    ASSERT_TRUE(waitUntil([&] { return present(dest / "beta.txt"); }));
    EXPECT_EQ(linkText(dest / "beta.txt"), "../work/beta.txt");
    EXPECT_EQ(e2e::fs::file_size(dest / "beta.txt"), 200u) << "the link leads to the file";

    cursorTo("alpha.txt");
    openLinkDialog(true, "Link \"alpha.txt\" as");
    chooseKind("Hard");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("File already exists, Overwrite?"));
    s.keys({"Enter"});
    ASSERT_TRUE(waitUntil([&] { return S_ISREG(statOf(dest / "alpha.txt").st_mode); })) << s.screen();
    EXPECT_EQ(statOf(dest / "alpha.txt").st_ino, statOf(s.work / "alpha.txt").st_ino);
    EXPECT_EQ(statOf(s.work / "alpha.txt").st_nlink, 2u);
    EXPECT_TRUE(present(s.work / "beta.txt"));
}

// Tagged files get a link each in the directory typed or shown; "None" to
// the overwrite question keeps what is there.
TEST_F(UnixFilesE2E, MakeLinkLinksEachTaggedFileAndKeepsExistingNamesOnNone) {
    std::ofstream(dest / "beta.txt") << "old";
    startVn();
    cursorTo("alpha.txt");
    s.keys({"Insert"});
    ASSERT_TRUE(s.waitFor("1 selected file"));
    s.keys({"Insert"});
    ASSERT_TRUE(s.waitFor("2 selected files"));
    openLinkDialog(false, "Link 2 files in");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("File already exists, Overwrite?"));
    s.keys({"e"});  // None
    ASSERT_TRUE(waitUntil([&] { return present(dest / "alpha.txt"); }));
    ASSERT_TRUE(s.waitGone("File already exists"));
    EXPECT_EQ(linkText(dest / "alpha.txt"), (e2e::fs::canonical(s.work) / "alpha.txt").string());
    EXPECT_EQ(linkText(dest / "beta.txt"), "") << "None keeps the old file";
    EXPECT_EQ(e2e::fs::file_size(dest / "beta.txt"), 3u);
}

// A hard link cannot cross file systems: the message says so and nothing is
// made (a tmpfs the test mounts as root).
TEST_F(UnixFilesE2E, AHardLinkToAnotherFileSystemIsRefusedClearly) {
    const e2e::fs::path mnt = s.root / "mnt";
    e2e::fs::create_directories(mnt);
    if (::geteuid() != 0 || ::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    struct Unmount {
        e2e::fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{mnt};
    ASSERT_TRUE(s.start(80, 25, {"/r", e2e::systemPath(mnt)}));
    ASSERT_TRUE(s.waitFor("10Quit"));
    cursorTo("alpha.txt");
    openLinkDialog(false, "Link \"alpha.txt\" as");
    chooseKind("Hard");
    s.keys({"Enter"});
    EXPECT_TRUE(s.waitFor("Cannot make a hard link to another file system")) << s.screen();
    EXPECT_NE(s.screen().find(e2e::systemPath(mnt) + "\\alpha.txt"), std::string::npos) << s.screen();
    EXPECT_FALSE(present(mnt / "alpha.txt"));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone("Cannot make a hard link"));
}

// F7 with a path of several levels makes each one, with slashes or
// backslashes, and the cursor goes to the first new level.
TEST_F(UnixFilesE2E, F7MakesEveryMissingLevelOfANestedPath) {
    e2e::fs::create_directories(s.work / "old");
    startVn();
    const struct {
        const char* typed;
        const char* made;
        const char* cursor;
    } cases[] = {{"a/b/c", "a/b/c", "a"}, {"old\\x\\y", "old/x/y", "old"}};
    for (const auto& c : cases) {
        s.keys({"F7"});
        ASSERT_TRUE(s.waitFor("Create the directory"));
        s.literal(c.typed);
        s.keys({"Enter"});
        ASSERT_TRUE(s.waitGone("Create the directory"));
        EXPECT_TRUE(waitUntil([&] { return e2e::fs::is_directory(s.work / c.made); })) << c.typed;
        EXPECT_TRUE(s.waitRow(21, std::string("\u2551") + c.cursor)) << c.typed << "\n" << s.screen();
    }
    EXPECT_FALSE(present(s.work / "old\\x\\y")) << "a backslash separates levels";

    // A level that exists, or a file where a level should be, is named.
    const struct {
        const char* typed;
        const char* message;
    } refused[] = {{"a/b", "Directory already exists"}, {"alpha.txt/x/y", "File already exists named"}};
    for (const auto& r : refused) {
        s.keys({"F7"});
        ASSERT_TRUE(s.waitFor("Create the directory"));
        s.literal(r.typed);
        s.keys({"Enter"});
        EXPECT_TRUE(s.waitFor(r.message)) << r.typed << "\n" << s.screen();
        s.keys({"Enter"});
        ASSERT_TRUE(s.waitGone(r.message));
    }
    EXPECT_TRUE(e2e::fs::is_regular_file(s.work / "alpha.txt"));
}

// The directory tree learns each new level: the tree window, read before
// F7, shows the three levels one below the other (drive T: is the work
// directory, so that the tree is the test's own).
TEST_F(UnixFilesE2E, F7PutsEveryNewLevelIntoTheTree) {
    e2e::fs::create_directories(s.work / "alpha");
    s.extraEnvironment = {"VN_DRIVES=T=" + s.work.string()};
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.keys({"M-F10"});
    ASSERT_TRUE(s.waitFor(" Directory Tree "));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone(" Directory Tree "));
    s.keys({"F7"});
    ASSERT_TRUE(s.waitFor("Create the directory"));
    s.literal("x/y/z");
    s.keys({"Enter"});
    ASSERT_TRUE(waitUntil([&] { return e2e::fs::is_directory(s.work / "x/y/z"); }));
    s.keys({"M-F10"});
    ASSERT_TRUE(s.waitFor(" Directory Tree "));
    EXPECT_TRUE(s.waitRow(5, "\u2514\u2500x "));
    EXPECT_TRUE(s.waitRow(6, "  \u2514\u2500y "));
    EXPECT_TRUE(s.waitRow(7, "    \u2514\u2500z ")) << s.screen();
}

// With "Delete to Trash" on, F8 says so and moves files and whole trees to
// the freedesktop trash with their information files; Shift-Del says
// "permanently" and removes the file for good.
TEST_F(UnixFilesE2E, DeleteToTrashSendsF8ToTheTrashAndShiftDelDeletesForGood) {
    const e2e::fs::path trash = s.root / "home/.local/share/Trash";
    e2e::fs::create_directories(trash.parent_path());
    e2e::writeFile(s.work / "tree/inner/deep.txt", 10);
    startVn("DeleteToTrash=on\r\n");
    cursorTo("alpha.txt");
    s.keys({"F8"});
    ASSERT_TRUE(s.waitFor("Do you wish to delete"));
    EXPECT_NE(s.screen().find("to the trash"), std::string::npos) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(waitUntil([&] { return !present(s.work / "alpha.txt"); }));
    EXPECT_EQ(e2e::fs::file_size(trash / "files/alpha.txt"), 100u);
    std::ifstream info(trash / "info/alpha.txt.trashinfo");
    std::string text((std::istreambuf_iterator<char>(info)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Path=" + (s.work / "alpha.txt").string()), std::string::npos) << text;

    cursorTo("tree");
    s.keys({"F8"});
    ASSERT_TRUE(s.waitFor("Do you wish to delete"));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("is not empty"));
    s.literal("YES");
    s.keys({"Enter"});
    ASSERT_TRUE(waitUntil([&] { return !present(s.work / "tree"); }));
    EXPECT_EQ(e2e::fs::file_size(trash / "files/tree/inner/deep.txt"), 10u) << "the tree goes in one piece";

    cursorTo("beta.txt");
    s.keys({"S-DC"});
    ASSERT_TRUE(s.waitFor("Do you wish to delete"));
    EXPECT_NE(s.screen().find("permanently"), std::string::npos) << s.screen();
    EXPECT_EQ(s.screen().find("to the trash"), std::string::npos) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(waitUntil([&] { return !present(s.work / "beta.txt"); }));
    EXPECT_FALSE(present(trash / "files/beta.txt"));
    EXPECT_FALSE(present(trash / "info/beta.txt.trashinfo"));
}

// Without the setting (an ini that does not name it) F8 deletes for good and
// says so.
TEST_F(UnixFilesE2E, WithoutTheSettingF8DeletesPermanently) {
    e2e::fs::create_directories(s.root / "home/.local/share");
    startVn("Confirmations=0\r\n");
    cursorTo("alpha.txt");
    s.keys({"F8"});
    ASSERT_TRUE(s.waitFor("Do you wish to delete"));
    EXPECT_NE(s.screen().find("permanently"), std::string::npos) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(waitUntil([&] { return !present(s.work / "alpha.txt"); }));
    EXPECT_FALSE(present(s.root / "home/.local/share/Trash/files/alpha.txt"));
}

}  // namespace
