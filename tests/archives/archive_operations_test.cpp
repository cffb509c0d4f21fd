// The archive operations with the real archivers of each kind: extracting
// members, trees and tagged members, adding to new and existing archives,
// deleting, viewing and editing a member, moving, and archivers that fail
// or are missing.
#include "archive_ops_fixture.h"

#include <algorithm>
#include <cstring>

#include "archives/archiver_command.h"
#include "tree/tree_view.h"
#include "platform/private_dir.h"

namespace archive_ops_test {
namespace {

using Names = std::vector<std::string>;

// One archiver with the command that packs the sample files. The tests expect the same four files
// with the same contents from each row, so a new row must pack exactly these.
struct Kind {
    // Becomes the suffix of the test name, so it must be unique and hold only letters, digits and
    // underscores, as GoogleTest demands.
    const char* label;
    int type;
    const char* file;  // the archive made from src
    const char* make;  // run in src, writing ../<file>
    const char* program;
};

const Kind kinds[] = {
    {"zip", ARCHIVER_ZIP, "pack.zip", "zip -qr ../pack.zip a.txt lib 'with space'", "zip"},
    {"lha", ARCHIVER_LHARC, "pack.lzh", "lha a ../pack.lzh a.txt lib 'with space'", "lha"},
    {"arj", ARCHIVER_ARJ, "pack.arj", "arj a -y ../pack.arj a.txt lib/b.txt lib/sub/c.txt 'with space'",
     "arj"},
};

// Runs each test below once for every row of kinds, on an archive freshly packed from src.
class EachKind : public ArchiveOps, public ::testing::WithParamInterface<Kind> {
protected:
    void SetUp() override {
        ArchiveOps::SetUp();
        // A skip in SetUp keeps the test body from running. It comes after the base SetUp, as
        // TearDown still runs for a skipped test.
        if (!have(GetParam().program)) GTEST_SKIP() << GetParam().program << " is not installed";
        write("src/a.txt", "alpha\n");
        write("src/lib/b.txt", "beta\n");
        write("src/lib/sub/c.txt", "gamma\n");
        write("src/with space", "blank\n");
        sh("src", GetParam().make);
    }
    // Hands out a reference to a string in the fixture, which is why that string is mutable. Each
    // call assigns it the same value within a test.
    const std::string& file() const { return fileName = GetParam().file; }
    mutable std::string fileName;
};

TEST_P(EachKind, ExtractsAMemberATreeAndTaggedMembersIntoTheOtherPanel) {
    show(0, file());
    show(1, "out");
    cursorTo(0, "a.txt");
    // The source is the member under the cursor, as nothing is tagged. The last argument asks for
    // a move; false leaves the archive as it is.
    extractToDirectory(panels, 0, tree.sysPath("out").c_str(), false);
    EXPECT_EQ(read("out/a.txt"), "alpha\n");

    cursorTo(0, "lib");
    // A directory under the cursor comes with its whole tree and under its own name, unlike the
    // tagged members further down.
    extractToDirectory(panels, 0, tree.sysPath("out").c_str(), false);
    EXPECT_EQ(read("out/lib/b.txt"), "beta\n");
    EXPECT_EQ(read("out/lib/sub/c.txt"), "gamma\n");

    // Tagged members of a directory land without the directory's path.
    tree.dir("flat");
    show(0, file() + "\\lib");
    tag(0, {"b.txt", "sub"});
    extractToDirectory(panels, 0, tree.sysPath("flat").c_str(), false);
    EXPECT_EQ(read("flat/b.txt"), "beta\n");
    EXPECT_EQ(read("flat/sub/c.txt"), "gamma\n");
    // A successful run clears the tags.
    EXPECT_EQ(panels[0].taggedCount, 0);

    show(0, file());
    // The blank in the name must not split it into two arguments on the archiver's command line.
    cursorTo(0, "with space");
    extractToDirectory(panels, 0, tree.sysPath("flat").c_str(), false);
    EXPECT_EQ(read("flat/with space"), "blank\n");
    // The streamed operands are evaluated only if the check fails, and then there is a first
    // message to show.
    EXPECT_TRUE(errors.messages().empty()) << errors.messages()[0] << " " << errors.texts()[0];
    expectNoWorkDirectories("out");
    expectNoWorkDirectories("flat");
}

TEST_P(EachKind, AddsFilesAndADirectoryToAnExistingAndANewArchive) {
    write("more/new.txt", "new\n");
    write("more/docs/d.txt", "doc\n");
    show(0, "more");
    show(1, file());
    tag(0, {"new.txt", "docs"});
    // The tagged files of panel 0 go into the archive that panel 1 shows.
    addToArchive(panels, 0, false);
    const Names after = membersOf(file());
    EXPECT_NE(std::find(after.begin(), after.end(), "new.txt"), after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), "docs\\d.txt"), after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), "a.txt"), after.end());
    expectNoWorkDirectories("");

    // A new archive: the archiver adds its own extension.
    show(0, "more");
    tag(0, {"new.txt", "docs"});
    // Works from one panel and a name without extension; the type picks the archiver.
    ASSERT_EQ(makeArchive(panels[0], tree.sysPath("fresh").c_str(), GetParam().type), 0);
    // lha takes the name as it stands.
    std::string made = std::string("fresh") + std::strrchr(GetParam().file, '.');
    if (!exists(made)) made = "fresh";
    EXPECT_EQ(membersOf(made), (Names{"docs\\d.txt", "new.txt"}));
    EXPECT_TRUE(errors.messages().empty());
}

