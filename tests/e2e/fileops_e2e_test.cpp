// Copy, move, make directory and delete from the panels in a real terminal:
// the dialogs with their texts, the questions, the progress window on a
// large file and Esc in the middle of a copy, a source that another program
// shortens during its copy, and a copy killed with SIGKILL.
#include "e2e/vn_session.h"

#include <algorithm>
#include <memory>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using e2e::VnSession;

namespace {

class FileOpsE2E : public ::testing::Test {
protected:
    void SetUp() override {
        dest = s.root / "dest";
        e2e::fs::create_directories(dest);
        e2e::writeFile(s.work / "alpha.txt", 100);
        e2e::writeFile(s.work / "beta.txt", 200);
        e2e::writeFile(s.work / "tree/inner/deep.txt", 10);
    }
    void startVn() {
        ASSERT_TRUE(s.start(80, 25, {"/r", e2e::systemPath(dest)}));
        ASSERT_TRUE(s.waitFor("10Quit"));
    }
    // Moves the left panel's cursor to the row showing name (rows start at 1).
    // Each Down waits for the status line to move: two Downs waiting at once
    // collapse into one, as auto-repeated keys do.
    void cursorTo(const std::string& name) {
        s.keys({"Home"});
        ASSERT_TRUE(s.waitRow(21, "\u2551.."));
        ASSERT_TRUE(s.stepUntilRow(21, "\u2551" + name, "Down", 10)) << "no entry " << name;
    }
    bool waitForFile(const e2e::fs::path& p, int ms = VnSession::defaultWaitMs) {
        for (int waited = 0; waited <= ms; waited += 50) {
            if (e2e::fs::exists(p)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // A file of `size` allocated bytes (not sparse, so a copy moves every
    // byte); false when there is no room.
    static bool allocatedFile(const e2e::fs::path& p, off_t size) {
        e2e::fs::create_directories(p.parent_path());
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return false;
        const bool ok = ::posix_fallocate(fd, 0, size) == 0;
        ::close(fd);
        return ok;
    }
    bool waitForNoFile(const e2e::fs::path& p, int ms = VnSession::defaultWaitMs) {
        for (int waited = 0; waited <= ms; waited += 50) {
            if (!e2e::fs::exists(p)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    VnSession s;
    e2e::fs::path dest;
};

TEST_F(FileOpsE2E, F5CopiesTheCursorFileToTheOtherPanelAndAsksBeforeOverwriting) {
    startVn();
    cursorTo("alpha.txt");
    s.keys({"F5"});
    ASSERT_TRUE(s.waitFor("Copy \"alpha.txt\" to"));
    EXPECT_NE(s.screen().find(e2e::systemPath(dest) + "\\alpha.txt"), std::string::npos) << s.screen();
    EXPECT_NE(s.screen().find("F10-Tree"), std::string::npos);
    s.keys({"Enter"});
    ASSERT_TRUE(waitForFile(dest / "alpha.txt"));
    // A copy gets its name only when it is whole.
    EXPECT_EQ(e2e::fs::file_size(dest / "alpha.txt"), 100u);
    ASSERT_TRUE(s.waitGone("Copy \"alpha.txt\""));

    // Again: the target exists now.
    std::ofstream(dest / "alpha.txt") << "old";
    s.keys({"F5"});
    ASSERT_TRUE(s.waitFor("Copy \"alpha.txt\" to"));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("File already exists, Overwrite?"));
    EXPECT_NE(s.screen().find("None"), std::string::npos);
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone("File already exists"));
    EXPECT_EQ(e2e::fs::file_size(dest / "alpha.txt"), 3u) << "Cancel keeps the old file";
}

TEST_F(FileOpsE2E, F6RenamesInPlaceAndTheCursorFollowsTheNewName) {
    startVn();
    cursorTo("beta.txt");
    s.keys({"S-F6"});
    ASSERT_TRUE(s.waitFor("Move/Rename \"beta.txt\" to"));
    s.literal("gamma.txt");
    s.keys({"Enter"});
    ASSERT_TRUE(waitForFile(s.work / "gamma.txt"));
    EXPECT_FALSE(e2e::fs::exists(s.work / "beta.txt"));
    EXPECT_TRUE(s.waitRow(21, "\u2551gamma.txt"));
}

TEST_F(FileOpsE2E, TaggedFilesMoveToTheOtherPanelAndLeaveTheirTags) {
    startVn();
    cursorTo("alpha.txt");
    s.keys({"Insert"});  // tags alpha.txt and moves to beta.txt
    ASSERT_TRUE(s.waitFor("100 bytes in 1 selected file"));
    s.keys({"Insert"});
    ASSERT_TRUE(s.waitFor("300 bytes in 2 selected files"));
    s.keys({"F6"});
    ASSERT_TRUE(s.waitFor("Move 2 files to"));
    s.keys({"Enter"});
    ASSERT_TRUE(waitForFile(dest / "beta.txt"));
    ASSERT_TRUE(waitForFile(dest / "alpha.txt"));
    EXPECT_TRUE(waitForNoFile(s.work / "alpha.txt"));
    EXPECT_TRUE(s.waitFor("alpha.txt"));  // listed in the right panel
}

TEST_F(FileOpsE2E, F7MakesADirectoryAndF8DeletesWithTheQuestions) {
    startVn();
    s.keys({"F7"});
    ASSERT_TRUE(s.waitFor("Create the directory"));
    s.literal("made");
    s.keys({"Enter"});
    ASSERT_TRUE(waitForFile(s.work / "made"));
    EXPECT_TRUE(s.waitRow(21, "\u2551made"));

    cursorTo("alpha.txt");
    s.keys({"F8"});
    ASSERT_TRUE(s.waitFor("Do you wish to delete"));
    s.keys({"Enter"});
    ASSERT_TRUE(waitForNoFile(s.work / "alpha.txt"));

    cursorTo("tree");
    s.keys({"F8"});
    ASSERT_TRUE(s.waitFor("Do you wish to delete"));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("is not empty"));
    EXPECT_NE(s.screen().find("Type \"YES\""), std::string::npos);
    s.literal("yes");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone("is not empty"));
    EXPECT_TRUE(e2e::fs::exists(s.work / "tree/inner/deep.txt")) << "only YES in capitals deletes";

    s.keys({"F8"});
    ASSERT_TRUE(s.waitFor("Do you wish to delete"));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("is not empty"));
    s.literal("YES");
    s.keys({"Enter"});
    EXPECT_TRUE(waitForNoFile(s.work / "tree"));
}

// The first delete box is as wide as its longer line: with 12 tagged files
// "You have selected 12 files" stands inside its right border, on the same
// column as the border of "Delete?".
TEST_F(FileOpsE2E, TheFirstDeleteBoxHoldsTheLineWithTheCount) {
    for (int i = 3; i <= 12; ++i) e2e::writeFile(s.work / ("file" + std::to_string(i) + ".txt"), 1);
    startVn();
    s.keys({"C-t"});
    ASSERT_TRUE(s.waitFor("Select the files"));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("12 selected files"));
    s.keys({"F8"});
    ASSERT_TRUE(s.waitFor("You have selected 12 files"));
    // The column of the box's right border after a text on its row.
    auto borderAfter = [&](const std::string& text) {
        for (const std::string& l : s.lines()) {
            const size_t at = l.find(text);
            if (at == std::string::npos) continue;
            const size_t border = l.find("\u2551", at);
            if (border == std::string::npos) return -1;
            int col = 0;  // UTF-8: continuation bytes take no column
            for (size_t i = 0; i < border; ++i) col += (static_cast<unsigned char>(l[i]) & 0xC0) != 0x80;
            return l.substr(at + text.size(), border - at - text.size()).find_first_not_of(' ') ==
                           std::string::npos
                       ? col
                       : -1;
        }
        return -1;
    };
    const int countBorder = borderAfter("You have selected 12 files ");
    EXPECT_GT(countBorder, 0) << s.screen();
    EXPECT_EQ(countBorder, borderAfter("Delete?")) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("You are deleting 12 selected files from"));
    s.keys({"Enter"});
    EXPECT_TRUE(waitForNoFile(s.work / "file12.txt"));
    EXPECT_TRUE(waitForNoFile(s.work / "alpha.txt"));
    EXPECT_TRUE(e2e::fs::exists(s.work / "tree/inner/deep.txt"));
}

