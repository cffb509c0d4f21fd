/*
 * Runs the history file through its life: additions append lines, loading turns lines back into
 * lists, and loading a file with too many command lines compacts it. The tests either write raw
 * bytes and load them, or add entries and look at the bytes, comparing the file with the lists in
 * memory. Those lists are shared by the whole process, so a test that wants to see what the file
 * alone yields must call resetHistories() before loadHistory(). A command is stored as a bare
 * line, a field entry as list number, mark and text; directories stay in memory.
 */
#include <random>

#include "dialogs/field_histories.h"
#include "history_fixture.h"
#include "tree/history_file.h"

namespace {

using Strings = std::vector<std::string>;
// A string rather than a char, because adding a char to a literal would move a pointer instead of
// joining texts.
const std::string M(1, char(25));  // between list number and text

using HistoryFileTest = HistoryTest;

// Blanks in front of a command are dropped, and a command of blanks alone leaves no trace. The
// same goes for an empty field text and for list 12, which does not exist.
TEST_F(HistoryFileTest, AdditionsAreAppendedAndReadBack) {
    addCommandHistory("dir", false);
    addCommandHistory(" \tcopy a b", false);
    addFieldHistory("*.txt", 2, false);
    addFieldHistory("C:\\target", 10, false);
    addFieldHistory("no list", 12, false);
    addFieldHistory("", 3, false);
    addCommandHistory("   ", false);
    EXPECT_EQ(historyBytes(), "dir\r\ncopy a b\r\n2" + M + "*.txt\r\n10" + M + "C:\\target\r\n");

    // Without emptying the lists first, the entries added above would still be there and the load
    // would prove nothing.
    resetHistories();
    loadHistory();
    EXPECT_EQ(entries(histories().commands), (Strings{"dir", "copy a b"}));
    EXPECT_EQ(entries(*fieldHistory(2)), (Strings{"*.txt"}));
    EXPECT_EQ(entries(*fieldHistory(10)), (Strings{"C:\\target"}));
    EXPECT_EQ(historyBytes(), "dir\r\ncopy a b\r\n2" + M + "*.txt\r\n10" + M + "C:\\target\r\n")
        << "loading writes nothing";
}

TEST_F(HistoryFileTest, RepeatsKeepOneEntryAtTheEnd) {
    addCommandHistory("make", false);
    addCommandHistory("ls", false);
    addCommandHistory("make", false);
    addCommandHistory("MAKE", false);  // commands compare exactly
    // The second "make" removes the first and goes to the end, behind "ls"; "MAKE" is a different
    // command and gets its own entry.
    EXPECT_EQ(entries(histories().commands), (Strings{"ls", "make", "MAKE"}));
    addFieldHistory("Foo", 4, false);
    addFieldHistory("bar", 4, false);
    addFieldHistory("foo", 4, false);  // fields ignore case
    // The newer spelling wins: "foo" replaces "Foo" and moves behind "bar". Loading applies the
    // same rules, as the second half checks.
    EXPECT_EQ(entries(*fieldHistory(4)), (Strings{"bar", "foo"}));

    resetHistories();
    loadHistory();
    EXPECT_EQ(entries(histories().commands), (Strings{"ls", "make", "MAKE"}));
    EXPECT_EQ(entries(*fieldHistory(4)), (Strings{"bar", "foo"}));
}

TEST_F(HistoryFileTest, LinesAreTakenApartByTheMarkAtPositionOneOrTwo) {
    // A mark at position 1 or 2 makes the line a field entry for good: if what stands before it is
    // no valid list number, the line is dropped and does not become a command. The first mark
    // decides, so a second one belongs to the text.
    writeHistory("7" + M + "filter\r\n"            // list 7
                 "12" + M + "ignored\r\n"          // no such list
                 "99" + M + "ignored\r\n"
                 "a" + M + "no number\r\n"         // marked, but no number
                 + M + "mark first\r\n"            // position 0: a command line
                 "5" + M + M + "x\r\n"             // list 5, text starts with the mark
                 "abc" + M + "late mark\r\n"       // position 3: a command line
                 "  indented\r\n"
                 "\r\n"                            // empty: nothing
                 "lf only\n"
                 "last without line end");
    loadHistory();
    EXPECT_EQ(entries(histories().commands),
              (Strings{M + "mark first", "abc" + M + "late mark", "indented", "lf only", "last without line end"}));
    EXPECT_EQ(entries(*fieldHistory(7)), (Strings{"filter"}));
    EXPECT_EQ(entries(*fieldHistory(5)), (Strings{M + "x"}));
    // The remaining lists must stay empty. This would show a number cut short, such as 99 landing
    // in list 9 or 12 in list 1.
    for (int n : {0, 1, 2, 3, 4, 6, 8, 9, 10}) EXPECT_EQ(fieldHistory(n)->count, 0) << n;
}

TEST_F(HistoryFileTest, MoreThan500CommandLinesCompactTheFile) {
    std::string file;
    // This writes 501 command lines, cmd0 to cmd500, one more than the file may hold before
    // loading compacts it.
    for (int i = 0; i <= 500; ++i) file += "cmd" + std::to_string(i) + "\r\n";
    for (int i = 0; i < 25; ++i) file += "0" + M + "s" + std::to_string(i) + "\r\n";
    for (int i = 0; i < 3; ++i) file += "10" + M + "t" + std::to_string(i) + "\r\n";
    file += "12" + M + "dropped\r\n";
    writeHistory(file);
    // The compacted file replaces the old one by rename, never rewriting it in
    // place: a second name of the old file still holds all of it.
    std::filesystem::create_hard_link(historyHost(), host / "old.hst");
    loadHistory();
    // The old file is intact under its second name, and the history file has a single link because
    // it is a new file. Rewriting in place would have changed old.hst too and left the link count
    // at 2.
    EXPECT_EQ(std::filesystem::file_size(host / "old.hst"), file.size());
    EXPECT_EQ(std::filesystem::hard_link_count(historyHost()), 1u);

    ASSERT_EQ(histories().commands.count, 500);
    EXPECT_STREQ(historyEntry(histories().commands, 0), "cmd1");
    // Compacting writes the commands first and then the field lists by number. The last 500
    // commands remain, so cmd0 goes. Of a field list the last 20 entries remain: from 25 in list 0
    // that is s5 to s24, while the three of list 10 all stay. The line for list 12 is not carried
    // over.
    std::string expected;
    for (int i = 1; i <= 500; ++i) expected += "cmd" + std::to_string(i) + "\r\n";
    for (int i = 5; i < 25; ++i) expected += "0" + M + "s" + std::to_string(i) + "\r\n";
    for (int i = 0; i < 3; ++i) expected += "10" + M + "t" + std::to_string(i) + "\r\n";
    EXPECT_EQ(historyBytes(), expected);
    EXPECT_EQ(fieldHistory(0)->count, 25) << "the lists in memory keep what was read";

    // Appending goes on after the compacted contents.
    addCommandHistory("new", false);
    EXPECT_EQ(historyBytes(), expected + "new\r\n");
}

// Exactly 500 command lines are still within the limit. The 30 field lines do not count towards
// it, even though compaction would cut that list to 20, so the file keeps its bytes while the
// commands shrink to 250 different ones in memory.
TEST_F(HistoryFileTest, FiveHundredCommandLinesLeaveTheFileAlone) {
    std::string file;
    for (int i = 0; i < 500; ++i) file += "cmd" + std::to_string(i % 250) + "\r\n";
    for (int i = 0; i < 30; ++i) file += "3" + M + "c" + std::to_string(i) + "\r\n";
    writeHistory(file);
    loadHistory();
    EXPECT_EQ(histories().commands.count, 250);
    EXPECT_EQ(historyBytes(), file);
}

// The limit counts lines read, not entries kept: 600 equal lines give one entry in memory, yet the
// file is compacted down to that one line.
TEST_F(HistoryFileTest, DuplicateLinesStillCountTowardsCompaction) {
    std::string file;
    for (int i = 0; i < 600; ++i) file += "same\r\n";
    writeHistory(file);
    loadHistory();
    EXPECT_EQ(entries(histories().commands), (Strings{"same"}));
    EXPECT_EQ(historyBytes(), "same\r\n");
}

TEST_F(HistoryFileTest, LineBreaksInsideATextStayOneLine) {
    addCommandHistory("echo a\r\nb", false);
    addFieldHistory("x\ny", 1, false);
    // A raw line break would split the entry in two on the next load. CR and LF each become a
    // space, so "\r\n" leaves two.
    EXPECT_EQ(historyBytes(), "echo a  b\r\n1" + M + "x y\r\n");
    EXPECT_STREQ(historyEntry(histories().commands, 0), "echo a\r\nb") << "memory keeps the text";
}

TEST_F(HistoryFileTest, AFileThatCannotBeOpenedIsNeitherReadNorWritten) {
    loadHistory();  // missing: nothing, no file created
    EXPECT_FALSE(std::filesystem::exists(historyHost()));
    EXPECT_EQ(histories().commands.count, 0);

    std::filesystem::create_directory(historyHost());  // a directory in its place
    // A directory cannot be opened as a file, so both reading and appending fail. The command must
    // still reach the list in memory.
    loadHistory();
    addCommandHistory("dir", false);
    EXPECT_EQ(entries(histories().commands), (Strings{"dir"}));
    std::filesystem::remove(historyHost());

    // Moves the history file into a directory that does not exist. Adding an entry must not create
    // that directory.
    setIniFileOverride((sysPath("gone/dir") + "\\vn.ini").c_str());
    addFieldHistory("x", 1, false);
    EXPECT_EQ(entries(*fieldHistory(1)), (Strings{"x"}));
    EXPECT_FALSE(std::filesystem::exists(host / "gone"));
}

TEST_F(HistoryFileTest, OverlongAndBinaryLinesDoNotBreakLoading) {
    // A line longer than 4096 bytes comes in pieces; NUL bytes end a text.
    std::string file = std::string(5000, 'x') + "\r\n";
    // The NUL is added as a char of its own; inside a literal it would end the text when converted
    // to a string, and "hidden" would not reach the file.
    file += std::string("nul") + '\0' + "hidden\r\n";
    file += "9" + M + std::string(4200, 'y') + "\r\n";
    file += std::string(1, '\x1a');
    writeHistory(file);
    loadHistory();
    Strings got = entries(histories().commands);
    // At least three, because the test leaves open what becomes of the rest of the overlong line
    // for list 9 and of the final byte. The 5000 x arrive as pieces of 4096 and 904.
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[0], std::string(4096, 'x'));
    EXPECT_EQ(got[1], std::string(904, 'x'));
    EXPECT_EQ(got[2], "nul");
    EXPECT_EQ(fieldHistory(9)->count, 1);
}

