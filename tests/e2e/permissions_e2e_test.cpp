// The Unix part of the File Attributes dialog (Ctrl-A) in a real terminal on
// real files: permission boxes and the octal field in step, tagged files with
// differing bits, a change of everything inside a directory with X, owners
// and groups, and an error that names its file. The disk is checked with stat.
#include "e2e/vn_session.h"

#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

using e2e::VnSession;

namespace {

class PermissionsE2E : public ::testing::Test {
protected:
    void startVn() {
        ASSERT_TRUE(s.start(80, 25));
        ASSERT_TRUE(s.waitFor("10Quit"));
    }
    void cursorTo(const std::string& name) {
        s.keys({"Home"});
        ASSERT_TRUE(s.waitRow(21, "\u2551.."));
        ASSERT_TRUE(s.stepUntilRow(21, "\u2551" + name, "Down", 10)) << "no entry " << name;
    }
    // stat -c format of a path, without the line end.
    static std::string statOf(const e2e::fs::path& p, const char* format = "%a") {
        std::string out;
        e2e::runProgram({"stat", "-c", format, p.string()}, &out);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }
    // Waits until stat shows the wanted text (the change runs after the dialog).
    bool waitStat(const e2e::fs::path& p, const std::string& wanted, const char* format = "%a") {
        for (int i = 0; i < 100; ++i) {
            if (statOf(p, format) == wanted) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void file(const char* name, e2e::fs::perms mode) {
        e2e::writeFile(s.work / name, 10);
        e2e::fs::permissions(s.work / name, mode);
    }
    void openDialog() {
        s.keys({"C-a"});
        ASSERT_TRUE(s.waitFor(" File  Attributes "));
    }
    void enter() {
        s.keys({"Enter"});
        ASSERT_TRUE(s.waitGone(" File  Attributes "));
    }

    VnSession s;
};

using P = e2e::fs::perms;

TEST_F(PermissionsE2E, TheBoxesAndTheOctalFieldStayInStepAndReachTheFile) {
    file("alpha.txt", P(0644));
    startVn();
    cursorTo("alpha.txt");
    openDialog();
    const std::string screen = s.screen();
    for (const char* text : {"Read Only", "Archive", "Hidden", "System", "Read Write Exec", "Owner", "Others",
                             "Set user ID", "Set group ID", "Sticky", "Octal", "0644"})
        EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
    // Tab to the permission boxes (the owner's read first); Right twice is the owner's execute.
    for (const char* key : {"Tab", "Right", "Right", "Space"}) ASSERT_TRUE(s.keyAndWait(key));
    EXPECT_TRUE(s.waitFor("0744")) << s.screen();
    // Digits typed set the boxes: Read Only then takes every write bit away.
    s.keys({"M-t"});
    s.literal("4751");
    EXPECT_TRUE(s.waitFor("4751"));
    s.keys({"M-r"});
    EXPECT_TRUE(s.waitFor("4551")) << s.screen();
    // Digits that are no mode are refused, and the dialog stays.
    s.keys({"M-t"});
    s.literal("98");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("Invalid mode"));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone("Invalid mode"));
    EXPECT_TRUE(s.waitFor("Octal  4551")) << "the field shows the boxes again\n" << s.screen();
    s.keys({"M-t"});
    s.literal("4551");
    enter();
    EXPECT_TRUE(waitStat(s.work / "alpha.txt", "4551")) << statOf(s.work / "alpha.txt");
}

TEST_F(PermissionsE2E, TaggedFilesWithDifferingBitsKeepTheBitsLeftInTheMiddle) {
    file("a.txt", P(0640));
    file("b.txt", P(0604));
    startVn();
    cursorTo("a.txt");
    s.keys({"Insert"});
    ASSERT_TRUE(s.waitFor("in 1 selected file"));
    s.keys({"Insert"});
    ASSERT_TRUE(s.waitFor("in 2 selected files"));
    openDialog();
    EXPECT_TRUE(s.waitFor("06??")) << s.screen();
    // Each key waits for the one before: equal keys queued at once read as a
    // repeat. Off for both: to the middle, then on.
    for (const char* key : {"Tab", "Right", "Right", "Space", "Space"}) ASSERT_TRUE(s.keyAndWait(key));
    EXPECT_TRUE(s.waitFor("07??")) << s.screen();
    enter();
    EXPECT_TRUE(waitStat(s.work / "a.txt", "740")) << statOf(s.work / "a.txt");
    EXPECT_TRUE(waitStat(s.work / "b.txt", "704")) << statOf(s.work / "b.txt");
}

TEST_F(PermissionsE2E, EverythingInsideWithXGivesExecuteToDirectoriesOnly) {
    e2e::writeFile(s.work / "tree/sub/deep.txt", 5);
    e2e::writeFile(s.work / "tree/plain.txt", 5);
    e2e::writeFile(s.work / "tree/run.sh", 5);
    e2e::fs::permissions(s.work / "tree", P(0700));
    e2e::fs::permissions(s.work / "tree/sub", P(0700));
    e2e::fs::permissions(s.work / "tree/sub/deep.txt", P(0600));
    e2e::fs::permissions(s.work / "tree/plain.txt", P(0600));
    e2e::fs::permissions(s.work / "tree/run.sh", P(0700));
    startVn();
    cursorTo("tree");
    openDialog();
    EXPECT_NE(s.screen().find("Everything inside"), std::string::npos) << s.screen();
    s.keys({"M-t"});
    s.literal("755");  // group and others read and search
    ASSERT_TRUE(s.waitFor("755"));
    s.keys({"M-e"});
    s.keys({"M-x"});
    enter();
    EXPECT_TRUE(waitStat(s.work / "tree", "755"));
    EXPECT_TRUE(waitStat(s.work / "tree/sub/deep.txt", "644")) << statOf(s.work / "tree/sub/deep.txt");
    EXPECT_EQ(statOf(s.work / "tree/sub"), "755");
    EXPECT_EQ(statOf(s.work / "tree/plain.txt"), "644");
    EXPECT_EQ(statOf(s.work / "tree/run.sh"), "755") << "a file executable already gets X";
}

TEST_F(PermissionsE2E, AnUnknownOwnerIsRefusedAndTheDialogStays) {
    file("owned.txt", P(0644));
    const std::string owner = statOf(s.work / "owned.txt", "%U");
    startVn();
    cursorTo("owned.txt");
    openDialog();
    s.keys({"M-w"});
    s.literal("no-such-user-here");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("Unknown user"));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor(" File  Attributes "));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone(" File  Attributes "));
    EXPECT_EQ(statOf(s.work / "owned.txt", "%U"), owner);
}

