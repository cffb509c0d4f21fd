// Runs the installer as a child process against a private home, desktop
// directory and data directory, and reads back what it placed there.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each test has its own root, and env is the complete environment the installer will see. A test
// changes env or the starting directory, calls runInstall, and reads the results with the helpers
// below.
class InstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so it needs a string it may change.
        std::string tmpl = (fs::temp_directory_path() / "vn-install-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        // The installer's working directory is reported without symbolic links, so root has to be
        // free of them for the paths to compare equal.
        root = fs::canonical(tmpl);
        // Neither directory is created here, so a test can tell whether the installer made them.
        desktop = root / "Desktop";
        data = root / "data";
        // Nothing is inherited from the session running the tests: an EDITOR or WAYLAND_DISPLAY
        // set there cannot change a result.
        env = {{"HOME", root.string()},
               {"PATH", "/usr/bin:/bin"},
               {"XDG_DESKTOP_DIR", desktop.string()},
               {"XDG_DATA_HOME", data.string()},
               {"XDG_CONFIG_HOME", (root / "config").string()},
               {"DISPLAY", ":99"}};
    }
    void TearDown() override {
        std::error_code ec;
        // The form with an error code does not throw, so a failed removal does not fail the test.
        fs::remove_all(root, ec);
    }

    // The installer's exit code, run from `cwd` with `env`; -1 if it did not end normally.
    int runInstall(const fs::path& cwd) {
        std::vector<std::string> strings;
        for (const auto& [key, value] : env) strings.push_back(key + "=" + value);
        std::vector<char*> envp;
        // Pointers are taken only after strings is complete, because growing the vector could move
        // the texts they point to. execve needs the null pointer at the end.
        for (std::string& s : strings) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string program = VN_BINARY_DIR "/install";
        char* argv[] = {program.data(), nullptr};
        pid_t pid = ::fork();
        if (pid == 0) {
            // The directory changes in the child only. Exit codes 120 and 121 tell a failed chdir
            // from a failed start, and _exit leaves without flushing the output buffers copied
            // from the test process.
            if (::chdir(cwd.c_str()) != 0) ::_exit(120);
            ::execve(program.c_str(), argv, envp.data());
            ::_exit(121);
        }
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path makeDir(const std::string& name) {
        fs::path dir = root / name;
        fs::create_directories(dir);
        return dir;
    }

    static std::string readText(const fs::path& file) {
        // A file that cannot be opened reads as empty text, so a missing file shows up as a failed
        // comparison.
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Key=value lines of a desktop entry, values as written in the file.
    static std::map<std::string, std::string> entryKeys(const fs::path& file) {
        std::map<std::string, std::string> keys;
        std::istringstream in(readText(file));
        for (std::string line; std::getline(in, line);) {
            size_t eq = line.find('=');
            // Splits at the first equals sign, as setup strings contain more:
            // "X-Vn-Setup=EXENAME=man" gives the key X-Vn-Setup and the value EXENAME=man. Lines
            // without one, such as group headers, are skipped.
            if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return keys;
    }

    // A set makes the comparison independent of the order in which the directory is read. The
    // directory must exist, or the iterator throws.
    static std::set<std::string> names(const fs::path& dir) {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
        return out;
    }

    // The title Dudoro/2 contains a slash, which no file name can hold, so the names on disk have
    // an underscore.
    fs::path folder() const { return desktop / "Dudoro_2"; }
    fs::path vnObject() const { return folder() / "Dudoro_2.desktop"; }
    fs::path manualObject() const { return folder() / "Dudoro_2 Manual.desktop"; }
    fs::path readMeObject() const { return folder() / "Dudoro_2 Read Me.desktop"; }

    fs::path root, desktop, data;
    std::map<std::string, std::string> env;
};

TEST_F(InstallTest, CreatesFolderAndThreeProgramObjects) {
    fs::path apps = makeDir("apps/vn");
    ASSERT_EQ(runInstall(apps), 0);

    EXPECT_EQ(names(desktop), std::set<std::string>{"Dudoro_2"});
    EXPECT_EQ(names(folder()), (std::set<std::string>{"Dudoro_2.desktop", "Dudoro_2 Manual.desktop",
                                                       "Dudoro_2 Read Me.desktop"}));
    // Without VN_DRIVES the installer sees the directory on C:, with backslashes for the slashes
    // of the host path.
    std::string sysDir = apps.string();
    for (char& c : sysDir)
        if (c == '/') c = '\\';
    std::string escaped;  // the setup string as a desktop entry value
    // A backslash is doubled in a desktop entry value: C:\tmp is written as C:\\tmp.
    for (char c : "C:" + sysDir) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);

    auto vn = entryKeys(vnObject());
    EXPECT_EQ(vn["Type"], "Application");
    EXPECT_EQ(vn["Name"], "Dudoro/2");
    EXPECT_EQ(vn["Exec"], (apps / "vn").string());
    EXPECT_EQ(vn["Path"], apps.string());
    EXPECT_EQ(vn["Terminal"], "true");
    EXPECT_EQ(vn["X-Vn-Setup"], "EXENAME=" + escaped + "\\\\vn;STARTUPDIR=" + escaped);

    auto manual = entryKeys(manualObject());
    EXPECT_EQ(manual["Name"], "Dudoro/2 Manual");
    // The page is named without a directory; it is found because Path makes the program directory
    // the working directory.
    EXPECT_EQ(manual["Exec"], "man -l vn.1");
    EXPECT_EQ(manual["Path"], apps.string());
    EXPECT_EQ(manual["Terminal"], "true");
    EXPECT_EQ(manual["X-Vn-Setup"], "EXENAME=man;STARTUPDIR=" + escaped + ";PARAMETERS=-l vn.1");

    auto readMe = entryKeys(readMeObject());
    EXPECT_EQ(readMe["Name"], "Dudoro/2 Read Me");
    EXPECT_EQ(readMe["Exec"], "vi read.me");
    EXPECT_EQ(readMe["Path"], apps.string());
    EXPECT_EQ(readMe["Terminal"], "true");

    // One line per folder: its identifier, a tab and the host path.
    EXPECT_EQ(readText(data / "vn" / "objects"), "<ZO2_FOLDER>\t" + folder().string() + "\n");

    // The manual page and the read-me the objects open stand beside the built program.
    EXPECT_TRUE(fs::is_regular_file(fs::path(VN_BINARY_DIR) / "vn.1"));
    EXPECT_TRUE(fs::is_regular_file(fs::path(VN_BINARY_DIR) / "read.me"));
}

TEST_F(InstallTest, RunningTwiceKeepsTheFolderAndReplacesTheObjects) {
    fs::path first = makeDir("first");
    fs::path second = makeDir("second");
    ASSERT_EQ(runInstall(first), 0);
    // A file the installer knows nothing about, to show that the existing folder is not emptied.
    std::ofstream(folder() / "kept.txt") << "the user's own file";
    ASSERT_EQ(runInstall(second), 0);

    EXPECT_EQ(names(desktop), std::set<std::string>{"Dudoro_2"});
    EXPECT_EQ(names(folder()), (std::set<std::string>{"Dudoro_2.desktop", "Dudoro_2 Manual.desktop",
                                                       "Dudoro_2 Read Me.desktop", "kept.txt"}));
    EXPECT_EQ(readText(folder() / "kept.txt"), "the user's own file");
    EXPECT_EQ(entryKeys(vnObject())["Exec"], (second / "vn").string());
    EXPECT_EQ(entryKeys(manualObject())["Path"], second.string());
    // Still a single line: the second run must not add the folder again.
    EXPECT_EQ(readText(data / "vn" / "objects"), "<ZO2_FOLDER>\t" + folder().string() + "\n");
}

TEST_F(InstallTest, DriveRootGivesDoubleBackslashAndRootStartUpDir) {
    fs::path drive = makeDir("drive");
    env["VN_DRIVES"] = "X=" + drive.string();
    ASSERT_EQ(runInstall(drive), 0);

    auto vn = entryKeys(vnObject());
    // The file has four backslashes before vn, which stand for two: the root "X:\" followed by
    // "\vn". STARTUPDIR has two, standing for the one of the root.
    EXPECT_EQ(vn["X-Vn-Setup"], "EXENAME=X:\\\\\\\\vn;STARTUPDIR=X:\\\\");
    EXPECT_EQ(vn["Exec"], (drive / "vn").string());
    EXPECT_EQ(vn["Path"], drive.string());
    EXPECT_EQ(entryKeys(manualObject())["X-Vn-Setup"], "EXENAME=man;STARTUPDIR=X:\\\\;PARAMETERS=-l vn.1");

    // Below the root the mapped drive's letter is used, not C:.
    fs::path sub = makeDir("drive/sub");
    ASSERT_EQ(runInstall(sub), 0);
    EXPECT_EQ(entryKeys(vnObject())["X-Vn-Setup"], "EXENAME=X:\\\\sub\\\\vn;STARTUPDIR=X:\\\\sub");
}

TEST_F(InstallTest, WithoutADesktopEveryCreationFailsAndTheExitCodeIsZero) {
    fs::path apps = makeDir("apps");
    env.erase("DISPLAY");
    ASSERT_EQ(runInstall(apps), 0);
    // Not even the folder or the record of objects is left behind, although the exit code reports
    // success.
    EXPECT_FALSE(fs::exists(desktop));
    EXPECT_FALSE(fs::exists(data));

    // A Wayland display alone is a running desktop.
    env["WAYLAND_DISPLAY"] = "wayland-0";
    ASSERT_EQ(runInstall(apps), 0);
    EXPECT_TRUE(fs::exists(vnObject()));
}

TEST_F(InstallTest, DirectoryNamesAreQuotedInExecAndCannotAddParameters) {
    struct Case {
        std::string dir;
        std::string exec;  // Exec after the root, as written in the file
    };
    // Inside the quotes of Exec, the characters ", $ and ` take a backslash, which the entry value
    // doubles, and % is written twice. So $HOME becomes \\$HOME and 100% becomes 100%%. Blanks,
    // apostrophes and semicolons need the quotes alone.
    const Case cases[] = {
        {"my apps", "/my apps/vn\""},
        {"say \"hi\" it's", "/say \\\\\"hi\\\\\" it's/vn\""},
        {"$HOME `id` 100%", "/\\\\$HOME \\\\`id\\\\` 100%%/vn\""},
        {"a;PARAMETERS=--evil", "/a;PARAMETERS=--evil/vn\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        fs::path dir = makeDir(c.dir);
        ASSERT_EQ(runInstall(dir), 0);
        auto vn = entryKeys(vnObject());
        // The opening quote and root are added here; the closing quote is part of each case.
        EXPECT_EQ(vn["Exec"], "\"" + root.string() + c.exec);
        // Path is a plain value, not a command line, so it has neither quotes nor doubled percent
        // signs.
        EXPECT_EQ(vn["Path"], dir.string());
        EXPECT_EQ(entryKeys(manualObject())["Exec"], "man -l vn.1");
        EXPECT_EQ(entryKeys(readMeObject())["Exec"], "vi read.me");
    }
}

TEST_F(InstallTest, BackslashInADirectoryNameCreatesNoProgramObjects) {
    // "a\b" would read as a\b on a drive: an object there would start another program.
    fs::path dir = makeDir("a\\b");
    ASSERT_EQ(runInstall(dir), 0);
    EXPECT_TRUE(fs::is_directory(folder()));
    // The folder itself is still made, and the exit code stays zero; just the objects are left
    // out.
    EXPECT_TRUE(names(folder()).empty());
}

TEST_F(InstallTest, EditorComesFromTheEnvironmentWithItsOptions) {
    fs::path apps = makeDir("apps");
    env["EDITOR"] = "emacs -nw";
    ASSERT_EQ(runInstall(apps), 0);
    auto readMe = entryKeys(readMeObject());
    // The value is taken over unquoted, so -nw stays a separate argument, and read.me follows it.
    EXPECT_EQ(readMe["Exec"], "emacs -nw read.me");
    EXPECT_EQ(readMe["Path"], apps.string());
}

}  // namespace
