// Start, quit, the files written at exit and by Shift-F9, terminal sizes and
// resizes, bad input, unreadable directories and a directory of 100,000 entries.
#include <cctype>
#include <fstream>
#include <iterator>

#include "e2e/vn_session.h"

using e2e::VnSession;

namespace {

std::string slurp(const e2e::fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The terminal was handed back: alternate screen left, cursor shown, no mouse modes.
void expectTerminalRestored(VnSession& s)
{
    EXPECT_EQ(s.display("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"), "0 1 0");
}

TEST(LifecycleE2E, F10AsksAndYExitsWithCodeZero)
{
    VnSession s;
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.keys({"F10"});
    ASSERT_TRUE(s.waitFor("Are you sure you want to exit ZU/2 ?"));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone("Are you sure"));
    s.keys({"F10"});
    ASSERT_TRUE(s.waitFor("Are you sure you want to exit ZU/2 ?"));
    s.keys({"y"});
    EXPECT_EQ(s.waitExit(), 0);
    expectTerminalRestored(s);
}

TEST(LifecycleE2E, QuitWithoutConfirmationWritesTheExitFile)
{
    VnSession s;
    e2e::fs::create_directories(s.work / "src" / "lib");
    s.writeIni("Confirmations=8\r\n");
    const e2e::fs::path exitFile = s.root / "out.cmd";
    ASSERT_TRUE(s.start(80, 25, {"/x", exitFile.string()}));
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.keys({"Down"});
    ASSERT_TRUE(s.waitRow(21, "\u2551src "));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("\\src>"));
    s.keys({"F10"});
    EXPECT_EQ(s.waitExit(), 0);
    EXPECT_EQ(slurp(exitFile), "cd -- '" + (s.work / "src").string() + "'\n");
}

// The exit file is a line a POSIX shell sources to get there, whatever the
// directory's name holds.
TEST(LifecycleE2E, TheExitFileTakesAShellIntoTheLastDirectory)
{
    VnSession s;
    const e2e::fs::path odd = s.work / "it's $HOME `x` \"q\"";
    e2e::fs::create_directories(odd);
    s.writeIni("Confirmations=8\r\n");
    const e2e::fs::path exitFile = s.root / "out.sh";
    ASSERT_TRUE(s.start(80, 25, {"/l", odd.string(), "/x", exitFile.string()}));
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.keys({"F10"});
    EXPECT_EQ(s.waitExit(), 0);
    std::string where;
    EXPECT_EQ(e2e::runProgram({"sh", "-c", ". \"$0\" && pwd", exitFile.string()}, &where), 0) << slurp(exitFile);
    EXPECT_EQ(where, odd.string() + "\n") << slurp(exitFile);
}

// Directories named on the command line start the left and the right panel;
// one alone starts the left panel.
TEST(LifecycleE2E, DirectoryArgumentsStartThePanelsThere)
{
    for (int count : {1, 2}) {
        VnSession s;
        e2e::fs::create_directories(s.work / "alpha");
        e2e::fs::create_directories(s.work / "beta");
        std::vector<std::string> args = {(s.work / "alpha").string()};
        if (count == 2)
            args.push_back("beta");
        ASSERT_TRUE(s.start(80, 25, args));
        ASSERT_TRUE(s.waitFor("10Quit"));
        const std::string top = s.row(0);
        // Each panel's title is its directory; the columns are counted in
        // characters, the frame being multibyte.
        const size_t right = top.find("\u2557\u2554");
        ASSERT_NE(right, std::string::npos) << top;
        EXPECT_NE(top.substr(0, right).find("\\alpha"), std::string::npos) << top;
        if (count == 2)
            EXPECT_NE(top.substr(right).find("\\beta"), std::string::npos) << top;
        else
            EXPECT_NE(top.substr(right).find("\\work"), std::string::npos) << top;
        EXPECT_TRUE(s.waitRow(23, "\\alpha>"));
    }
}

