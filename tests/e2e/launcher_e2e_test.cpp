// Running programs from vn in tmux: typed commands with real child processes
// that own the terminal, the user screen behind the panels, Enter on scripts
// and associated files, the user menu, View by name, hostile names and the
// directory handed back at exit.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

#include "e2e/vn_session.h"

using e2e::VnSession;

namespace {

namespace fs = e2e::fs;

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool waitForFile(VnSession& s, const fs::path& p, const std::string& content)
{
    return s.waitUntil([&](const std::string&) { return slurp(p) == content; },
                       p.filename().string() + " holding \"" + content + "\"");
}

// Waits until vn is back from a command with the panels on. The command's
// file can be there before tmux has drawn what vn wrote before the run, so the
// key bar alone may still be the old screen's: vn is back once the panels list
// the file and `typed`, a piece of the command, has gone from the command line.
// Keys sent earlier would reach the child's cooked terminal (Enter as Ctrl-J).
bool waitBack(VnSession& s, const std::string& typed, const std::string& listed)
{
    return s.waitUntil(
        [&](const std::string& scr) {
            return scr.find("10Quit") != std::string::npos && scr.find(listed) != std::string::npos &&
                   scr.find(typed) == std::string::npos;
        },
        "the panels back, listing " + listed + ", without \"" + typed + "\"");
}

// A command typed on the command line and run with Enter.
void run(VnSession& s, const std::string& command)
{
    s.literal(command);
    s.keys({"Enter"});
}

void startIn(VnSession& s, const std::string& ini = "")
{
    s.writeIni("Confirmations=8\r\n" + ini);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
}

TEST(LauncherE2E, TypedCommandRunsAndCtrlOShowsItsOutput)
{
    VnSession s;
    startIn(s);
    run(s, "echo hello > out.txt; echo visible-output");
    ASSERT_TRUE(waitForFile(s, s.work / "out.txt", "hello\n"));
    // The output is behind the panels, as is the typed command.
    ASSERT_TRUE(waitBack(s, "visible-output", "out.txt"));
    s.keys({"C-o"});
    ASSERT_TRUE(s.waitFor("visible-output"));
    EXPECT_NE(s.screen().find(">echo hello > out.txt; echo visible-output"), std::string::npos)
        << "the command is echoed above its output:\n" << s.screen();
    EXPECT_NE(s.row(24).find("10Quit"), std::string::npos);
    auto rowOf = [&](const std::string& text) {
        const std::vector<std::string> all = s.lines();
        for (size_t r = 0; r < all.size(); ++r)
            if (all[r].find(text) != std::string::npos)
                return static_cast<int>(r);
        return -1;
    };
    const int outputRow = rowOf("visible-output");
    // A menu needs vn's own screen; closing it shows the output again, not moved.
    for (int i = 0; i < 2; ++i) {
        s.keys({"F9"});
        ASSERT_TRUE(s.waitFor("Options"));
        s.keys({"Escape"});
        ASSERT_TRUE(s.waitFor("visible-output"));
        EXPECT_EQ(rowOf("visible-output"), outputRow);
    }
    // With the panels off, commands go on to run and add to what shows.
    run(s, "echo second-output");
    ASSERT_TRUE(s.waitFor("second-output"));
    s.keys({"C-o"});
    ASSERT_TRUE(s.waitGone("visible-output"));
    ASSERT_TRUE(s.waitFor("out.txt"));
    s.keys({"F10"});
    EXPECT_EQ(s.waitExit(), 0);
}

// With the clock on, Ctrl-O still shows what the commands wrote (the clock
// stays off the user screen and comes back with the panels).
TEST(LauncherE2E, CtrlOShowsTheOutputWithTheClockOn)
{
    VnSession s;
    startIn(s, "Clock=on\r\n");
    run(s, "echo clock-output");
    ASSERT_TRUE(waitBack(s, "clock-output", "10Quit"));
    s.keys({"C-o"});
    ASSERT_TRUE(s.waitFor("clock-output"));
    s.keys({"C-o"});
    ASSERT_TRUE(s.waitGone("clock-output"));
    // The clock ends the top row where the frame's corner would be.
    EXPECT_TRUE(s.waitUntil(
        [](const std::string& scr) {
            const std::string top = VnSession::rowOf(scr, 0);
            return top.size() > 3 && (top.back() == 'a' || top.back() == 'p');
        },
        "the clock back on the top row"));
}

// The output of each command follows the one before it on the user screen,
// whether the panels were on or off in between, and the command line and key
// bar drawn there leave nothing behind.
TEST(LauncherE2E, OutputGoesOnWhereTheLastEnded)
{
    VnSession s;
    startIn(s);
    auto lineAfter = [&](const std::string& text) {
        const std::vector<std::string> all = s.lines();
        for (size_t r = 0; r + 1 < all.size(); ++r)
            if (all[r].find(text) != std::string::npos)
                return all[r + 1];
        return std::string("(no line holding " + text + ")");
    };
    auto countOf = [&](const std::string& text) {
        int n = 0;
        for (const std::string& line : s.lines())
            n += line.find(text) != std::string::npos;
        return n;
    };
    // Each step waits until vn is back from the program: keys typed while a
    // program runs are the program's.
    run(s, "seq -f n%g 30; echo done > one.done");   // more than a screen: the output has scrolled
    ASSERT_TRUE(waitForFile(s, s.work / "one.done", "done\n"));
    ASSERT_TRUE(waitBack(s, "seq -f", "one.done"));
    s.keys({"C-o"});
    ASSERT_TRUE(s.waitFor("n30"));
    run(s, "echo after-\"\"one");
    ASSERT_TRUE(s.waitFor("after-one"));
    ASSERT_TRUE(s.waitFor("10Quit")) << "the key bar, cleared for the program, is back";
    EXPECT_NE(lineAfter("n30").find(">echo after-"), std::string::npos) << s.screen();
    EXPECT_EQ(countOf(">echo after-"), 1) << "no stale command line:\n" << s.screen();
    EXPECT_EQ(lineAfter("after-one").find_first_not_of(' '), std::string::npos) << s.screen();
    // Panels on and off again, then a command from the panels.
    s.keys({"C-o"});
    ASSERT_TRUE(s.waitGone("after-one"));
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.keys({"C-o"});
    ASSERT_TRUE(s.waitFor("after-one"));
    s.keys({"C-o"});
    ASSERT_TRUE(s.waitGone("after-one"));
    run(s, "echo third-\"\"one; echo done > three.done");
    ASSERT_TRUE(waitForFile(s, s.work / "three.done", "done\n"));
    ASSERT_TRUE(waitBack(s, "echo third-", "three.done"));
    s.keys({"C-o"});
    ASSERT_TRUE(s.waitFor("third-one"));
    EXPECT_NE(lineAfter("after-one").find(">echo third-"), std::string::npos) << s.screen();
    EXPECT_EQ(countOf(">echo third-"), 1) << s.screen();
    EXPECT_EQ(countOf("10Quit"), 1) << s.screen();
}

TEST(LauncherE2E, ChildReadsTheTerminalAndCtrlCEndsOnlyTheChild)
{
    VnSession s;
    startIn(s);
    run(s, "read x; echo \"got $x\" > got.txt");
    ASSERT_TRUE(s.waitGone("10Quit"));
    s.literal("typed text");
    s.keys({"Enter"});
    ASSERT_TRUE(waitForFile(s, s.work / "got.txt", "got typed text\n"));
    ASSERT_TRUE(s.waitFor("10Quit"));

    // The marker printed differs from the echoed command line.
    run(s, "echo child-\"\"started; sleep 30; echo late > late.txt");
    ASSERT_TRUE(s.waitFor("child-started"));
    s.keys({"C-c"});
    ASSERT_TRUE(s.waitFor("10Quit", 15000)) << "vn is back after Ctrl-C ended the child, not the 30 s sleep";
    EXPECT_FALSE(fs::exists(s.work / "late.txt"));
    s.keys({"F10"});
    EXPECT_EQ(s.waitExit(), 0) << "vn was not ended by the Ctrl-C";
}

TEST(LauncherE2E, ExitCodeStopsThePerFileRuns)
{
    VnSession s;
    for (const char* n : {"a", "b", "c"})
        e2e::writeFile(s.work / n, 1);
    startIn(s);
    s.keys({"Down"});
    ASSERT_TRUE(s.waitRow(21, "a "));
    s.keys({"IC"});
    ASSERT_TRUE(s.waitFor("1 selected file"));
    s.keys({"IC"});
    ASSERT_TRUE(s.waitFor("2 selected files"));
    s.keys({"IC"});
    ASSERT_TRUE(s.waitFor("3 selected files"));
    run(s, "echo !t >> log; test !t !!= b");
    ASSERT_TRUE(waitForFile(s, s.work / "log", "a\nb\n"));
    ASSERT_TRUE(s.waitFor("10Quit"));
}

TEST(LauncherE2E, EnterRunsScriptsAndAssociatedFiles)
{
    VnSession s;
    std::ofstream(s.work / "go.sh") << "#!/bin/sh\necho script-ran > ran.txt\n";
    fs::permissions(s.work / "go.sh", fs::perms::owner_exec, fs::perm_options::add);
    e2e::writeFile(s.work / "notes.txt", 3);
    startIn(s, "[Associations]\r\n*.txt: cp !f assoc.out\r\n");
    s.keys({"Down"});
    ASSERT_TRUE(s.waitRow(21, "go.sh"));
    s.keys({"Enter"});
    ASSERT_TRUE(waitForFile(s, s.work / "ran.txt", "script-ran\n"));
    ASSERT_TRUE(s.waitFor("ran.txt"));
    s.keys({"Down"});
    ASSERT_TRUE(s.waitRow(21, "notes.txt"));
    s.keys({"Enter"});
    ASSERT_TRUE(waitForFile(s, s.work / "assoc.out", "xxx"));
}

// The prompt macro asks once, before the runs for each tagged file; Esc
// abandons the command.
TEST(LauncherE2E, PromptMacroAsksOnceAndEscRunsNothing)
{
    VnSession s;
    for (const char* n : {"a", "b"})
        e2e::writeFile(s.work / n, 1);
    startIn(s);
    s.keys({"Down"});
    ASSERT_TRUE(s.waitRow(21, "a "));
    s.keys({"IC"});
    ASSERT_TRUE(s.waitFor("1 selected file"));
    s.keys({"IC"});
    ASSERT_TRUE(s.waitFor("2 selected files"));
    run(s, "echo !i\"Word to write\" !t >> asked.txt");
    ASSERT_TRUE(s.waitFor("Word to write"));
    s.literal("hello");
    s.keys({"Enter"});
    ASSERT_TRUE(waitForFile(s, s.work / "asked.txt", "hello a\nhello b\n"));
    ASSERT_TRUE(waitBack(s, "Word to write", "asked.txt"));
    run(s, "echo !i > cancelled.txt");
    ASSERT_TRUE(s.waitFor(" ? "));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone(" ? "));
    run(s, "echo done > done.txt");
    ASSERT_TRUE(waitForFile(s, s.work / "done.txt", "done\n"));
    EXPECT_FALSE(fs::exists(s.work / "cancelled.txt"));
}