TEST_P(EachKind, DeletesMembersAndADirectory) {
    show(0, file());
    tag(0, {"a.txt", "lib"});
    deleteTakenMembers(panels[0]);
    // Tagging "lib" takes lib\b.txt and lib\sub\c.txt with it, so one of the four files is left.
    EXPECT_EQ(membersOf(file()), (Names{"with space"}));
    // The panel must still stand in the archive after its file was rewritten.
    ASSERT_NE(panels[0].archive, nullptr);
    EXPECT_FALSE(exists("pack.bak"));
    expectNoWorkDirectories("");
}

TEST_P(EachKind, AnEditedMemberGoesBackAndAnUnchangedOneRunsNoArchiver) {
    show(0, file() + "\\lib");
    Archive* a = static_cast<Archive*>(panels[0].archive);
    // The name is relative to the directory the archive shows, here "lib". The result is a path in
    // the program's own form, so toHost has to convert it before the standard library can open it.
    Estring copy = extractMember(*a, "b.txt");
    ASSERT_FALSE(copy.empty());
    std::string copyHost;
    sys::toHost(copy.c_str(), copyHost);
    EXPECT_EQ(archive_test::readFile(copyHost), "beta\n");
    // The directory that holds the copy, kept to see later whether it was removed.
    const std::string tempHost = copyHost.substr(0, copyHost.rfind('/'));

    // Unchanged: nothing is run.
    static int runs = 0;
    // The runner is a lambda without captures, so it can only count in a static. The reset is
    // needed because this body runs once for each kind in the same process.
    runs = 0;
    setArchiverRunner([](const ArchiverCommandLine&) { return ++runs, 0; });
    EXPECT_TRUE(updateMember(*a));
    EXPECT_EQ(runs, 0);
    // The runner is shared by all calls; null brings back the real one, which the steps below
    // need.
    setArchiverRunner(nullptr);

    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next call. The new text has 7 bytes against 5, so the size changes as well.
    std::ofstream(copyHost, std::ios::binary | std::ios::trunc) << "edited\n";
    // Taking out another member puts the edited one back first.
    show(0, file());
    // Fetched again, since showing another directory may have replaced the Archive.
    a = static_cast<Archive*>(panels[0].archive);
    // Asking for "a.txt" first writes the edited "b.txt" back and then removes the old temporary
    // directory, which the next check looks for.
    ASSERT_FALSE(extractMember(*a, "a.txt").empty());
    EXPECT_FALSE(std::filesystem::exists(tempHost));

    // Leaving the archive releases its temporary directory.
    std::string second;
    // Read before the panel leaves the archive, while a can still be used.
    sys::toHost(a->tempDir.c_str(), second);
    show(0, "out");
    EXPECT_FALSE(std::filesystem::exists(second));

    show(0, file() + "\\lib");
    cursorTo(0, "b.txt");
    extractToDirectory(panels, 0, tree.sysPath("out").c_str(), false);
    // Extracting afresh proves that the edit reached the archive and not just the temporary copy.
    EXPECT_EQ(read("out/b.txt"), "edited\n");
    EXPECT_TRUE(errors.messages().empty()) << errors.messages()[0];
}

