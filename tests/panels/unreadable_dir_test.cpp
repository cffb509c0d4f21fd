// A directory the user may not read shows the system message and the panel
// climbs to its parent instead of staying stuck on the error.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "panels/panel_state.h"
#include "panels/read_panel.h"
#include "screen/event_source.h"
#include "screen/screen.h"
#include "foundation/config.h"
#include "temp_tree.h"

TEST(UnreadableDirectory, ShowsTheMessageAndClimbsToTheParent) {
    TempTree tree;
    tree.dir("open/locked/deep");
    std::filesystem::permissions(tree.host / "open" / "locked", std::filesystem::perms::none);
    // Root reads everything; look at the directory as an ordinary user.
    const bool asRoot = geteuid() == 0;
    // The drive's volume is asked through its current directory, which must be
    // one the ordinary user can reach (the build tree may be private).
    const std::filesystem::path cwd = std::filesystem::current_path();
    ASSERT_EQ(sys::setCurrentDir(tree.sysPath()), 0u);
    if (asRoot) {
        std::filesystem::permissions(tree.host, std::filesystem::perms::all);
        std::filesystem::permissions(tree.host / "open", std::filesystem::perms::all);
        if (seteuid(65534) != 0) GTEST_SKIP() << "cannot take the identity of an ordinary user";
    }
    resetConfig();
    resetScreenForTest(25, 80);
    ScriptedEventSource keys({ScriptedEventSource::key(13, 0x1C)});
    setEventSource(&keys);
    allocatePanels();
    PanelState& p = panels[0];
    p.showing = true;
    p.pageSize = 10;
    p.setPath(tree.sysPath("open\\locked").c_str());
    readPanel(p);
    const std::string path = p.path;
    const unsigned error = p.readError;
    releasePanels();
    setEventSource(nullptr);
    if (asRoot) {
        EXPECT_EQ(seteuid(0), 0);
    }
    std::filesystem::permissions(tree.host / "open" / "locked", std::filesystem::perms::owner_all);
    std::filesystem::current_path(cwd);
    sys::resetDrives();
    EXPECT_EQ(path, tree.sysPath("open"));
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(keys.remaining(), 0u) << "the message box was not shown";
}