// A large file shows the progress window with its bar and times; Esc in the
// middle removes the partial copy and keeps the source.
TEST_F(FileOpsE2E, ProgressWindowOnALargeFileAndEscInTheMiddle) {
    const e2e::fs::path big = s.work / "big.bin";
    {
        const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const off_t size = off_t(3) << 30;
        // Allocated, not sparse: the copy has to move every byte.
        if (::posix_fallocate(fd, 0, size) != 0) {
            ::close(fd);
            GTEST_SKIP() << "no room for a 3 GiB file";
        }
        ::close(fd);
    }
    startVn();
    cursorTo("big.bin");
    s.keys({"F5"});
    ASSERT_TRUE(s.waitFor("Copy \"big.bin\" to"));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("Copying", 10000));
    ASSERT_TRUE(s.waitFor("BPS: ", 10000));
    const std::string shown = s.screen();
    EXPECT_NE(shown.find("Time: "), std::string::npos) << shown;
    EXPECT_NE(shown.find("ETA: "), std::string::npos) << shown;
    EXPECT_NE(shown.find("\u2591"), std::string::npos) << "the bar's unfilled part";
    // Where the filled part meets the rest the bar is still two shades.
    EXPECT_TRUE(s.waitFor("\u2588\u2591", 10000));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone("Copying", 10000));
    EXPECT_TRUE(waitForNoFile(dest / "big.bin"));
    int leftovers = 0;
    for (auto& e : e2e::fs::directory_iterator(dest)) leftovers += e.path().filename().string().find(".part") != std::string::npos;
    EXPECT_EQ(leftovers, 0);
    EXPECT_EQ(e2e::fs::file_size(big), uintmax_t(3) << 30);
    e2e::fs::remove(big);
}

