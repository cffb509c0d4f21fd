// Archive operations in a real terminal with zip and unzip: F5 out of an
// archive panel and into one, F8 on a member, Ctrl-PgDn into an archive
// inside an archive and Ctrl-PgUp back out, F10 in the Extract dialog, and
// Shift-F7 making each kind of archive.
#include <chrono>
#include <fstream>
#include <thread>

#include "e2e/vn_session.h"

using e2e::VnSession;

namespace {

// `command -v` is built into the shell, so it runs through sh; exit status 0 means the program was
// found. The name goes into the command text unquoted and so must be a plain word.
bool have(const char* program) {
    return e2e::runProgram({"sh", "-c", std::string("command -v ") + program}) == 0;
}

class ArchiveOpsE2E : public ::testing::Test {
protected:
    // GTEST_SKIP here also keeps the test body from running. Every test starts with a pack.zip
    // holding readme.txt (33 bytes), zeta.bin (4) and docs/guide.txt (120), and with an empty out
    // directory; the tests below compare against these names and sizes.
    void SetUp() override {
        if (!have("zip") || !have("unzip")) GTEST_SKIP() << "zip and unzip are needed";
        e2e::writeFile(s.work / "tree" / "readme.txt", 33);
        e2e::writeFile(s.work / "tree" / "zeta.bin", 4);
        e2e::writeFile(s.work / "tree" / "docs" / "guide.txt", 120);
        zip(s.work / "tree", s.work / "pack.zip", {"readme.txt", "zeta.bin", "docs"});
        e2e::fs::create_directories(s.work / "out");
    }
    // The shell takes `dir` as $0 and "x" as $1, which `shift` drops, so "$@" is the archive
    // followed by the names. Because of the `cd`, members are stored relative to `dir`, and the
    // archive's path must still be valid from there. With -r a name such as "docs" brings its
    // whole tree.
    void zip(const e2e::fs::path& dir, const e2e::fs::path& archive, const std::vector<std::string>& names) {
        std::vector<std::string> cmd = {"sh",         "-c", "cd \"$0\" && shift && zip -qr \"$@\"",
                                        dir.string(), "x",  archive.string()};
        cmd.insert(cmd.end(), names.begin(), names.end());
        ASSERT_EQ(e2e::runProgram(cmd), 0);
    }
    // The cursor onto `name`, from the top; each key waits for its effect, so
    // no key is judged by a screen drawn before it.
    void cursorTo(const std::string& name) {
        // Starting from Home makes the result independent of where the last command left the
        // cursor. Row 21 shows the entry under the cursor, and the frame character before the name
        // ties the match to the name's beginning.
        s.keys({"Home"});
        ASSERT_TRUE(s.waitRow(21, "\u2551.."));
        ASSERT_TRUE(s.stepUntilRow(21, "\u2551" + name, "Down", 12)) << "no entry " << name;
    }
    // Looks every 50 ms, the first time at once, so even `ms` 0 gives one check. With `present`
    // false it waits for the path to disappear. Only existence is tested, not size or content.
    bool waitForFile(const e2e::fs::path& p, bool present = true, int ms = VnSession::defaultWaitMs) {
        for (int waited = 0; waited <= ms; waited += 50) {
            if (e2e::fs::exists(p) == present) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // `unzip -Z1` prints one member name a line, with its path inside the archive. The exit status
    // is ignored, so a listing that failed merely lacks the names; callers that expect a name to
    // be gone therefore also check that another one is still there.
    std::string listing(const e2e::fs::path& archive) {
        std::string out;
        e2e::runProgram({"unzip", "-Z1", archive.string()}, &out);
        return out;
    }
    // GoogleTest builds a new fixture for each test, so no session or changed archive carries over
    // to the next. Settings and environment have to be in place before start().
    VnSession s;
};

}  // namespace

// One session does all three steps. zeta.bin is never extracted to out, so once it is deleted from
// the archive its name has no reason to remain in either panel, which the last wait relies on.
TEST_F(ArchiveOpsE2E, F5OutOfAnArchivePanelAndF8OnAMember) {
    ASSERT_TRUE(
        s.start(80, 25, {"/l", e2e::systemPath(s.work / "pack.zip"), "/r", e2e::systemPath(s.work / "out")}));
    ASSERT_TRUE(s.waitFor("10Quit"));
    // The blank after the backslash means the archive's top level: a path such as pack.zip\docs
    // would not match.
    ASSERT_TRUE(s.waitFor("pack.zip\\ ")) << s.screen();
    cursorTo("readme.txt");
    s.keys({"F5"});
    ASSERT_TRUE(s.waitFor("Extract \"readme.txt\" to")) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(waitForFile(s.work / "out" / "readme.txt")) << s.screen();
    EXPECT_EQ(e2e::fs::file_size(s.work / "out" / "readme.txt"), 33u);

    // A directory with its tree.
    cursorTo("docs");
    s.keys({"F5"});
    ASSERT_TRUE(s.waitFor("Extract \"docs\" to")) << s.screen();
    s.keys({"Enter"});
    // guide.txt must arrive below out/docs, which shows that the directory was extracted with its
    // structure.
    ASSERT_TRUE(waitForFile(s.work / "out" / "docs" / "guide.txt")) << s.screen();

    cursorTo("zeta.bin");
    s.keys({"F8"});
    ASSERT_TRUE(s.waitFor("Do you wish to delete")) << s.screen();
    s.keys({"Enter"});
    // The dialog closing does not tell when the archive has been rewritten, so the archive itself
    // is polled, up to 400 times with 50 ms between. On a timeout the loop just ends and the check
    // after it fails.
    for (int i = 0; i < 400 && listing(s.work / "pack.zip").find("zeta.bin") != std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(listing(s.work / "pack.zip").find("zeta.bin"), std::string::npos);
    // An unreadable archive would also list no zeta.bin; finding readme.txt rules that out.
    EXPECT_NE(listing(s.work / "pack.zip").find("readme.txt"), std::string::npos);
    ASSERT_TRUE(s.waitUntil([](const std::string& sc) { return sc.find("zeta.bin") == std::string::npos; },
                            "zeta.bin gone from the panel"))
        << s.screen();
}

// F8 on a tagged member asks the Delete command's two questions: Cancel on
// the second keeps the member, OK on both deletes it from the archive.
TEST_F(ArchiveOpsE2E, F8OnATaggedMemberAsksBothQuestions) {
    ASSERT_TRUE(s.start(80, 25, {"/l", e2e::systemPath(s.work / "pack.zip")}));
    ASSERT_TRUE(s.waitFor("pack.zip\\ ")) << s.screen();
    cursorTo("zeta.bin");
    s.keys({"IC"});
    ASSERT_TRUE(s.waitFor("1 selected file"));
    // The first round cancels at the second question, the next confirms it. The member has to
    // survive the first round still tagged, or the second F8 would not report one selected file
    // again.
    for (const char* second : {"Escape", "Enter"}) {
        s.keys({"F8"});
        ASSERT_TRUE(s.waitFor("You have selected 1 file ")) << s.screen();
        EXPECT_NE(s.screen().find("Delete?"), std::string::npos) << s.screen();
        s.keys({"Enter"});
        ASSERT_TRUE(s.waitFor("You are deleting 1 selected files from")) << s.screen();
        s.keys({second});
        // The box must be gone before the next F8, so that the next round does not match text left
        // from this one.
        ASSERT_TRUE(s.waitGone("You are deleting"));
    }
    for (int i = 0; i < 400 && listing(s.work / "pack.zip").find("zeta.bin") != std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(listing(s.work / "pack.zip").find("zeta.bin"), std::string::npos);
    EXPECT_NE(listing(s.work / "pack.zip").find("readme.txt"), std::string::npos);
}

// The Confirmations bits hold in an archive panel too: with the first
// question off, F8 on a tagged member goes straight to the second.
TEST_F(ArchiveOpsE2E, F8InAnArchiveFollowsTheConfirmationsSetting) {
    // Written before start(), so that vn finds the setting when it comes up.
    s.writeIni("Confirmations=1\r\n");
    ASSERT_TRUE(s.start(80, 25, {"/l", e2e::systemPath(s.work / "pack.zip")}));
    ASSERT_TRUE(s.waitFor("pack.zip\\ ")) << s.screen();
    cursorTo("readme.txt");
    s.keys({"IC"});
    ASSERT_TRUE(s.waitFor("1 selected file"));
    s.keys({"F8"});
    ASSERT_TRUE(s.waitFor("You are deleting 1 selected files from")) << s.screen();
    // Looked for only once the second question is up: had the first been asked, vn would still be
    // waiting there and the wait above would have failed.
    EXPECT_EQ(s.screen().find("You have selected"), std::string::npos) << s.screen();
    s.keys({"Enter"});
    for (int i = 0; i < 400 && listing(s.work / "pack.zip").find("readme.txt") != std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(listing(s.work / "pack.zip").find("readme.txt"), std::string::npos);
    EXPECT_NE(listing(s.work / "pack.zip").find("zeta.bin"), std::string::npos);
}

TEST_F(ArchiveOpsE2E, F5IntoAnArchivePanel) {
    e2e::writeFile(s.work / "out" / "added.txt", 21);
    ASSERT_TRUE(
        s.start(80, 25, {"/l", e2e::systemPath(s.work / "out"), "/r", e2e::systemPath(s.work / "pack.zip")}));
    ASSERT_TRUE(s.waitFor("10Quit"));
    cursorTo("added.txt");
    s.keys({"F5"});
    ASSERT_TRUE(s.waitFor("Compress \"added.txt\" to")) << s.screen();
    s.keys({"Enter"});
    // The opposite of the deletion loops: it goes on while the name is still missing from the
    // archive.
    for (int i = 0; i < 400 && listing(s.work / "pack.zip").find("added.txt") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(listing(s.work / "pack.zip").find("added.txt"), std::string::npos);
    // The archive panel lists it after the change.
    ASSERT_TRUE(s.waitUntil(
        [](const std::string& sc) {
            size_t first = sc.find("added.txt");
            return first != std::string::npos && sc.find("added.txt", first + 1) != std::string::npos;
        },
        "added.txt in both panels"))
        << s.screen();
}

TEST_F(ArchiveOpsE2E, CtrlPgDnIntoANestedArchiveAndBackOut) {
    e2e::fs::create_directories(s.work / "wrap");
    // inner.zip is a copy of pack.zip, so readme.txt showing up later proves that the inner
    // archive's members are listed. outer.zip itself holds inner.zip alone.
    e2e::fs::copy_file(s.work / "pack.zip", s.work / "wrap" / "inner.zip");
    zip(s.work / "wrap", s.work / "outer.zip", {"inner.zip"});
    ASSERT_TRUE(s.start(80, 25, {"/l", e2e::systemPath(s.work / "outer.zip")}));
    ASSERT_TRUE(s.waitFor("outer.zip\\ ")) << s.screen();
    cursorTo("inner.zip");
    s.keys({"C-NPage"});
    ASSERT_TRUE(s.waitFor("outer.zip\\inner.zip\\ ")) << s.screen();
    EXPECT_TRUE(s.waitFor("readme.txt"));
    s.keys({"C-PPage"});
    // The plain name inner.zip stays on the screen as a member of outer.zip; only with the
    // backslash and blank does it stand for the panel's path.
    ASSERT_TRUE(
        s.waitUntil([](const std::string& sc) { return sc.find("inner.zip\\ ") == std::string::npos; },
                    "back in outer.zip"))
        << s.screen();
    EXPECT_TRUE(s.waitFor("outer.zip\\ ")) << s.screen();
    // Leaving an archive puts the cursor on the entry just left: inner.zip inside outer.zip, and
    // after the next Ctrl-PgUp outer.zip in its directory.
    EXPECT_TRUE(s.waitRow(21, "\u2551inner.zip")) << s.screen();
    s.keys({"C-PPage"});
    EXPECT_TRUE(s.waitRow(21, "\u2551outer.zip")) << s.screen();
}

TEST_F(ArchiveOpsE2E, F4OnAMemberPutsTheEditBackWhenTheArchiveIsLeft) {
    e2e::fs::create_directories(s.work / "t2");
    { std::ofstream(s.work / "t2" / "note.txt", std::ios::binary) << "old\n"; }
    zip(s.work / "t2", s.work / "notes.zip", {"note.txt"});
    ASSERT_TRUE(s.start(80, 25, {"/l", e2e::systemPath(s.work / "notes.zip")}));
    ASSERT_TRUE(s.waitFor("notes.zip\\ ")) << s.screen();
    cursorTo("note.txt");
    // The member is viewed before it is edited, so the edit is also tried on a member that F3 has
    // already opened.
    s.keys({"F3"});
    ASSERT_TRUE(s.waitFor("old")) << s.screen();
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.keys({"F4"});
    ASSERT_TRUE(s.waitFor("Line 1 ")) << s.screen();
    // Four characters typed at column 1 lead to column 5, and the line "old" becomes "new old",
    // the text expected in the archive at the end.
    s.literal("new ");
    ASSERT_TRUE(s.waitFor("Col 5 ")) << s.screen();
    s.keys({"F2"});
    // A lone Esc straight after F2's sequence could be read as part of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitFor("9PullDn")) << s.screen();
    s.keys({"C-PPage"});  // leaving the archive puts the edited member back
    std::string text;
    // `unzip -p` prints the member's bytes alone. Until the edit is put back it gives "old\n", so
    // the loop compares the whole text and tries again, 160 times at most.
    for (int i = 0; i < 160; ++i) {
        text.clear();
        e2e::runProgram({"unzip", "-p", (s.work / "notes.zip").string(), "note.txt"}, &text);
        if (text == "new old\n") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(text, "new old\n") << s.screen();
}

TEST_F(ArchiveOpsE2E, ShiftF7MakesAnArchiveOfTheTaggedFiles) {
    e2e::writeFile(s.work / "out" / "one.txt", 5);
    e2e::writeFile(s.work / "out" / "two.txt", 6);
    ASSERT_TRUE(s.start(80, 25, {"/l", e2e::systemPath(s.work / "out"), "/r", e2e::systemPath(s.work)}));
    ASSERT_TRUE(s.waitFor("10Quit"));
    cursorTo("one.txt");
    s.keys({"Insert"});  // tags one.txt and goes on to two.txt
    // the same key sent again at once would be taken as its auto-repeat
    ASSERT_TRUE(s.waitFor("5 bytes in 1 selected file")) << s.screen();
    s.keys({"Insert"});
    ASSERT_TRUE(s.waitFor("11 bytes in 2 selected files")) << s.screen();
    s.keys({"S-F7"});
    ASSERT_TRUE(s.waitFor(" Compress Files ")) << s.screen();
    EXPECT_TRUE(s.waitFor("Archive Name:"));
    EXPECT_TRUE(s.waitFor("LHARC"));
    s.keys({"Enter"});
    // No name is typed: the dialog's own proposal yields "two", and the archive lands in the right
    // panel's directory.
    const e2e::fs::path made = s.work / "two.zip";
    // The first rounds may run before two.zip exists; the listing then lacks two.txt and the loop
    // goes on.
    for (int i = 0; i < 400 && listing(made).find("two.txt") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(listing(made).find("one.txt"), std::string::npos) << s.screen();
    EXPECT_NE(listing(made).find("two.txt"), std::string::npos);
}

TEST_F(ArchiveOpsE2E, F10InTheExtractDialogPicksTheDestination) {
    // Drive T: is the work directory, so that the tree holds the test's tree only.
    s.extraEnvironment = {"VN_DRIVES=T=" + s.work.string()};
    // Both panels are opened by T: paths, with the right one at T:\. The destination would thus be
    // the work directory itself unless the tree changes it to T:\out.
    ASSERT_TRUE(s.start(80, 25, {"/l", "T:\\pack.zip", "/r", "T:\\"}));
    ASSERT_TRUE(s.waitFor("pack.zip\\ ")) << s.screen();
    cursorTo("readme.txt");
    s.keys({"F5"});
    ASSERT_TRUE(s.waitFor("Extract \"readme.txt\" to")) << s.screen();
    s.keys({"F10"});
    ASSERT_TRUE(s.waitFor(" Directory Tree ")) << s.screen();
    s.literal("ou");
    ASSERT_TRUE(s.waitFor("T:\\out")) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone(" Directory Tree "));
    // Enter in the tree only fills in the destination. The Extract dialog comes back and needs its
    // own Enter before anything is extracted.
    ASSERT_TRUE(s.waitFor("Extract \"readme.txt\" to")) << "back in the dialog";
    EXPECT_NE(s.screen().find("T:\\out"), std::string::npos) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(waitForFile(s.work / "out" / "readme.txt")) << s.screen();
    EXPECT_EQ(e2e::fs::file_size(s.work / "out" / "readme.txt"), 33u);
}

// The kind chosen in " Compress Files ", by its hot key or by moving along
// the buttons, is the archive made.
struct MadeKind {
    const char* name;
    // Sent one by one in the dialog, before the Enter that starts the archiver.
    std::vector<std::string> keys;
    const char* program;
    const char* extension;
    // The path of the archive made is appended as the last argument.
    std::vector<std::string> list;  // lists the archive's names
};

// The inherited SetUp still requires zip and unzip, even for the kinds that do not use them; the
// test itself checks for the kind's own program.
class CompressKindE2E : public ArchiveOpsE2E, public ::testing::WithParamInterface<MadeKind> {};

TEST_P(CompressKindE2E, ShiftF7MakesTheChosenKind) {
    const MadeKind& k = GetParam();
    if (!have(k.program)) GTEST_SKIP() << k.program << " is needed";
    e2e::writeFile(s.work / "out" / "one.txt", 5);
    e2e::writeFile(s.work / "out" / "two.txt", 6);
    ASSERT_TRUE(s.start(80, 25, {"/l", e2e::systemPath(s.work / "out"), "/r", e2e::systemPath(s.work)}));
    ASSERT_TRUE(s.waitFor("10Quit"));
    cursorTo("one.txt");
    s.keys({"Insert"});
    ASSERT_TRUE(s.waitFor("5 bytes in 1 selected file")) << s.screen();
    s.keys({"Insert"});
    ASSERT_TRUE(s.waitFor("11 bytes in 2 selected files")) << s.screen();
    s.keys({"S-F7"});
    ASSERT_TRUE(s.waitFor(" Compress Files ")) << s.screen();
    for (const std::string& key : k.keys) {
        s.keys({key});
        // The predicate accepts any screen, so no particular change is awaited here. Whether the
        // keys chose the right kind shows in the archive made below.
        s.waitUntil([](const std::string&) { return true; }, "");
    }
    s.keys({"Enter"});
    const e2e::fs::path made = s.work / (std::string("two") + k.extension);
    std::vector<std::string> cmd = k.list;
    cmd.push_back(made.string());
    std::string out;
    for (int i = 0; i < 200; ++i) {
        out.clear();
        // The listing tool runs only once the file exists. Output that does not yet name two.txt
        // leads to another round, and `out` is cleared each time so that earlier output cannot
        // count.
        if (e2e::fs::exists(made)) e2e::runProgram(cmd, &out);
        if (out.find("two.txt") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(out.find("one.txt"), std::string::npos) << out << s.screen();
    EXPECT_NE(out.find("two.txt"), std::string::npos) << out;
    // two.zip is what the dialog makes when no kind is chosen, as the test above shows, so its
    // absence means the choice took effect.
    EXPECT_FALSE(e2e::fs::exists(s.work / "two.zip"));
}

// One case reaches its kind by a hot key alone, the other by a hot key and two steps to the right.
// The listings hold more than names, which is why the test searches them for substrings.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CompressKindE2E,
    ::testing::Values(MadeKind{"LharcByHotKey", {"M-l"}, "lha", ".lzh", {"lha", "l"}},
                      MadeKind{"ArjByArrows", {"M-r", "Right", "Right"}, "arj", ".arj", {"arj", "l"}}),
    [](const auto& param) { return std::string(param.param.name); });