TEST_P(EachKind, ExtractAndMoveTakesTheMembersOutOfTheArchive) {
    show(0, file());
    tag(0, {"a.txt", "with space"});
    // The last argument makes this a move: the tagged members are deleted from the archive once
    // they are extracted, and the untagged "lib" stays.
    extractToDirectory(panels, 0, tree.sysPath("out").c_str(), true);
    EXPECT_EQ(read("out/a.txt"), "alpha\n");
    EXPECT_EQ(read("out/with space"), "blank\n");
    EXPECT_EQ(membersOf(file()), (Names{"lib\\b.txt", "lib\\sub\\c.txt"}));
}

TEST_P(EachKind, TheSizeCountSumsADirectoryInsideTheArchive) {
    // Installs the function that sums directories inside archives. It is a global setting, so the
    // test takes it out again at its end.
    setArchiveDirectoryTotals(archiveDirectoryTotals);
    show(0, file());
    cursorTo(0, "lib");
    EXPECT_EQ(computeDirectorySizes(panels[0], true), 1);
    // "beta\n" has 5 bytes and "gamma\n" 6, which makes 11 over both levels of "lib".
    EXPECT_EQ(panels[0].entries[indexOf(0, "lib")]->size, 11u);
    uint64_t files = 0, directories = 0;
    EXPECT_EQ(directoryTotals(*static_cast<Archive*>(panels[0].archive), "lib", files, directories), 11u);
    EXPECT_EQ(files, 2u);
    // Only a lower bound: "sub" is there at the least.
    EXPECT_GE(directories, 1u);
    setArchiveDirectoryTotals(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Archivers, EachKind, ::testing::ValuesIn(kinds),
                         [](const ::testing::TestParamInfo<Kind>& i) { return std::string(i.param.label); });

TEST_F(ArchiveOps, ExtractsFromARarArchive) {
    const std::string sample = testdataDir() + "/archives/la_rar.rar";
    if (!std::filesystem::exists(sample)) GTEST_SKIP() << "the RAR samples are not there";
    if (!have("unrar-free")) GTEST_SKIP() << "unrar-free is not installed";
    // The test works on a copy, so trying to add cannot alter the sample.
    std::filesystem::copy_file(sample, host("s.rar"));
    show(0, "s.rar");
    tag(0, {"test.txt", "testdir"});
    extractToDirectory(panels, 0, tree.sysPath("out").c_str(), false);
    EXPECT_TRUE(exists("out/test.txt"));
    EXPECT_TRUE(exists("out/testdir/test.txt"));
    // unrar-free cannot write: adding says which program is missing.
    write("more/x.txt", "x");
    show(0, "more");
    show(1, "s.rar");
    cursorTo(0, "x.txt");
    addToArchive(panels, 0, false);
    // With rar installed the add may work, so the message is checked only where it is missing.
    if (!have("rar")) {
        ASSERT_FALSE(errors.messages().empty());
        EXPECT_EQ(errors.messages()[0], "Program not found");
        EXPECT_EQ(errors.texts()[0], "rar");
    }
}

TEST_F(ArchiveOps, AceArchivesCannotBeChanged) {
    const std::string sample = testdataDir() + "/archives/ace_onefile.ace";
    if (!std::filesystem::exists(sample)) GTEST_SKIP() << "the ACE samples are not there";
    std::filesystem::copy_file(sample, host("s.ace"));
    write("more/x.txt", "x");
    show(0, "more");
    show(1, "s.ace");
    cursorTo(0, "x.txt");
    addToArchive(panels, 0, false);
    ASSERT_EQ(errors.messages().size(), 1u);
    EXPECT_EQ(errors.messages()[0], "No archiver is set to add to ACE archives");
    show(0, "s.ace");
    panels[0].cursorRow = 1;
    deleteTakenMembers(panels[0]);
    // The recorder keeps the earlier message, so the refusal to delete is the second one.
    ASSERT_EQ(errors.messages().size(), 2u);
    EXPECT_EQ(errors.messages()[1], "No archiver is set to delete from ACE archives");
}

// A zip archive of two plain files. Many of the tests swap one command in the zip record for a
// small shell script, to make an archiver that fails or misbehaves in a known way.
class ZipOps : public ArchiveOps {
protected:
    void SetUp() override {
        ArchiveOps::SetUp();
        if (!have("zip") || !have("unzip")) GTEST_SKIP() << "zip and unzip are needed";
        write("src/a.txt", "alpha\n");
        write("src/b.txt", "beta\n");
        sh("src", "zip -q ../pack.zip a.txt b.txt");
    }
};

TEST_F(ZipOps, AFailingArchiverLeavesTheArchiveAsItWas) {
    const std::string before = read("pack.zip");
    // The words the program adds to the command become positional parameters of sh -c. The script
    // does not use them, so it fails the same way whatever it is asked to pack.
    archiverProgram(ARCHIVER_ZIP).Compress = "sh -c 'echo broken >&2; exit 3'";
    archiverProgram(ARCHIVER_ZIP).Delete = "sh -c 'exit 4'";
    write("more/x.txt", "x");
    show(0, "more");
    show(1, "pack.zip");
    cursorTo(0, "x.txt");
    // The add is asked for as a move, so deleting the source after a failed add would lose the
    // only copy.
    addToArchive(panels, 0, true);
    EXPECT_EQ(read("pack.zip"), before);
    EXPECT_TRUE(exists("more/x.txt")) << "a move whose add failed must keep the file";
    show(0, "pack.zip");
    cursorTo(0, "a.txt");
    deleteTakenMembers(panels[0]);
    EXPECT_EQ(read("pack.zip"), before);
    expectNoWorkDirectories("");

    // A failing extraction moves nothing and says so when a member was wanted.
    archiverProgram(ARCHIVER_ZIP).Extract = "sh -c 'exit 2'";
    Archive* a = static_cast<Archive*>(panels[0].archive);
    EXPECT_TRUE(extractMember(*a, "a.txt").empty());
    ASSERT_FALSE(errors.messages().empty());
    // The message names the program by the first word of its command, here "sh", and gives its
    // exit status.
    EXPECT_EQ(errors.messages().back(), "An error occurred extracting\nsh ended with exit status 2");
    EXPECT_NE(errors.texts().back().find("(2)"), std::string::npos);
    cursorTo(0, "a.txt");
    // Again as a move: as nothing was extracted, nothing may be deleted from the archive either.
    extractToDirectory(panels, 0, tree.sysPath("out").c_str(), true);
    EXPECT_FALSE(exists("out/a.txt"));
    EXPECT_EQ(read("pack.zip"), before);
    expectNoWorkDirectories("out");
}

TEST_F(ZipOps, MovingIntoTheArchiveDeletesTheFilesOnlyAfterTheAdd) {
    write("more/m.txt", "moved\n");
    write("more/md/n.txt", "nested\n");
    show(0, "more");
    show(1, "pack.zip");
    // "md" is a directory, so the move has to remove it together with the file inside.
    tag(0, {"m.txt", "md"});
    addToArchive(panels, 0, true);
    EXPECT_EQ(membersOf("pack.zip"), (Names{"a.txt", "b.txt", "m.txt", "md\\n.txt"}));
    EXPECT_FALSE(exists("more/m.txt"));
    EXPECT_FALSE(exists("more/md"));
    EXPECT_TRUE(errors.messages().empty());
}

// zip's list file holds a name a line; names with a carriage return or a
// line feed go on its command line instead, whole, and a move deletes them
// only once the archive holds them.
TEST_F(ZipOps, NamesWithLineBreaksReachTheArchiveWhole) {
    write("more/c\rr", "cr\n");
    write("more/l\nf", "lf\n");
    write("more/plain", "plain\n");
    show(0, "more");
    show(1, "pack.zip");
    // The panel shows a control character as "_", so the files are tagged by their shown names,
    // while the archive must end up with the real ones.
    tag(0, {"c_r", "l_f", "plain"});
    addToArchive(panels, 0, true);
    EXPECT_EQ(membersOf("pack.zip"), (Names{"a.txt", "b.txt", "c\rr", "l\nf", "plain"}));
    EXPECT_FALSE(exists("more/c\rr"));
    EXPECT_FALSE(exists("more/l\nf"));
    EXPECT_FALSE(exists("more/plain"));
    EXPECT_TRUE(errors.messages().empty());
}

TEST_F(ZipOps, AnEditThatCannotGoBackIsKeptAndItsPathShown) {
    const std::string before = read("pack.zip");
    show(0, "pack.zip");
    Archive* a = static_cast<Archive*>(panels[0].archive);
    const Estring copy = extractMember(*a, "a.txt");
    ASSERT_FALSE(copy.empty());
    std::string copyHost;
    sys::toHost(copy.c_str(), copyHost);
    std::ofstream(copyHost, std::ios::binary | std::ios::trunc) << "edited\n";
    // A member goes back into the archive through the Compress command, so failing this one makes
    // the update fail.
    archiverProgram(ARCHIVER_ZIP).Compress = "sh -c 'exit 5'";
    EXPECT_FALSE(updateMember(*a));
    ASSERT_GE(errors.messages().size(), 2u);
    EXPECT_EQ(errors.messages()[0], "An error occurred updating");
    EXPECT_EQ(errors.messages()[1], "The edited copy is kept in");
    // The path shown is the one extractMember returned, so the user can find the edited text.
    EXPECT_EQ(errors.texts()[1], std::string(copy.c_str()));
    // Leaving the archive keeps it too; the archive is as it was.
    show(0, "out");
    EXPECT_EQ(archive_test::readFile(copyHost), "edited\n");
    EXPECT_EQ(read("pack.zip"), before);
    // The program leaves this directory in place on purpose to keep the edit, so the test has to
    // remove it.
    sys::removeTree(copyHost.substr(0, copyHost.rfind('/')));
}

TEST_F(ZipOps, AMemberWithPatternCharactersIsTheOnlyOneDeletedOrExtracted) {
    write("w/a*", "star\n");
    write("w/ab", "plain\n");
    // The quotes keep the shell from expanding a*, so zip is given the name itself.
    sh("w", "zip -q ../w.zip 'a*' ab");
    show(0, "w.zip");
    cursorTo(0, "a*");
    extractToDirectory(panels, 0, tree.sysPath("out").c_str(), false);
    EXPECT_EQ(read("out/a*"), "star\n");
    // Read as a pattern, "a*" would match "ab" too, and both files would come out.
    EXPECT_FALSE(exists("out/ab"));
    cursorTo(0, "a*");
    deleteTakenMembers(panels[0]);
    EXPECT_EQ(membersOf("w.zip"), (Names{"ab"}));
}

// arj reads "*" and "?" in names as patterns; such members go by number.
TEST_F(ArchiveOps, ArjMembersWithPatternCharactersAreNamedByNumber) {
    if (!have("arj")) GTEST_SKIP() << "arj is needed";
    write("w/a*", "star\n");
    write("w/ab", "plain\n");
    write("w/d/x?", "q\n");
    write("w/d/xy", "xy\n");
    // The shell passes '*' on and arj expands it, with -r in the subdirectories too. Input from
    // /dev/null keeps arj from waiting for an answer.
    sh("w", "arj a -r -y ../w.arj '*' </dev/null");
    show(0, "w.arj");
    cursorTo(0, "a*");
    extractToDirectory(panels, 0, tree.sysPath("out").c_str(), false);
    EXPECT_EQ(read("out/a*"), "star\n");
    EXPECT_FALSE(exists("out/ab"));
    // Here the pattern character sits in a member below the chosen directory: "x?" would also
    // match "xy", so each file is checked for its own text.
    cursorTo(0, "d");
    extractToDirectory(panels, 0, tree.sysPath("out").c_str(), false);
    EXPECT_EQ(read("out/d/x?"), "q\n");
    EXPECT_EQ(read("out/d/xy"), "xy\n");
    const Estring copy = extractMember(*static_cast<Archive*>(panels[0].archive), "a*");
    std::string h;
    sys::toHost(copy.c_str(), h);
    EXPECT_EQ(archive_test::readFile(h), "star\n");
    cursorTo(0, "a*");
    deleteTakenMembers(panels[0]);
    // Deleting by pattern would have taken "ab" as well.
    EXPECT_EQ(membersOf("w.arj"), (Names{"ab", "d\\x?", "d\\xy"}));
    EXPECT_TRUE(errors.messages().empty()) << errors.messages()[0];
}

// arj's -r would find a named file in every subdirectory, and it reads "*"
// in a file name as a pattern.
TEST_F(ArchiveOps, ArjAddsOnlyTheNamedFiles) {
    if (!have("arj")) GTEST_SKIP() << "arj is needed";
    write("seed/x", "x\n");
    sh("seed", "arj a -y ../pack.arj x </dev/null");
    write("w/readme.txt", "top\n");
    write("w/sub/readme.txt", "deep\n");
    write("w/other/f", "f\n");
    write("w/a*", "star\n");
    write("w/ab", "ab\n");
    show(0, "w");
    show(1, "pack.arj");
    // "other" has to be entered for its file, while "sub", which holds a second readme.txt, is not
    // tagged and must stay out.
    tag(0, {"readme.txt", "other"});
    addToArchive(panels, 0, false);
    EXPECT_EQ(membersOf("pack.arj"), (Names{"other\\f", "readme.txt", "x"}));
    EXPECT_TRUE(errors.messages().empty()) << errors.messages()[0];
    cursorTo(0, "a_");  // how the panel shows "a*"
    addToArchive(panels, 0, false);
    ASSERT_FALSE(errors.messages().empty());
    // "a*" would bring in "ab" too, so the add is refused and the archive keeps its three members.
    EXPECT_EQ(errors.messages().back(), "Unable to name the file exactly");
    EXPECT_EQ(membersOf("pack.arj"), (Names{"other\\f", "readme.txt", "x"}));
}

TEST_F(ZipOps, UnzipWarningsCountAsSuccess) {
    // Exit code 1 of unzip is a warning; 2 is an error.
    archiverProgram(ARCHIVER_ZIP).Extract = "unzip -o";
    show(0, "pack.zip");
    // Static so that the runner, a lambda without captures, can read it. Changing it sets the exit
    // status of the next run.
    static int code = 1;
    setArchiverRunner([](const ArchiverCommandLine&) { return code; });
    int tolerated = 0;
    ArchiverCall call;
    call.command = "unzip -o";
    // This level returns the raw status and reports through tolerated the one that still counts as
    // success. runArchiver uses that to turn 1 into 0, and passes 2 on as a failure.
    EXPECT_EQ(runArchiverCall(call, tolerated), 1);
    EXPECT_EQ(tolerated, 1);
    cursorTo(0, "a.txt");
    code = 1;
    EXPECT_EQ(runArchiver(call, "", panels[0], archiverProgram(ARCHIVER_ZIP), true), 0);
    code = 2;
    EXPECT_EQ(runArchiver(call, "", panels[0], archiverProgram(ARCHIVER_ZIP), true), 2);
    setArchiverRunner(nullptr);
}

TEST_F(ZipOps, AnArchiverThatEndsWellWithoutTheMemberIsNotTakenForSuccess) {
    // The command "true" ignores its arguments and ends with 0, so only a look at the files can
    // tell that nothing was extracted.
    archiverProgram(ARCHIVER_ZIP).Extract = "true";
    show(0, "pack.zip");
    tag(0, {"a.txt", "b.txt"});
    extractToDirectory(panels, 0, tree.sysPath("out").c_str(), true);
    ASSERT_EQ(errors.messages().size(), 1u);
    EXPECT_EQ(errors.messages()[0], "The archiver did not extract");
    // The missing members are named together, separated by commas.
    EXPECT_EQ(errors.texts()[0], "a.txt, b.txt");
    EXPECT_EQ(membersOf("pack.zip"), (Names{"a.txt", "b.txt"}))
        << "a move must not delete what it did not get";
}

// An archiver that leaves a member of a directory short: after a run that
// wrote errors (jlha ends with 0 after "No space left on device") the short
// one never reaches its name, the rest of the directory does, and a move
// (F6) deletes nothing; after a clean run the sizes are trusted (a text
// conversion changes them).
TEST_F(ZipOps, AMemberLeftShortIsRemovedUnlessTheRunWasClean) {
    write("src/docs/whole.txt", "whole\n");
    write("src/docs/short.txt", "this one is cut\n");
    sh("src", "zip -qr ../docs.zip docs");
    // The single quote opened here is closed by the endings in rows. The "sh" after it becomes $0,
    // so the arguments the program adds begin at $1 and "$@" hands all of them to unzip. short.txt
    // then holds the 3 bytes "cut" instead of its 16.
    const std::string shorten = "sh -c 'unzip -qo \"$@\" && printf cut > docs/short.txt";
    struct Row {
        std::string extract;
        bool kept;
    };
    // Both scripts end with status 0. The first also writes to the error output, and that alone
    // decides whether the short file is dropped.
    const Row rows[] = {{shorten + " && echo disk full >&2' sh", false}, {shorten + "' sh", true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.extract);
        // Clears what the row before left behind, so that files and messages belong to this run
        // only.
        std::filesystem::remove_all(host("out/docs"));
        errors.messages().clear();
        errors.texts().clear();
        archiverProgram(ARCHIVER_ZIP).Extract = r.extract.c_str();
        show(0, "docs.zip");
        cursorTo(0, "docs");
        // The row that loses a file runs as a move, to show that the archive keeps all its
        // members; the clean one is a plain copy.
        extractToDirectory(panels, 0, tree.sysPath("out").c_str(), !r.kept);
        EXPECT_EQ(read("out/docs/whole.txt"), "whole\n");
        EXPECT_EQ(exists("out/docs/short.txt"), r.kept);
        expectNoWorkDirectories("out");
        if (r.kept) {
            EXPECT_TRUE(errors.messages().empty());
            continue;
        }
        EXPECT_EQ(membersOf("docs.zip"), (Names{"docs\\short.txt", "docs\\whole.txt"}));
        ASSERT_EQ(errors.messages().size(), 2u);
        // The status is 0, yet the run is reported as an error, with the archiver's own words
        // after it.
        EXPECT_EQ(errors.messages()[0], "An error occurred extracting\nsh ended with exit status 0:\ndisk full");
        EXPECT_EQ(errors.messages()[1], "The archiver did not extract");
        EXPECT_EQ(errors.texts()[1], "docs\\short.txt");
    }
}

TEST_F(ZipOps, AMissingArchiverIsNamed) {
    archiverProgram(ARCHIVER_ZIP).Extract = "no-such-unzipper -o";
    show(0, "pack.zip");
    cursorTo(0, "a.txt");
    extractToDirectory(panels, 0, tree.sysPath("out").c_str(), false);
    ASSERT_FALSE(errors.messages().empty());
    EXPECT_EQ(errors.messages()[0], "Program not found");
    // Only the program's name is given, without its options.
    EXPECT_EQ(errors.texts()[0], "no-such-unzipper");
    EXPECT_FALSE(exists("out/a.txt"));
    expectNoWorkDirectories("out");
}

TEST_F(ZipOps, ManyTaggedFilesGoInShortRunsOrOneListFile) {
    // Each name has 45 to 47 characters, so about 20 fit in a command line of 1020 and the 400
    // files need some 20 runs.
    for (int i = 0; i < 400; ++i) write("many/" + std::string(40, 'n') + std::to_string(i) + ".txt", "x");
    show(0, "many");
    static std::vector<ArchiverCommandLine> lines;
    lines.clear();
    // Keeps a copy of each command line and reports success. No archiver is started, so the
    // archive named below need not exist.
    setArchiverRunner([](const ArchiverCommandLine& l) { return lines.push_back(l), 0; });
    // A copy of the record: emptying the list-file switch forces the names onto the command line
    // and leaves the shared record alone.
    ArchiverProgram record = archiverProgram(ARCHIVER_ARJ);
    record.CompressListfileSwitch = "";
    ArchiverCall call;
    call.command = "arj a -r -y";
    call.archive = "/tmp/x.arj";
    call.names = NAMES_FILES;
    selectAll(panels[0], 1, 0);
    ASSERT_EQ(runArchiver(call, "", panels[0], record, false), 0);
    EXPECT_GT(lines.size(), 10u);
    size_t names = 0;
    for (const ArchiverCommandLine& l : lines) {
        size_t length = 0;
        for (const std::string& w : l.argv) length += w.size() + 1;
        // argv[0] may be a full path, so its length is replaced by that of "arj" to make the limit
        // independent of where arj is installed. Each word counts one more for its separator, and
        // 40 is slack.
        EXPECT_LT(length - l.argv[0].size() + std::strlen("arj"), 1020u + 40u);
        // The names follow the archive (arj's files go without -r).
        const auto archive = std::find(l.argv.begin(), l.argv.end(), std::string("/tmp/x.arj"));
        ASSERT_NE(archive, l.argv.end());
        // Counts the words after the archive; over all runs they must add up to 400, with no file
        // dropped or sent twice.
        names += static_cast<size_t>(l.argv.end() - archive - 1);
    }
    EXPECT_EQ(names, 400u);
    EXPECT_EQ(panels[0].taggedCount, 0);

    // With zip's list-file switch all go in one run.
    lines.clear();
    // The first run cleared the tags, so the same files are tagged again for the second.
    restoreSelection(panels[0]);
    call.command = "zip -r";
    ASSERT_EQ(runArchiver(call, "", panels[0], archiverProgram(ARCHIVER_ZIP), false), 0);
    ASSERT_EQ(lines.size(), 1u);
    // The list file is fed to zip's standard input with "<", which needs a shell, so the command
    // is in shellText and argv stays empty.
    EXPECT_TRUE(lines[0].argv.empty());
    EXPECT_NE(lines[0].shellText.find("-@ < "), std::string::npos);
    setArchiverRunner(nullptr);
}

}  // namespace
}  // namespace archive_ops_test