// A start directory typed in other letter case is shown and handed back with
// the letter case the disk has.
TEST(LifecycleE2E, AStartDirectoryTakesItsLetterCaseFromTheDisk)
{
    VnSession s;
    e2e::fs::create_directories(s.work / "small" / "sub1");
    s.writeIni("Confirmations=8\r\n");
    const e2e::fs::path exitFile = s.root / "out.cmd";
    std::string typed = e2e::systemPath(s.work / "small" / "sub1");
    for (char& c : typed)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_TRUE(s.start(80, 25, {"/l", typed, "/x", exitFile.string()}));
    ASSERT_TRUE(s.waitFor("10Quit"));
    const std::string dir = e2e::systemPath(s.work / "small" / "sub1");
    EXPECT_TRUE(s.waitRow(23, dir + ">"));
    EXPECT_NE(s.row(0).find("\\small\\sub1\\ "), std::string::npos) << s.row(0);
    s.keys({"F10"});
    EXPECT_EQ(s.waitExit(), 0);
    EXPECT_EQ(slurp(exitFile), "cd -- '" + (s.work / "small" / "sub1").string() + "'\n");
}

// With no ini file beside the program, the setup is saved in the XDG
// configuration directory, made when missing.
TEST(LifecycleE2E, ShiftF9SavesTheSettings)
{
    VnSession s;
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.keys({"C-F6"});
    s.keys({"M-S-F1"});
    ASSERT_TRUE(s.waitRow(0, "\u2554\u2550"));
    ASSERT_TRUE(s.waitUntil([&](const std::string& scr) { return scr.find("\u2564") == std::string::npos ||
                                                                  scr.find("\u2567") != std::string::npos; },
                            "the brief style"));
    s.keys({"S-F9"});
    ASSERT_TRUE(s.waitUntil([&](const std::string&) { return e2e::fs::exists(s.configDir() / "vn.ini"); }, "vn.ini"));
    ASSERT_TRUE(s.waitUntil([&](const std::string&) { return slurp(s.configDir() / "vn.ini").find("LeftStyle=brief") !=
                                                             std::string::npos; },
                            "the written ini file"));
    const std::string ini = slurp(s.configDir() / "vn.ini");
    EXPECT_NE(ini.find("LeftSort=size"), std::string::npos) << ini;
    EXPECT_NE(ini.find("[General Options]\r\n"), std::string::npos) << ini;
    EXPECT_FALSE(e2e::fs::exists(s.root / "vn.ini")) << "nothing is written beside the program";
}

TEST(LifecycleE2E, ResizeRedrawsForTheNewSize)
{
    VnSession s;
    e2e::writeFile(s.work / "file.txt", 3);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.resize(100, 30);
    ASSERT_TRUE(s.waitRow(29, "1Help     2Menu"));
    EXPECT_TRUE(s.waitRow(27, "\u255a\u2550"));  // the panels are 30 - 6 entry rows high
    EXPECT_TRUE(s.waitRow(28, e2e::systemPath(s.work) + ">"));
    s.resize(3, 3);  // far too small for anything: nothing breaks
    ASSERT_TRUE(s.waitUntil([&](const std::string&) { return s.display("#{window_width}") == "3"; }, "3 columns"));
    s.resize(80, 25);
    ASSERT_TRUE(s.waitRow(24, "1Help   2Menu"));
    s.keys({"Down"});
    EXPECT_TRUE(s.waitRow(21, "\u2551file.txt"));
}