TEST(LauncherE2E, UserMenuFromTheMenuFileRunsTheChosenEntry)
{
    VnSession s;
    std::ofstream(s.root / "vn.mnu") << "a: Write a\r\n  echo menu-a > a.out\r\nF5: Write five\r\n"
                                        "  cd sub\r\n  echo five > five.out\r\n";
    fs::create_directories(s.work / "sub");
    startIn(s);
    s.keys({"F2"});
    ASSERT_TRUE(s.waitFor(" User  Menu "));
    ASSERT_TRUE(s.waitFor("Write five"));
    s.keys({"F5"});
    ASSERT_TRUE(waitForFile(s, s.work / "sub" / "five.out", "five\n"));
    ASSERT_TRUE(s.waitFor("\\sub>")) << "the entry leaves the panel in the directory it changed to";
    s.keys({"F2"});
    ASSERT_TRUE(s.waitFor(" User  Menu "));
    s.keys({"A"});
    ASSERT_TRUE(waitForFile(s, s.work / "sub" / "a.out", "menu-a\n"));
}

// An entry of nothing but cd lines: the panel lists the directory it
// changed to, and F3 there views the file under the cursor.
TEST(LauncherE2E, UserMenuCdLinesChangeThePanelsDirectory)
{
    VnSession s;
    std::ofstream(s.root / "vn.mnu") << "g: Go there\r\n  cd sub\r\n  cd inner dir\r\n";
    fs::create_directories(s.work / "sub" / "inner dir");
    std::ofstream(s.work / "sub" / "inner dir" / "seen.txt") << "text-of-the-file";
    startIn(s);
    s.keys({"F2"});
    ASSERT_TRUE(s.waitFor("Go there"));
    s.keys({"g"});
    ASSERT_TRUE(s.waitFor("seen.txt")) << "the panel lists the directory the entry changed to";
    EXPECT_NE(s.row(0).find("\\sub\\inner dir"), std::string::npos) << s.screen();
    s.keys({"Down"});
    ASSERT_TRUE(s.waitRow(21, "seen.txt"));
    s.keys({"F3"});
    ASSERT_TRUE(s.waitFor("text-of-the-file"));
}

