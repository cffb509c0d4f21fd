// How archiver command lines are built: the settings' words and our
// arguments as separate arguments, names that cannot become options or
// patterns, the shell only where the settings ask for it, and the defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archives/archiver_command.h"
#include "foundation/config.h"
#include "panels/dir_entry.h"
#include "platform/process.h"

namespace {

using Words = std::vector<std::string>;

ArchiverPart name(const std::string& text, const std::string& pattern = "!") {
    ArchiverPart p;
    p.isName = true;
    p.text = text;
    p.pattern = pattern;
    return p;
}

// The arguments after the program.
Words argsOf(const ArchiverCommandLine& line) {
    // An empty argv, as a command line meant for the shell has, gives an empty list; skipping a
    // program word that is not there would step past the end.
    return Words(line.argv.begin() + (line.argv.empty() ? 0 : 1), line.argv.end());
}

bool have(const char* program) { return !sys::findOnPath(program).empty(); }

// The last case is the control: a name with no blank, percent sign or leading minus comes back
// without quotes.
TEST(ArchiverCommand, QuoteArgumentQuotesBlanksPercentAndLeadingMinus) {
    EXPECT_STREQ(quoteArgument("with space").c_str(), "\"with space\"");
    EXPECT_STREQ(quoteArgument("-minus").c_str(), "\"-minus\"");
    EXPECT_STREQ(quoteArgument("50%").c_str(), "\"50%\"");
    EXPECT_STREQ(quoteArgument("plain.txt").c_str(), "plain.txt");
}

// The specification is split at its blank and each piece yields one part, with "!" replaced by the
// directory prefix and the name: "!" gives lib\docs and "!\*" gives lib\docs\*.
TEST(ArchiverCommand, DirectorySpecGivesOneWordPerPart) {
    DirEntryBuffer buf{};
    DirEntry* e = &buf.entry;
    std::strcpy(e->name, "docs");
    e->attributes = 0x10;
    std::vector<std::string> words;
    for (const ArchiverPart& p : archiverArgument(*e, "lib\\", "! !\\*")) words.push_back(partWord(p));
    EXPECT_EQ(words, (Words{"lib\\docs", "lib\\docs\\*"}));
    // With the directory bit 0x10 cleared the entry is a plain file, so the same specification
    // yields one part, the name itself.
    e->attributes = 0;
    ASSERT_EQ(archiverArgument(*e, "", "! !\\*").size(), 1u);
    EXPECT_EQ(partWord(archiverArgument(*e, "", "! !\\*")[0]), "docs");
}

// One call is changed step by step, so each block inherits the archive and whatever settings the
// block before left in it.
TEST(ArchiverCommand, NamesStaySeparateArgumentsAndNeverOptions) {
    if (!have("zip") || !have("unzip")) GTEST_SKIP() << "zip and unzip are needed";
    ArchiverCall call;
    call.command = "zip -d";
    call.archive = "/tmp/a b.zip";
    call.parts = {name("x;$(touch y).txt"), name("-rf"), name("lib\\docs", "!\\*")};
    ArchiverCommandLine line = buildArchiverCommand(call);
    ASSERT_TRUE(line.found);
    EXPECT_TRUE(line.shellText.empty());
    // The "--" comes directly before the first name with a leading minus, not before all names.
    // The text $(touch y) stays literal because it is one argument and no shell reads it.
    // Backslashes in member names become slashes.
    EXPECT_EQ(argsOf(line), (Words{"-d", "/tmp/a b.zip", "x;$(touch y).txt", "--", "-rf", "lib/docs/*"}));
    call.parts = {name("a*b?[c]")};
    // For zip a backslash goes before each of *, ? and [; the closing bracket needs none once the
    // opening one is escaped.
    EXPECT_EQ(argsOf(buildArchiverCommand(call)).back(), "a\\*b\\?\\[c]");

    // unzip takes no "--": a leading minus and pattern characters are bracketed.
    call.command = "unzip -o";
    call.parts = {name("-d"), name("a*b?[c].txt"), name("lib", "!\\*")};
    line = buildArchiverCommand(call);
    EXPECT_EQ(argsOf(line), (Words{"-o", "/tmp/a b.zip", "[-]d", "a[*]b[?][[]c].txt", "lib/*"}));
    // The unzip line carries 1 here, while the zip -r line below must carry 0, so the value
    // follows the program and is not left over from the earlier call.
    EXPECT_EQ(line.tolerated, 1);

    // Files on disk are named "./-name".
    call.command = "zip -r";
    // From here the parts name files on disk. The leading "./" already keeps the minus from being
    // read as an option, so no "--" is expected.
    call.names = NAMES_FILES;
    call.parts = {name("-minus")};
    line = buildArchiverCommand(call);
    EXPECT_EQ(argsOf(line).back(), "./-minus");
    EXPECT_EQ(line.tolerated, 0);
}

// The "<" works only in a shell, so the command comes back as shellText and argv stays empty. The
// program path, the archive and the list file are quoted one by one, which keeps the apostrophe
// and the $(x) literal.
TEST(ArchiverCommand, ARedirectionInTheSettingsRunsThroughTheShellWithOurWordsQuoted) {
    if (!have("zip")) GTEST_SKIP() << "zip is needed";
    ArchiverCall call;
    call.command = "zip -r";
    call.archive = "/tmp/it's.zip";
    ArchiverPart sw;
    sw.text = "-@ < ";
    // This marks text from the settings, which is passed on unquoted; quoting it would turn the
    // redirection into an ordinary word. The expected text has two blanks after "<": one ends this
    // text, the other joins the next word.
    sw.ours = false;
    ArchiverPart list;
    list.text = "/tmp/list $(x)";
    call.parts = {sw, list};
    const ArchiverCommandLine line = buildArchiverCommand(call);
    EXPECT_TRUE(line.argv.empty());
    EXPECT_EQ(line.shellText, sys::quoteForShell(sys::findOnPath("zip")) + " -r " +
                                  sys::quoteForShell("/tmp/it's.zip") + " -@ <  " +
                                  sys::quoteForShell("/tmp/list $(x)"));
}

TEST(ArchiverCommand, AGluedListFileFollowsItsSwitchInOneArgument) {
    if (!have("arj")) GTEST_SKIP() << "arj is needed";
    ArchiverCall call;
    call.command = "arj a -r -y";
    call.archive = "/tmp/x.arj";
    ArchiverPart sw;
    sw.text = "!";
    sw.ours = false;
    ArchiverPart list;
    list.text = "/tmp/l st";
    // A glued part is appended to the part before it: "!" and "/tmp/l st" become the single
    // argument "!/tmp/l st", and the blank in the path does not split it.
    list.glued = true;
    call.parts = {sw, list};
    const ArchiverCommandLine line = buildArchiverCommand(call);
    EXPECT_EQ(argsOf(line), (Words{"a", "-r", "-y", "/tmp/x.arj", "!/tmp/l st"}));
}

TEST(ArchiverCommand, AMissingProgramIsNotFound) {
    ArchiverCall call;
    call.command = "no-such-archiver-here x";
    const ArchiverCommandLine line = buildArchiverCommand(call);
    EXPECT_FALSE(line.found);
    // The program word is kept although the search failed, without the "x" that followed it.
    EXPECT_EQ(line.program, "no-such-archiver-here");
}

TEST(ArchiverCommand, DefaultsNameTheDebianArchiversAndLeaveAceReadOnly) {
    // Settings changed by an earlier test in the same process would otherwise show up here in
    // place of the defaults.
    resetConfig();
    EXPECT_STREQ(archiverProgram(ARCHIVER_ZIP).Extract.c_str(), "unzip -o");
    EXPECT_STREQ(archiverProgram(ARCHIVER_ZIP).Compress.c_str(), "zip -r");
    EXPECT_STREQ(archiverProgram(ARCHIVER_RAR).Extract.c_str(), "unrar-free -x -f");
    EXPECT_STREQ(archiverProgram(ARCHIVER_LHARC).Extract.c_str(), "lha x");
    EXPECT_STREQ(archiverProgram(ARCHIVER_ARJ).Compress.c_str(), "arj a -r -y");
    EXPECT_STREQ(archiverProgram(ARCHIVER_ACE).Extract.c_str(), "unace x -y");
    EXPECT_TRUE(archiverProgram(ARCHIVER_ACE).Compress.empty());
    EXPECT_TRUE(archiverProgram(ARCHIVER_ACE).Delete.empty());
}

}  // namespace