// A resize while a dialog, the viewer or the editor is open: the open screen
// is laid out again at the new size at once (a dialog re-centred over the
// rebuilt panels, the viewer and editor over the whole screen with their key
// bar on the new last row), and keys go on working in it.
TEST(LifecycleE2E, OpenDialogViewerAndEditorRedrawAtTheNewSize)
{
    struct Case {
        const char* what;
        const char* key;
        const char* shows;    // on the screen once open
        const char* keyBar;   // the start of the last row at the new size
    } cases[] = {
        {"quit question", "F10", "Are you sure you want to exit ZU/2 ?", "1Help     2Menu"},
        {"viewer", "F3", "hello there", "1Help"},
        {"editor", "F4", "hello there", "1Help"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VnSession s;
        std::ofstream(s.work / "file.txt") << "hello there\nsecond line\n";
        ASSERT_TRUE(s.start());
        ASSERT_TRUE(s.waitFor("10Quit"));
        s.keys({"Down", c.key});
        ASSERT_TRUE(s.waitFor(c.shows));
        s.resize(100, 30);
        ASSERT_TRUE(s.waitRow(29, c.keyBar)) << s.screen();
        EXPECT_TRUE(s.waitFor(c.shows)) << s.screen();
        if (std::string(c.key) == "F10") {
            // Re-centred on the wider screen, over panels drawn at the new size.
            const std::string screen = s.screen();
            std::istringstream in(screen);
            std::string line;
            int row = 0, at = -1;
            for (; std::getline(in, line); ++row)
                if (line.find(c.shows) != std::string::npos) {
                    at = 0;  // the display column: UTF-8 continuation bytes take none
                    for (size_t i = 0; i < line.find(c.shows); ++i)
                        at += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
                    break;
                }
            EXPECT_NEAR(at + 18, 50, 2) << screen;
            EXPECT_TRUE(s.waitRow(27, "\u255a\u2550")) << screen;
            s.keys({"Escape"});
            ASSERT_TRUE(s.waitGone("Are you sure"));
            EXPECT_TRUE(s.waitRow(28, e2e::systemPath(s.work) + ">"));
        } else {
            EXPECT_TRUE(s.waitRow(1, "hello there")) << s.screen();
            s.keys({"Down"});  // keys still work and draw at the new size
            EXPECT_TRUE(s.waitRow(2, "second line")) << s.screen();
            s.keys({"Escape"});
            EXPECT_TRUE(s.waitRow(29, "1Help     2Menu")) << s.screen();
        }
    }
}

// The other screens that wait for keys (the menu bar with a pull-down, the
// drive dialog and its retry prompt, help, the Directory Tree window, the size
// count's window waiting for OK) are laid
// out again at the new size at once, and their keys still work.
TEST(LifecycleE2E, MenusHelpDriveAndTreeWindowsRedrawAtTheNewSize)
{
    struct Case {
        const char* what;
        std::vector<std::string> open;
        const char* shows;
        int row, col;  // where `shows` starts on the 100 x 30 screen (-1: anywhere)
        std::vector<std::string> close;
    } cases[] = {
        {"pull-down menu", {"F9", "Enter"}, "Re-Read", -1, -1, {"Escape", "Escape"}},
        {"drive dialog", {"M-F1"}, "Choose left drive:", 7, 16, {"Escape"}},  // over a panel of 50
        {"retry prompt", {"M-F2", "f"}, "Error reading drive.", 14, 28, {"Escape"}},
        {"help", {"F1"}, "Esc to Exit", 26, -1, {"Escape"}},
        {"directory tree", {"M-F10"}, "Search:", 25, -1, {"Escape"}},
        {"size count waiting for OK", {"Down", "C-q"}, "Reading Directories", 11, -1, {"Enter"}},
    };
    // The row and display column where text starts, or -1, -1.
    auto place = [](const std::string& screen, const std::string& text) {
        std::istringstream in(screen);
        std::string line;
        for (int row = 0; std::getline(in, line); ++row) {
            const size_t at = line.find(text);
            if (at == std::string::npos)
                continue;
            int col = 0;  // UTF-8 continuation bytes take no column
            for (size_t i = 0; i < at; ++i)
                col += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
            return std::pair{row, col};
        }
        return std::pair{-1, -1};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VnSession s;
        e2e::fs::create_directories(s.work / "sub");
        s.writeIni("SizeCountPause=on\r\n");
        s.extraEnvironment = {"VN_DRIVES=T=" + s.work.string() + ";F=" + (s.root / "gone").string()};
        ASSERT_TRUE(s.start());
        ASSERT_TRUE(s.waitFor("10Quit"));
        for (const std::string& k : c.open)
            s.keys({k});
        ASSERT_TRUE(s.waitFor(c.shows));
        s.resize(100, 30);
        ASSERT_TRUE(s.waitRow(29, "1Help     2Menu")) << s.screen();
        ASSERT_TRUE(s.waitFor(c.shows)) << s.screen();
        const auto [row, col] = place(s.screen(), c.shows);
        if (c.row >= 0) {
            EXPECT_EQ(row, c.row) << s.screen();
        }
        if (c.col >= 0) {
            EXPECT_EQ(col, c.col) << s.screen();
        }
        for (const std::string& k : c.close)
            s.keys({k});
        EXPECT_TRUE(s.waitGone(c.shows)) << "the keys still work";
        EXPECT_TRUE(s.waitRow(28, "T:\\>"));
    }
}

TEST(LifecycleE2E, TinyAndHugeTerminalsWork)
{
    for (auto [cols, rows] : {std::pair{20, 10}, std::pair{300, 100}}) {
        SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
        VnSession s;
        s.writeIni("Confirmations=8\r\n");
        e2e::writeFile(s.work / "a.txt", 3);
        ASSERT_TRUE(s.start(cols, rows));
        ASSERT_TRUE(s.waitRow(rows - 1, "1"));
        EXPECT_TRUE(s.waitRow(0, "\u2554"));
        s.keys({"Down"});
        s.keys({"Tab"});
        s.keys({"F10"});
        EXPECT_EQ(s.waitExit(), 0);
        expectTerminalRestored(s);
    }
}

TEST(LifecycleE2E, UnknownAndTruncatedSequencesAreIgnored)
{
    VnSession s;
    e2e::writeFile(s.work / "a.txt", 3);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.bytes("\x1b[999z");
    s.bytes("\x1b[1;");
    s.bytes("\x1bO");
    s.bytes("\x1b[<0;5");
    s.bytes("\x1b]0;junk\x07");
    s.bytes("\x9b\xff\xfe");
    // Whatever of that reached the command line as text goes with Esc.
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitUntil([&](const std::string&) { return s.row(23) == e2e::systemPath(s.work) + ">"; },
                            "an empty command line"));
    s.keys({"Down"});
    ASSERT_TRUE(s.waitRow(21, "\u2551a.txt"));
    EXPECT_TRUE(s.waitRow(0, "\u2554"));
    EXPECT_TRUE(s.waitRow(24, "1Help"));
}