TEST(LauncherE2E, ShiftF3ViewsATypedNameWithTheViewerSetting)
{
    VnSession s;
    std::ofstream(s.work / "typed name.txt") << "content";
    startIn(s, "Viewer=cat >viewed.out <\r\n");
    s.keys({"S-F3"});
    ASSERT_TRUE(s.waitFor("View the file:"));
    s.keys({"C-y"});
    s.keys({"End"});
    for (int i = 0; i < 20; ++i)
        s.keys({"BSpace"});
    s.literal("typed name.txt");
    s.keys({"Enter"});
    ASSERT_TRUE(waitForFile(s, s.work / "viewed.out", "content"));
}

TEST(LauncherE2E, HostileNamesReachProgramsAsNames)
{
    VnSession s;
    const std::string hostile = "x;touch pwned;$(touch pwned2)'\"";
    e2e::writeFile(s.work / hostile, 2);
    startIn(s, "[Viewer Associations]\r\n*\"*: printf %s !f >viewer.out\r\n");
    s.keys({"Down"});
    ASSERT_TRUE(s.waitRow(21, "x;touch"));
    run(s, "printf %s ! >name.out; printf %s !f >full.out; printf %s !l >list.out");
    ASSERT_TRUE(waitForFile(s, s.work / "name.out", hostile));
    EXPECT_EQ(slurp(s.work / "full.out"), (s.work / hostile).string());
    EXPECT_EQ(slurp(s.work / "list.out"), hostile);
    ASSERT_TRUE(waitBack(s, "printf %s", "name.out"));
    s.keys({"F3"});
    ASSERT_TRUE(waitForFile(s, s.work / "viewer.out", (s.work / hostile).string()));
    EXPECT_FALSE(fs::exists(s.work / "pwned"));
    EXPECT_FALSE(fs::exists(s.work / "pwned2"));
}