namespace {

// What an archiver wrote, as a failure message shows its last lines: the
// state a terminal would have been left in, no control bytes, no blank
// lines.
TEST(ArchiverCommand, LastOutputLinesAreWhatTheTerminalWouldHaveShown) {
    // The count is an upper limit: output with fewer non-blank lines gives just those, and empty
    // output gives an empty list.
    struct Row {
        std::string output;
        size_t count;
        Words lines;
    };
    // A backspace removes the character before it. In the arj row five of them take back the
    // blanks and five more take back "   0%", which leaves "Extracting big.bin" followed by "
    // 49%". In the café row two backspaces remove the two-byte é and the f, so X follows "ca". A
    // carriage return at the very end does not erase the line, so "20%" remains.
    const Row rows[] = {
        {"Archive:  p.zip\n  inflating: a.bin   \n  inflating: big.bin\n", 2, {"inflating: a.bin", "inflating: big.bin"}},
        {"one\r\n\r\ntwo\r\n\n\n", 5, {"one", "two"}},
        // arj's percentages backspace over each other; a carriage return
        // starts the line again.
        {"Extracting big.bin     \b\b\b\b\b   0%\b\b\b\b\b  49%\nCan't write file. Disk full?\n", 2,
         {"Extracting big.bin  49%", "Can't write file. Disk full?"}},
        {"  10%\r  20%\r", 1, {"20%"}},
        {"\x1b[1mbold\x1b[0m\ttab\x07\n", 1, {"bold tab"}},
        {"caf\xc3\xa9\b\bX\n", 1, {"caX"}},
        {"no line end", 3, {"no line end"}},
        {"", 3, {}},
    };
    for (const Row& r : rows) EXPECT_EQ(lastOutputLines(r.output, r.count), r.lines) << r.output;
}

TEST(ArchiverCommand, AFailureSaysHowTheArchiverEndedAndWhatItWroteLast) {
    ArchiverCall call;
    call.command = "/usr/bin/unzip -o";
    // Without a watched run there is no output to quote, so the text is one line without a colon.
    // The program is named without its directory and options.
    EXPECT_EQ(archiverFailureText(call, 9), "unzip ended with exit status 9");
    sys::WatchedRun run;
    // The call holds a pointer to run, so the later changes to run.out, run.err and run.signal are
    // seen without setting it again.
    call.watched = &run;
    run.out = "Archive:  p.zip\n  inflating: a.bin\n  inflating: big.bin\n";
    run.err = "\nbig.bin:  write error (disk full?).  Continue? (y/n/^C) \nwarning:  big.bin is probably truncated\n";
    EXPECT_EQ(archiverFailureText(call, 50),
              "unzip ended with exit status 50:\nArchive:  p.zip\ninflating: a.bin\ninflating: big.bin\n"
              "big.bin:  write error (disk full?).  Continue? (y/n/^C)\nwarning:  big.bin is probably truncated");
    // At most six lines, the errors' last four among them.
    run.out = "1\n2\n3\n4\n5\n6\n7\n";
    // Five error lines are cut to e2 to e5, which leaves two of the six places for the normal
    // output, so 6 and 7 are shown.
    run.err = "e1\ne2\ne3\ne4\ne5\n";
    EXPECT_EQ(archiverFailureText(call, 2), "unzip ended with exit status 2:\n6\n7\ne2\ne3\ne4\ne5");
    run.out.clear();
    run.err.clear();
    // A signal takes the place of the exit status, so the -1 passed below does not appear in the
    // text.
    run.signal = 9;
    EXPECT_EQ(archiverFailureText(call, -1), "unzip was ended by signal 9 (Killed)");
}

}  // namespace
