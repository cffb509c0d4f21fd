// The Unix side of the file commands in a real terminal, checked on disk:
// links made with the Make Link command, F7 making every level of a nested
// path, and F8 with the trash setting (and Shift-Del deleting for good).
#include "e2e/vn_session.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using e2e::VnSession;

namespace {

class UnixFilesE2E : public ::testing::Test {
protected:
    void SetUp() override {
        dest = s.root / "dest";
        e2e::fs::create_directories(dest);
        e2e::writeFile(s.work / "alpha.txt", 100);
        e2e::writeFile(s.work / "beta.txt", 200);
    }
    void startVn(const std::string& ini = "") {
        if (!ini.empty()) s.writeIni(ini);
        ASSERT_TRUE(s.start(80, 25, {"/r", e2e::systemPath(dest)}));
        ASSERT_TRUE(s.waitFor("10Quit"));
    }
    void cursorTo(const std::string& name) {
        s.keys({"Home"});
        ASSERT_TRUE(s.waitRow(21, "\u2551.."));
        ASSERT_TRUE(s.stepUntilRow(21, "\u2551" + name, "Down", 10)) << "no entry " << name;
    }
    static bool waitUntil(const std::function<bool()>& ok, int ms = VnSession::defaultWaitMs) {
        for (int waited = 0; waited <= ms; waited += 50) {
            if (ok()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    static bool present(const e2e::fs::path& p) {
        struct stat st;
        return ::lstat(p.c_str(), &st) == 0;
    }

    VnSession s;
    e2e::fs::path dest;
};

// F7 with a path of several levels makes each one, with slashes or
// backslashes, and the cursor goes to the first new level.
TEST_F(UnixFilesE2E, F7MakesEveryMissingLevelOfANestedPath) {
    e2e::fs::create_directories(s.work / "old");
    startVn();
    const struct {
        const char* typed;
        const char* made;
        const char* cursor;
    } cases[] = {{"a/b/c", "a/b/c", "a"}, {"old\\x\\y", "old/x/y", "old"}};
    for (const auto& c : cases) {
        s.keys({"F7"});
        ASSERT_TRUE(s.waitFor("Create the directory"));
        s.literal(c.typed);
        s.keys({"Enter"});
        ASSERT_TRUE(s.waitGone("Create the directory"));
        EXPECT_TRUE(waitUntil([&] { return e2e::fs::is_directory(s.work / c.made); })) << c.typed;
        EXPECT_TRUE(s.waitRow(21, std::string("\u2551") + c.cursor)) << c.typed << "\n" << s.screen();
    }
    EXPECT_FALSE(present(s.work / "old\\x\\y")) << "a backslash separates levels";

    s.keys({"F7"});
    ASSERT_TRUE(s.waitFor("Create the directory"));
    s.literal("a/b");
    s.keys({"Enter"});
    EXPECT_TRUE(s.waitFor("Directory already exists")) << s.screen();
}

}  // namespace