TEST(LifecycleE2E, AFloodOfKeysIsWorkedOff)
{
    VnSession s;
    for (int i = 0; i < 60; ++i)
        e2e::writeFile(s.work / ("f" + std::to_string(100 + i)), 1);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    std::vector<std::string> flood;
    for (int i = 0; i < 300; ++i) {
        flood.push_back("Down");
        flood.push_back("Up");
        flood.push_back("PPage");
        flood.push_back("NPage");
    }
    // More than the input queue holds: what does not fit is dropped, and the
    // program answers again once it has worked off the rest.
    for (int i = 0; i < 5; ++i)
        s.keys(flood);
    int tries = 0;
    ASSERT_TRUE(s.waitUntil(
        [&](const std::string& scr) {
            if (tries++ % 4 == 0)
                s.keys({"End"});
            return scr.find("\u2551f159                                  \u2551") != std::string::npos;
        },
        "End to take effect", 60000));
    s.literal(std::string(400, 'x'));
    ASSERT_TRUE(s.waitFor(std::string(40, 'x') + "\n", 30000));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone("xxxxxxxx", 30000));
}

TEST(LifecycleE2E, AVanishedDirectoryClimbsToItsParent)
{
    VnSession s;
    e2e::fs::create_directories(s.work / "gone" / "deeper");
    ASSERT_TRUE(s.start(80, 25, {"/l", e2e::systemPath(s.work / "gone" / "deeper")}));
    ASSERT_TRUE(s.waitFor("\\gone\\deeper>"));
    e2e::fs::remove_all(s.work / "gone");
    s.keys({"C-r"});
    ASSERT_TRUE(s.waitFor(e2e::systemPath(s.work) + ">"));
}