// A macro inside the user's own quotes is quoted for that point: on the
// command line, in a menu entry and in an association the program prints
// the name, and the name never runs.
TEST(LauncherE2E, MacrosInsideTheUsersQuotesKeepNamesNames)
{
    VnSession s;
    const std::string name = "$(touch PWNED1)", associated = "$(touch PWNED3).yy";
    e2e::writeFile(s.work / name, 1);
    e2e::writeFile(s.work / associated, 1);
    std::ofstream(s.root / "vn.mnu") << "a: Quoted names\r\n  printf \"[%s]\\n\" '!' \"!f\" > ../menu.out\r\n";
    startIn(s, "[Associations]\r\n*.yy: printf \"[%s]\\n\" \"!\" ! > ../assoc.out\r\n");
    s.keys({"Down"});
    ASSERT_TRUE(s.waitRow(21, "PWNED1"));
    run(s, "printf \"[%s]\\n\" \"!\" \"!f\"");
    ASSERT_TRUE(waitBack(s, "[%s]", "PWNED1"));
    s.keys({"C-o"});
    EXPECT_TRUE(s.waitFor("[" + (s.work / name).string() + "]"));
    EXPECT_NE(s.screen().find("[" + name + "]"), std::string::npos) << s.screen();
    s.keys({"C-o"});
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.keys({"F2"});
    ASSERT_TRUE(s.waitFor("Quoted names"));
    s.keys({"a"});
    EXPECT_TRUE(waitForFile(s, s.root / "menu.out", "[" + name + "]\n[" + (s.work / name).string() + "]\n"));
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.keys({"Down"});
    ASSERT_TRUE(s.waitRow(21, "PWNED3"));
    s.keys({"Enter"});
    EXPECT_TRUE(waitForFile(s, s.root / "assoc.out", "[" + associated + "]\n[" + associated + "]\n"));
    for (const char* made : {"PWNED1", "PWNED3"}) {
        EXPECT_FALSE(fs::exists(s.work / made)) << made;
        EXPECT_FALSE(fs::exists(s.root / made)) << made;
    }
}

// Ctrl-F, Ctrl-Enter, Ctrl-] and Ctrl-[ put host paths and names on the
// command line, quoted for the shell: the program gets them as they are, and
// no name runs.
TEST(LauncherE2E, KeysPutHostPathsOnTheCommandLine)
{
    VnSession s;
    const std::string hostile = "$(touch PWNED)", right = "right $(touch PWNED2)";
    e2e::writeFile(s.work / hostile, 1);
    e2e::writeFile(s.work / "sp ace", 1);
    fs::create_directories(s.work / right);
    s.writeIni("Confirmations=8\r\n");
    ASSERT_TRUE(s.start(80, 25, {"/r", (s.work / right).string()}));
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.literal("printf '[%s]\\n' ");
    ASSERT_TRUE(s.stepUntilRow(21, "PWNED)"));
    s.keys({"C-f"});
    s.keys({"C-Enter"});
    ASSERT_TRUE(s.stepUntilRow(21, "sp ace"));
    s.keys({"C-f"});
    s.keys({"C-Enter"});
    s.keys({"C-]"});
    s.literal(" ");
    s.bytes("\x1b[27;5;91~");  // Ctrl-[ (an Esc without Ctrl empties the line)
    ASSERT_TRUE(s.waitUntil(
        [](const std::string& scr) {
            const std::string line = VnSession::rowOf(scr, 23);
            return line.size() > 5 && line.compare(line.size() - 5, 5, "work/") == 0;
        },
        "the left panel's directory at the end of the command line"));
    s.literal("> ../out.txt");
    s.keys({"Enter"});
    const std::string w = s.work.string();
    EXPECT_TRUE(waitForFile(s, s.root / "out.txt",
                            "[" + w + "/" + hostile + "]\n[" + hostile + "]\n[" + w + "/sp ace]\n[sp ace]\n[" + w + "/" + right + "/]\n[" +
                                w + "/]\n"));
    for (const fs::path& dir : {s.root, s.work, s.work / right}) {
        EXPECT_FALSE(fs::exists(dir / "PWNED")) << dir;
        EXPECT_FALSE(fs::exists(dir / "PWNED2")) << dir;
    }
}

