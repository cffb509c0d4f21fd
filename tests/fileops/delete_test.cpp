// The deletion primitives on real files: read-only answers, the non-empty
// question, hidden contents, descriptions, stopping a tree deletion, the
// trash rule; and the small helpers of the property commands.
#include "fileops_fixture.h"
#include "screen/screen_picture.h"

#include <sys/mount.h>
#include <sys/stat.h>

#include "fileops/delete.h"
#include "fileops/descriptions.h"
#include "fileops/make_directory.h"
#include "fileops/property_commands.h"
#include "foundation/config.h"

namespace {

// Runs the deletion, description, directory and property functions against real files under the
// test's root, with every question answered from a script instead of a user. A test queues its
// answers in script(), makes the call, then checks three things: the result, the messages recorded
// in script().asked, and what is left on disk. For the deletion calls 1 means deleted, 0 means not
// deleted and -1 means stopped by Esc. Remembered answers, the configuration, the environment and
// the deletion window are shared state, so tests reset them between phases or leave that to
// TearDown.
class DeleteTest : public FileOpsTest {
protected:
    void TearDown() override {
        // The series window, the Confirmations bits and the environment are not tied to the
        // fixture object; left as they are, they would change how the next test behaves.
        deleteFile(nullptr, DELETE_CLOSE);
        config().Confirmations = 0;
        unsetenv("XDG_DATA_HOME");
        FileOpsTest::TearDown();
    }
    // rfind with position 0 can match only at the start, so this counts entries that begin with
    // the message, whatever file name follows it.
    int questions(const std::string& message) const {
        int n = 0;
        for (const std::string& a : script().asked) n += a.rfind(message, 0) == 0;
        return n;
    }
};

TEST_F(DeleteTest, ReadOnlyAnswersAllAndNoneHoldForLaterFiles) {
    for (const char* n : {"r1", "r2", "r3"}) {
        makeFile(n);
        ::chmod(host(n).c_str(), 0444);
    }
    // One answer for three files: 'e' refuses the first and is remembered, so the other two return
    // 0 without a question.
    script().answers = {'e'};
    for (const char* n : {"r1", "r2", "r3"}) EXPECT_EQ(deleteFile(n, DELETE_SERIES), 0);
    EXPECT_EQ(questions("File is Read Only, Delete anyway?"), 1);
    EXPECT_TRUE(exists("r1") && exists("r2") && exists("r3"));

    // Without this the remembered 'e' would also refuse the files in the second half. The fresh
    // script empties the list of asked questions too, so the count below starts from zero again.
    resetAnswers();
    script() = PromptScript{};
    script().answers = {'a'};
    for (const char* n : {"r1", "r2", "r3"}) EXPECT_EQ(deleteFile(n, DELETE_SERIES), 1);
    EXPECT_EQ(questions("File is Read Only, Delete anyway?"), 1);
    EXPECT_FALSE(exists("r1") || exists("r2") || exists("r3"));
}

// In a series the deletion window counts the entries done under the name.
TEST_F(DeleteTest, TheWindowOfASeriesCountsTheEntriesDone) {
    for (const char* n : {"c1", "c2", "c3", "a-much-longer-name-than-the-others"}) makeFile(n);
    // Reads the whole screen, so the checks do not depend on where the window stands. The newline
    // after each row keeps a match from running over from one row to the next.
    auto windowText = [] {
        std::string all;
        for (int r = 0; r < screenRows; ++r) all += screenText(0, r, screenCols - 1, r) + "\n";
        return all;
    };
    EXPECT_EQ(deleteFile("c1", DELETE_SERIES), 1);
    EXPECT_EQ(windowText().find(" done"), std::string::npos) << "nothing done before the first";
    EXPECT_EQ(deleteFile("c2", DELETE_SERIES), 1);
    // The count covers the entries finished before the current one: during c2 only c1 is done.
    EXPECT_NE(windowText().find("1 done"), std::string::npos) << windowText();
    // A longer name makes the window again: the count stays.
    EXPECT_EQ(deleteFile("a-much-longer-name-than-the-others", DELETE_SERIES), 1);
    // The fourth file of the series, so the window shows 3, with the long name counted across the
    // rebuilt window.
    EXPECT_EQ(deleteFile("c3", DELETE_SERIES), 1);
    EXPECT_NE(windowText().find("3 done"), std::string::npos) << windowText();
    deleteFile(nullptr, DELETE_CLOSE);
    EXPECT_EQ(deleteFile("c1", DELETE_SERIES), 0);  // gone: not found
    EXPECT_EQ(windowText().find(" done"), std::string::npos) << "a new window counts anew";
}

TEST_F(DeleteTest, NonEmptyDirectoryNeedsTheAnswerAndHiddenFilesCount) {
    makeFile("full/.hidden", "h");
    // No tree answer is queued at this point, which acts as Esc. The result is -1, not 0, and
    // nothing inside is touched.
    EXPECT_EQ(deleteDirectory("full"), -1);  // the question answered with Esc
    EXPECT_TRUE(askedFor("tree|full"));
    EXPECT_TRUE(exists("full/.hidden"));

    makeFile("full/sub/deep/f", "f");
    ::chmod(host("full/sub/deep/f").c_str(), 0444);  // read-only inside a tree goes without asking
    script().treeAnswers = {'y'};
    script().answers = {'a'};
    EXPECT_EQ(deleteDirectory("full"), 1);
    EXPECT_FALSE(exists("full"));

    fs::create_directories(root / "empty");
    EXPECT_EQ(deleteDirectory("empty"), 1);
    EXPECT_FALSE(exists("empty"));
    // The parent entry is refused with 0, like any item that is not deleted.
    EXPECT_EQ(deleteDirectory(".."), 0);
}

TEST_F(DeleteTest, ALinkToADirectoryGoesItselfAndWhatItPointsToStays) {
    makeFile("target/kept", "k");
    fs::create_directory_symlink(root / "target", root / "link");
    script().treeAnswers = {'y'};
    EXPECT_EQ(deleteDirectory("link"), 1);
    // is_symlink looks at the link itself and does not follow it, so this shows that the link is
    // gone and not merely its target.
    EXPECT_FALSE(fs::is_symlink(root / "link"));
    EXPECT_TRUE(exists("target/kept"));
    EXPECT_TRUE(script().asked.empty()) << "no question about the contents of the target";
}

TEST_F(DeleteTest, ConfirmationBitSkipsTheTreeQuestion) {
    makeFile("tree/a/b", "b");
    // A set bit turns the question off. No answer is queued, so if the question were still asked
    // it would count as Esc and the result would be -1.
    config().Confirmations = CONFIRM_DELETE_NON_EMPTY;
    EXPECT_EQ(deleteDirectory("tree"), 1);
    EXPECT_FALSE(exists("tree"));
    EXPECT_FALSE(askedFor("tree|"));
}

TEST_F(DeleteTest, DeletingAFileRemovesItsDescriptionAndTheLastOneTheFile) {
    makeFile("a", "a");
    makeFile("b", "b");
    makeFile("descript.ion", "a first\r\nb second\r\n");
    EXPECT_EQ(deleteFile("a", DELETE_SINGLE), 1);
    EXPECT_EQ(readFile("descript.ion"), "b second\r\n");
    EXPECT_EQ(deleteFile("b", DELETE_SINGLE), 1);
    EXPECT_FALSE(exists("descript.ion"));
}

// Description files as hands and other programs leave them: every line reads
// back as the file it names, and a new line never joins or splits another.
TEST_F(DeleteTest, DescriptionLinesStayWholeInFilesEditedByHand) {
    // 5012 characters, with " b wrong" at the very end. A reader that took the line in pieces
    // could mistake that tail for a line describing b.
    const std::string longLine = "a " + std::string(5000, 'd') + " b wrong\r\n";
    struct Row {
        const char* what;
        // Empty means that there is no description file at all when the row starts.
        std::string before;
        const char* name;
        const char* text;  // null: remove the name's lines
        std::string after;
    } rows[] = {
        {"a last line without its line end", "a first", "b", "new", "a first\r\nb new\r\n"},
        {"every line of a name goes", "a one\r\nb second\r\na two\r\n", "a", nullptr, "b second\r\n"},
        {"a name with a tab is quoted", "", "t\tx", "desc", "\"t\tx\" desc\r\n"},
        {"a name with a double quote gets no line", "a first\r\n", "q\"x y", "desc", "a first\r\n"},
        {"line ends in the text become blanks", "", "a", "one\r\ntwo", "a one  two\r\n"},
        {"a long line is one line", longLine, "b", "right", longLine + "b right\r\n"},
    };
    for (const Row& r : rows) {
        fs::remove(host("descript.ion"));
        if (!r.before.empty()) makeFile("descript.ion", r.before);
        if (r.text) appendDescription(r.name, r.text);
        else removeDescription(r.name, nullptr);
        EXPECT_EQ(readFile("descript.ion"), r.after) << r.what;
        StdFile file;
        Estring found;
        // Reads the result back through the lookup functions as well, so the written form and the
        // parser are checked against each other.
        ASSERT_EQ(openDescriptions(r.name, nullptr, file, false, false), 0) << r.what;
        const bool any = findDescription(file, r.name, found);
        // A line is expected only if text was given and the name has no double quote: the removal
        // row and the q"x y row must find nothing.
        EXPECT_EQ(any, r.text && std::string(r.name).find('"') == std::string::npos) << r.what;
        if (any) {
            // CR and LF each become one blank, hence the two blanks in "one  two".
            EXPECT_STREQ(found.c_str(), std::string(r.text).find('\n') != std::string::npos ? "one  two" : r.text)
                << r.what;
        }
    }
}

TEST_F(DeleteTest, EscStopsATreeDeletionAndKeepsTheRest) {
    for (int i = 0; i < 50; ++i) makeFile("big/f" + std::to_string(i), "x");
    script().treeAnswers = {'y'};
    script().escAfter = 0;
    EXPECT_EQ(deleteDirectory("big"), -1);
    EXPECT_TRUE(exists("big"));
    // Only asks that something is left: directory order is not fixed, so which files remain cannot
    // be known.
    EXPECT_GT(std::distance(fs::directory_iterator(root / "big"), fs::directory_iterator()), 0);
}

// A bind mount shows a directory from outside the tree on the same file
// system, where no device number tells it apart: a tree deletion stops there.
TEST_F(DeleteTest, ATreeDeletionLeavesABindMountInside) {
    if (::geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
    makeFile("outside/precious", "p");
    makeFile("tree/f", "f");
    fs::create_directories(root / "tree/sub/bound");
    if (::mount(host("outside").c_str(), host("tree/sub/bound").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount here";
    // The destructor runs however the test body ends, and before TearDown, so the mount is gone
    // when the fixture cleans up. MNT_DETACH detaches it even if it is busy.
    struct Unmount {
        std::string point;
        ~Unmount() { ::umount2(point.c_str(), MNT_DETACH); }
    } unmount{host("tree/sub/bound")};
    script().answers = {'s'};
    EXPECT_EQ(deleteDirectory("tree\\sub\\bound"), 0) << "the mount point itself";
    EXPECT_TRUE(askedFor("Directory is a mount point, cannot delete|tree\\sub\\bound"));
    // Clears the first message, so that the same check after the tree deletion can only be met by
    // a new one.
    script() = PromptScript{};
    script().treeAnswers = {'y'};
    script().answers = {'s'};
    // The result is 0 because the tree could not go completely, although tree/f beside the mount
    // point was deleted.
    EXPECT_EQ(deleteDirectory("tree"), 0);
    EXPECT_TRUE(askedFor("Directory is a mount point, cannot delete|tree\\sub\\bound"));
    EXPECT_EQ(readFile("outside/precious"), "p");
    EXPECT_FALSE(exists("tree/f"));
    EXPECT_TRUE(exists("tree/sub/bound/precious"));
}

TEST_F(DeleteTest, TrashRuleKeepsFilesAndWholeTreesRestorable) {
    // Puts the trash inside the test's own root, away from the user's real one.
    setenv("XDG_DATA_HOME", host("xdg").c_str(), 1);
    fs::create_directories(root / "xdg");
    setenv("DELDIR", "T:\\", 1);
    makeFile("gone.txt", "g");
    makeFile("tree/inner/f", "f");
    EXPECT_EQ(deleteFile("gone.txt", DELETE_SINGLE), 1);
    EXPECT_EQ(readFile("xdg/Trash/files/gone.txt"), "g");
    EXPECT_TRUE(exists("xdg/Trash/info/gone.txt.trashinfo"));
    script().treeAnswers = {'y'};
    EXPECT_EQ(deleteDirectory("tree"), 1);
    // The tree arrives with its inner paths unchanged, so it can be restored as a whole.
    EXPECT_EQ(readFile("xdg/Trash/files/tree/inner/f"), "f");

    // Overrides the trash rule while DELDIR is still set: the file is deleted and no copy reaches
    // the trash.
    answers().forceDelete = true;  // "No Undelete"
    makeFile("now.txt", "n");
    EXPECT_EQ(deleteFile("now.txt", DELETE_SINGLE), 1);
    EXPECT_FALSE(exists("xdg/Trash/files/now.txt"));
    // TearDown does not clear this variable, so it has to go here or later deletions would still
    // see it.
    unsetenv("DELDIR");
}

TEST_F(DeleteTest, MakeDirectoryReportsWhatIsInTheWay) {
    // Here 0 means success, unlike the deletion calls, where 1 does.
    EXPECT_EQ(makeDirectory("newdir", nullptr, "T:\\", "newdir"), 0);
    EXPECT_TRUE(fs::is_directory(root / "newdir"));
    EXPECT_NE(makeDirectory("newdir", nullptr, "T:\\", "newdir"), 0);
    EXPECT_TRUE(askedFor("Directory already exists|newdir"));
    makeFile("plain");
    EXPECT_NE(makeDirectory("plain", nullptr, "T:\\", "plain"), 0);
    EXPECT_TRUE(askedFor("File already exists named|plain"));
}

TEST(PropertyRules, CaseModesSplitAtTheLastDot) {
    // This test has no fixture to prepare the case tables, so it builds them before the first
    // conversion.
    buildCaseTables();
    struct Case {
        const char* name;
        // 'u' and 'l' set upper and lower case, 'n' leaves the part alone, and 'm' capitalizes
        // each letter that follows a non-letter, as in My_File2Data. A name without a dot has no
        // extension, so "readme" follows nameMode alone.
        char nameMode, extensionMode;
        const char* expected;
    } cases[] = {
        {"MY_FILE2DATA.TXT", 'm', 'l', "My_File2Data.txt"},
        {"readme", 'u', 'l', "README"},
        {"a.b.c", 'u', 'n', "A.B.c"},
        {"Mixed Case.Doc", 'n', 'u', "Mixed Case.DOC"},
        {"x", 'n', 'n', "x"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(caseChangedName(c.name, c.nameMode, c.extensionMode).c_str(), c.expected) << c.name;
}

// 2000 is a leap year because it divides by 400. The years 1979 and 2100 are both refused, even
// with an otherwise valid day.
TEST(PropertyRules, DatesAreCheckedForMonthLengthsAndLeapYears) {
    EXPECT_FALSE(validDateTime(2001, 2, 29, 0, 0, 0));
    EXPECT_TRUE(validDateTime(2000, 2, 29, 0, 0, 0));
    EXPECT_FALSE(validDateTime(2024, 4, 31, 0, 0, 0));
    EXPECT_TRUE(validDateTime(2024, 12, 31, 23, 59, 59));
    EXPECT_FALSE(validDateTime(1979, 12, 31, 0, 0, 0));
    EXPECT_FALSE(validDateTime(2100, 1, 1, 0, 0, 0));
    EXPECT_FALSE(validDateTime(2024, 1, 1, 24, 0, 0));
    EXPECT_FALSE(validDateTime(2024, 1, 1, 0, 60, 0));
}

TEST_F(DeleteTest, DateAndCaseChangesReachTheFile) {
    makeFile("Some.File", "s");
    // Packed DOS form: years since 1980 from bit 9, month from bit 5, then the day, so 21, 2 and 3
    // give 10752 + 64 + 3 = 10819. The time is 4 << 11 | 5 << 5, which is 04:05. False means
    // success.
    EXPECT_FALSE(setDateTime("Some.File", uint16_t((2001 - 1980) << 9 | 2 << 5 | 3), uint16_t(4 << 11 | 5 << 5)));
    struct tm tm {};
    struct stat st {};
    ::stat(host("Some.File").c_str(), &st);
    const time_t t = st.st_mtime;
    // The packed value carries no time zone and is taken as local time, so the file's time must be
    // converted back the same way.
    localtime_r(&t, &tm);
    EXPECT_EQ(tm.tm_year + 1900, 2001);
    EXPECT_EQ(tm.tm_mday, 3);
    EXPECT_EQ(tm.tm_hour, 4);
    EXPECT_FALSE(changeCase("Some.File", 'l', 'u'));
    EXPECT_TRUE(exists("some.FILE"));
    // Together with the line above this shows a real rename, since the two spellings are different
    // names on a case-sensitive file system.
    EXPECT_FALSE(exists("Some.File"));
}

}  // namespace
