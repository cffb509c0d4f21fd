// The macro language, the launcher and Enter on files, over a real temporary
// directory and real child processes of /bin/sh.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "commands/command_hooks.h"
#include "commands/jobs.h"
#include "commands/launcher.h"
#include "commands/macros.h"
#include "commands/run_command.h"
#include "panels/associations.h"
#include "foundation/os_services.h"
#include "foundation/user_prompt.h"
#include "panels/panel_state.h"
#include "panels/panel_tags.h"
#include "panels/read_panel.h"
#include "panels/temp_tree.h"
#include "platform/process.h"
#include "foundation/config.h"
#include "tree/dir_tree.h"
#include "tree/histories.h"

namespace {

// Reads the whole file byte for byte, so line feeds and zero bytes come through unchanged. A file
// that cannot be opened gives an empty string: the iterator of a failed stream equals the end
// iterator at once. A command that never wrote its output therefore shows up as a mismatch with
// the expected text.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}


// Panel 0 looks at tree and panel 1 at other; the ini file and the launcher's temporary files go
// to two further directories, so they never appear in a panel's listing. SetUp only sets the
// paths. A test makes its files first, then calls read, then puts the cursor on a name.
class LauncherTest : public testing::Test {
protected:
    void SetUp() override {
        resetConfig();
        config().panelRows = 5;
        allocatePanels();
        setIniFileOverride((historyDir.system + "\\vn.ini").c_str());
        resetHistories();
        for (int side = 0; side < 2; ++side) {
            PanelState& p = panels[side];
            p.setPath(side == 0 ? tree.system.c_str() : other.system.c_str());
            // Set here because nothing has been read yet: the listed path starts out equal to the
            // path.
            copyText(p.listedPath, PanelState::pathSize, p.path);
            p.showing = true;
            p.pageSize = 50;
        }
        // An empty string stands for no TMPDIR, which makes TearDown unset the variable instead of
        // setting it.
        tmpBefore = getenv("TMPDIR") ? getenv("TMPDIR") : "";
        setenv("TMPDIR", tmp.host.c_str(), 1);
    }
    void TearDown() override {
        // Comes first, while TMPDIR still points to tmp. The temporary trees are members and
        // outlive TearDown, so their directories still exist during the whole clean-up.
        removeTempFiles();
        associations().clear();
        releasePanels();
        resetHistories();
        setIniFileOverride("");
        if (tmpBefore.empty()) unsetenv("TMPDIR");
        else setenv("TMPDIR", tmpBefore.c_str(), 1);
    }
    void read(int side = 0) { readPanel(panels[side]); }
    // Takes the name in the form the panel shows, so a host name with odd bytes must go through
    // hostNameToSystem first. A failed ASSERT returns from this helper only, and the test body
    // goes on with the cursor where it was.
    void cursorOn(const char* name, int side = 0) { ASSERT_TRUE(findName(panels[side], name)) << name; }
    // Expands a copy, because expandMacros rewrites its argument in place. A negative result means
    // the expansion was refused; zero and above are both success, as the prompt pass can return 1.
    std::string expand(const std::string& command, int mode = MACRO_RUN) {
        std::string c = command;
        EXPECT_GE(expandMacros(c, nullptr, 0, mode), 0) << command;
        return c;
    }
    // Expected texts with a temporary path in them go through the same quoting function as the
    // launcher, as it is not known beforehand whether that path needs quotes.
    std::string q(const std::filesystem::path& p) { return sys::quoteForShell(p.string()); }