// The built-in cd takes a host path (as Ctrl-F puts it, or typed) and the
// drive-letter form.
TEST(LauncherE2E, CdTakesHostPathsAndDriveLetterPaths)
{
    VnSession s;
    const std::string odd = "it's $(touch PWNED)";
    fs::create_directories(s.work / odd);
    e2e::writeFile(s.work / odd / "in-odd.txt", 1);
    fs::create_directories(s.work / "sub dir");
    e2e::writeFile(s.work / "sub dir" / "in-sub.txt", 1);
    startIn(s);
    s.literal("cd ");
    ASSERT_TRUE(s.stepUntilRow(21, "it's"));
    s.keys({"C-f"});
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("in-odd.txt")) << "cd with the path Ctrl-F put in";
    run(s, "cd \"" + e2e::systemPath(s.work / "sub dir") + "\"");
    ASSERT_TRUE(s.waitFor("in-sub.txt")) << "cd with a drive-letter path";
    run(s, "cd " + (s.work / odd).string().substr(0, s.work.string().size()) + "/it\\'s\\ \\$\\(touch\\ PWNED\\)");
    ASSERT_TRUE(s.waitFor("in-odd.txt")) << "cd with a typed host path";
    EXPECT_FALSE(fs::exists(s.work / "PWNED"));
}

TEST(LauncherE2E, DirectorySwitchHandsTheDirectoryBack)
{
    VnSession s;
    fs::create_directories(s.work / "deep dir");
    const fs::path file = s.root / "dir.out";
    s.writeIni("Confirmations=8\r\n");
    ASSERT_TRUE(s.start(80, 25, {"-P", file.string()}));
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.keys({"Down", "Enter"});
    ASSERT_TRUE(s.waitFor("\\deep dir>"));
    s.keys({"F10"});
    EXPECT_EQ(s.waitExit(), 0);
    EXPECT_EQ(slurp(file), (s.work / "deep dir").string() + "\n");
}

// Commands / Edit Associations and Edit User Menu open the files in the
// internal editor; what is saved there is in use at once.
TEST(LauncherE2E, EditedAssociationsAndUserMenuAreUsedAtOnce)
{
    VnSession s;
    e2e::writeFile(s.work / "n.txt", 3);
    std::ofstream(s.root / "vn.mnu") << "a: First\r\n  true\r\n";
    startIn(s);
    s.keys({"F9"});
    ASSERT_TRUE(s.waitFor("Options"));
    s.keys({"c"});
    ASSERT_TRUE(s.waitFor("Edit Associations"));
    s.keys({"a"});
    ASSERT_TRUE(s.waitFor("vn.ini"));
    s.keys({"C-End", "Enter"});
    s.literal("[Associations]");
    s.keys({"Enter"});
    s.literal("*.txt: cp !f assoc.out");
    s.keys({"F2"});
    ASSERT_TRUE(s.waitUntil([&](const std::string&) { return slurp(s.root / "vn.ini").find("assoc.out") != std::string::npos; },
                            "the saved ini file"));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone("Edit: "));
    s.keys({"Down"});
    ASSERT_TRUE(s.waitRow(21, "n.txt"));
    s.keys({"Enter"});
    ASSERT_TRUE(waitForFile(s, s.work / "assoc.out", "xxx"));

    s.keys({"F9"});
    ASSERT_TRUE(s.waitFor("Options"));
    s.keys({"c"});
    ASSERT_TRUE(s.waitFor("Edit User Menu"));
    s.keys({"m"});
    ASSERT_TRUE(s.waitFor("vn.mnu"));
    s.keys({"C-End", "Enter"});
    s.literal("q: Quick entry");
    s.keys({"Enter"});
    s.literal("  echo quick > quick.out");
    s.keys({"F2"});
    ASSERT_TRUE(s.waitUntil([&](const std::string&) { return slurp(s.root / "vn.mnu").find("quick.out") != std::string::npos; },
                            "the saved menu file"));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone("Edit: "));
    s.keys({"F2"});
    ASSERT_TRUE(s.waitFor("Quick entry")) << slurp(s.root / "vn.mnu");
    s.keys({"q"});
    ASSERT_TRUE(waitForFile(s, s.work / "quick.out", "quick\n"));
}

TEST(LauncherE2E, WaitDosPausesUntilAKey)
{
    VnSession s;
    startIn(s, "WaitDOS=on\r\n");
    run(s, "echo paused-output");
    ASSERT_TRUE(s.waitFor("Press any key to return to vn..."));
    EXPECT_NE(s.screen().find("paused-output"), std::string::npos);
    s.keys({"x"});
    ASSERT_TRUE(s.waitFor("10Quit"));
}

