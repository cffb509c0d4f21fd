// Desktop objects on the desktop directory of a temporary home.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fileops/desktop_objects.h"
#include "foundation/config.h"
#include "foundation/os_services.h"
#include "panels/panel_state.h"
#include "panels/temp_tree.h"
#include "platform/clipboard.h"
#include "platform/desktop.h"

namespace {

// Reads in binary so that line ends reach the comparison unchanged. A file that cannot be opened
// gives an empty string, so the searches of a caller fail instead of throwing.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// HOME and XDG_CONFIG_HOME are pointed into a temporary tree before a test asks for the desktop
// directory. The environment belongs to the whole process, so SetUp keeps the old values and
// TearDown puts them back.
class DesktopObjectsTest : public testing::Test {
protected:
    void SetUp() override {
        resetConfig();
        buildCaseTables();
        allocatePanels();
        panels[0].setPath(tree.system.c_str());
        // TearDown restores by index, so this order must match there: 0 HOME, 1 DISPLAY, 2
        // WAYLAND_DISPLAY, 3 XDG_CONFIG_HOME. It has to run before the first setenv.
        saved = {get("HOME"), get("DISPLAY"), get("WAYLAND_DISPLAY"), get("XDG_CONFIG_HOME")};
        setenv("HOME", home.host.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home.host / ".config").c_str(), 1);
        // With this one gone, a test controls the presence of a display through DISPLAY alone.
        unsetenv("WAYLAND_DISPLAY");
    }
    void TearDown() override {
        releasePanels();
        put("HOME", saved[0]);
        put("DISPLAY", saved[1]);
        put("WAYLAND_DISPLAY", saved[2]);
        put("XDG_CONFIG_HOME", saved[3]);
    }
    static std::string get(const char* n) {
        const char* v = std::getenv(n);
        // The byte 1 stands for "was not set". An empty string could not, since a variable may be
        // set to nothing, and put has to unset the one and restore the other.
        return v ? v : "\x01";
    }
    static void put(const char* n, const std::string& v) {
        if (v == "\x01") unsetenv(n);
        else setenv(n, v.c_str(), 1);
    }
    std::filesystem::path desktop() const { return sys::desktopDirectory(); }
    TempTree tree, home;
    std::vector<std::string> saved;
};

TEST_F(DesktopObjectsTest, TitlesAreTheNameWithoutExtensionCapitalised) {
    EXPECT_STREQ(objectTitle("README.TXT").c_str(), "Readme");
    EXPECT_STREQ(objectTitle("setup.exe").c_str(), "Setup");
    // Just the last extension goes: the name loses ".gz" and keeps ".tar". README above also shows
    // that letters after the first become small.
    EXPECT_STREQ(objectTitle("archive.tar.gz").c_str(), "Archive.tar");
    EXPECT_STREQ(objectTitle("noext").c_str(), "Noext");
}

TEST_F(DesktopObjectsTest, ProgramsGetLaunchersAndFilesGetLinks) {
    setenv("DISPLAY", ":99", 1);
    const auto script = tree.host / "my tool.sh";
    std::ofstream(script) << "#!/bin/sh\n";
    // A file written through ofstream has no execute bit, so it is added here. notes.txt goes
    // without it and ends up as a link.
    std::filesystem::permissions(script, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    tree.file("notes.txt", 3);
    EXPECT_EQ(makeObject(panels[0], "my tool.sh", "My Tool", false), 0);
    const std::string entry = slurp(desktop() / "My Tool.desktop");
    // The space in the script's name calls for quotes in Exec; the Path line takes the directory
    // unquoted.
    EXPECT_NE(entry.find("Exec=\"" + script.string() + "\"\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Terminal=true\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Path=" + tree.host.string() + "\n"), std::string::npos) << entry;
    EXPECT_EQ(makeObject(panels[0], "my tool.sh", "My Tool", false), 80) << "an existing object is kept";
    // With an empty title the link takes the file's own name, extension included.
    EXPECT_EQ(makeObject(panels[0], "notes.txt", "", false), 0);
    EXPECT_EQ(std::filesystem::read_symlink(desktop() / "notes.txt"), tree.host / "notes.txt");
}

TEST_F(DesktopObjectsTest, WithoutADesktopNothingIsMade) {
    unsetenv("DISPLAY");
    tree.file("notes.txt", 3);
    EXPECT_EQ(makeObject(panels[0], "notes.txt", "", false), -1);
    EXPECT_FALSE(std::filesystem::exists(desktop() / "notes.txt"));
}

TEST(ClipboardLines, LinesAreJoinedByCrLfAndSplitBack) {
    resetConfig();
    sys::setClipboardUsesDesktop(false);
    copyToClipboard({"one", "two", "three"});
    EXPECT_EQ(sys::getClipboardText(), "one\r\ntwo\r\nthree");
    std::vector<std::string> lines;
    ASSERT_TRUE(pasteFromClipboard(lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
    // The switch works in both directions: the copy leaves the old three lines in place, and the
    // paste reports false.
    config().PMClip = 0;
    copyToClipboard({"kept out"});
    EXPECT_EQ(sys::getClipboardText(), "one\r\ntwo\r\nthree") << "PMClip off leaves the clipboard alone";
    EXPECT_FALSE(pasteFromClipboard(lines));
    sys::setClipboardUsesDesktop(true);
}

TEST(DesktopExecLine, ArgumentsAreQuotedByTheDesktopEntryRules) {
    EXPECT_EQ(sys::desktopExecLine({"/usr/bin/prog", "plain", "two words", "a$b\"c`d\\e", "50%"}),
              "/usr/bin/prog plain \"two words\" \"a\\$b\\\"c\\`d\\\\e\" \"50%%\"");
}

}  // namespace