TEST(LifecycleE2E, AnUnreadableDirectoryIsReportedAndLeft)
{
    VnSession s;
    e2e::fs::create_directories(s.work / "locked");
    if (geteuid() == 0 && !s.runAsUser("nobody"))
        GTEST_SKIP() << "running as root without runuser: every directory can be read";
    e2e::fs::permissions(s.work / "locked", e2e::fs::perms::none);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.keys({"Down"});
    ASSERT_TRUE(s.waitRow(21, "\u2551locked"));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("[ OK ]"));
    EXPECT_TRUE(s.waitFor(e2e::systemPath(s.work / "locked") + " "));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone("[ OK ]"));
    EXPECT_TRUE(s.waitFor(e2e::systemPath(s.work) + ">"));
    EXPECT_TRUE(s.waitRow(21, "\u2551locked"));
}

// SIGINT is ignored (Ctrl-C is a key in raw mode); a signal that ends the
// program gives the terminal back first.
TEST(LifecycleE2E, InterruptIsIgnoredAndTerminateRestoresTheTerminal)
{
    VnSession s;
    e2e::fs::create_directories(s.work / "sub");
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    const pid_t vn = s.processId();
    ASSERT_GT(vn, 0);
    ASSERT_EQ(kill(vn, SIGINT), 0);
    s.keys({"Down"});
    ASSERT_TRUE(s.waitRow(21, "\u2551sub")) << "still running after SIGINT";
    ASSERT_EQ(kill(vn, SIGTERM), 0);
    EXPECT_EQ(s.waitExit(), 128 + SIGTERM);
    expectTerminalRestored(s);
}

// The terminal goes away without a SIGHUP reaching vn (another user's process
// on a terminal server that is killed): the end of input is a hang-up, so vn
// ends at once and, as for SIGHUP, writes no settings.
TEST(LifecycleE2E, ALostTerminalEndsTheProgramWithoutSaving)
{
    VnSession s;
    if (geteuid() == 0 && !s.runAsUser("nobody"))
        GTEST_SKIP() << "running as root without runuser";
    const std::string ini = "[General Options]\r\nAutoSave=on\r\n";
    std::ofstream(s.root / "vn.ini", std::ios::binary) << ini;
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    const pid_t vn = s.processId();
    ASSERT_GT(vn, 0);
    s.tmux({"kill-server"});
    const bool ended = s.waitUntil([&](const std::string&) { return s.processId() < 0; }, "vn to end");
    if (!ended)
        kill(vn, SIGKILL);  // the test cleans up what it started
    EXPECT_EQ(slurp(s.root / "vn.ini"), ini);
}

class BigDirectoryE2E : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        big = e2e::shortTempDirectory() / ("vn-e2e-big-" + std::to_string(getpid()));
        e2e::fs::create_directories(big);
        for (int i = 0; i < bigCount; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "file%06d.txt", i);
            std::ofstream(big / name);
        }
    }
    static void TearDownTestSuite() { e2e::fs::remove_all(big); }
    static e2e::fs::path big;
    // Enough names that reading them takes longer than the progress delay.
    static constexpr int bigCount = 250000;
};
e2e::fs::path BigDirectoryE2E::big;

TEST_F(BigDirectoryE2E, ReadingShowsProgressAndCtrlBreakKeepsWhatWasRead)
{
    VnSession s;
    ASSERT_TRUE(s.start(80, 25, {"/r", e2e::systemPath(s.work)}, big));
    bool progress = false;
    ASSERT_TRUE(s.waitUntil(
        [&](const std::string& scr) {
            progress = scr.find("Reading directory:") != std::string::npos;
            return progress || scr.find("10Quit") != std::string::npos;
        },
        "the progress window or the panels", 30000));
    if (!progress)
        GTEST_SKIP() << "the directory was read in under a second";
    EXPECT_TRUE(s.waitFor("Files: ", 30000));
    // The count shown when the break is sent (digits with separators).
    const std::string shown = s.screen();
    long counted = 0;
    for (size_t at = shown.find("Files: ") + 7; at < shown.size() && shown[at] != '\n'; ++at)
        if (shown[at] >= '0' && shown[at] <= '9') counted = counted * 10 + (shown[at] - '0');
    s.keys({"C-c"});
    // What was read is sorted and drawn first: slow on a loaded machine.
    ASSERT_TRUE(s.waitFor("10Quit", 30000));
    EXPECT_EQ(s.screen().find("Reading directory:"), std::string::npos);
    s.keys({"End"});
    ASSERT_TRUE(s.waitRow(21, "\u2551file", 30000));
    // Read in the file system's order and stopped early, the listing lacks
    // names among its last page (the whole listing would end file249981 to file249999).
    std::vector<std::string> rows = s.lines();
    int consecutive = 0;
    for (int r = 1; r <= 19; ++r)
        if (rows[static_cast<size_t>(r)].find("file2499" + std::to_string(80 + r)) != std::string::npos)
            ++consecutive;
    // A read that was nearly done when the break was sent may end before it arrives.
    if (consecutive == 19 && counted >= 200000)
        GTEST_SKIP() << "the read ended before the break arrived (" << counted << " files counted when it was sent)";
    EXPECT_LT(consecutive, 19) << "counted " << counted << " when the break was sent\n" << s.screen();
}