// Alt-F3 and Alt-F4 run the host's pager and editor ($PAGER; $VISUAL before
// $EDITOR) on the cursor file. They are the settings' defaults, which the
// configuration dialog shows with the session prefix (a tmux window, as vn
// runs inside tmux); Shift-F9 writes the Linux file systems that fold case.
TEST(LauncherE2E, AltF3AndAltF4RunThePagerAndTheEditorOfTheEnvironment)
{
    VnSession s;
    std::ofstream(s.work / "f.txt") << "text";
    const std::string pager = "sh -c 'cat \"$1\" > paged.out' pager";
    const std::string visual = "sh -c 'cat \"$1\" > edited.out' visual";
    s.extraEnvironment = {"PAGER=" + pager, "VISUAL=" + visual, "EDITOR=false"};
    startIn(s);
    s.keys({"Down"});
    ASSERT_TRUE(s.waitRow(21, "f.txt"));
    s.keys({"M-F3"});
    ASSERT_TRUE(waitForFile(s, s.work / "paged.out", "text"));
    ASSERT_TRUE(s.waitFor("paged.out"));
    s.keys({"M-F4"});
    ASSERT_TRUE(waitForFile(s, s.work / "edited.out", "text"));
    ASSERT_TRUE(s.waitFor("edited.out"));

    s.keys({"F9"});
    s.keys({"o"});
    ASSERT_TRUE(s.waitFor("Confirmations"));
    s.keys({"c"});
    ASSERT_TRUE(s.waitFor(" Configuration "));
    EXPECT_NE(s.screen().find("[X]  System clipboard"), std::string::npos) << s.screen();
    EXPECT_NE(s.screen().find("Separate Session Prefix: tmux new-window"), std::string::npos) << s.screen();
    EXPECT_NE(s.screen().find("Alternate Viewer: sh -c 'cat \"$1\" > pa"), std::string::npos) << s.screen();
    EXPECT_NE(s.screen().find("Alternate Editor: sh -c 'cat \"$1\" > ed"), std::string::npos) << s.screen();
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone(" Configuration "));
    s.keys({"S-F9"});
    ASSERT_TRUE(s.waitUntil([&](const std::string&) { return slurp(s.root / "vn.ini").find("WaitDOS=") != std::string::npos; },
                            "the written ini file"));
    const std::string ini = slurp(s.root / "vn.ini");
    for (const char* line : {"CaseFilter=vfat msdos exfat iso9660 udf ntfs ntfs3 cifs smb3\r\n", "PMClip=on\r\n"})
        EXPECT_NE(ini.find(std::string("\r\n") + line), std::string::npos) << line << "\n" << ini;
    // At the host's defaults these follow the host at the next start.
    for (const char* key : {"Viewer2=", "Editor2=", "Background="})
        EXPECT_EQ(ini.find(std::string("\r\n") + key), std::string::npos) << key << "\n" << ini;
}

// Alt-Enter puts the Background prefix (inside tmux "tmux new-window") in
// front: the command runs in a new window in the panel's directory and vn
// does not wait for it.
TEST(LauncherE2E, AltEnterStartsTheCommandInANewTmuxWindow)
{
    VnSession s;
    s.writeIni("Confirmations=8\r\n");
    const char* dir = std::getenv("TMUX_TMPDIR");
    const std::string socketPath = std::string(dir && *dir ? dir : "/tmp") + "/tmux-" + std::to_string(getuid()) + "/" +
                                   s.socket;
    const std::string vn = s.program.string();
    s.program = "/usr/bin/env";
    ASSERT_TRUE(s.start(80, 25, {"TMUX=" + socketPath + ",0,0", vn}));
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.literal("echo in-window > bg.txt; sleep 30");
    s.keys({"M-Enter"});
    ASSERT_TRUE(waitForFile(s, s.work / "bg.txt", "in-window\n"));
    // "start" opens a window of its own in the same way.
    s.tmux({"select-window", "-t", "vn:0"});
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.literal("start /f echo started > st.txt; sleep 30");
    s.keys({"Enter"});
    ASSERT_TRUE(waitForFile(s, s.work / "st.txt", "started\n"));
    // The prefix followed by an option is a tmux command typed as it is.
    s.tmux({"select-window", "-t", "vn:0"});
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.literal("tmux new-window -d 'echo typed > typed.txt; sleep 30'");
    s.keys({"Enter"});
    ASSERT_TRUE(waitForFile(s, s.work / "typed.txt", "typed\n"));
    std::string windows;
    s.tmux({"list-windows", "-t", "vn"}, &windows);
    EXPECT_EQ(std::count(windows.begin(), windows.end(), '\n'), 4) << windows;
    s.tmux({"select-window", "-t", "vn:0"});
    ASSERT_TRUE(s.waitFor("10Quit")) << "vn goes on while the command runs";
}

// Outside tmux and without a desktop there is no session to open: the
// Background prefix is empty and Alt-Enter, like "start", runs the command here.
TEST(LauncherE2E, WithoutTmuxOrADesktopAltEnterRunsTheCommandHere)
{
    VnSession s;
    s.writeIni("Confirmations=8\r\n");
    const std::string vn = s.program.string();
    s.program = "/usr/bin/env";
    ASSERT_TRUE(s.start(80, 25, {"-u", "TMUX", vn}));
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.literal("echo here > here.txt");
    s.keys({"M-Enter"});
    ASSERT_TRUE(waitForFile(s, s.work / "here.txt", "here\n"));
    ASSERT_TRUE(waitBack(s, "echo here", "here.txt"));
    run(s, "start /f echo started > started.txt");
    ASSERT_TRUE(waitForFile(s, s.work / "started.txt", "started\n"));
    ASSERT_TRUE(waitBack(s, "echo started", "started.txt"));
    std::string windows;
    s.tmux({"list-windows", "-t", "vn"}, &windows);
    EXPECT_EQ(std::count(windows.begin(), windows.end(), '\n'), 1) << windows;
}

