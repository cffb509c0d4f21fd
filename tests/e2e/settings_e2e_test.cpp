// Where the settings live: a copy with an ini file beside it keeps its ini,
// menu and history files there; any other keeps the ini file and the user
// menu in $XDG_CONFIG_HOME/vn and the history in $XDG_STATE_HOME/vn, with the
// XDG defaults under HOME when the variables are unset.
#include "e2e/vn_session.h"

namespace {

using e2e::VnSession;
namespace fs = e2e::fs;

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

enum class Layout { portable, xdgVariables, xdgDefaults };

struct Place {
    Layout layout;
    const char* name;
};

class SettingsE2E : public ::testing::TestWithParam<Place> {};

TEST_P(SettingsE2E, SavedSetupUserMenuAndHistoryGoWhereTheCopyKeepsItsSettings)
{
    VnSession s;
    fs::path settings, state;
    switch (GetParam().layout) {
    case Layout::portable:
        settings = state = s.root;
        break;
    case Layout::xdgVariables:
        settings = s.configDir();
        state = s.stateDir();
        break;
    case Layout::xdgDefaults:
        s.xdgUnset = true;
        settings = s.root / "home/.config/vn";
        state = s.root / "home/.local/state/vn";
        break;
    }
    // An ini file that only switches off the question at F10, where this
    // layout reads it.
    fs::create_directories(settings);
    std::ofstream(settings / "vn.ini", std::ios::binary) << "[General Options]\r\nConfirmations=8\r\n";

    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.literal("echo from-history > h.out");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitUntil([&](const std::string&) { return fs::exists(s.work / "h.out"); }, "the command's file"));
    ASSERT_TRUE(s.waitFor("10Quit"));

    s.keys({"S-F9"});
    ASSERT_TRUE(s.waitUntil([&](const std::string&) { return slurp(settings / "vn.ini").find("LeftStyle=") != std::string::npos; },
                            "the saved setup in " + settings.string()));

    // Edit User Menu makes the menu file there.
    s.keys({"F9"});
    ASSERT_TRUE(s.waitFor("Options"));
    s.keys({"c"});
    ASSERT_TRUE(s.waitFor("Edit User Menu"));
    s.keys({"m"});
    ASSERT_TRUE(s.waitFor("vn.mnu"));
    s.literal("q: Quick entry");
    s.keys({"F2"});
    ASSERT_TRUE(s.waitUntil([&](const std::string&) { return slurp(settings / "vn.mnu").find("Quick entry") != std::string::npos; },
                            "the saved menu in " + settings.string()));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone("Edit: "));
    s.keys({"F10"});
    EXPECT_EQ(s.waitExit(), 0);

    EXPECT_NE(slurp(state / "vn.hst").find("echo from-history > h.out\r\n"), std::string::npos)
        << "the history in " << state;
    EXPECT_EQ(slurp(settings / "vn.ini").find("Confirmations=8\r\n") != std::string::npos, true) << slurp(settings / "vn.ini");
    // Nothing lands in the other place.
    std::vector<fs::path> elsewhere;
    if (GetParam().layout == Layout::portable)
        elsewhere = {s.configDir(), s.stateDir(), s.root / "home/.config/vn", s.root / "home/.local/state/vn"};
    else
        elsewhere = {s.root};
    for (const fs::path& dir : elsewhere)
        for (const char* name : {"vn.ini", "vn.mnu", "vn.hst"})
            EXPECT_FALSE(fs::exists(dir / name)) << dir / name;
}

INSTANTIATE_TEST_SUITE_P(Places, SettingsE2E,
                         ::testing::Values(Place{Layout::portable, "BesideTheProgram"},
                                           Place{Layout::xdgVariables, "XdgVariables"},
                                           Place{Layout::xdgDefaults, "XdgDefaultsUnderHome"}),
                         [](const ::testing::TestParamInfo<Place>& place) { return std::string(place.param.name); });

}  // namespace