TEST_F(FileOpsE2E, SourceShortenedDuringItsCopyIsNamedAndLeavesNoCopy) {
    const e2e::fs::path big = s.work / "big.bin";
    if (!allocatedFile(big, off_t(8) << 30)) GTEST_SKIP() << "no room for an 8 GiB file";
    startVn();
    cursorTo("big.bin");
    s.keys({"F5"});
    ASSERT_TRUE(s.waitFor("Copy \"big.bin\" to"));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("BPS: ", 10000));
    // Another program cuts the source short while vn is in the middle of it.
    e2e::fs::resize_file(big, 1u << 20);
    ASSERT_TRUE(s.waitFor("The file changed while it was being copied"));
    EXPECT_NE(s.screen().find("big.bin"), std::string::npos) << "the message names the file\n" << s.screen();
    EXPECT_NE(s.screen().find("Retry"), std::string::npos) << s.screen();
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone("The file changed"));
    EXPECT_FALSE(e2e::fs::exists(dest / "big.bin")) << "a copy of neither length";
    for (auto& e : e2e::fs::directory_iterator(dest)) ADD_FAILURE() << "left behind: " << e.path();
    e2e::fs::remove(big);
}

TEST_F(FileOpsE2E, TreeCopyKilledWithSigkillLeavesOnlyWholeFilesUnderTheirNames) {
    const int count = 300;
    const off_t size = off_t(4) << 20;
    for (int i = 0; i < count; ++i)
        if (!allocatedFile(s.work / "many/d1" / ("f" + std::to_string(i)), size)) GTEST_SKIP() << "no room for the tree";
    startVn();
    cursorTo("many");
    s.keys({"F5"});
    ASSERT_TRUE(s.waitFor("Copy \"many\" to"));
    s.keys({"Enter"});
    // Killed once a few dozen files have arrived, in the middle of the tree.
    const e2e::fs::path copied = dest / "many/d1";
    auto named = [&] {
        int n = 0;
        std::error_code ec;
        for (auto it = e2e::fs::directory_iterator(copied, ec); !ec && it != e2e::fs::directory_iterator(); it.increment(ec))
            ++n;
        return n;
    };
    for (int waited = 0; named() < 40 && waited < 20000; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(named(), 40) << s.screen();
    // The pane runs a shell that waits for vn: vn is its only child.
    const std::string shell = s.display("#{pane_pid}");
    std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
    pid_t vn = 0;
    ASSERT_TRUE(children >> vn) << "no vn under the pane's shell " << shell;
    ASSERT_EQ(::kill(vn, SIGKILL), 0);
    // The shell behind it reports the end (the terminal is left as the
    // killed program had it, so the line may stand anywhere).
    ASSERT_TRUE(s.waitFor("vn-exit="));
    int whole = 0;
    for (auto& e : e2e::fs::directory_iterator(copied)) {
        const std::string name = e.path().filename().string();
        if (name.find(".part") != std::string::npos) continue;  // a temporary name is no final name
        EXPECT_EQ(e.file_size(), uintmax_t(size)) << name << " stands under its name before it is whole";
        ++whole;
    }
    EXPECT_LT(whole, count) << "killed before the end";
}

TEST_F(FileOpsE2E, CtrlASetsAttributesCtrlCChangesCaseShiftF8DeletesByName) {
    e2e::writeFile(s.work / "Mixed.TXT", 5);
    startVn();
    cursorTo("alpha.txt");
    s.keys({"C-a"});
    ASSERT_TRUE(s.waitFor(" File  Attributes "));
    EXPECT_NE(s.screen().find("Read Only"), std::string::npos);
    s.keys({"M-r"});  // the hot letter of Read Only
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone(" File  Attributes "));
    struct stat st {};
    for (int i = 0; i < 400 && (::stat((s.work / "alpha.txt").c_str(), &st), (st.st_mode & 0222) != 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(st.st_mode & 0222, 0u) << "read-only takes every write permission away";


    cursorTo("Mixed.TXT");
    s.keys({"C-c"});
    ASSERT_TRUE(s.waitFor("Change case of"));
    EXPECT_NE(s.screen().find("Extension"), std::string::npos);
    s.keys({"Enter"});  // CaseMod "ll": lower name, lower extension
    EXPECT_TRUE(waitForFile(s.work / "mixed.txt"));
    EXPECT_FALSE(e2e::fs::exists(s.work / "Mixed.TXT"));

    cursorTo("beta.txt");
    s.keys({"S-F8"});
    ASSERT_TRUE(s.waitFor("Delete the file:"));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("Do you wish to delete"));
    s.keys({"Enter"});
    EXPECT_TRUE(waitForNoFile(s.work / "beta.txt"));

    // Tagged: a box left in the middle keeps each file's bit, a checked one sets it.
    cursorTo("alpha.txt");
    s.keys({"Insert"});  // tags alpha.txt and moves to mixed.txt
    ASSERT_TRUE(s.waitFor("100 bytes in 1 selected file"));
    s.keys({"Insert"});
    ASSERT_TRUE(s.waitFor("105 bytes in 2 selected files"));
    s.keys({"C-a"});
    ASSERT_TRUE(s.waitFor(" File  Attributes "));
    s.keys({"M-h"});  // Hidden: from the middle state to checked
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone(" File  Attributes "));
    auto hiddenMark = [&](const char* name) {
        char value[16];
        return ::getxattr((s.work / name).c_str(), "user.vn.attrib", value, sizeof value) > 0;
    };
    for (int i = 0; i < 400 && !(hiddenMark("alpha.txt") && hiddenMark("mixed.txt")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(hiddenMark("alpha.txt") && hiddenMark("mixed.txt"));
    ::stat((s.work / "alpha.txt").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0222, 0u) << "alpha.txt stays read-only";
    ::stat((s.work / "mixed.txt").c_str(), &st);
    EXPECT_NE(st.st_mode & 0200, 0u) << "mixed.txt stays writable";
}

TEST_F(FileOpsE2E, TheKeyBarStartsCopyAndMakeDirectoryWithTheMouse) {
    startVn();
    cursorTo("alpha.txt");
    const std::string bar = s.row(24);
    const size_t copy = bar.find("5Copy"), mkdir = bar.find("7Mkdir");
    ASSERT_NE(copy, std::string::npos);
    s.click(int(copy) + 2, 24);
    ASSERT_TRUE(s.waitFor("Copy \"alpha.txt\" to"));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone("Copy \"alpha.txt\""));
    EXPECT_FALSE(e2e::fs::exists(dest / "alpha.txt")) << "Esc in the dialog copies nothing";
    s.click(int(mkdir) + 2, 24);
    ASSERT_TRUE(s.waitFor("Create the directory"));
    s.literal("bymouse");
    s.keys({"Enter"});
    EXPECT_TRUE(waitForFile(s.work / "bymouse"));
}

// Deleting to the trash when the trash already holds a file of that name
// without its information file: that entry is someone's deleted file too.
TEST_F(FileOpsE2E, TheTrashKeepsAnEntryThatHasNoInformationFile) {
    s.extraEnvironment = {"DELDIR=C:\\"};
    const e2e::fs::path trash = s.root / "home/.local/share/Trash";
    e2e::fs::create_directories(trash / "info");
    e2e::writeFile(trash / "files/alpha.txt", 3);
    startVn();
    cursorTo("alpha.txt");
    s.keys({"F8"});
    ASSERT_TRUE(s.waitFor("No Undelete"));
    s.keys({"Enter"});
    ASSERT_TRUE(waitForNoFile(s.work / "alpha.txt"));
    EXPECT_EQ(e2e::fs::file_size(trash / "files/alpha.txt"), 3u) << "the entry already there is kept";
    ASSERT_TRUE(e2e::fs::exists(trash / "files/alpha.txt.1"));
    EXPECT_EQ(e2e::fs::file_size(trash / "files/alpha.txt.1"), 100u);
    EXPECT_FALSE(e2e::fs::exists(trash / "info/alpha.txt.trashinfo"));
    std::ifstream in(trash / "info/alpha.txt.1.trashinfo");
    const std::string info((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(info.find("Path=" + (s.work / "alpha.txt").string() + "\n"), std::string::npos) << info;
}

// A tmpfs the test mounts (as root) at a point below the session's root,
// unmounted whatever happens: wherever a fault has carried it below that root
// too (a rename takes a mount along).
class Tmpfs {
public:
    Tmpfs(const e2e::fs::path& point, const e2e::fs::path& sessionRoot, const char* size = "8m")
        : point_(point), root_(sessionRoot) {
        e2e::fs::create_directories(point);
        const std::string options = std::string("size=") + size;
        mounted_ = ::geteuid() == 0 && ::mount("tmpfs", point.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~Tmpfs() {
        if (!mounted_) return;
        ::umount2(point_.c_str(), MNT_DETACH);
        std::ifstream table("/proc/self/mountinfo");
        std::vector<std::string> below;
        for (std::string line; std::getline(table, line);) {
            std::istringstream fields(line);
            std::string id, parent, device, root, at;
            fields >> id >> parent >> device >> root >> at;
            if (at.rfind(root_.string() + "/", 0) == 0) below.push_back(at);
        }
        std::sort(below.begin(), below.end(),
                  [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        for (const std::string& at : below) ::umount2(at.c_str(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;
    bool mounted() const { return mounted_; }
    // Still mounted where it was: on another device than its parent.
    bool inPlace() const {
        struct stat here {};
        struct stat up {};
        return ::stat(point_.c_str(), &here) == 0 && ::stat(point_.parent_path().c_str(), &up) == 0 &&
               here.st_dev != up.st_dev;
    }

private:
    e2e::fs::path point_, root_;
    bool mounted_ = false;
};

// D3\D2\inner is a mount point holding keep.txt; D3 and D2 hold a file each.
// A delete, a move and a copy of D3 stop at the mount point, say so and leave
// everything inside it.
class MountInTreeE2E : public FileOpsE2E {
protected:
    void SetUp() override {
        FileOpsE2E::SetUp();
        inner = std::make_unique<Tmpfs>(s.work / "D3/D2/inner", s.root);
        if (!inner->mounted())
            GTEST_SKIP() << "cannot mount a tmpfs here (needs root and the permission to mount)";
        e2e::writeFile(keep, 4);
        e2e::writeFile(s.work / "D3/top.txt", 3);
        e2e::writeFile(s.work / "D3/D2/other.txt", 5);
    }
    // Before the session's directories go (members go before the base's).
    void TearDown() override { inner.reset(); }

    // Waits for text, or for what the program used to show instead.
    bool waitForMessage(const std::string& text) {
        return s.waitUntil(
            [&](const std::string& scr) {
                return scr.find(text) != std::string::npos ||
                       scr.find("Sharing violation") != std::string::npos ||
                       e2e::fs::exists(dest / "D3/D2/inner/keep.txt");
            },
            "\"" + text + "\"");
    }
    void expectMessage(const std::string& text) {
        const std::string scr = s.screen();
        EXPECT_NE(scr.find(text), std::string::npos) << scr;
        EXPECT_NE(scr.find("D3\\D2\\inner"), std::string::npos) << "the message names the mount point\n"
                                                                << scr;
        EXPECT_TRUE(e2e::fs::exists(keep)) << "nothing inside the mount is touched";
    }
    void deleteD3() {
        cursorTo("D3");
        s.keys({"F8"});
        ASSERT_TRUE(s.waitFor("Do you wish to delete"));
        s.keys({"Enter"});
        ASSERT_TRUE(s.waitFor("is not empty"));
        s.literal("YES");
        s.keys({"Enter"});
    }
    void expectMountUntouched() {
        EXPECT_TRUE(inner->inPlace()) << "the mount stays where it was";
        EXPECT_TRUE(e2e::fs::exists(keep));
    }

    std::unique_ptr<Tmpfs> inner;
    const e2e::fs::path keep = s.work / "D3/D2/inner/keep.txt";
};

TEST_F(MountInTreeE2E, DeletingTheTreeStopsAtTheMountPoint) {
    startVn();
    deleteD3();
    ASSERT_TRUE(waitForMessage("Directory is a mount point, cannot delete"));
    expectMessage("Directory is a mount point, cannot delete");
    EXPECT_NE(s.screen().find("Retry"), std::string::npos);
    s.keys({"s"});
    ASSERT_TRUE(s.waitGone("mount point"));
    EXPECT_TRUE(waitForNoFile(s.work / "D3/top.txt"));
    EXPECT_FALSE(e2e::fs::exists(s.work / "D3/D2/other.txt")) << "the rest of the tree goes";
    expectMountUntouched();
}

// With the trash rule a tree goes to the trash in one piece; one that holds a
// mount point would carry the mount into the trash, so its parts go instead.
TEST_F(MountInTreeE2E, TheTrashTakesATreeApartAroundAMountPoint) {
    s.extraEnvironment = {"DELDIR=C:\\"};
    const e2e::fs::path trash = s.root / "home/.local/share/Trash/files";
    e2e::fs::create_directories(s.root / "home/.local/share");
    startVn();
    deleteD3();
    ASSERT_TRUE(waitForMessage("Directory is a mount point, cannot delete"));
    expectMessage("Directory is a mount point, cannot delete");
    s.keys({"s"});
    ASSERT_TRUE(s.waitGone("mount point"));
    EXPECT_TRUE(waitForFile(trash / "top.txt"));
    EXPECT_TRUE(waitForFile(trash / "other.txt"));
    EXPECT_FALSE(e2e::fs::exists(trash / "D3"));
    expectMountUntouched();
}

// The right panel is another file system: the move copies and deletes.
TEST_F(MountInTreeE2E, AMoveToAnotherFileSystemLeavesTheMountPoint) {
    Tmpfs other(dest, s.root);
    if (!other.mounted()) GTEST_SKIP() << "cannot mount a second tmpfs here";
    startVn();
    cursorTo("D3");
    s.keys({"F6"});
    ASSERT_TRUE(s.waitFor("Move/Rename \"D3\" to"));
    s.keys({"Enter"});
    ASSERT_TRUE(waitForMessage("Directory is a mount point, cannot move"));
    expectMessage("Directory is a mount point, cannot move");
    s.keys({"s"});
    ASSERT_TRUE(s.waitGone("mount point"));
    EXPECT_TRUE(waitForFile(dest / "D3/D2/other.txt"));
    EXPECT_TRUE(waitForNoFile(s.work / "D3/D2/other.txt")) << "the rest of the tree moves";
    EXPECT_FALSE(e2e::fs::exists(dest / "D3/D2/inner")) << "the mount point is not moved at all";
    expectMountUntouched();
}

TEST_F(MountInTreeE2E, ATreeCopyGetsTheMountPointAsAnEmptyDirectory) {
    startVn();
    cursorTo("D3");
    s.keys({"F5"});
    ASSERT_TRUE(s.waitFor("Copy \"D3\" to"));
    s.keys({"Enter"});
    ASSERT_TRUE(waitForMessage("Directory is a mount point, contents not copied"));
    expectMessage("Directory is a mount point, contents not copied");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone("mount point"));
    EXPECT_TRUE(waitForFile(dest / "D3/D2/other.txt"));
    EXPECT_TRUE(e2e::fs::is_directory(dest / "D3/D2/inner"));
    EXPECT_TRUE(e2e::fs::is_empty(dest / "D3/D2/inner"));
    expectMountUntouched();
}

}  // namespace

namespace {

// A move to another file system on the same drive letter copies: it counts
// the bytes first, so the bar fills and the times run.
TEST_F(FileOpsE2E, AMoveToAnotherFileSystemOnTheSameDriveShowsTheBarAndTimes) {
    Tmpfs other(dest, s.root, "2g");
    if (!other.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root and the permission to mount)";
    e2e::fs::create_directories(s.work / "moved");
    {
        const e2e::fs::path big = s.work / "moved" / "big.bin";
        const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const bool room = ::posix_fallocate(fd, 0, off_t(1) << 30) == 0;
        ::close(fd);
        if (!room) GTEST_SKIP() << "no room for a 1 GiB file";
    }
    startVn();
    cursorTo("moved");
    s.keys({"F6"});
    ASSERT_TRUE(s.waitFor("Move/Rename \"moved\" to")) << s.screen();
    s.keys({"Enter"});
    EXPECT_TRUE(s.waitFor("BPS: ", 10000));
    EXPECT_TRUE(waitForFile(dest / "moved" / "big.bin"));
    EXPECT_TRUE(waitForNoFile(s.work / "moved"));
}

}  // namespace

namespace {

// A target that cannot be made (/proc takes no new names) is named in the
// error with the reason, for a file and for a dangling symbolic link alike.
TEST_F(FileOpsE2E, ATargetThatCannotBeMadeIsNamedWithTheReason) {
    if (!e2e::fs::is_directory("/proc/self")) GTEST_SKIP() << "no /proc here";
    e2e::fs::create_symlink("/nonexistent-vn-target", s.work / "dangling");
    s.writeIni("Hidden=on\r\n");
    startVn();
    for (const std::string name : {"alpha.txt", "dangling"}) {
        cursorTo(name);
        s.keys({"F5"});
        ASSERT_TRUE(s.waitFor("Copy \"" + name + "\" to"));
        s.literal("C:\\proc\\vn-x");
        s.keys({"Enter"});
        EXPECT_TRUE(s.waitFor("Access Denied")) << s.screen();
        EXPECT_TRUE(s.waitFor("C:\\proc\\vn-x")) << s.screen();
        EXPECT_EQ(s.screen().find("File not found"), std::string::npos) << s.screen();
        s.keys({"Escape"});
        ASSERT_TRUE(s.waitGone("Access Denied"));
    }
}

}  // namespace