// On a desktop outside tmux the prefix is the terminal named by $TERMINAL
// with -e: the whole command line runs in its window, in the panel's
// directory, and vn goes on.
TEST(LauncherE2E, OnADesktopAltEnterOpensTheTerminalOfTERMINAL)
{
    VnSession s;
    const fs::path term = s.root / "fake-term";
    std::ofstream(term) << "#!/bin/sh\n[ \"$1\" = -e ] && shift\npwd > \"$HOME/term.pwd\"\nexec \"$@\"\n";
    fs::permissions(term, fs::perms::owner_all);
    fs::create_directories(s.root / "home");
    s.extraEnvironment = {"DISPLAY=:99", "TERMINAL=" + term.string()};
    s.writeIni("Confirmations=8\r\n");
    const std::string vn = s.program.string();
    s.program = "/usr/bin/env";
    ASSERT_TRUE(s.start(80, 25, {"-u", "TMUX", vn}));
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.literal("echo one > t.txt; echo two >> t.txt; sleep 3");
    s.keys({"M-Enter"});
    ASSERT_TRUE(waitForFile(s, s.work / "t.txt", "one\ntwo\n"));
    EXPECT_EQ(slurp(s.root / "home" / "term.pwd"), s.work.string() + "\n");
    ASSERT_TRUE(s.waitFor("10Quit")) << "vn goes on while the command runs";
    s.literal("echo more > more.txt");
    s.keys({"Enter"});
    ASSERT_TRUE(waitForFile(s, s.work / "more.txt", "more\n"));
}

// F11: the .LONGNAME extended attribute of the cursor entry, edited in place.
TEST(LauncherE2E, F11EditsTheLongName)
{
    VnSession s;
    e2e::writeFile(s.work / "short.txt", 1);
    startIn(s);
    s.keys({"Down"});
    ASSERT_TRUE(s.waitRow(21, "short.txt"));
    s.keys({"F11"});
    ASSERT_TRUE(s.waitFor(".LONGNAME extended attribute"));
    s.literal("A long descriptive name");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone(".LONGNAME extended attribute"));
    s.keys({"F11"});
    ASSERT_TRUE(s.waitFor("A long descriptive name")) << "the dialog shows the stored name";
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone(".LONGNAME extended attribute"));
}

TEST(LauncherE2E, ShiftF1ShowsTheManualPageBesideTheProgram)
{
    VnSession s;
    if (e2e::runProgram({"sh", "-c", "command -v man"}) != 0)
        GTEST_SKIP() << "man is not installed";
    // The manual page the build puts beside the program goes beside the copy.
    fs::copy_file(fs::path(VN_BINARY_DIR) / "vn.1", s.root / "vn.1");
    startIn(s);
    s.keys({"S-F1"});
    ASSERT_TRUE(s.waitFor("two-panel text-mode file manager"));
    s.keys({"q"});
    ASSERT_TRUE(s.waitFor("10Quit"));
}

// The README's shell functions: each shell ends up in the directory vn showed.
TEST(LauncherE2E, ShellFunctionsFollowVnIntoItsDirectory)
{
    const std::string readme = slurp(fs::path(VN_SOURCE_DIR) / "README.md");
    auto block = [&](const std::string& fence) {
        const size_t start = readme.find("```" + fence + "\n");
        if (start == std::string::npos)
            return std::string();
        const size_t body = start + fence.size() + 4;
        return readme.substr(body, readme.find("```", body) - body);
    };
    struct Shell { const char* program; const char* fence; };
    for (const Shell& sh : {Shell{"bash", "sh"}, Shell{"zsh", "sh"}, Shell{"fish", "fish"}}) {
        if (e2e::runProgram({"sh", "-c", std::string("command -v ") + sh.program}) != 0) {
            std::cout << "[ SKIPPED ] " << sh.program << " is not installed\n";
            continue;
        }
        VnSession s;
        fs::create_directories(s.work / "target");
        std::ofstream(s.root / "functions") << block(sh.fence);
        s.writeIni("Confirmations=8\r\n");
        const std::string functions = (s.root / "functions").string(), out = (s.root / "pwd.out").string();
        const std::string script =
            std::string(sh.fence) == "fish"
                ? "source " + functions + "; set -x PATH " + s.root.string() + " $PATH; vn; pwd > " + out
                : ". " + functions + "; PATH=" + s.root.string() + ":$PATH; vn; pwd > " + out;
        std::string shellPath;
        e2e::runProgram({"sh", "-c", std::string("command -v ") + sh.program}, &shellPath);
        s.program = shellPath.substr(0, shellPath.find('\n'));
        ASSERT_TRUE(s.start(80, 25, {"-c", script}));
        ASSERT_TRUE(s.waitFor("10Quit")) << sh.program;
        s.keys({"Down", "Enter"});
        ASSERT_TRUE(s.waitFor("\\target>"));
        s.keys({"F10"});
        ASSERT_TRUE(waitForFile(s, s.root / "pwd.out", (s.work / "target").string() + "\n")) << sh.program;
    }
}

}  // namespace

