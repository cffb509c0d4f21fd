// Saving: the file's name holds the old or the new text whole at every moment
// (rename over it, or an in-place rewrite behind a backup with the original's
// permissions), metadata is carried over, read-only files are asked about,
// and the cases without room or past the file-size limit keep the file whole.
#include "editor_fixture.h"

#include "platform/safe_write.h"

#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace editor_test {
namespace {

class SaveTest : public EditorTest {
protected:
    std::vector<std::string> names(const fs::path& in) {
        sys::finishRemovals();  // a replaced file's hidden name goes after the save
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(in)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> names() { return names(dir); }
    static mode_t modeOf(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 07777;
    }
    // Runs body in a child process; its exit code, or -signal when killed.
    template <class Body>
    static int inChild(Body body, int killAfterMs = -1) {
        pid_t pid = fork();
        if (pid == 0) _exit(body());
        if (killAfterMs >= 0) {
            usleep(useconds_t(killAfterMs) * 1000);
            kill(pid, SIGKILL);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
};

// Lines of a large text, owned.
struct Text {
    explicit Text(const std::string& base, int count) {
        for (int i = 0; i < count; ++i) owned.push_back(base + std::to_string(i));
        for (auto& s : owned) pointers.push_back(s.data());
    }
    std::string joined(const char* end) const {
        std::string out;
        for (size_t i = 0; i < owned.size(); ++i) out += (i ? end : "") + owned[i];
        return out;
    }
    int32_t count() const { return int32_t(pointers.size()); }
    std::vector<std::string> owned;
    std::vector<char*> pointers;
};

TEST_F(SaveTest, ReplacesTheFileCarryingPermissionsAndAttributes) {
    make("f.txt", "old text\r\n");
    ::chmod((dir / "f.txt").c_str(), 0640);
    const bool xattrs = ::setxattr((dir / "f.txt").c_str(), "user.vn.test", "kept", 4, 0) == 0;
    edit("f.txt", text("new ") + keys({ShiftF10}));
    EXPECT_EQ(read("f.txt"), "new old text\r\n");
    EXPECT_EQ(modeOf(dir / "f.txt"), 0640u);
    if (xattrs) {
        char value[8] = {};
        EXPECT_EQ(::getxattr((dir / "f.txt").c_str(), "user.vn.test", value, sizeof value), 4);
        EXPECT_STREQ(value, "kept");
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"f.txt"}));
}

// A new file is written beside its name and takes it only when whole: it has
// the permissions the umask gives and nothing else is left.
TEST_F(SaveTest, NewFileTakesItsNameOnlyWhenWhole) {
    const mode_t mask = ::umask(027);
    const Text fresh("line ", 3);
    const std::string name = path("new.txt");
    unixLineEnds = true;
    EXPECT_EQ(saveText(name.c_str(), fresh.pointers.data(), fresh.count()), 0);
    EXPECT_EQ(read("new.txt"), fresh.joined("\n"));
    EXPECT_EQ(modeOf(dir / "new.txt"), 0640u);
    EXPECT_EQ(names(), (std::vector<std::string>{"new.txt"}));
    ::umask(mask);
}

TEST_F(SaveTest, HardLinkedFileIsRewrittenInPlaceAndLeavesNoBackup) {
    make("f.txt", "old text\r\n");
    fs::permissions(dir / "f.txt", fs::perms::owner_exec, fs::perm_options::add);
    fs::create_hard_link(dir / "f.txt", dir / "link.txt");
    edit("f.txt", text("new ") + keys({ShiftF10}));
    EXPECT_EQ(read("f.txt"), "new old text\r\n");
    EXPECT_EQ(read("link.txt"), "new old text\r\n");
    EXPECT_NE(fs::status(dir / "f.txt").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(names(), (std::vector<std::string>{"f.txt", "link.txt"}));
}

// kill -9 at any moment of a save: the name holds the old or the new text
// whole; where the file is rewritten in place (a hard link) a backup with the
// original's permissions holds the old text, and the next open offers it.
TEST_F(SaveTest, KilledMidSaveLeavesTheOldOrTheNewTextWhole) {
    const std::string oldText(24 << 20, 'o');
    const Text fresh(std::string(90, 'n'), 280000);
    const std::string newText = fresh.joined("\r\n");
    for (bool linked : {false, true}) {
        for (int delay : {2, 10, 30, 60, 120}) {
            SCOPED_TRACE((linked ? "in place, kill after " : "by rename, kill after ") + std::to_string(delay));
            fs::remove_all(dir);
            fs::create_directories(dir);
            make("f.txt", oldText);
            ::chmod((dir / "f.txt").c_str(), 0600);
            if (linked) fs::create_hard_link(dir / "f.txt", dir / "link.txt");
            const std::string name = path("f.txt");
            unixLineEnds = false;  // a load below sets it
            inChild([&] { return saveText(name.c_str(), fresh.pointers.data(), fresh.count()) == 0 ? 0 : 1; }, delay);
            const std::string now = read("f.txt");
            std::vector<std::string> backups;
            for (const std::string& n : names())
                if (n.rfind("f.txt.vn~", 0) == 0) backups.push_back(n);
            if (now != oldText && now != newText) {
                ASSERT_EQ(backups.size(), 1u) << "the file is partial and no backup holds it";
                EXPECT_EQ(read(backups[0]), oldText);
                EXPECT_EQ(modeOf(dir / backups[0]), 0600u);
            }
            for (const std::string& b : backups) {
                EXPECT_TRUE(linked) << "a rename save never needs a backup";
                EXPECT_EQ(modeOf(dir / b), 0600u);
            }
            if (!backups.empty()) {
                // The next open says so; "Open backup" gives its text, modified.
                std::string question;
                VNEditor e;
                play(keys({'o', Enter}), [&](int n) { if (n == 0) question = screenText(0, 0, 79, 24); });
                ASSERT_TRUE(e.load(name.c_str(), -1, 0));
                EXPECT_NE(question.find("A backup from an unfinished save of this file exists"), std::string::npos);
                EXPECT_EQ(std::string(e.textOf(0)), oldText.substr(0, 65535));
                EXPECT_EQ(e.modified, 1);
            }
        }
    }
}

// The read-only question comes from the file's permissions, also for a user
// the open would let through; Cancel shows why the file was not written.
TEST_F(SaveTest, ReadOnlyFileIsAskedAboutAndStaysReadOnly) {
    struct Case {
        int answer;
        const char* saved;
        const char* shown;  // after the question
    } cases[] = {{'y', "xtext", nullptr}, {Esc, "text", "Access is denied."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        make("f.txt", "text");
        ::chmod((dir / "f.txt").c_str(), 0444);
        std::string question, after;
        edit("f.txt", text("x") + keys({F2, c.answer, Enter, F10}), [&](int n) {
            if (n == 2) question = screenText(0, 0, 79, 24);
            if (n == 3) after = screenText(0, 0, 79, 24);
        });
        EXPECT_EQ(read("f.txt"), c.saved);
        EXPECT_NE(question.find("File is Read Only, override?"), std::string::npos) << question;
        if (c.shown) {
            EXPECT_NE(after.find(c.shown), std::string::npos) << after;
        }
        EXPECT_EQ(modeOf(dir / "f.txt"), 0444u);
        ::chmod((dir / "f.txt").c_str(), 0644);
    }
}

// No room for the copy (a 1 MiB file system holding a 600 KiB file): for a
// 650 KiB text the user is told and may take the in-place rewrite, which
// needs only the growth; Cancel keeps the file as it was. A text whose growth
// the free space cannot hold is refused at once, saying why. Where the disk
// fills while the user is asked (another program), the rewrite without a
// backup fails part way and the message says the file is now damaged.
TEST_F(SaveTest, NoRoomForACopyOffersTheInPlaceRewriteWhereItFits) {
    const fs::path mnt = dir / "small";
    fs::create_directories(mnt);
    enum Outcome { SAVED, KEPT, DAMAGED };
    struct Case {
        const char* name;
        int textKiB;
        std::vector<Step> answers;
        bool fillDisk;  // before the second question is answered
        Outcome outcome;
        const char* shown;  // on the last screen looked at
    } cases[] = {
        {"accepted", 650, keys({'y', 'y'}), false, SAVED, "No room for a backup either"},
        {"cancelled", 650, keys({Esc}), false, KEPT, "No room for a safe copy"},
        {"growth beyond the free space", 1100, keys({Enter}), false, KEPT, "bytes free, fewer than a rewrite"},
        {"disk filled meanwhile", 650, keys({'y', 'y', Enter}), true, DAMAGED, "The file on disk is now damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Text fresh(std::string(60, 'n'), c.textKiB * 1024 / 68);
        const std::string newText = fresh.joined("\n");
        int rc = inChild([&] {
            const uid_t uid = ::getuid();
            const gid_t gid = ::getgid();
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return 77;
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
            if (::mount("none", mnt.c_str(), "tmpfs", 0, "size=1m") != 0) return 77;
            const std::string oldText(600 * 1024, 'o');
            std::ofstream(mnt / "f.txt", std::ios::binary) << oldText;
            std::string sysName;
            sys::toSystem((mnt / "f.txt").string(), sysName);
            std::vector<std::string> seen;
            play(c.answers, [&](int n) {
                if (n == 1 && c.fillDisk) {
                    std::ofstream filler(mnt / "filler", std::ios::binary);
                    const std::string block(4096, 'f');
                    while (filler.write(block.data(), block.size())) filler.flush();
                }
                seen.push_back(screenText(0, 0, 79, 24));
            });
            unixLineEnds = true;
            const int saved = saveText(sysName.c_str(), fresh.pointers.data(), fresh.count());
            std::ifstream in(mnt / "f.txt", std::ios::binary);
            std::stringstream now;
            now << in.rdbuf();
            if (seen.empty() || seen.back().find(c.shown) == std::string::npos) return 2;
            if (c.answers.size() > 1 && seen[0].find("No room for a safe copy") == std::string::npos) return 3;
            if (c.outcome == SAVED && (saved != 0 || now.str() != newText)) return 4;
            if (c.outcome == KEPT && (saved != -1 || now.str() != oldText)) return 5;
            if (c.outcome == DAMAGED && (saved != -1 || now.str() == oldText || now.str() == newText)) return 6;
            for (auto& e : fs::directory_iterator(mnt))
                if (e.path().filename() != "f.txt" && e.path().filename() != "filler") return 7;
            return 0;
        });
        if (rc == 77) GTEST_SKIP() << "cannot mount a small file system here";
        EXPECT_EQ(rc, 0);
    }
}

// Past the file-size limit (SIGXFSZ ignored, as the program does) the write
// fails instead of killing us, no rewrite in place is offered (it would stop
// at the limit too), the message says so, and the file keeps its old text.
TEST_F(SaveTest, FileSizeLimitFailsTheSaveAndKeepsTheFile) {
    const std::string oldText(40 * 1024, 'o');
    const Text fresh(std::string(60, 'n'), 2000);
    const std::string name = path("f.txt");
    for (bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "hard link, in place" : "by rename");
        make("f.txt", oldText);
        if (linked) fs::create_hard_link(dir / "f.txt", dir / "link.txt");
        int rc = inChild([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{64 * 1024, 64 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::string shown;
            play(keys({Enter}), [&](int n) { if (n == 0) shown = screenText(0, 0, 79, 24); });
            if (saveText(name.c_str(), fresh.pointers.data(), fresh.count()) != -1) return 1;
            return shown.find("more than the file size limit of 65536 bytes") == std::string::npos ? 2 : 0;
        });
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(read("f.txt"), oldText);
        const std::vector<std::string> left = linked ? std::vector<std::string>{"f.txt", "link.txt"} : std::vector<std::string>{"f.txt"};
        EXPECT_EQ(names(), left);
    }
}

TEST_F(SaveTest, LargeFileLoadsAndSavesWhole) {
    std::string body;
    body.reserve(10'500'000);
    for (int i = 0; body.size() < 10'000'000; ++i) body += "line " + std::to_string(i) + " of a rather large text file\r\n";
    make("big.txt", body);
    VNEditor e;
    play(keys({CtrlPgDn}) + text("end") + keys({F2, F10}));
    ASSERT_TRUE(e.load(path("big.txt").c_str(), -1, 0));
    const int32_t lines = static_cast<int32_t>(std::count(body.begin(), body.end(), '\n')) + 1;
    EXPECT_EQ(e.lineCount, lines);
    e.run();
    EXPECT_EQ(read("big.txt"), body + "end");
}

TEST_F(SaveTest, HistoryOfAFileChangedOnDiskIsNotApplied) {
    make("f.txt", "one\ntwo\nthree\nfour\n");
    edit("f.txt", keys({CtrlPgDn, Up}) + text("4") + keys({ShiftF10}));
    EXPECT_EQ(read("f.txt"), "one\ntwo\nthree\n4four\n");
    make("f.txt", "x");
    VNEditor e;
    play(std::vector<Step>{altBackspace(), altBackspace()} + keys({F10}));
    ASSERT_TRUE(e.load(path("f.txt").c_str(), -1, 0));
    e.run();
    e.storeLine();
    EXPECT_EQ(textOf(e), "x");
    EXPECT_EQ(e.modified, 0);
}

}  // namespace
}  // namespace editor_test