TEST_F(BigDirectoryE2E, EndInALargeListingReachesTheLastName)
{
    VnSession s;
    ASSERT_TRUE(s.start(80, 25, {"/r", e2e::systemPath(s.work)}, big));
    ASSERT_TRUE(s.waitFor("10Quit", 30000));
    s.keys({"End"});
    ASSERT_TRUE(s.waitRow(21, "\u2551file249999.txt", 30000));
    s.keys({"Home"});
    ASSERT_TRUE(s.waitRow(21, "\u2551..", 30000));
}

}  // namespace

namespace {

TEST(LifecycleE2E, TheClockShowsInTheTopRightCorner)
{
    VnSession s;
    s.writeIni("Clock=on\r\nTimeMode=24\r\n");
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    ASSERT_TRUE(s.waitUntil(
        [&](const std::string&) {
            const std::string top = s.row(0);
            // The last five cells: "%2d:%02d", the colon blinking.
            const size_t n = top.size();
            return n > 10 && std::isdigit(static_cast<unsigned char>(top[n - 1])) &&
                   std::isdigit(static_cast<unsigned char>(top[n - 2])) && (top[n - 3] == ':' || top[n - 3] == ' ');
        },
        "the clock"));
    EXPECT_NE(s.row(0).find("\u2557"), std::string::npos) << "the right panel's frame stays";
}

TEST(LifecycleE2E, ScreenModeKeysKeepAWorkingScreen)
{
    // A terminal decides its own size: the requests may be refused, and the
    // screen must stay whole either way.
    VnSession s;
    e2e::writeFile(s.work / "a.txt", 1);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.keys({"M-F9"});
    s.keys({"M-S-F9"});
    s.keys({"M-F9"});
    s.keys({"M-S-F9"});
    s.keys({"Down"});
    ASSERT_TRUE(s.waitUntil([&](const std::string& scr) { return scr.find("\u2551a.txt   ") != std::string::npos &&
                                                               scr.find("10Quit") != std::string::npos; },
                            "the panels after the mode keys"));
}

}  // namespace

namespace {

TEST(LifecycleE2E, AnUnknownSwitchPrintsTheUsageOnARestoredTerminal)
{
    VnSession s;
    ASSERT_TRUE(s.start(80, 25, {"/q"}));
    EXPECT_EQ(s.waitExit(), 2);
    EXPECT_TRUE(s.waitFor("Usage:  vn [ini_file] [/v|/e file_name] [/l|/r directory]"));
    EXPECT_EQ(s.screen().find("10Quit"), std::string::npos);
    expectTerminalRestored(s);
}

}  // namespace

namespace {

// Ctrl+Pause as the kitty keyboard protocol reports it; other terminals have
// no Ctrl-Break key.
TEST(LifecycleE2E, CtrlBreakAtRestAsksAndEndsWithCodeThree)
{
    VnSession s;
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.bytes("\x1b[57362;5u");
    ASSERT_TRUE(s.waitFor("Terminate ZU/2 ?"));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone("Terminate ZU/2 ?"));
    s.bytes("\x1b[57362;5u");
    ASSERT_TRUE(s.waitFor("Terminate ZU/2 ?"));
    s.keys({"y"});
    EXPECT_EQ(s.waitExit(), 3);
    expectTerminalRestored(s);
}

}  // namespace