// A command that fails leaves a line saying so on the command row when the
// panels are back, until the next key; one that succeeds leaves none.
TEST(LauncherE2E, FailedCommandsLeaveALineOnTheCommandRow)
{
    VnSession s;
    e2e::writeFile(s.work / "n.bad", 1);
    std::ofstream(s.root / "vn.mnu") << "m: Make it\r\n  sh -c 'exit 2'\r\n";
    startIn(s, "[Associations]\r\n*.bad: no-such-viewer-vn\r\n");
    const struct {
        const char* command;
        const char* line;
    } cases[] = {
        {"false", "false: exit status 1"},
        {"no-such-cmd-vn --flag", "no-such-cmd-vn: not found (127)"},
        {"sh -c 'kill -9 $$'", "sh: killed by signal 9 (SIGKILL)"},
    };
    for (const auto& c : cases) {
        run(s, c.command);
        ASSERT_TRUE(s.waitRow(23, c.line)) << c.command << "\n" << s.screen();
        EXPECT_NE(s.row(24).find("10Quit"), std::string::npos);
        // The next key brings the command line back.
        s.keys({"Right"});
        ASSERT_TRUE(s.waitUntil([&](const std::string& scr) { return VnSession::rowOf(scr, 23).find(c.line) == std::string::npos; },
                                "the line gone"));
    }
    s.keys({"F2"});
    ASSERT_TRUE(s.waitFor("Make it"));
    s.keys({"m"});
    ASSERT_TRUE(s.waitRow(23, "sh: exit status 2")) << s.screen();
    s.keys({"Right"});
    s.keys({"Down"});
    ASSERT_TRUE(s.waitRow(21, "n.bad"));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitRow(23, "no-such-viewer-vn: not found (127)")) << s.screen();
    s.keys({"Right"});
    run(s, "true && echo ok > ok.txt");
    ASSERT_TRUE(waitBack(s, "&& echo", "ok.txt"));
    EXPECT_EQ(s.row(23).find("exit status"), std::string::npos) << s.screen();
    EXPECT_EQ(s.row(23).find("not found"), std::string::npos) << s.screen();
}

// cd as in a shell: "-" is the panel's previous directory, nothing and "~"
// are home, "~user" that user's home, and a name with spaces needs no quotes.
TEST(LauncherE2E, CdWorksAsInAShell)
{
    VnSession s;
    const fs::path home = s.root / "home";
    fs::create_directories(home);
    e2e::writeFile(home / "in-home.txt", 1);
    fs::create_directories(s.work / "my dir");
    e2e::writeFile(s.work / "my dir" / "in-my-dir.txt", 1);
    fs::create_directories(s.work / "other");
    e2e::writeFile(s.work / "other" / "in-other.txt", 1);
    startIn(s);
    run(s, "cd my dir");
    ASSERT_TRUE(s.waitFor("in-my-dir.txt")) << "cd with spaces, no quotes";
    run(s, "cd ..");
    ASSERT_TRUE(s.waitGone("in-my-dir.txt"));
    run(s, "cd \"my dir\"");
    ASSERT_TRUE(s.waitFor("in-my-dir.txt")) << "cd with spaces in quotes";
    run(s, "cd " + (s.work / "other").string());
    ASSERT_TRUE(s.waitFor("in-other.txt"));
    run(s, "cd -");
    ASSERT_TRUE(s.waitFor("in-my-dir.txt")) << "cd - goes back";
    run(s, "cd -");
    ASSERT_TRUE(s.waitFor("in-other.txt")) << "cd - again goes back to where the first one left";
    run(s, "cd");
    ASSERT_TRUE(s.waitFor("in-home.txt")) << "cd alone goes home";
    run(s, "cd -");
    ASSERT_TRUE(s.waitFor("in-other.txt"));
    run(s, "cd ~");
    ASSERT_TRUE(s.waitFor("in-home.txt")) << "cd ~";
    if (geteuid() == 0 && fs::is_directory("/root")) {
        run(s, "cd ~root");
        ASSERT_TRUE(s.waitFor("\\root>")) << "cd ~root";
    }
    run(s, "cd /nonexistent-vn");
    ASSERT_TRUE(s.waitFor("Invalid directory"));
    EXPECT_TRUE(s.waitFor("No such file or directory")) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone("Invalid directory"));
    e2e::writeFile(s.work / "plain", 1);
    run(s, "cd " + (s.work / "plain").string());
    ASSERT_TRUE(s.waitFor("Not a directory")) << s.screen();
}