// chmod -R would lock itself out here: a directory that loses its owner's
// search right is changed after what is inside it.
TEST_F(PermissionsE2E, ADirectoryLosingItsSearchRightIsChangedAfterItsContents) {
    e2e::writeFile(s.work / "tree/sub/deep.txt", 5);
    e2e::fs::permissions(s.work / "tree", P(0777));
    e2e::fs::permissions(s.work / "tree/sub", P(0777));
    e2e::fs::permissions(s.work / "tree/sub/deep.txt", P(0666));
    if (::geteuid() == 0 && !s.runAsUser("nobody"))
        GTEST_SKIP() << "running as root without runuser: no permission stops root";
    startVn();
    cursorTo("tree");
    openDialog();
    s.keys({"M-t"});
    s.literal("644");
    s.keys({"M-e"});
    enter();
    EXPECT_TRUE(waitStat(s.work / "tree", "644")) << statOf(s.work / "tree") << "\n" << s.screen();
    EXPECT_EQ(s.screen().find("Retry"), std::string::npos) << s.screen();
    EXPECT_EQ(statOf(s.work / "tree/sub"), "644");
    EXPECT_EQ(statOf(s.work / "tree/sub/deep.txt"), "644");
}

// A user made for the test, removed again.
class OwnerE2E : public PermissionsE2E {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "not root: no user can be made and no file given away";
        e2e::runProgram({"userdel", user});
        made = e2e::runProgram({"useradd", "-M", "-N", "-s", "/usr/sbin/nologin", user}) == 0;
        if (!made) GTEST_SKIP() << "useradd failed";
    }
    void TearDown() override {
        if (made) e2e::runProgram({"userdel", user});
    }
    std::string user = "vnpermtest";
    bool made = false;
};

TEST_F(OwnerE2E, AnOwnerTypedByNameAndAGroupChosenFromTheList) {
    file("owned.txt", P(0644));
    std::vector<std::string> groups;
    ::setgrent();
    while (struct group* g = ::getgrent()) groups.emplace_back(g->gr_name);
    ::endgrent();
    std::sort(groups.begin(), groups.end());
    ASSERT_FALSE(groups.empty());
    startVn();
    cursorTo("owned.txt");
    openDialog();
    EXPECT_NE(s.screen().find("root"), std::string::npos) << s.screen();
    s.keys({"M-w"});
    s.literal(user);
    s.keys({"M-p"});  // Groups: the list, the first name chosen
    ASSERT_TRUE(s.waitFor(" Choose a group "));
    s.keys({"Home"});
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone(" Choose a group "));
    ASSERT_TRUE(s.waitFor(" File  Attributes "));
    enter();
    EXPECT_TRUE(waitStat(s.work / "owned.txt", user, "%U")) << statOf(s.work / "owned.txt", "%U");
    EXPECT_EQ(statOf(s.work / "owned.txt", "%G"), groups.front());
}

// ro is bound read-only onto itself: chmod there fails with its name shown.
TEST_F(PermissionsE2E, AChangeTheFileSystemRefusesNamesTheFileInTheRetryPrompt) {
    e2e::writeFile(s.work / "ro/locked.txt", 5);
    e2e::fs::permissions(s.work / "ro/locked.txt", P(0644));
    const std::string point = (s.work / "ro").string();
    if (::geteuid() != 0 || ::mount(point.c_str(), point.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no bind mount here (not root)";
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{point};
    ASSERT_EQ(::mount(nullptr, point.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
    startVn();
    cursorTo("ro");
    openDialog();
    s.keys({"M-t"});
    s.literal("700");
    s.keys({"M-e"});  // everything inside: the error names the file within
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("Retry")) << s.screen();
    EXPECT_NE(s.screen().find(" ro "), std::string::npos) << "the directory itself first\n" << s.screen();
    s.keys({"M-s"});  // Skip the directory itself: its contents follow
    ASSERT_TRUE(s.waitFor(e2e::systemPath(s.work / "ro/locked.txt"))) << s.screen();
    EXPECT_NE(s.screen().find("write protected"), std::string::npos) << s.screen();
    s.keys({"M-s"});
    ASSERT_TRUE(s.waitGone("Retry"));
    EXPECT_EQ(statOf(s.work / "ro/locked.txt"), "644");
}

}  // namespace
