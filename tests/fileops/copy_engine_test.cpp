// The copy and move engine on real files: what a copy carries, trees with
// links, merging, the overwrite answers, read-only targets, moves on one and
// across two file systems, descriptions, and the refusal to copy a directory
// into itself however it is named.
#include "fileops_fixture.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "fileops/copy_command.h"
#include "fileops/copy_engine.h"
#include "fileops/descriptions.h"
#include "platform/target_path.h"
#include "screen/window.h"

namespace {

// Uses lstat, so a link is described itself and not what it points to; the checks on link times,
// FIFOs and device nodes depend on that. The structure starts zeroed because the result of the
// call is not looked at.
struct stat statOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

// Each test makes its copies through one shared progress, so a window opened by one call is still
// known to the next and is closed once, in TearDown. The two helpers return the engine's result
// unchanged: 0 is done, 1 an item refused or kept, -1 the command stopped, skippedItem a skipped
// one.
class CopyEngineTest : public FileOpsTest {
protected:
    // Runs the engine as a command of a single item, number 1 of 1. The unopened StdFile stands
    // for "no description file"; tests that need descriptions or several items call the engine
    // directly.
    int copy(const char* from, const char* to) {
        StdFile none;
        return copyItemWithPrompt(from, to, 1, 1, &progress, none);
    }
    int move(const char* from, const char* to) {
        StdFile none;
        return moveItemWithPrompt(from, to, 1, 1, &progress, none);
    }
    // The window goes first, while the screen and the state of the base fixture are still set up.
    void TearDown() override {
        closeProgressWindow(progress);
        FileOpsTest::TearDown();
    }
    CopyProgress progress{0, 1, 0, nullptr, 0, {}};
};

// Mode, times and the extended attribute are all set before the copy, with values a newly made
// file would not get by itself, so a match can only come from carrying them over.
TEST_F(CopyEngineTest, FileCarriesContentsModeTimesAndExtendedAttributes) {
    makeFile("a.txt", "hello world");
    ::chmod(host("a.txt").c_str(), 0640);
    // The first entry is the access time, the second the modification time. Only the whole seconds
    // of the second, 1200000000, are compared below.
    struct timespec times[2] = {{1000000000, 0}, {1200000000, 500}};
    ::utimensat(AT_FDCWD, host("a.txt").c_str(), times, 0);
    // Not every file system takes user attributes. Where this call fails, only the attribute check
    // is left out and the rest of the test still counts.
    const bool xattrs = ::setxattr(host("a.txt").c_str(), "user.vn.test", "v1", 2, 0) == 0;

    ASSERT_EQ(copy("a.txt", "b.txt"), 0);
    EXPECT_EQ(readFile("b.txt"), "hello world");
    const struct stat st = statOf(host("b.txt"));
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
    if (xattrs) {
        char value[8] = {};
        // The attribute is the two bytes "v1" without a terminating NUL; the zeroed buffer
        // supplies it for the string comparison.
        EXPECT_EQ(::getxattr(host("b.txt").c_str(), "user.vn.test", value, sizeof value), 2);
        EXPECT_STREQ(value, "v1");
    }
    EXPECT_EQ(readFile("a.txt"), "hello world");
    EXPECT_EQ(partFiles(), 0);
    EXPECT_TRUE(script().asked.empty());
}

// Covers a link to a directory, one to a file, one to nothing and one that leads back up. Each
// must arrive as a link with its own text, so the engine has to decide by the entry itself before
// it thinks of descending.
TEST_F(CopyEngineTest, TreeCopiesLinksAsLinksWithoutFollowingThem) {
    makeFile("src/d1/f1", "one");
    makeFile("src/f", "f");
    makeFile("outside/secret", "s");
    // The text is relative to src/d1, so two steps up reach the root. dst/d1 lies equally deep,
    // and the copied link with the same text leads to the same place.
    fs::create_directory_symlink("../../outside", root / "src/d1/dirlink");
    fs::create_symlink("f", root / "src/flink");
    fs::create_symlink("/nonexistent/target", root / "src/dangling");
    // A link that points back up the tree: following it would never end.
    fs::create_directory_symlink("..", root / "src/d1/up");

    ASSERT_EQ(copy("src", "dst"), 0);
    EXPECT_EQ(readFile("dst/d1/f1"), "one");
    EXPECT_TRUE(fs::is_symlink(root / "dst/d1/dirlink"));
    EXPECT_EQ(fs::read_symlink(root / "dst/d1/dirlink"), "../../outside");
    EXPECT_TRUE(fs::is_symlink(root / "dst/flink"));
    EXPECT_TRUE(fs::is_symlink(root / "dst/dangling"));
    EXPECT_TRUE(fs::is_symlink(root / "dst/d1/up"));
    EXPECT_FALSE(exists("dst/d1/dirlink/secret_copy"));
    EXPECT_EQ(fs::read_symlink(root / "dst/d1/up"), "..");
}

TEST_F(CopyEngineTest, ExistingDirectoryIsMergedAfterTheQuestion) {
    makeFile("src/new.txt", "new");
    makeFile("src/both.txt", "from source");
    makeFile("dst/old.txt", "old");
    makeFile("dst/both.txt", "kept?");
    script().answers = {'y', 'y'};  // merge, then overwrite both.txt

    ASSERT_EQ(copy("src", "dst"), 0);
    // An asked entry holds the message, a bar and the name concerned, with backslashes as the
    // engine was given them. For an entry inside a merged directory the name is the target's path,
    // not the source's.
    EXPECT_TRUE(askedFor("Directory already exists, merge with source?|dst"));
    EXPECT_TRUE(askedFor("File already exists, Overwrite?|dst\\both.txt"));
    EXPECT_EQ(readFile("dst/old.txt"), "old");
    EXPECT_EQ(readFile("dst/new.txt"), "new");
    EXPECT_EQ(readFile("dst/both.txt"), "from source");

    // A new script drops both the recorded questions and any answers left, so the second copy is
    // judged by its own.
    script() = PromptScript{};
    script().answers = {'s'};
    EXPECT_EQ(copy("src", "dst"), skippedItem);  // Skip at the merge question leaves it
}

// Three files, the second and third already exist at the target.
struct OverwriteCase {
    // Also becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must differ from case to case.
    const char* name;
    // Used up in order, one for each question. A case whose answer holds for the rest lists one
    // answer for two existing files.
    std::vector<int> answers;
    int questions;                 // how many times the question came
    const char* second, *third;    // contents afterwards
};

// Googletest finds this by the argument's type and prints the name in its messages in place of the
// raw bytes of the structure.
void PrintTo(const OverwriteCase& c, std::ostream* os) { *os << c.name; }

class OverwriteTest : public CopyEngineTest, public ::testing::WithParamInterface<OverwriteCase> {};

// The three files go through three separate engine calls, so an answer for "all" or "none" has to
// outlive the call that asked. With 'e', a is copied without a question because dst/a is absent, b
// asks and stays old, and c stays old without asking: one question, "old b", "old c".
TEST_P(OverwriteTest, AnswersHoldForTheRestOfTheCommand) {
    const OverwriteCase& c = GetParam();
    for (const char* n : {"a", "b", "c"}) makeFile(std::string("src/") + n, std::string("new ") + n);
    makeFile("dst/b", "old b");
    makeFile("dst/c", "old c");
    script().answers.assign(c.answers.begin(), c.answers.end());
    int results[3];
    int i = 0;
    for (const char* n : {"a", "b", "c"}) {
        StdFile none;
        // Called directly and not through copy(), so that the items are numbered 1 to 3 of 3 as in
        // one command.
        results[i] = copyItemWithPrompt((std::string("src\\") + n).c_str(), (std::string("dst\\") + n).c_str(),
                                        i + 1, 3, &progress, none);
        ++i;
    }
    EXPECT_EQ(results[0], 0);
    int questions = 0;
    // rfind with position 0 matches only at the start of the entry; each match adds 1. Counting by
    // prefix leaves other questions out of the total.
    for (const std::string& a : script().asked) questions += a.rfind("File already exists", 0) == 0;
    EXPECT_EQ(questions, c.questions);
    EXPECT_EQ(readFile("dst/a"), "new a");
    EXPECT_EQ(readFile("dst/b"), c.second);
    EXPECT_EQ(readFile("dst/c"), c.third);
    EXPECT_EQ(partFiles(), 0);
}

// The lambda names each instance after its case, so a failure reads
// Answers/OverwriteTest.AnswersHoldForTheRestOfTheCommand/YesThenNo and not a bare index.
INSTANTIATE_TEST_SUITE_P(
    Answers, OverwriteTest,
    ::testing::Values(OverwriteCase{"Yes", {'y', 'y'}, 2, "new b", "new c"},
                      OverwriteCase{"YesThenNo", {'y', 's'}, 2, "new b", "old c"},
                      OverwriteCase{"All", {'a'}, 1, "new b", "new c"},
                      OverwriteCase{"None", {'e'}, 1, "old b", "old c"}),
    [](const ::testing::TestParamInfo<OverwriteCase>& i) { return std::string(i.param.name); });

// Consent to overwrite does not cover the read-only bit: two questions come for the one file, and
// a no to the second leaves the target as it was with result 1.
TEST_F(CopyEngineTest, ReadOnlyTargetIsReplacedOnlyAfterItsOwnQuestion) {
    makeFile("a", "new");
    makeFile("t/a", "old");
    ::chmod(host("t/a").c_str(), 0444);
    script().answers = {'y', 's'};  // overwrite yes, then keep the read-only file
    EXPECT_EQ(copy("a", "t\\a"), 1);
    EXPECT_TRUE(askedFor("File is Read Only, Delete anyway?|t\\a"));
    EXPECT_EQ(readFile("t/a"), "old");

    // The refused copy left t/a in place and still read-only, so the second run meets both
    // questions again, this time with yes to each.
    script() = PromptScript{};
    script().answers = {'y', 'y'};
    EXPECT_EQ(copy("a", "t\\a"), 0);
    EXPECT_EQ(readFile("t/a"), "new");
}

// Comparing the two names as text would catch only the first of these spellings. The hard link
// shares nothing with the source but its inode, and U: reaches the file through another drive.
TEST_F(CopyEngineTest, CopyOntoItselfIsRefusedUnderAnyName) {
    makeFile("src/f", "data");
    fs::create_hard_link(root / "src/f", root / "hard");
    for (const char* other : {"src\\f", "SRC\\f", "U:\\f", "hard"}) {
        script() = PromptScript{};
        // Answers that would allow an overwrite are ready on purpose: the refusal must come from
        // the engine and not from a missing or negative answer.
        script().answers = {'a', 'y'};
        EXPECT_EQ(copy("src\\f", other), 1) << other;
        EXPECT_TRUE(askedFor("File cannot overwrite itself")) << other;
        EXPECT_EQ(readFile("src/f"), "data");
    }
}

// The target may be the directory itself, lie below it, or get there by another drive or a link.
// All four stop the command with -1, unlike the 1 of a file onto itself, and nothing may have been
// created by then.
TEST_F(CopyEngineTest, DirectoryIntoItselfIsRefusedDirectlyAndThroughAliases) {
    makeFile("src/sub/f", "x");
    fs::create_directory_symlink("src/sub", root / "alias");
    for (const char* target : {"src\\sub\\copy", "U:\\copy", "alias\\copy", "src"}) {
        script() = PromptScript{};
        EXPECT_EQ(copy("src", target), -1) << target;
        EXPECT_TRUE(askedFor("Directory cannot be copied into itself|src")) << target;
        EXPECT_FALSE(exists("src/sub/copy")) << target;
    }
    EXPECT_FALSE(exists("src/sub/copy"));
    EXPECT_FALSE(exists("src/copy"));
    script() = PromptScript{};
    EXPECT_EQ(copy("src", "srcx"), 0);  // a name that only begins like the source is fine
    EXPECT_EQ(readFile("srcx/sub/f"), "x");
    script() = PromptScript{};
    // A move has to refuse as well, and before anything is removed: the tree must still be whole
    // afterwards.
    EXPECT_EQ(move("src", "src\\sub\\moved"), -1);
    EXPECT_TRUE(exists("src/sub/f"));
}

// Only 8 bytes are written, 4 at the start and 4 at 64 MiB, so the size is 67108868 bytes with a
// hole between. The copy must have the same size and both ends, but almost no blocks.
TEST_F(CopyEngineTest, SparseFileStaysSparse) {
    const std::string path = host("sparse");
    {
        std::ofstream f(path, std::ios::binary);
        f << "head";
        f.seekp(64 << 20);
        f << "tail";
    }
    const struct stat in = statOf(path);
    // st_blocks counts units of 512 bytes. If the source already takes as much room as its size,
    // the file system stored no hole and there is nothing to compare.
    if (uint64_t(in.st_blocks) * 512 >= uint64_t(in.st_size)) GTEST_SKIP() << "the file system keeps no holes";
    ASSERT_EQ(copy("sparse", "copy"), 0);
    const struct stat out = statOf(host("copy"));
    EXPECT_EQ(out.st_size, in.st_size);
    // 1024 blocks are 512 KiB: ample for the two ends and file system overhead, far below the 64
    // MiB a filled copy would take.
    EXPECT_LT(out.st_blocks, 1024) << "the copy filled its holes";
    const std::string data = readFile("copy");
    EXPECT_EQ(data.substr(0, 4), "head");
    EXPECT_EQ(data.substr(data.size() - 4), "tail");
}

// Opening a FIFO for reading waits for a writer, and there is none here, so an engine that tried
// to read the pipe would hang the test. The type has to be known before the open.
TEST_F(CopyEngineTest, SpecialFilesAreSkippedWithAMessageAndNeverOpened) {
    makeFile("src/plain", "p");
    ASSERT_EQ(::mkfifo(host("src/pipe").c_str(), 0644), 0);
    // One entry left out does not spoil the result of the directory: the rest is copied and the
    // call still gives 0.
    EXPECT_EQ(copy("src", "dst"), 0);  // the directory itself is done
    EXPECT_TRUE(askedFor("Not a regular file, not copied:|src\\pipe"));
    EXPECT_EQ(readFile("dst/plain"), "p");
    EXPECT_FALSE(exists("dst/pipe"));
}

// Copies from a CD lose the read-only bit; from a file system in CaseFilter
// the file names found inside a copied directory are lower-cased.
TEST_F(CopyEngineTest, SourceFileSystemFlagsShapeTheCopies) {
    // SUB and README.TXT are both in capitals, to tell the two rules apart: the directory's name
    // comes through unchanged and the file's becomes readme.txt.
    makeFile("cd/SUB/README.TXT", "r");
    makeFile("cd/TOP.DOC", "t");
    ::chmod(host("cd/TOP.DOC").c_str(), 0444);
    answers().sourceIsCdfs = true;
    answers().sourceCaseFiltered = true;
    ASSERT_EQ(copy("cd", "out"), 0);
    EXPECT_EQ(readFile("out/SUB/readme.txt"), "r") << "directories keep their names, files are lower-cased";
    EXPECT_EQ(readFile("out/top.doc"), "t");
    EXPECT_NE(statOf(host("out/top.doc")).st_mode & 0200, 0u) << "the read-only bit is cleared";

    // Only the lower-casing is switched off; sourceIsCdfs still holds. This checks that a file
    // copied by its own name loses the read-only bit too, not just one found inside a directory.
    answers().sourceCaseFiltered = false;
    ASSERT_EQ(copy("cd\\TOP.DOC", "single.doc"), 0);
    EXPECT_NE(statOf(host("single.doc")).st_mode & 0200, 0u);
}

// A copy onto a FIFO or a character device writes into it; neither a copy nor
// a move ever puts a file in its place.
TEST_F(CopyEngineTest, FifoAndDeviceTargetsTakeTheBytesAndStayWhatTheyAre) {
    makeFile("data", "payload");
    ASSERT_EQ(::mkfifo(host("pipe").c_str(), 0644), 0);
    std::string received;
    // Opening the FIFO blocks until the engine opens the other end, so the reading needs its own
    // thread. The loop ends when read gives 0, once the engine has closed its end.
    std::thread reader([&] {
        const int fd = ::open(host("pipe").c_str(), O_RDONLY);
        char buf[64];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) received.append(buf, size_t(n));
        ::close(fd);
    });
    // The reader may not have opened the FIFO yet: without one the copy is refused.
    int r = 1;
    // At most 200 tries with 5 ms between them, about a second in which the reader can reach its
    // open.
    for (int i = 0; i < 200 && r != 0; ++i) {
        // Set again for each try, since a refused one may have used up the answer.
        script().errorAnswers = {'s'};
        r = copy("data", "pipe");
        if (r != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The join comes before the check of received: until the thread has ended, the string belongs
    // to it.
    reader.join();
    EXPECT_EQ(r, 0);
    EXPECT_EQ(received, "payload");
    EXPECT_TRUE(S_ISFIFO(statOf(host("pipe")).st_mode));
    EXPECT_FALSE(askedFor("File already exists, Overwrite?"));

    script() = PromptScript{};
    // With overwriting already agreed to, no question stands between the engine and the pipe. That
    // it is still a FIFO afterwards is then the engine's doing.
    answers().overwriteAll = 1;
    EXPECT_EQ(copy("data", "pipe"), int(5)) << "no reader: reported, skipped";
    EXPECT_EQ(move("data", "pipe"), int(5));
    EXPECT_TRUE(S_ISFIFO(statOf(host("pipe")).st_mode));
    EXPECT_EQ(readFile("data"), "payload") << "the source of a refused move stays";

    // The device part stands last so that a run without root has made all the FIFO checks before
    // it is skipped.
    if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
    ASSERT_EQ(::mknod(host("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    StdFile descriptions;
    ASSERT_EQ(copyItemWithPrompt("data", "null", 1, 1, &progress, descriptions), 0);
    EXPECT_TRUE(S_ISCHR(statOf(host("null")).st_mode)) << "the device node stays";
    // Copying into the device gives 0, but moving into it is refused: the source would be deleted
    // although the device keeps nothing of it.
    EXPECT_EQ(move("data", "null"), int(5));
    EXPECT_TRUE(S_ISCHR(statOf(host("null")).st_mode));
    EXPECT_EQ(readFile("data"), "payload");
}

// Esc must stop the command with -1 and leave the target as if the copy had not begun: absent if
// it was absent, with its old contents if it existed. So the old file may not be given up before
// the new data is complete.
TEST_F(CopyEngineTest, EscDuringALargeCopyLeavesNoPartialTargetAndKeepsTheOld) {
    makeFile("big", std::string(40u << 20, 'b'));
    script().escAfter = 0;
    EXPECT_EQ(copy("big", "new"), -1);
    EXPECT_FALSE(exists("new"));
    EXPECT_EQ(partFiles(), 0);

    makeFile("old", "previous contents");
    // Skips the overwrite question, so that Esc is met by the copying itself and not by a prompt.
    answers().overwriteAll = 1;
    EXPECT_EQ(copy("big", "old"), -1);
    EXPECT_EQ(readFile("old"), "previous contents");
    EXPECT_EQ(partFiles(), 0);
    EXPECT_EQ(fs::file_size(root / "big"), 40u << 20);
}

// Names that differ in case are different files: no question, nothing replaced.
TEST_F(CopyEngineTest, ATargetOfAnotherSpellingIsAFileOfItsOwn) {
    makeFile("src/README.TXT", "new");
    makeFile("Readme.txt", "old");
    ASSERT_EQ(copy("src\\README.TXT", "README.TXT"), 0);
    makeFile("moved", "moved");
    // A third spelling next to the two already there, this time by a move. The empty list of
    // questions below shows that neither call took one of the others for its target.
    ASSERT_EQ(move("moved", "readme.TXT"), 0);
    EXPECT_TRUE(script().asked.empty());
    EXPECT_EQ(readFile("Readme.txt"), "old");
    EXPECT_EQ(readFile("README.TXT"), "new");
    EXPECT_EQ(readFile("readme.TXT"), "moved");
}

// Where names fold case (a file system in CaseFilter), README.TXT is the
// Readme.txt that is there: the question names that file, and once it is
// overwritten the name takes the spelling asked for.
TEST_F(CopyEngineTest, OverwriteTakesTheSpellingAskedFor) {
    // Only the engine's idea of the file system changes: every path is said to fold case, while
    // the disk below still tells spellings apart. The old spelling therefore has to be found by
    // looking for it, and it would stay behind as a second file if it were not replaced.
    sys::setCaseFoldingTest([](const std::string&) { return true; });
    // A failed ASSERT returns from the test at once. The destructor still takes the folding rule
    // away then, which would otherwise hold for the tests after this one.
    struct Unfold {
        ~Unfold() { sys::setCaseFoldingTest(nullptr); }
    } unfold;
    makeFile("src/README.TXT", "new");
    makeFile("Readme.txt", "old");
    script().answers = {'y'};
    ASSERT_EQ(copy("src\\README.TXT", "README.TXT"), 0);
    EXPECT_TRUE(askedFor("File already exists, Overwrite?|Readme.txt"));
    EXPECT_EQ(readFile("README.TXT"), "new");
    EXPECT_FALSE(exists("Readme.txt"));

    makeFile("moved", "moved");
    script().answers = {'y'};
    ASSERT_EQ(move("moved", "readme.TXT"), 0) << "a move over it takes the spelling too";
    EXPECT_EQ(readFile("readme.TXT"), "moved");
    EXPECT_FALSE(exists("README.TXT"));
}

// An unchanged inode number proves that the file was renamed, not copied and deleted. The later
// moves change only the case of a name, where the source must not be taken for an existing target
// or, for a directory, for a move into itself.
TEST_F(CopyEngineTest, MoveOnOneFileSystemRenamesAndChangesCaseInPlace) {
    makeFile("a.txt", "a");
    fs::create_directories(root / "sub");
    const ino_t inode = statOf(host("a.txt")).st_ino;
    ASSERT_EQ(move("a.txt", "sub\\a.txt"), 0);
    EXPECT_FALSE(exists("a.txt"));
    EXPECT_EQ(statOf(host("sub/a.txt")).st_ino, inode);

    makeFile("readme", "r");
    ASSERT_EQ(move("readme", "README"), 0);
    EXPECT_TRUE(exists("README"));
    EXPECT_FALSE(exists("readme"));
    makeFile("dir/inside", "i");
    ASSERT_EQ(move("dir", "DIR"), 0);
    EXPECT_EQ(readFile("DIR/inside"), "i");
    EXPECT_FALSE(exists("dir"));
}

// A rename cannot replace a directory that has entries, so the tree has to be joined level by
// level, src/sub included. The emptied source directories go too, and what the target already had
// stays.
TEST_F(CopyEngineTest, MoveIntoAnExistingDirectoryMerges) {
    makeFile("src/a", "a");
    makeFile("src/sub/b", "b");
    makeFile("dst/src/old", "o");
    makeFile("dst/src/sub/c", "c");
    ASSERT_EQ(move("src", "dst\\src"), 0);
    EXPECT_EQ(readFile("dst/src/a"), "a");
    EXPECT_EQ(readFile("dst/src/sub/b"), "b");
    EXPECT_EQ(readFile("dst/src/sub/c"), "c");
    EXPECT_EQ(readFile("dst/src/old"), "o");
    EXPECT_FALSE(exists("src"));
}

// A second file system: a tmpfs mounted by the test (as root), else /dev/shm.
class CrossDeviceTest : public CopyEngineTest {
protected:
    // Root of the second file system, reached as V: by the engine and by this host path in the
    // checks.
    fs::path other;
    // Tells TearDown which of the two set-ups to undo: unmounting, or removing a directory under
    // /dev/shm.
    bool mounted = false;
    void SetUp() override {
        CopyEngineTest::SetUp();
        other = root / "other";
        fs::create_directories(other);
        if (::geteuid() == 0 && std::system(("mount -t tmpfs -o size=64m tmpfs " + other.string() + " 2>/dev/null").c_str()) == 0) {
            mounted = true;
        } else {
            // The unused mount point goes away again, and the replacement takes the name of the
            // fixture's root to keep it apart from other directories in /dev/shm.
            fs::remove(other);
            other = fs::path("/dev/shm") / root.filename();
            fs::create_directories(other);
        }
        // Without two device numbers a move would be a plain rename and the tests would show
        // nothing. Skipping here leaves out the test body, but TearDown still runs and cleans up.
        if (statOf(other.string()).st_dev == statOf(root.string()).st_dev) GTEST_SKIP() << "no second file system";
        // T: is the fixture's root and V: the second file system. The variable has to be in place
        // before the drives are reset, and the current drive and directory are chosen after that.
        setenv("VN_DRIVES", ("T=" + root.string() + ";V=" + other.string()).c_str(), 1);
        sys::resetDrives();
        sys::setCurrentDrive('T');
        sys::setCurrentDir("T:\\");
    }
    // The mounted file system lies below root, so it must be detached before the base fixture is
    // torn down.
    void TearDown() override {
        if (mounted) std::system(("umount " + other.string()).c_str());
        else fs::remove_all(other);
        CopyEngineTest::TearDown();
    }
};

// A rename cannot cross file systems, so the tree is copied and the source removed afterwards. The
// link must arrive as a link here as well.
TEST_F(CrossDeviceTest, MoveCopiesThenDeletesTheSourceTree) {
    makeFile("src/a", "aaa");
    makeFile("src/d/b", "bbb");
    fs::create_symlink("a", root / "src/link");
    ASSERT_EQ(move("src", "V:\\dst"), 0);
    EXPECT_FALSE(exists("src"));
    std::ifstream in(other / "dst/d/b");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "bbb");
    EXPECT_TRUE(fs::is_symlink(other / "dst/link"));
}

// A source entry is deleted only when it has itself been moved: a goes, b stays, and with it src.
// The result is then skippedItem and not 0, so the caller can tell that the move is incomplete.
TEST_F(CrossDeviceTest, SkippedEntryKeepsItsSourceDirectory) {
    makeFile("src/a", "a");
    makeFile("src/b", "b");
    fs::create_directories(other / "dst");
    std::ofstream(other / "dst/b") << "existing";
    script().answers = {'y', 's'};  // merge, then keep the existing dst\b: its source stays
    EXPECT_EQ(move("src", "V:\\dst"), skippedItem);
    EXPECT_TRUE(exists("src/b"));
    EXPECT_FALSE(exists("src/a"));
}

// The two names lie in different directories, so the engine must remember the copied inode across
// the whole tree and not just within one directory.
TEST_F(CrossDeviceTest, MovedTreeKeepsItsHardLinksWhenAsked) {
    makeFile("src/a/one", "shared");
    fs::create_directories(root / "src/b");
    fs::create_hard_link(root / "src/a/one", root / "src/b/two");
    CopyOptions o;
    o.keepHardLinks = true;
    const CopyOptionsScope scope(o);
    ASSERT_EQ(move("src", "V:\\dst"), 0);
    EXPECT_FALSE(exists("src"));
    // The source's first name is gone before its second is met: the inode, not
    // the link count, finds the copy.
    EXPECT_EQ(statOf((other / "dst/a/one").string()).st_ino, statOf((other / "dst/b/two").string()).st_ino);
}

// The choices of the Copy dialog, through the engine.
TEST_F(CopyEngineTest, FollowedLinksCopyWhatTheyPointToExceptALoop) {
    makeFile("outside/f", "pointed");
    makeFile("src/plain", "p");
    fs::create_directory_symlink("../outside", root / "src/dirlink");
    fs::create_symlink("../outside/f", root / "src/filelink");
    fs::create_directory_symlink("..", root / "src/up");
    fs::create_symlink("/nonexistent/target", root / "src/dangling");
    CopyOptions o;
    o.followLinks = true;
    const CopyOptionsScope scope(o);
    ASSERT_EQ(copy("src", "dst"), 0);
    EXPECT_FALSE(fs::is_symlink(root / "dst/filelink"));
    EXPECT_EQ(readFile("dst/filelink"), "pointed");
    EXPECT_FALSE(fs::is_symlink(root / "dst/dirlink"));
    EXPECT_EQ(readFile("dst/dirlink/f"), "pointed");
    EXPECT_TRUE(fs::is_symlink(root / "dst/up")) << "a link into its own tree stays a link";
    EXPECT_TRUE(fs::is_symlink(root / "dst/dangling"));
    EXPECT_TRUE(script().asked.empty());
}

// The options hold as long as the scope object lives. a and b are copied by separate calls, so the
// record of inodes already copied must belong to the scope and not to one call; outside it the
// same two files become independent copies.
TEST_F(CopyEngineTest, HardLinksStaySeparateCopiesUnlessAskedAndAcrossTaggedEntries) {
    makeFile("a", "shared");
    fs::create_hard_link(root / "a", root / "b");
    ASSERT_EQ(copy("a", "plain-a"), 0);
    ASSERT_EQ(copy("b", "plain-b"), 0);
    EXPECT_NE(statOf(host("plain-a")).st_ino, statOf(host("plain-b")).st_ino) << "no scope: as before";
    {
        CopyOptions o;
        o.keepHardLinks = true;
        const CopyOptionsScope scope(o);
        ASSERT_EQ(copy("a", "kept-a"), 0);
        ASSERT_EQ(copy("b", "kept-b"), 0);
    }
    EXPECT_EQ(statOf(host("kept-a")).st_ino, statOf(host("kept-b")).st_ino);
    EXPECT_EQ(readFile("kept-b"), "shared");
    EXPECT_EQ(partFiles(), 0);
}

// Everything in the source is given marks a new file would not have: set-user-id, times far in the
// past and an extended attribute. None of them may show up in the copies, for the file, the link
// or the directory.
TEST_F(CopyEngineTest, WithoutKeepingAttributesFilesDirectoriesAndLinksAreNew) {
    makeFile("src/f", "x");
    fs::create_symlink("f", root / "src/l");
    ::chmod(host("src/f").c_str(), 04775);
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, host("src/f").c_str(), old, 0);
    ::utimensat(AT_FDCWD, host("src/l").c_str(), old, AT_SYMLINK_NOFOLLOW);
    ::utimensat(AT_FDCWD, host("src").c_str(), old, 0);
    const bool xattrs = ::setxattr(host("src/f").c_str(), "user.vn.test", "v1", 2, 0) == 0;
    // The umask can only be read by setting it, so it is changed and put straight back.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    CopyOptions o;
    o.keepAttributes = false;
    const CopyOptionsScope scope(o);
    ASSERT_EQ(copy("src", "dst"), 0);
    const struct stat f = statOf(host("dst/f"));
    // Only the permission bits pass, less the umask: with 022, mode 04775 becomes 0755.
    EXPECT_EQ(f.st_mode & 07777, 0775u & ~mask) << "no set-user-id, the umask applied";
    EXPECT_GT(f.st_mtim.tv_sec, 1000000000);
    EXPECT_GT(statOf(host("dst/l")).st_mtim.tv_sec, 1000000000);
    EXPECT_GT(statOf(host("dst")).st_mtim.tv_sec, 1000000000);
    if (xattrs) {
        // With size 0 the call only asks for the length; a negative result means the attribute is
        // not there.
        EXPECT_LT(::getxattr(host("dst/f").c_str(), "user.vn.test", nullptr, 0), 0);
    }
}

// Both calls share one open description file, unlike the helpers copy() and move(). A copy adds
// the line at the target and leaves the source's; a move takes it out of the source's file.
TEST_F(CopyEngineTest, DescriptionsTravelWithCopiesAndMoves) {
    makeFile("a.txt", "a");
    makeFile("my file.txt", "m");
    // A name with a space stands in quotes, and the quotes must survive the transfer.
    makeFile("descript.ion", "a.txt first file\r\n\"my file.txt\" second one\r\n");
    fs::create_directories(root / "keep");
    StdFile descriptions;
    ASSERT_EQ(openDescriptions("a.txt", nullptr, descriptions, false, false), 0);
    ASSERT_EQ(copyItemWithPrompt("a.txt", "keep\\a.txt", 1, 1, &progress, descriptions), 0);
    ASSERT_EQ(moveItemWithPrompt("my file.txt", "keep\\my file.txt", 1, 1, &progress, descriptions), 0);
    EXPECT_EQ(readFile("keep/descript.ion"), "a.txt first file\r\n\"my file.txt\" second one\r\n");
    EXPECT_EQ(readFile("descript.ion"), "a.txt first file\r\n");
    descriptions.close();
    uint32_t attributes = 0;
    EXPECT_EQ(pathAttributes("T:\\keep\\descript.ion", attributes), 0u);
    EXPECT_TRUE(attributes & 0x02) << "the description file is hidden";
}

// A source name, the destination as typed, and the full target path that must come out of the two.
struct TargetCase {
    const char* source;
    const char* destination;
    const char* expected;
};

TEST_F(CopyEngineTest, TargetNamesFollowWildcardsDirectoriesAndOwnNames) {
    fs::create_directories(root / "sub");
    fs::create_directories(root / "dir");
    const TargetCase cases[] = {
        {"a.txt", "T:\\*.bak", "T:\\a.bak"},
        {"b.txt", "T:\\sub\\*.bak", "T:\\sub\\b.bak"},
        {"a.b.txt", "T:\\*.bak", "T:\\a.b.bak"},
        {"report.txt", "T:\\????.*", "T:\\repo.txt"},
        {"a.txt", "T:\\sub", "T:\\sub\\a.txt"},
        {"a.txt", "T:\\sub\\new.txt", "T:\\sub\\new.txt"},
        {"a.txt", "T:\\nothere\\", "T:\\nothere\\a.txt"},
        {"dir", "T:\\DIR", "T:\\DIR"},  // renaming dir to DIR, not moving it into itself
        {"a.txt", "T:\\", "T:\\a.txt"},
    };
    for (const TargetCase& c : cases) {
        Estring out;
        targetName(c.source, c.destination, out);
        EXPECT_STREQ(out.c_str(), c.expected) << c.source << " -> " << c.destination;
    }
}

}  // namespace

// A resize while the progress window is open: centred again on the new screen
// with its texts and bar; closing it leaves the new screen clean.
TEST_F(CopyEngineTest, ProgressWindowIsLaidOutAgainAfterAResize) {
    // The row and column where text starts on the screen, or -1, -1.
    auto where = [](const std::string& text) {
        for (int r = 0; r < screenRows; ++r) {
            std::string row;
            // One byte is added for each cell, so the position found in the string is also the
            // screen column.
            for (int c = 0; c < screenCols; ++c) row += char(videoBuffer().at(r, c).ch);
            if (size_t at = row.find(text); at != std::string::npos) return std::pair{r, int(at)};
        }
        return std::pair{-1, -1};
    };
    progress.total = 100;
    progress.done = 50;
    setupProgressWindow(progress, "Copying", "T:\\src.txt", "T:\\dst.txt", 2, 5, false);
    const auto before = where("Copying");
    ASSERT_GE(before.first, 0);
    resetScreenForTest(30, 100);
    notifyResizeListeners();
    // The screen grows by 5 rows and 20 columns, and a centred window moves by half of that: 2
    // down and 10 to the right. The rows expected below add the line's place in the window to
    // these 2.
    EXPECT_EQ(where("Copying"), std::pair(before.first + 2, before.second + 10));
    EXPECT_EQ(where("(2 of 5)").first, before.first + 6);
    EXPECT_EQ(where("T:\\dst.txt").first, before.first + 5);
    // Half of the total is done, so the bar has well over the three filled cells looked for.
    EXPECT_EQ(where(std::string(3, char(219))).first, before.first + 7) << "the bar";
    closeProgressWindow(progress);
    EXPECT_EQ(where("Copying").first, -1);
    EXPECT_EQ(where(std::string(1, char(0xCD))).first, -1) << "no frame left behind";
}

#include "../screen/screen_picture.h"

namespace {

// Moving shows the end of each name: under UTF-8 the last 72 cells, from a
// whole character on, in a window as wide as the cells.
TEST_F(CopyEngineTest, ProgressWindowCutsUtf8NamesInCells) {
    // 1208 is the code page number of UTF-8. It must be set before the screen is reset and the
    // names are drawn.
    sys::setCodePageSetting(1208);
    resetScreenForTest(25, 80);
    const std::string privet =
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\\";  // Привет\ : 7 cells, 13 bytes
    // 3 + 11 * 7 + 5 = 85 cells, so 13 must go from the front: the 3 of T:\, a whole group of 7
    // and three letters of the next. That leaves 4 + 9 * 7 + 5 = 72. Counting bytes would cut
    // elsewhere, perhaps inside a character.
    std::string source = "T:\\";
    for (int i = 0; i < 11; ++i) source += privet;
    source += "x.txt";                                // 85 cells
    std::string tail = "\xD0\xB2\xD0\xB5\xD1\x82\\";  // вет\ ...
    for (int i = 0; i < 9; ++i) tail += privet;
    tail += "x.txt";  // ... 72 cells
    setupProgressWindow(progress, "Moving", source.c_str(), "T:\\y.txt", 1, 1, true);
    // 72 inside, plus 2: the window spans columns 2 ... 77, the name row 7.
    EXPECT_EQ(screenText(3, 7, 77, 7), " " + tail + " ║");
    closeProgressWindow(progress);
    // The setting is not part of the progress window, so it is put back by hand for the tests that
    // follow.
    sys::setCodePageSetting(0);
}

}  // namespace