    // Each tree names its directory in two forms: host is a file system path, system is the same
    // place as a backslash path that begins with a drive letter. Panels take the second, the shell
    // the first.
    TempTree historyDir, tree, other, tmp;
    std::string tmpBefore;
};

TEST_F(LauncherTest, EachMacroLetterExpandsToItsHostForm) {
    tree.file("my file.txt");
    tree.file("plain.c");
    other.file("b.txt");
    read(0);
    read(1);
    cursorOn("my file.txt");
    cursorOn("b.txt", 1);
    const std::string dir = tree.host.string(), odir = other.host.string();
    struct Row { const char* command; std::string expansion; };
    // No file is tagged here, which decides several rows. !l falls back to the file under the
    // cursor, but !L gives nothing, so "wc !L." becomes "wc .". !n vanishes and !! gives one "!".
    // A letter that is no macro ends the plain "!": "!q" is the quoted name with a "q" behind it.
    const Row rows[] = {
        {"vi !", "vi 'my file.txt'"},
        {"cat !f", "cat " + q(tree.host / "my file.txt")},
        {"cat !F", "cat " + q(other.host / "b.txt")},
        {"ls !p !P", "ls " + q(dir) + " " + q(odir)},
        {"ls !s !S", "ls " + q(dir + "/") + " " + q(odir + "/")},
        {"cc -o !x !", "cc -o 'my file' 'my file.txt'"},
        {"echo !!", "echo !"},
        {"a!nb", "ab"},
        {"wc !l", "wc 'my file.txt'"},
        {"wc !L.", "wc ."},
        {"end !", "end 'my file.txt'"},
        {"!q", "'my file.txt'q"},
    };
    for (const Row& r : rows) EXPECT_EQ(expand(r.command), r.expansion) << r.command;
}

TEST_F(LauncherTest, FileModeAppendsTheNameAndThePromptPassKeepsMacros) {
    tree.file("a.txt");
    read();
    cursorOn("a.txt");
    std::string c = "less";
    // File mode puts a space and the name behind a command that has no macro, and returns 0.
    EXPECT_EQ(expandMacros(c, "a.txt", 0, MACRO_FILE), 0);
    EXPECT_EQ(c, "less a.txt");
    // With an empty command the name stands alone, with no space in front.
    c = "";
    expandMacros(c, "a.txt", 0, MACRO_FILE);
    EXPECT_EQ(c, "a.txt");
    c = "tar cf x.tar !t !f !!";
    // The prompt pass only looks: it reports the target macro by returning 1 and leaves every
    // macro, even the doubled "!!", for the later run pass.
    EXPECT_EQ(expandMacros(c, nullptr, 0, MACRO_PROMPTS), 1) << "the target macro is found in the prompt pass";
    EXPECT_EQ(c, "tar cf x.tar !t !f !!");
}

TEST_F(LauncherTest, EnvironmentReferencesOnlyInTheCommandText) {
    setenv("VN_TEST_VALUE", "/opt/x", 1);
    unsetenv("VN_TEST_UNSET");
    // The file name itself contains a reference to a variable that is set, so a second scan over
    // the expanded text would turn it into "a/opt/xb".
    tree.file("a%VN_TEST_VALUE%b");
    read();
    cursorOn("a%VN_TEST_VALUE%b");
    // Covers four cases in one line: a reference followed by more text, one written in lower case
    // that still finds the variable, one to an unset variable that stays as typed, and a name from
    // the panel whose percent signs are left alone.
    EXPECT_EQ(expand("ls %VN_TEST_VALUE%\\y %vn_test_value% %VN_TEST_UNSET% !"),
              "ls /opt/x\\y /opt/x %VN_TEST_UNSET% a%VN_TEST_VALUE%b");
    unsetenv("VN_TEST_VALUE");
}

TEST_F(LauncherTest, DoubledMacroCharactersStayLiteral) {
    // Doubling undoes what expansion does: one "!" becomes two and "!!" becomes four, so expanding
    // the result gives the first text back.
    EXPECT_STREQ(doubleMacroChars("echo hi! there!!").c_str(), "echo hi!! there!!!!");
    // From here "@" starts a macro and "!" is an ordinary character: "@@" gives "@", "@n" gives
    // nothing and the last "!" stays. TearDown does not put the character back; the resetConfig in
    // the next SetUp does.
    config().CmdChar = '@';
    EXPECT_STREQ(doubleMacroChars("a@b!").c_str(), "a@@b!");
    EXPECT_EQ(expand("echo @@ @n!"), "echo @ !");
}

// Every kind of name that a shell could take for code reaches the program as
// exactly that name, through each macro that stands for a file or directory.
const char* const hostileNames[] = {
    "a;touch pwned", "b|touch pwned", "c&touch pwned", "d$(touch pwned)", "e`touch pwned`", "f'quote'",
    "g\"dq\"",      "h\nnewline",   "-rf",           "sp ace",          "caf\xc3\xa9",     "$HOME",
    "*",             "~x",            "!bang",         "<in>out",         "i\\back",         "  lead",
};

TEST_F(LauncherTest, HostileNamesNeverBecomeCode) {
    for (const char* name : hostileNames) {
        tree.file(name, 1);
        other.file(name, 1);
    }
    read(0);
    read(1);
    // What the program gets, by the command run in the active panel's directory.
    auto output = [&](const std::string& command) {
        // Removes the last result first, so a command that writes nothing cannot pass on the
        // output of the one before it.
        std::filesystem::remove(tree.host / "out");
        std::string c = command + " > out";
        EXPECT_GE(expandMacros(c, nullptr, 0, MACRO_RUN), 0) << command;
        EXPECT_EQ(executeCommand(c.c_str(), 0, "", 0), 0) << c;
        return slurp(tree.host / "out");
    };
    for (const char* name : hostileNames) {
        std::string shown;
        // The listing holds names in the system's form, which can differ from the host name, so
        // the search uses the converted name while the expected output uses the host name.
        sys::hostNameToSystem(tree.host.string(), name, shown);
        cursorOn(shown.c_str());
        cursorOn(shown.c_str(), 1);
        // A bare name that begins with a dash would be read as options, so the launcher puts "./"
        // before it: "-rf" arrives as "./-rf". Full paths begin with a slash and need nothing.
        const std::string bare = name[0] == '-' ? std::string("./") + name : std::string(name);
        struct Row { const char* macro; std::string want; };
        // !l and !t are in this table because no file of the active panel is tagged, so both stand
        // for the file under the cursor.
        const Row rows[] = {
            {"!", bare}, {"!x", bare}, {"!l", bare}, {"!t", bare},
            {"!f", (tree.host / name).string()}, {"!F", (other.host / name).string()},
        };
        for (const Row& r : rows)
            EXPECT_EQ(output(std::string("printf '%s' ") + r.macro), r.want) << r.macro << " on " << name;
        // The other panel's tagged files, and the list file's line.
        setTag(panels[1], panels[1].currentIndex(), 1);
        // Exactly one name is expected, so a tag left on a file from an earlier round would show
        // as a second name.
        EXPECT_EQ(output("printf '%s' !L"), (other.host / name).string()) << "!L on " << name;
        // The list file is read by a program and not by a shell, so its line holds the name as it
        // is, with neither quotes nor "./".
        EXPECT_EQ(output("cat !@"), std::string(name) + "\n") << "!@ on " << name;
    }
    // The directory macros, with the panels in directories of such names.
    for (const char* name : hostileNames) {
        // The "d" in front keeps these directories apart from the files of the same names made
        // above.
        tree.dir(std::string("d") + name);
        other.dir(std::string("d") + name);
    }
    for (const char* name : hostileNames) {
        const std::string dir = std::string("d") + name;
        std::string shown;
        sys::hostNameToSystem(tree.host.string(), dir.c_str(), shown);
        // Setting the path is enough, with no new read: the directory macros come from the panel's
        // path, and the command runs in that directory, which is where "out" is looked for below.
        panels[0].setPath((tree.system + "\\" + shown).c_str());
        panels[1].setPath((other.system + "\\" + shown).c_str());
        const std::string here = (tree.host / dir).string(), there = (other.host / dir).string();
        struct Row { const char* macro; std::string want; };
        const Row rows[] = {{"!p", here}, {"!s", here + "/"}, {"!P", there}, {"!S", there + "/"}};
        for (const Row& r : rows) {
            std::filesystem::remove(tree.host / dir / "out");
            std::string c = std::string("printf '%s' ") + r.macro + " > out";
            ASSERT_GE(expandMacros(c, nullptr, 0, MACRO_RUN), 0);
            EXPECT_EQ(executeCommand(c.c_str(), 0, "", 0), 0) << c;
            EXPECT_EQ(slurp(tree.host / dir / "out"), r.want) << r.macro << " in " << dir;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(tree.host / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(other.host / "pwned"));
}

// The panel shows a line feed or a byte that is not UTF-8 as a stand-in;
// the name without its extension is cut from the real name.
TEST_F(LauncherTest, NameWithoutExtensionIsTheRealName) {
    for (const char* name : {"a\nb.txt", "caf\xe9.c", "x_y.d", "-n.z"}) tree.file(name);
    read();
    for (const char* name : {"a\nb.txt", "caf\xe9.c", "x_y.d", "-n.z"}) {
        std::string shown;
        sys::hostNameToSystem(tree.host.string(), name, shown);
        cursorOn(shown.c_str());
        std::string c = "printf '%s' !x > out";
        ASSERT_GE(expandMacros(c, nullptr, 0, MACRO_RUN), 0) << name;
        EXPECT_EQ(executeCommand(c.c_str(), 0, "", 0), 0) << c;
        const std::string real(name);
        // The expected text is cut from the host name at its last dot: "a\nb.txt" gives "a\nb"
        // with its real line feed, and "-n.z" gives "./-n".
        EXPECT_EQ(slurp(tree.host / "out"), (real[0] == '-' ? "./" : "") + real.substr(0, real.rfind('.'))) << c;
    }
}

// Each macro inside the user's own quotes, in a command substitution and
// in backquotes: the quoting put in respects the quoting at that point, so
// the program gets the name (a list keeps its separating space inside
// quotes) and nothing runs.
TEST_F(LauncherTest, MacrosInsideTheUsersQuotesStayNames) {
    const char* const names[] = {"$(touch pwned)", "`touch pwned`", "a\"b",     "a'b",          "a\\b",
                                 "h\nnewline",     "caf\xe9",        "-rf",      "n\ntouch pwned #", "sp ace"};
    // The "@" in arg marks where the macro goes. keepsSpace tells whether the space that !l puts
    // after each name ends up in the argument: inside quotes it is part of the text, outside them
    // the shell drops it as a separator.
    struct Context { const char* name; const char* arg; bool keepsSpace; };
    const Context contexts[] = {
        {"outside quotes", "@", false},
        {"in \"...\"", "\"@\"", true},
        {"in '...'", "'@'", true},
        {"in \"$(...)\"", "\"$(printf '%s' @)\"", false},
        {"in \"$('...')\"", "\"$(printf '%s' '@')\"", true},
        {"in \"`\"...\"`\"", "\"`printf '%s' \"@\"`\"", true},
    };
    const char* const macros[] = {"!", "!f", "!F", "!x", "!l", "!L", "!t", "!p", "!P", "!s", "!S", "!@"};
    for (const char* name : names) {
        // With ".txt" added, !x must give back exactly name, and a name such as "-rf" still leads
        // the file name with its dash. The directory begins with "d", so it never does.
        const std::string dir = std::string("d") + name, file = std::string(name) + ".txt";
        tree.file(dir + "/" + file);
        other.file(dir + "/" + file);
        std::string shownDir, shownFile;
        sys::hostNameToSystem(tree.host.string(), dir.c_str(), shownDir);
        sys::hostNameToSystem((tree.host / dir).string(), file.c_str(), shownFile);
        panels[0].setPath((tree.system + "\\" + shownDir).c_str());
        panels[1].setPath((other.system + "\\" + shownDir).c_str());
        read(0);
        read(1);
        cursorOn(shownFile.c_str());
        cursorOn(shownFile.c_str(), 1);
        const std::string here = (tree.host / dir).string(), there = (other.host / dir).string();
        auto bare = [](const std::string& n) { return n[0] == '-' ? "./" + n : n; };
        for (const Context& c : contexts) {
            // All twelve macros go into one command, so quoting that goes wrong at one of them
            // also upsets those after it. Each argument ends in a zero byte, since names here
            // contain line feeds and spaces but can never contain a zero.
            std::string command = "printf '%s\\0'";
            for (const char* m : macros) {
                std::string arg = c.arg;
                command += " " + arg.replace(arg.find('@'), 1, m);
            }
            // Tagged anew for each context, so that !l and !L each have one tagged file whether or
            // not the last expansion took the tags off.
            setTag(panels[0], panels[0].currentIndex(), 1);
            setTag(panels[1], panels[1].currentIndex(), 1);
            std::string expanded = command + " > out";
            ASSERT_GE(expandMacros(expanded, nullptr, 0, MACRO_RUN), 0) << c.name << " on " << name;
            std::filesystem::remove(tree.host / dir / "out");
            EXPECT_EQ(executeCommand(expanded.c_str(), 0, "", 0), 0) << expanded;
            std::vector<std::string> got;
            const std::string out = slurp(tree.host / dir / "out");
            // Cuts the output after each zero byte. A name that the shell had split into words
            // would give extra pieces, which the size check below catches.
            for (size_t at = 0, end; (end = out.find('\0', at)) != std::string::npos; at = end + 1)
                got.push_back(out.substr(at, end - at));
            // In the order of macros, without the last one: the path of the list file that !@
            // stands for is not known beforehand. That is why one more piece is expected than is
            // listed here. Only !l brings a separating space with it; !L does not.
            const std::vector<std::string> want = {
                bare(file), here + "/" + file, there + "/" + file, bare(name), bare(file) + (c.keepsSpace ? " " : ""),
                there + "/" + file, bare(file), here, there, here + "/", there + "/"};
            ASSERT_EQ(got.size(), want.size() + 1) << c.name << " on " << name << ": " << expanded;
            for (size_t i = 0; i < want.size(); ++i)
                EXPECT_EQ(got[i], want[i]) << macros[i] << " " << c.name << " on " << name << ": " << expanded;
            // The last piece is the path that !@ expanded to. It is opened here directly, so the
            // path must have come through the quoting intact and the file must still exist after
            // the command.
            EXPECT_EQ(slurp(got.back()), file + "\n") << "!@ " << c.name << " on " << name;
        }
    }
    // Searches at every depth, because the commands ran inside the oddly named directories and a
    // stray touch would have left its file there.
    for (const auto& e : std::filesystem::recursive_directory_iterator(tree.host))
        EXPECT_NE(e.path().filename(), "pwned") << e.path();
}

TEST_F(LauncherTest, TaggedListsStopAtTheLimitAndRunAgain) {
    for (int i = 0; i < 300; ++i) {
        char n[16];
        std::snprintf(n, sizeof n, "f%06d.x", i);   // 10-byte names
        tree.file(n);
    }
    read();
    PanelState& p = panels[0];
    for (int i = 0; i < p.count; ++i) setTag(p, i, 1);
    ASSERT_EQ(p.taggedCount, 300);
    // Appends with ">>", since the command is run several times and each run must leave its own
    // line.
    EXPECT_EQ(runWithMacros("echo !l >> runs", 0, "", MACRO_RUN), 0);
    EXPECT_EQ(p.taggedCount, 0);
    const std::string runs = slurp(tree.host / "runs");
    int lines = 0, names = 0;
    // Each name holds one "f" and nothing else that echo prints does, so counting that letter
    // counts names, and counting line feeds counts runs.
    for (char c : runs) lines += c == '\n', names += c == 'f';
    EXPECT_EQ(names, 300);
    // The command without its macro takes 13 bytes and each name with its space takes 10, so at
    // most 98 names fit into 1000 bytes. Three commands carry 294 names, and a fourth is needed
    // for the rest.
    EXPECT_GE(lines, 4) << "300 names of 11 bytes need at least four commands of 1000 bytes";
    size_t start = 0;
    while (start < runs.size()) {
        const size_t end = runs.find('\n', start);
        EXPECT_LE(end - start, 1000u);
        start = end + 1;
    }
}

TEST_F(LauncherTest, TargetMacroRunsOncePerTaggedFile) {
    tree.file("a");
    tree.file("b");
    tree.file("c");
    read();
    PanelState& p = panels[0];
    for (int i = 0; i < p.count; ++i) setTag(p, i, 1);
    // Unlike !l, which puts many names into one command, !t gives one command for each tagged
    // file, in the order of the listing: three files, three lines.
    EXPECT_EQ(runWithMacros("echo !t >> runs", 0, "", MACRO_RUN), 0);
    EXPECT_EQ(slurp(tree.host / "runs"), "a\nb\nc\n");
}

TEST_F(LauncherTest, ListFileHoldsTheTaggedNamesAndGoesBeforeTheNextCommand) {
    tree.file("one");
    tree.file("two words");
    read();
    PanelState& p = panels[0];
    for (int i = 0; i < p.count; ++i) setTag(p, i, 1);
    // Copies the list file, because the launcher's own one is temporary and its path is not known
    // here.
    EXPECT_EQ(runWithMacros("cp !@ list", 0, "", MACRO_RUN), 0);
    EXPECT_EQ(slurp(tree.host / "list"), "one\ntwo words\n");
    int temps = 0;
    // Searching backwards from position 0 can only match at the start, so this adds 1 for each
    // file name that begins with VN$.
    for (auto& e : std::filesystem::directory_iterator(sys::privateTempDirectory()))
        temps += e.path().filename().string().rfind("VN$", 0) == 0;
    EXPECT_EQ(temps, 1);
    // Any further command will do. The list file outlives the command it was made for, in case
    // that program still reads it, and goes when the next one starts.
    runWithMacros("true", 0, "", MACRO_RUN);
    temps = 0;
    for (auto& e : std::filesystem::directory_iterator(sys::privateTempDirectory()))
        temps += e.path().filename().string().rfind("VN$", 0) == 0;
    EXPECT_EQ(temps, 0) << "removed before the next user command";
}

TEST_F(LauncherTest, ExitCodesAndProgramNotFound) {
    EXPECT_EQ(executeCommand("exit 7", 0, "", 0), 7);
    // The shell that runs the line kills itself, so there is no exit status and the result is -1.
    EXPECT_EQ(executeCommand("kill -9 $$", 0, "", 0), -1);
    // A pipeline has the status of its last program, here 1 from false.
    EXPECT_EQ(executeCommand("true | false", 0, "", 0), 1);
    EXPECT_EQ(executeCommand("#exit 4", 0, "", 0), 4);
    // Without EXEC_NOT_FOUND the shell's own 127 comes back. With the flag, as in the next test,
    // the result is -1 and the user is told.
    EXPECT_EQ(executeCommand("no-such-program-vn-test", 0, "", 0), 127);
}

std::vector<std::string> prompts;
// Stands in for the real prompt: keeps the message and its detail as "message|detail" and answers
// at once with a fixed value, so no test waits for a key. The list is shared by the tests, so each
// clears it before use.
uint8_t recordPrompt(const char* message, const char* detail, int) {
    prompts.push_back(std::string(message) + "|" + detail);
    return 27;
}

TEST_F(LauncherTest, FailuresAreReportedWithTheirNames) {
    prompts.clear();
    const UserPrompt before = setUserPrompt(recordPrompt);
    EXPECT_EQ(executeCommand("no-such-program-vn-test --x", 0, "", EXEC_NOT_FOUND), -1);
    EXPECT_EQ(executeCommand("cd no-such-dir", 0, "", 0), -1);
    // Put back before the first ASSERT, which would leave the test early and keep the recorder in
    // place for later tests.
    setUserPrompt(before);
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0], "Program not found|no-such-program-vn-test");
    EXPECT_EQ(prompts[1], "Invalid directory|" + tree.sysPath("no-such-dir") + ": No such file or directory");
}

std::vector<std::string> shownLines;
void recordLine(const char* line) { shownLines.push_back(line); }

// What the command row says of a command that failed, and that the launcher
// says it: once, for a failure only.
TEST_F(LauncherTest, FailedCommandsAreSaidOnTheCommandRow) {
    // A signal shows in two ways: as the signal number with a result of -1, or as a result of 128
    // plus the number when a shell passed it on, so 143 is signal 15. An interrupt (130 is 128 +
    // 2), a broken pipe and a stopped program give no line. The program is named by its first word
    // with the quotes and the leading "#" taken off.
    const struct {
        const char* command;
        int result, signal;
        const char* line;
    } cases[] = {
        {"make -j4", 2, 0, "make: exit status 2"},
        {"'my prog' x", 1, 0, "my prog: exit status 1"},
        {"list", 127, 0, "list: not found (127)"},
        {"#exit 3", 3, 0, "exit: exit status 3"},
        {"sleep 9", -1, 9, "sleep: killed by signal 9 (SIGKILL)"},
        {"sleep 9", 143, 0, "sleep: killed by signal 15 (SIGTERM)"},
        {"sleep 9", 130, 0, ""},
        {"yes | head", -1, SIGPIPE, ""},
        {"true", 0, 0, ""},
        {"stopped", -1, 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(failureLine(c.command, c.result, c.signal), c.line) << c.command;

    shownLines.clear();
    commandHooks().programLine = recordLine;
    EXPECT_EQ(executeCommand("exit 5", 0, "", 0), 5);
    EXPECT_EQ(executeCommand("echo fine", 0, "", 0), 0);
    // The single quotes leave $$ to the inner sh, which kills itself. The outer shell lives on and
    // reports 128 + 9 = 137, and from that the line names the signal.
    EXPECT_EQ(executeCommand("sh -c 'kill -KILL $$'", 0, "", 0), 137);
    commandHooks().programLine = nullptr;
    EXPECT_EQ(shownLines, (std::vector<std::string>{"exit: exit status 5", "sh: killed by signal 9 (SIGKILL)"}));
}

// Where the shells would read the command differently, a name that needs
// quoting is refused, with its name; one that needs none still goes in.
TEST_F(LauncherTest, NameRefusedWhereNoQuotingIsSure) {
    tree.file("$(touch pwned)");
    tree.file("plain.txt");
    read();
    prompts.clear();
    const UserPrompt before = setUserPrompt(recordPrompt);
    cursorOn("$(touch pwned)");
    // The ")" after the case pattern has no partner, so shells can disagree on where "$(" ends,
    // and with it on which quotes are open at the macro.
    std::string c = "x=\"$(case a in a) echo !;; esac)\"";
    EXPECT_EQ(expandMacros(c, nullptr, 0, MACRO_RUN), -1);
    EXPECT_EQ(runWithMacros("echo \"$(case a in a) echo !;; esac)\" > out", 0, "", MACRO_RUN), -1);
    cursorOn("plain.txt");
    EXPECT_EQ(runWithMacros("echo \"$(case a in a) echo !;; esac)\" > out", 0, "", MACRO_RUN), 0);
    setUserPrompt(before);
    EXPECT_EQ(slurp(tree.host / "out"), "plain.txt\n");
    // One prompt for each of the two refusals and none for plain.txt, which needs no quotes and so
    // goes in at the same place.
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0], "The name cannot be quoted at this point of the command|$(touch pwned)");
    EXPECT_FALSE(std::filesystem::exists(tree.host / "pwned"));
}

// "#" in front asks for the command processor and is taken off: the names
// after it are quoted as for any command, not as in a comment.
TEST_F(LauncherTest, CommandProcessorMarkStartsNoComment) {
    tree.file("$(touch pwned)");
    read();
    cursorOn("$(touch pwned)");
    // A "#" left in front would make the shell skip the whole line: the result would still be 0,
    // but there would be no output file.
    EXPECT_EQ(runWithMacros("#printf '%s' ! > out", 0, "", MACRO_RUN), 0);
    EXPECT_EQ(slurp(tree.host / "out"), "$(touch pwned)");
    EXPECT_FALSE(std::filesystem::exists(tree.host / "pwned"));
}

std::vector<std::string> stopLines;
void recordStop(const char* line) { stopLines.push_back(line); }

// Programs that stop become numbered jobs, named by fg as a shell names them;
// one continued goes on where it stopped and keeps its number when it stops
// again; the rest end as a shell's jobs do when it exits.
TEST_F(LauncherTest, StoppedProgramsAreJobsThatFgContinues) {
    JobTable table;
    bindJobTable(&table);
    stopLines.clear();
    prompts.clear();
    commandHooks().programLine = recordStop;
    const UserPrompt before = setUserPrompt(recordPrompt);
    // Cleans up through its destructor, so a failed ASSERT cannot leave a stopped process or a
    // hook behind. The jobs are ended first, while the table is still bound. The table is declared
    // earlier and so is destroyed later than this object.
    struct Restore {
        UserPrompt prompt;
        ~Restore() {
            endStoppedJobs();  // none left stopped, whatever failed
            setUserPrompt(prompt);
            commandHooks().programLine = nullptr;
            bindJobTable(nullptr);
        }
    } restore{before};
    const std::string log = (tree.host / "log").string();
    // Stops itself twice. The log tells how far it got: a1 before the first stop, a2 after it was
    // continued once, and the exit status 3 only after the second time.
    const std::string first = "echo a1 >> " + log + "; kill -STOP $$; echo a2 >> " + log + "; kill -STOP $$; exit 3";
    // Would write b only if it were continued, which must never happen in this test.
    const std::string second = "kill -STOP $$; echo b >> " + log;
    EXPECT_EQ(executeCommand(first.c_str(), 0, "", 0), -1);
    EXPECT_EQ(executeCommand(second.c_str(), 0, "", 0), -1);
    ASSERT_EQ(table.stopped.size(), 2u);
    // Each job was the newest when it stopped, so both lines carry "+". Once the second has
    // stopped, the first is the one before it and gets "-".
    EXPECT_EQ(stopLines, (std::vector<std::string>{"[1]+  Stopped                 " + first,
                                                    "[2]+  Stopped                 " + second}));
    EXPECT_EQ(jobLine(table.stopped[0]), "[1]-  Stopped                 " + first);
    struct Naming { const char* naming; int number; };
    // Nothing, %% and %+ name the newest job, %- the one before it, and a number works with or
    // without "%". A 0 here stands for no job found.
    const Naming namings[] = {{"", 2}, {"%%", 2}, {"%+", 2}, {"%-", 1}, {"1", 1}, {"%2", 2}, {"%3", 0}, {"x", 0}};
    for (const Naming& sp : namings) {
        const StoppedJob* j = findJob(sp.naming);
        EXPECT_EQ(j ? j->number : 0, sp.number) << sp.naming;
    }

    EXPECT_EQ(executeCommand("fg %1", 0, "", 0), -1) << "stopped again";
    EXPECT_EQ(slurp(tree.host / "log"), "a1\na2\n");
    ASSERT_EQ(table.stopped.size(), 2u);
    // The job that stopped again moves to the end of the table and becomes the newest, but it is
    // still number 1. The plain fg below therefore picks it and not job 2.
    EXPECT_EQ(jobLine(table.stopped.back()), "[1]+  Stopped                 " + first);
    EXPECT_EQ(executeCommand("fg", 0, "", 0), 3);
    ASSERT_EQ(table.stopped.size(), 1u);
    EXPECT_EQ(table.stopped[0].number, 2);

    EXPECT_EQ(executeCommand("fg 7", 0, "", 0), -1);
    EXPECT_EQ(prompts, (std::vector<std::string>{"No stopped program|7"}));
    // Taken out now, because the table's entry is gone once the jobs are ended.
    const int group = table.stopped[0].group;
    endStoppedJobs();
    EXPECT_TRUE(table.stopped.empty());
    // getpgid gives -1 for a process that no longer exists, so the comparison fails only while the
    // job is still there.
    EXPECT_NE(getpgid(group), group) << "ended and waited for";
    EXPECT_EQ(slurp(tree.host / "log"), "a1\na2\n") << "the hang-up ended it before it went on";
}

// vcd runs the directory changer and takes the directory it hands back.
TEST_F(LauncherTest, VisualCdTakesTheHandedBackDirectory) {
    tree.dir("bin");
    tree.dir("chosen dir");
    const auto changer = tree.host / "bin" / "vcdpgm";
    // Cuts off the two characters of the drive, as the changer prints the drive and the directory
    // on separate lines.
    std::string inner = tree.sysPath("chosen dir").substr(2);
    std::ofstream(changer) << "#!/bin/sh\nprintf '%s\\n' 'C:' 'Changed to \"" << inner << "\"'\necho \"$@\" > "
                            << (tree.host / "args").string() << "\n";
    std::filesystem::permissions(changer, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    const std::string path = getenv("PATH");
    // Puts the script's directory first in the search path, so that it is run as the directory
    // changer.
    setenv("PATH", ((tree.host / "bin").string() + ":" + path).c_str(), 1);
    prompts.clear();
    const UserPrompt before = setUserPrompt(recordPrompt);
    EXPECT_EQ(executeCommand("vcd chosen", 0, "", 0), 0);
    setUserPrompt(before);
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(slurp(tree.host / "args"), "chosen\n");
    EXPECT_EQ(std::string(panels[0].path), tree.sysPath("chosen dir"));
    ASSERT_EQ(prompts.size(), 1u);
    // The changer's own message is shown as it was printed, with an empty detail, so nothing
    // follows the bar.
    EXPECT_EQ(prompts[0], "Changed to \"" + inner + "\"|");
}

// A path or name typed into the command line by the keys (commandLineWord)
// reaches the program as exactly that path or name, whether the cursor is
// outside quotes or inside the user's own '...' or "..." or $(...), and
// never runs.
TEST_F(LauncherTest, WordsPutOnTheCommandLineReachTheProgramAsTheyAre) {
    // Gives the words with percent signs below a variable that exists, so that a reference
    // replaced by mistake would show in the output.
    setenv("VN_TEST_SET", "replaced", 1);
    struct Context { const char* before; const char* after; };
    // before is the line up to the cursor, after is what closes it. The brackets in the format
    // make a lost or added space visible, and a word that was split would print a second pair.
    const Context contexts[] = {
        {"printf '[%s]' ", ""}, {"printf '[%s]' \"", "\""}, {"printf '[%s]' '", "'"},
        {"printf '[%s]' x", ""}, {"printf '[%s]' \"$(printf %s ", ")\""}, {"#printf '[%s]' ", ""},
    };
    std::vector<std::string> words(std::begin(hostileNames), std::end(hostileNames));
    words.push_back("50%VN_TEST_SET%x");
    words.push_back("%vn_test_set");
    words.push_back((tree.host / "d$(touch pwned)").string() + "/");
    for (const std::string& word : words)
        for (const Context& c : contexts) {
            std::string typed;
            ASSERT_TRUE(commandLineWord(c.before, word, typed)) << word << " after " << c.before;
            std::filesystem::remove(tree.host / "out");
            std::string command = c.before + typed + c.after + " > out";
            // The word goes through expansion like any typed command, which turns the doubled
            // macro characters back into single ones.
            EXPECT_GE(expandMacros(command, nullptr, 0, MACRO_RUN), 0) << command;
            EXPECT_EQ(executeCommand(command.c_str(), 0, "", 0), 0) << command;
            // Only the context with an "x" directly before the cursor contains " x"; there the
            // word is joined to that letter.
            const std::string prefix = std::string(c.before).find(" x") != std::string::npos ? "x" : "";
            EXPECT_EQ(slurp(tree.host / "out"), "[" + prefix + word + "]") << command;
        }
    EXPECT_FALSE(std::filesystem::exists(tree.host / "pwned"));
    unsetenv("VN_TEST_SET");
    std::string typed;
    ASSERT_TRUE(commandLineWord("ls ", "/tmp/dir/", typed));
    EXPECT_EQ(typed, "/tmp/dir/") << "a directory waits for a name behind it";
    ASSERT_TRUE(commandLineWord("ls \"", "a b", typed));
    EXPECT_EQ(typed, "a b") << "no space inside the user's quotes";
    ASSERT_TRUE(commandLineWord("ls ", "wow!", typed));
    EXPECT_EQ(typed, "'wow!!' ") << "the macro character is doubled";
}

TEST_F(LauncherTest, BuiltInCdAndDriveLetter) {
    tree.dir("sub dir/deeper");
    read();
    EXPECT_EQ(executeCommand("cd 'sub dir'", 0, "", 0), 0);
    EXPECT_EQ(std::string(panels[0].path), tree.sysPath("sub dir"));
    EXPECT_EQ(executeCommand("cd..", 0, "", 0), 0);
    EXPECT_EQ(std::string(panels[0].path), tree.system);
    // A host path is accepted as well as the system's form, and the panel's path ends up in the
    // system's form either way.
    EXPECT_EQ(executeCommand(("cd " + sys::quoteForShell((tree.host / "sub dir" / "deeper").string())).c_str(), 0, "", 0), 0);
    EXPECT_EQ(std::string(panels[0].path), tree.sysPath("sub dir/deeper"));
    EXPECT_EQ(executeCommand("c:", 0, "", 0), 0);
    // The keys put host paths on the command line quoted for the shell; the
    // system's form keeps its backslashes.
    tree.dir("it's $(x) \"q\"");
    const std::string odd = (tree.host / "it's $(x) \"q\"").string();
    for (const std::string& before : {std::string("cd "), std::string("cd \""), std::string("cd '")}) {
        std::string typed;
        ASSERT_TRUE(commandLineWord(before, odd, typed));
        // Closes the quote that before opened: for "cd \"" the text from position 3 on is just
        // that quote, and plain "cd " needs none.
        const std::string line = before + typed + (before == "cd " ? "" : before.substr(3));
        EXPECT_EQ(executeCommand(line.c_str(), 0, "", 0), 0) << line;
        EXPECT_EQ(std::string(panels[0].path), tree.sysPath("it's $(x) \"q\"")) << line;
        // Goes back to another directory, so that the next round cannot succeed merely because the
        // panel is already where it should go.
        EXPECT_EQ(executeCommand(("cd \"" + tree.sysPath("sub dir") + "\"").c_str(), 0, "", 0), 0);
        EXPECT_EQ(std::string(panels[0].path), tree.sysPath("sub dir"));
    }
}

// The panel's tree, as nodes for every component of the directories given.
DirNode* treeOf(const std::vector<std::string>& systemPaths) {
    // The caller owns the tree and must give it to freeSubtree.
    DirNode* root = makeDirNode(nullptr, "C:");
    for (const std::string& path : systemPaths) {
        DirNode* at = root;
        // Skips the drive, the colon and the first backslash, since the root node already stands
        // for the drive.
        size_t start = 3;
        while (start < path.size()) {
            size_t end = path.find('\\', start);
            if (end == std::string::npos) end = path.size();
            const std::string name = path.substr(start, end - start);
            // Looks for a node of that name first, so paths that share their beginning also share
            // its nodes. A new node goes to the front of its parent's list.
            DirNode* c = at->child;
            while (c && std::string(c->name.c_str()) != name) c = c->next;
            if (!c) {
                c = makeDirNode(at, name.c_str());
                c->next = at->child;
                at->child = c;
            }
            at = c;
            start = end + 1;
        }
    }
    return root;
}

TEST_F(LauncherTest, CdFindsANameDeeperInTheTree) {
    tree.dir("here/x/deep/target");
    tree.dir("elsewhere/target");
    tree.dir("only/lonely");
    panels[0].setPath(tree.sysPath("here").c_str());
    readPanel(panels[0]);
    DirNode* root = treeOf({tree.sysPath("elsewhere/target"), tree.sysPath("here/x/deep/target"), tree.sysPath("only/lonely")});
    panels[0].treeRoot = root;
    EXPECT_EQ(executeCommand("cd target", 0, "", 0), 0);
    EXPECT_EQ(std::string(panels[0].path), tree.sysPath("here/x/deep/target")) << "below the current directory first";
    // The panel now stands in here/x/deep/target, which has nothing below it, so the name can only
    // be found by the search from the root.
    EXPECT_EQ(executeCommand("cd lonely", 0, "", 0), 0);
    EXPECT_EQ(std::string(panels[0].path), tree.sysPath("only/lonely")) << "then from the root";
    // Taken back before the nodes are freed, so the panel holds no pointer to them when TearDown
    // releases it.
    panels[0].treeRoot = nullptr;
    freeSubtree(root);
}

TEST_F(LauncherTest, EnterRunsScriptsAndAssociations) {
    const auto script = tree.host / "run me.sh";
    // The stream is a temporary, so the script is written out and closed at the end of this
    // statement, before it is made executable and run.
    std::ofstream(script) << "#!/bin/sh\necho ran > ran.txt\nexit 3\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    tree.file("notes.txt", 4);
    tree.file("data.bin", 4);
    associations().addPair("*.txt", "cp !f copy.out");
    associations().addPair("*.bin", "wc -c");
    read();
    cursorOn("run me.sh");
    // The 2 is enterCommand's own answer and not the exit status: the script ends with 3, and the
    // associated commands below give 2 as well.
    EXPECT_EQ(enterCommand(panels, 0, "", false), 2);
    EXPECT_EQ(slurp(tree.host / "ran.txt"), "ran\n");
    cursorOn("notes.txt");
    EXPECT_EQ(enterCommand(panels, 0, "", false), 2);
    EXPECT_EQ(slurp(tree.host / "copy.out"), "xxxx");
    associations().clear();
    // Ends in "<" on purpose: only with the name put behind it does the line become a complete
    // command that copies data.bin.
    associations().addPair("*.bin", "cat >bin.out <");
    cursorOn("data.bin");
    ASSERT_EQ(enterCommand(panels, 0, "", false), 2);
    EXPECT_EQ(slurp(tree.host / "bin.out"), "xxxx") << "an association without a macro gets the name appended";
    const EstringStore& h = histories().commands;
    // Enter has run three commands by now, and entry 0 is the first of them. It shows how a
    // program in the panel's directory is started: "./" in front and the name quoted.
    ASSERT_GE(h.count, 3);
    EXPECT_STREQ(historyEntry(h, 0), "./'run me.sh'");
    // A program whose name is shell code runs as that one program.
    const auto hostile = tree.host / "go;touch pwned;$(touch pwned2)";
    std::ofstream(hostile) << "#!/bin/sh\necho hostile-ran > hostile.txt\n";
    std::filesystem::permissions(hostile, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    // The listing is older than the new script, so the cursor could not find it without another
    // read.
    read();
    cursorOn("go;touch pwned;$(touch pwned2)");
    ASSERT_EQ(enterCommand(panels, 0, "", false), 2);
    EXPECT_EQ(slurp(tree.host / "hostile.txt"), "hostile-ran\n");
    EXPECT_FALSE(std::filesystem::exists(tree.host / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(tree.host / "pwned2"));
}

}  // namespace