TEST_F(HistoryFileTest, RandomBytesNeverCrash) {
    std::mt19937 rng(11);
    // Even rounds draw from these bytes, which are digits, the mark, line ends, blanks and NUL, so
    // lines that almost have the right form are frequent. Odd rounds use arbitrary bytes. The
    // fixed seed repeats the same files on every run.
    const char alphabet[] = {'0', '1', '2', '9', 25, '\r', '\n', 'a', ' ', '\t', 0, '\x7f', '\xff'};
    for (int round = 0; round < 150; ++round) {
        std::string file;
        size_t n = rng() % 3000;
        for (size_t i = 0; i < n; ++i)
            file += round % 2 ? char(rng()) : alphabet[rng() % sizeof alphabet];
        writeHistory(file);
        resetHistories();
        loadHistory();
        // Whatever the bytes were, no field list may hold an empty text.
        for (int k = 0; k < FIELD_HISTORY_COUNT; ++k)
            for (int32_t i = 0; i < fieldHistory(k)->count; ++i) EXPECT_NE(historyEntry(*fieldHistory(k), i)[0], 0);
    }
}

TEST_F(HistoryFileTest, DirectoryHistoryHoldsAHundredWithoutRepeats) {
    // Of d0 to d104 the last hundred remain, so d5 is the oldest and d50 stands at index 45.
    // Adding d50 again moves it to index 99 and lets d51 slide into its place. The other spelling
    // is one entry too many and pushes out d5.
    for (int i = 0; i < 105; ++i) addDirectoryHistory(("C:\\d" + std::to_string(i)).c_str());
    EstringStore& dirs = histories().directories;
    ASSERT_EQ(dirs.count, 100);
    EXPECT_STREQ(historyEntry(dirs, 0), "C:\\d5");
    addDirectoryHistory("C:\\d50");
    EXPECT_EQ(dirs.count, 100);
    EXPECT_STREQ(historyEntry(dirs, 99), "C:\\d50");
    EXPECT_STREQ(historyEntry(dirs, 45), "C:\\d51");
    addDirectoryHistory("c:\\D50");  // exact compare: another entry
    EXPECT_STREQ(historyEntry(dirs, 0), "C:\\d6");

    // Dropping works on the last entry alone and just when the text matches it, so a path further
    // up the list survives.
    dropNewestDirectoryHistory("C:\\d50");  // not the newest: stays
    EXPECT_EQ(dirs.count, 100);
    dropNewestDirectoryHistory("c:\\D50");
    EXPECT_EQ(dirs.count, 99);
    EXPECT_STREQ(historyEntry(dirs, 98), "C:\\d50");
    EXPECT_FALSE(std::filesystem::exists(historyHost())) << "the directory history lives for one run";
}

}  // namespace
