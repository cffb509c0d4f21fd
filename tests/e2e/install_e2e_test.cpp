// make install's layout: the programs in <prefix>/bin, the help file in
// <prefix>/share/vn where the installed program finds it, the manual page.
#include "vn_session.h"

namespace e2e {
namespace {

TEST(InstallE2E, TheInstalledProgramFindsItsHelpFile)
{
    VnSession s;
    const fs::path prefix = s.root / "prefix";
    std::string out;
    ASSERT_EQ(runProgram({"cmake", "--install", VN_BINARY_DIR, "--prefix", prefix.string()}, &out), 0) << out;
    EXPECT_TRUE(fs::exists(prefix / "bin" / "vn"));
    EXPECT_TRUE(fs::exists(prefix / "share" / "vn" / "vn.vnh"));
    EXPECT_TRUE(fs::exists(prefix / "share" / "man" / "man1" / "vn.1"));
    // The desktop installer must not hide the system's install(1).
    EXPECT_FALSE(fs::exists(prefix / "bin" / "install"));
    EXPECT_TRUE(fs::exists(prefix / "bin" / "vn-install"));
    EXPECT_FALSE(fs::exists(prefix / "bin" / "vn.vnh"));

    s.program = prefix / "bin" / "vn";
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.keys({"F1"});
    ASSERT_TRUE(s.waitFor("The Panels and Keys"));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone("The Panels and Keys"));
}

}  // namespace
}  // namespace e2e
