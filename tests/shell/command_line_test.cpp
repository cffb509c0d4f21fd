/*
 * Checks how the program reads its arguments, what it writes to the exit and directory files and
 * two small startup calculations, then runs the built binary itself. Parsing cases go through
 * parse(), which puts a program name in front and hands back the return code, the message and the
 * filled CommandLine together. The drive table is shared by the whole process, so tests that
 * depend on it call sys::resetDrives() first. Paths come in two notations: std::filesystem makes
 * host paths with slashes, and sys::toSystem() turns them into the drive and backslash form used
 * for panels and file names.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "panels/panel_state.h"
#include "platform/drives.h"
#include "panels/panel_display.h"
#include "shell/command_line.h"
#include "panels/country_settings.h"
#include "shell/exit_file.h"
#include "shell/startup.h"

namespace {

struct Parsed {
    int rc;
    const char* message;
    CommandLine cl;
};

// Takes the vector by value, so the program name can be inserted at index 0 without touching the
// caller's list. Parsed p{} starts message as null, which is what a run without a text to show is
// expected to leave.
Parsed parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "vn");
    Parsed p{};
    p.rc = parseCommandLine(int(args.size()), args.data(), p.cl, &p.message);
    return p;
}

// Test files of this process's own: other runs of the suite may use the same
// temporary directory at the same time.
std::string privateName(const char* name) { return std::to_string(getpid()) + "-" + name; }

TEST(CommandLine, Switches)
{
    sys::resetDrives();
    // The capital letter and the dash are deliberate: "-V" has to mean the same as "/v".
    Parsed a = parse({"-V", "notes.txt"});
    EXPECT_EQ(a.rc, COMMAND_LINE_RUN);
    EXPECT_TRUE(a.cl.view);
    EXPECT_STREQ(a.cl.viewFile.c_str(), "notes.txt");

    Parsed b = parse({"/e"});
    EXPECT_EQ(b.rc, COMMAND_LINE_ERROR);
    EXPECT_STREQ(b.message, "No file specified\n");

    Parsed c = parse({"/v"});
    EXPECT_EQ(c.rc, COMMAND_LINE_ERROR);
    EXPECT_STREQ(c.message, noFileText);

    Parsed d = parse({"/q"});
    EXPECT_EQ(d.rc, COMMAND_LINE_ERROR);
    EXPECT_STREQ(d.message, usageText);

    // Both /l forms fill the same field, so the second, D:\TWO, replaces D:\ONE. The right
    // directory stays the bare "x", not completed to a full path.
    Parsed e = parse({"/l", "D:\\ONE", "-L", "D:\\TWO", "/r", "x", "/x", "out.cmd"});
    EXPECT_EQ(e.rc, COMMAND_LINE_RUN);
    EXPECT_STREQ(e.cl.leftDir.c_str(), "D:\\TWO");
    EXPECT_STREQ(e.cl.rightDir.c_str(), "x");
    EXPECT_TRUE(e.cl.exitFileGiven);
    EXPECT_STREQ(e.cl.exitFile.c_str(), "out.cmd");

    // Unlike /e and /v, a /l at the end of the line is no error; the directory just stays empty.
    Parsed f = parse({"/l"});
    EXPECT_EQ(f.rc, COMMAND_LINE_RUN);
    EXPECT_TRUE(f.cl.leftDir.empty());
    // With /x alone the name is empty, so only exitFileGiven tells "asked for without a name" from
    // "not asked for".
    Parsed g = parse({"/x"});
    EXPECT_TRUE(g.cl.exitFileGiven);
    EXPECT_TRUE(g.cl.exitFile.empty());

    // A dash with no letter after it is a bad switch, not a file name.
    Parsed h = parse({"-"});
    EXPECT_EQ(h.rc, COMMAND_LINE_ERROR);
    EXPECT_STREQ(h.message, usageText);
}

TEST(CommandLine, LongOptionsAndTheEndOfSwitches)
{
    sys::resetDrives();
    // Arguments are taken from left to right and the first decisive one ends the parse: --version
    // wins over the bad /q behind it, while a bad /q in front of --help is an error. Long options
    // match as whole words, so --helpful is not --help.
    const struct {
        std::vector<const char*> args;
        CommandLineResult rc;
        const char* message;
    } cases[] = {
        {{"--help"}, COMMAND_LINE_SHOWN, usageText},
        {{"-h"}, COMMAND_LINE_SHOWN, usageText},
        {{"/l", "x", "--version", "/q"}, COMMAND_LINE_SHOWN, versionText},
        {{"--helpful"}, COMMAND_LINE_ERROR, usageText},
        {{"--frobnicate"}, COMMAND_LINE_ERROR, usageText},
        {{"/q", "--help"}, COMMAND_LINE_ERROR, usageText},
        {{"--", "--help"}, COMMAND_LINE_RUN, nullptr},
    };
    for (const auto& c : cases) {
        Parsed p = parse(c.args);
        EXPECT_EQ(p.rc, c.rc) << c.args[0];
        // Both sides are const char*, so this compares addresses, not characters: the parser has
        // to hand out the shared text itself, or null when there is nothing to show.
        EXPECT_EQ(p.message, c.message) << c.args[0];
    }
    // After "--" a name that looks like a switch is the ini file's.
    Parsed named = parse({"--", "-v"});
    EXPECT_FALSE(named.cl.view);
    // The name is completed to a full path before it is stored, so the test looks for a backslash
    // and the name inside it instead of comparing the whole value.
    EXPECT_NE(std::string(named.cl.iniFile.c_str()).find("\\-v"), std::string::npos) << named.cl.iniFile.c_str();
}

TEST(CommandLine, DirectoryArgumentsStartTheLeftThenTheRightPanel)
{
    sys::resetDrives();
    const std::string tmp = std::filesystem::temp_directory_path().string();
    Parsed one = parse({"C:\\"});
    EXPECT_EQ(one.rc, COMMAND_LINE_RUN);
    EXPECT_STREQ(one.cl.leftDir.c_str(), "C:\\");
    EXPECT_TRUE(one.cl.rightDir.empty());
    EXPECT_TRUE(one.cl.iniFile.empty()) << "a directory is not taken for the ini file";
    // A directory given in host notation is recognised too and is stored as typed, without
    // conversion to the drive form.
    Parsed two = parse({tmp.c_str(), "C:\\"});
    EXPECT_STREQ(two.cl.leftDir.c_str(), tmp.c_str());
    EXPECT_STREQ(two.cl.rightDir.c_str(), "C:\\");
    // A plain directory and /l write the same field, so their order on the line decides.
    Parsed overridden = parse({tmp.c_str(), "/l", "C:\\"});
    EXPECT_STREQ(overridden.cl.leftDir.c_str(), "C:\\") << "the later one wins";
    // The first two directories use up both panels; a third has nowhere to go and is a usage
    // error.
    Parsed three = parse({tmp.c_str(), "C:\\", tmp.c_str()});
    EXPECT_EQ(three.rc, COMMAND_LINE_ERROR);
    EXPECT_STREQ(three.message, usageText);
}

TEST(CommandLine, UsageTextBeginsWithTheOriginalLines)
{
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with"; lines added after these do not break the test.
    EXPECT_EQ(std::string(usageText).rfind(
                  "Usage:\tvn [ini_file] [/v|/e file_name] [/l|/r directory]\n\t/v: invoke internal viewer\n"
                  "\t/e: invoke internal editor\n\t/l: specify left panel's directory\n"
                  "\t/r: specify right panel's directory\n\tvn [ini_file] [/x|-P file]",
                  0),
              0u);
}

TEST(CommandLine, IniArgument)
{
    sys::resetDrives();
    auto tmp = std::filesystem::temp_directory_path();
    std::string sysTmp;
    ASSERT_TRUE(sys::toSystem(tmp.string(), sysTmp));

    Parsed hostDir = parse({tmp.c_str()});
    EXPECT_TRUE(hostDir.cl.iniFile.empty()) << "a listable directory is a start directory";

    // Nothing exists under this name, so it cannot be a start directory and is taken for the ini
    // file, with its slashes turned into backslashes.
    std::string host = (tmp / "vn-h4-none" / "setup.ini").string();
    Parsed missing = parse({host.c_str()});
    EXPECT_STREQ(missing.cl.iniFile.c_str(), (sysTmp + "\\vn-h4-none\\setup.ini").c_str());

    std::string cwd;
    sys::currentDir(0, cwd);
    Parsed rel = parse({"cfg/setup.ini"});
    // currentDir() gives the directory without drive and leading backslash. On drive C with "SRC"
    // the result is C:\SRC\cfg\setup.ini; in the root cwd is empty and the extra separator has to
    // go, giving C:\cfg\setup.ini.
    std::string expected = std::string(1, sys::currentDrive()) + ":\\" + cwd + (cwd.empty() ? "" : "\\") + "cfg\\setup.ini";
    EXPECT_STREQ(rel.cl.iniFile.c_str(), expected.c_str());
}

TEST(ExitFile, OneShellLineWithTheHostPathInSingleQuotes)
{
    sys::resetDrives();
    // Inside single quotes the shell leaves $, double quotes and backticks alone, so only the
    // single quote needs work: it closes the string, adds an escaped quote and opens the string
    // again, turning it's into 'it'\''s'. The "--" keeps a directory that starts with a dash from
    // being read as an option of cd.
    const struct {
        const char* directory;
        const char* text;
    } cases[] = {
        {"C:\\SRC\\LIB", "cd -- '/SRC/LIB'\n"},
        {"C:\\", "cd -- '/'\n"},
        {"C:\\it's $HOME", "cd -- '/it'\\''s $HOME'\n"},
        {"C:\\-x\\a\"b`c`", "cd -- '/-x/a\"b`c`'\n"},
    };
    for (const auto& c : cases) {
        std::string text;
        ASSERT_EQ(exitFileText(c.directory, text), 0u) << c.directory;
        EXPECT_EQ(text, c.text) << c.directory;
    }
    std::string text;
    EXPECT_NE(exitFileText("Q:\\nowhere", text), 0u) << "a drive with no host directory";
}

TEST(ExitFile, WrittenForTheActivePanel)
{
    sys::resetDrives();
    auto dir = std::filesystem::temp_directory_path() / privateName("vn-h4-exitfile");
    std::filesystem::create_directories(dir);
    std::string sysDir;
    ASSERT_TRUE(sys::toSystem(dir.string(), sysDir));
    PanelState p;
    // SRC is not created on disk: the files are written from the panel's path alone.
    p.setPath((sysDir + "\\SRC").c_str());
    std::string out = sysDir + "\\out.cmd";
    ASSERT_EQ(writeExitFile(out.c_str(), p), 0u);
    std::ifstream in(dir / "out.cmd", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "cd -- '" + (dir / "SRC").string() + "'\n");
    // A missing parent directory is reported through the return value; it is not created on the
    // way.
    EXPECT_NE(writeExitFile((sysDir + "\\missing\\out.cmd").c_str(), p), 0u);
    // The directory file replaces a longer old one whole, and leaves nothing beside it.
    std::ofstream(dir / "dir.out") << std::string(500, 'x');
    // This file holds the bare host path and a newline, with no cd and no quoting. Had the 500 old
    // bytes been overwritten in place, some would remain behind the new text.
    ASSERT_EQ(writeDirectoryFile((sysDir + "\\dir.out").c_str(), p), 0u);
    std::ifstream dirIn(dir / "dir.out", std::ios::binary);
    std::stringstream dirText;
    dirText << dirIn.rdbuf();
    EXPECT_EQ(dirText.str(), (dir / "SRC").string() + "\n");
    // Just out.cmd and dir.out may be there; a temporary file left behind would make it 3.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        files += e.is_regular_file();
    EXPECT_EQ(files, 2);
    std::filesystem::remove_all(dir);
}

TEST(Startup, PanelRowsAndDateFormat)
{
    // The flag chooses between a tall and a short panel: on a 25-row screen it makes the
    // difference between 19 and 11 rows.
    EXPECT_EQ(computePanelRows(25, true), 19);
    EXPECT_EQ(computePanelRows(25, false), 11);
    EXPECT_EQ(computePanelRows(50, false), 23);
    CountrySettings c;
    // The separator is put between three two-digit printf fields, so '.' gives %02d.%02d.%02d.
    c.dateSeparator = '.';
    buildDateFormat(c);
    EXPECT_STREQ(c.dateFormat, "%02d.%02d.%02d");
}

// The built program on its command line: --help and --version print to
// standard output and end with 0, usage and missing-file errors print to
// standard error and end with 2, before anything is drawn.
TEST(Startup, ProgramExitCodes)
{
    std::string vn = std::string(VN_BINARY_DIR) + "/vn";
    if (!std::filesystem::exists(vn))
        GTEST_SKIP() << "vn not built";
    auto out = std::filesystem::temp_directory_path() / privateName("vn-h4-stdout.txt");
    auto err = std::filesystem::temp_directory_path() / privateName("vn-h4-stderr.txt");
    // Both streams are compared whole, so an empty string here demands that the program wrote
    // nothing to that stream.
    struct Case {
        const char* args;
        int code;
        std::string out, err;
    } cases[] = {
        {"--help", 0, usageText, ""},
        {"--version", 0, versionText, ""},
        {"/q", 2, "", usageText},
        {"--bogus", 2, "", usageText},
        {"/e", 2, "", noFileText},
        {"-v", 2, "", noFileText},
    };
    auto slurpFile = [](const std::filesystem::path& p) {
        std::ifstream in(p);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    for (const Case& c : cases) {
        // setsid detaches the program from the controlling terminal, so it cannot reach one
        // through /dev/tty either, and timeout ends a run that hangs after 20 seconds with a code
        // that matches no case.
        std::string cmd = "setsid timeout 20 " + vn + " " + c.args + " </dev/null > " + out.string() + " 2>" + err.string();
        int status = std::system(cmd.c_str());
        // system() returns a wait status with the exit code in its second byte: exit code 2
        // arrives as 512, and 512 >> 8 is 2.
        EXPECT_EQ(status >> 8, c.code) << c.args;
        // The command line is read before the screen is touched: no complaint
        // about a missing terminal either.
        EXPECT_EQ(slurpFile(out), c.out) << c.args;
        EXPECT_EQ(slurpFile(err), c.err) << c.args;
    }
    std::filesystem::remove(out);
    std::filesystem::remove(err);
}

// A normal run without a terminal: the named ini file is read (its Left value
// places the left panel, which the /x file reports) and, with AutoSave on,
// written back at exit.
TEST(Startup, NormalRunReadsTheIniFileAndWritesTheExitFile)
{
    std::string vn = std::string(VN_BINARY_DIR) + "/vn";
    if (!std::filesystem::exists(vn))
        GTEST_SKIP() << "vn not built";
    sys::resetDrives();
    auto dir = std::filesystem::temp_directory_path() / privateName("vn-r1-run");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "left");
    std::string sysLeft;
    ASSERT_TRUE(sys::toSystem((dir / "left").string(), sysLeft));
    {
        // The inner block closes the stream, so the text is on disk before the program starts.
        std::ofstream ini(dir / "t.ini", std::ios::binary);
        ini << "AutoSave=on\r\nLeft=" << sysLeft << "\r\n";
    }
    // The relative name out.cmd is resolved against the current directory, hence the cd into the
    // test's own directory first.
    std::string cmd = "cd " + dir.string() + " && setsid timeout 20 " + vn + " " + (dir / "t.ini").string() +
                      " /x out.cmd </dev/null >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()) >> 8, 0);

    std::ifstream exitFile(dir / "out.cmd", std::ios::binary);
    std::stringstream text;
    text << exitFile.rdbuf();
    EXPECT_EQ(text.str(), "cd -- '" + (dir / "left").string() + "'\n");

    std::ifstream ini(dir / "t.ini", std::ios::binary);
    std::string first;
    std::getline(ini, first);
    // The file was written with AutoSave=on as its first line; a section header in its place
    // proves the rewrite. getline cuts at the LF only, so the CR stays in the string.
    EXPECT_EQ(first, "[Associations]\r");
    std::filesystem::remove_all(dir);
}

}  // namespace
