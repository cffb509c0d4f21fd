// The settings whose defaults come from the host: the alternate viewer and
// editor from $PAGER, $VISUAL and $EDITOR, the separate-session prefix from
// tmux or the desktop, and the file systems that fold case by their Linux names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "foundation/config.h"
#include "platform/volume.h"

namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts the old values back.
class Environment {
public:
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    void set(const std::string& name, const char* value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) setenv(name.c_str(), value, 1);
        else unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

class ConfigDefaults : public testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        bin = fs::temp_directory_path() / ("vn-defaults-" + std::to_string(rd()));
        fs::create_directories(bin);
        for (const char* name : {"PAGER", "VISUAL", "EDITOR", "TERMINAL", "DISPLAY", "WAYLAND_DISPLAY", "TMUX"})
            env.set(name, nullptr);
        env.set("PATH", bin.c_str());  // only the programs a test puts there
    }
    void TearDown() override { fs::remove_all(bin); }

    // An executable of that name on the test's PATH.
    void program(const std::string& name) {
        const fs::path p = bin / name;
        std::ofstream(p) << "#!/bin/sh\n";
        fs::permissions(p, fs::perms::owner_all);
    }

    fs::path bin;
    Environment env;
};

TEST_F(ConfigDefaults, ViewerAndEditorAreTheHostsPagerAndEditor) {
    const struct {
        const char *pager, *visual, *editor;
        const char *viewer2, *editor2;
    } cases[] = {
        {nullptr, nullptr, nullptr, "less", "vi"},
        {"", "", "", "less", "vi"},
        {"most", nullptr, "nano", "most", "nano"},
        {"less -R", "emacs -nw", "nano", "less -R", "emacs -nw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.viewer2) + " / " + c.editor2);
        env.set("PAGER", c.pager);
        env.set("VISUAL", c.visual);
        env.set("EDITOR", c.editor);
        const TCONFIG t;
        EXPECT_STREQ(t.Viewer2, c.viewer2);
        EXPECT_STREQ(t.Editor2, c.editor2);
        EXPECT_STREQ(t.Viewer, "") << "F3 and F4 stay the internal viewer and editor";
        EXPECT_STREQ(t.Editor, "");
    }
}

// Inside tmux a new tmux window; with a desktop the terminal named by
// $TERMINAL, else x-terminal-emulator; otherwise (or when the program is not
// installed) nothing, so that Alt-Enter runs the command here.
TEST_F(ConfigDefaults, SessionPrefixFollowsTmuxAndTheDesktop) {
    const struct {
        const char* what;
        const char *tmux, *display, *wayland, *terminal;
        std::vector<std::string> installed;
        const char* prefix;
    } cases[] = {
        {"a console", nullptr, nullptr, nullptr, nullptr, {"tmux", "x-terminal-emulator"}, ""},
        {"tmux", "/tmp/s,1,0", nullptr, nullptr, nullptr, {"tmux"}, "tmux new-window"},
        {"tmux on a desktop", "/tmp/s,1,0", ":0", nullptr, "kitty", {"tmux", "kitty"}, "tmux new-window"},
        {"tmux not installed", "/tmp/s,1,0", nullptr, nullptr, nullptr, {}, ""},
        {"X", nullptr, ":0", nullptr, nullptr, {"x-terminal-emulator"}, "x-terminal-emulator -e"},
        {"Wayland with $TERMINAL", nullptr, nullptr, "wayland-0", "foot", {"foot", "x-terminal-emulator"}, "foot -e"},
        {"$TERMINAL not installed", nullptr, ":0", nullptr, "foot", {"x-terminal-emulator"}, "x-terminal-emulator -e"},
        {"a desktop without a terminal", nullptr, ":0", nullptr, nullptr, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(bin);
        fs::create_directories(bin);
        for (const std::string& p : c.installed) program(p);
        env.set("TMUX", c.tmux);
        env.set("DISPLAY", c.display);
        env.set("WAYLAND_DISPLAY", c.wayland);
        env.set("TERMINAL", c.terminal);
        EXPECT_STREQ(TCONFIG().Background, c.prefix);
    }
}

// Each Linux file system of the default list folds, by the name the drive
// information gives it; case-sensitive ones do not; a list of the older
// names, commas and any case still work, and a name must match whole.
TEST_F(ConfigDefaults, CaseFilterNamesLinuxFileSystems) {
    resetConfig();
    for (const char* type : {"vfat", "msdos", "exfat", "iso9660", "udf", "ntfs", "ntfs3", "cifs", "smb3"})
        EXPECT_TRUE(caseFilterNames(sys::fileSystemNameOfType(type).c_str())) << type;
    for (const char* type : {"ext4", "btrfs", "xfs", "tmpfs", "nfs4", "overlay"})
        EXPECT_FALSE(caseFilterNames(sys::fileSystemNameOfType(type).c_str())) << type;
    EXPECT_FALSE(caseFilterNames(""));

    config().CaseFilter = "FAT CDFS,netware";
    EXPECT_TRUE(caseFilterNames("FAT"));
    EXPECT_TRUE(caseFilterNames("CDFS"));
    EXPECT_TRUE(caseFilterNames("NETWARE"));
    EXPECT_FALSE(caseFilterNames("EXFAT")) << "FAT does not name exFAT";
    EXPECT_FALSE(caseFilterNames("AT"));
    config().CaseFilter = "Ntfs3";
    EXPECT_TRUE(caseFilterNames("NTFS3"));
    EXPECT_FALSE(caseFilterNames("NTFS"));
    resetConfig();
}

}  // namespace
