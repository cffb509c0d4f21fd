/*
 * Checks how typed paths become full system paths, both in a string and in a fixed text buffer.
 * The fixture maps D: to a temporary directory through VN_DRIVES, makes D:\work the current
 * directory and sets a panel to C:\A\B, so relative input has two different bases to start from.
 * The tests run the rules for dots, slashes and drives through a table, then cover a panel near
 * the root, a call with no panel and a buffer that is too small. A failure must leave the input as
 * it was.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "panels/resolve_path.h"
#include "panels/panel_state.h"
#include "platform/drives.h"

namespace {

class ResolvePathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A random name: parallel test processes must not share the drive.
        std::random_device rd;
        dDrive = std::filesystem::temp_directory_path() / ("vn-h4-d-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(dDrive / "work");
        const char* old = std::getenv("VN_DRIVES");
        // The value is copied, since setenv below may invalidate the pointer from getenv. The flag
        // tells an unset variable from an empty one, so that TearDown can restore either state.
        savedDrives = old ? old : "";
        hadDrives = old != nullptr;
        setenv("VN_DRIVES", ("D=" + dDrive.string()).c_str(), 1);
        sys::resetDrives();
        // The drive's directory becomes the process's working directory; the
        // next test must find the one it started in, not a removed one.
        savedCwd = std::filesystem::current_path();
        sys::setCurrentDir("D:\\work");
        panel.setPath("C:\\A\\B");
    }
    void TearDown() override
    {
        if (hadDrives)
            setenv("VN_DRIVES", savedDrives.c_str(), 1);
        else
            unsetenv("VN_DRIVES");
        sys::resetDrives();
        std::error_code ec;
        // The process leaves the D: directory before it is deleted. The error_code forms keep a
        // failed cleanup from throwing.
        std::filesystem::current_path(savedCwd, ec);
        std::filesystem::remove_all(dDrive, ec);
    }

    std::filesystem::path dDrive;
    std::filesystem::path savedCwd;
    std::string savedDrives;
    bool hadDrives = false;
    PanelState panel;
};

// Each dot beyond the first climbs one level: from C:\A\B, "..." reaches C:\, and "...." would
// need a third level and fails. "D:x" starts from the current directory of D:, not from the panel.
// Doubled and trailing separators vanish except in a root, and the drive letter keeps its case.
TEST_F(ResolvePathTest, Table)
{
    struct Case {
        const char* input;
        const char* expected;   // null: failure
    } cases[] = {
        {"x", "C:\\A\\B\\x"},
        {"..\\x", "C:\\A\\x"},
        {"...\\x", "C:\\x"},
        {"\\x", "C:\\x"},
        {"D:x", "D:\\work\\x"},
        {"D:", "D:\\work"},
        {"C:/A/./y", "C:\\A\\y"},
        {"C:\\", "C:\\"},
        {"c:\\a\\..", "c:\\"},
        {"x\\\\y\\", "C:\\A\\B\\x\\y"},
        {"..", "C:\\A"},
        {"...", "C:\\"},
        {"\\\\SERVER\\SHARE\\DIR", "\\\\SERVER\\SHARE\\DIR"},
        {"//SERVER/SHARE", "\\\\SERVER\\SHARE"},
        {"", "C:\\A\\B"},
        {"C:\\..", nullptr},
        {"....", nullptr},
        {"ab:c", nullptr},
        {"x:y:z", nullptr},
        {"Q:rel", nullptr},   // a drive that does not exist has no current directory
    };
    for (const Case& c : cases) {
        Estring path(c.input);
        int rc = resolvePath(path, &panel);
        if (c.expected) {
            EXPECT_EQ(rc, 0) << c.input;
            EXPECT_STREQ(path.c_str(), c.expected) << c.input;
        } else {
            EXPECT_EQ(rc, -1) << c.input;
            EXPECT_STREQ(path.c_str(), c.input) << "unchanged on failure";
        }
    }
}

TEST_F(ResolvePathTest, FourDotsFailOneLevelBelowTheRoot)
{
    panel.setPath("C:\\A");
    Estring path("....");
    EXPECT_EQ(resolvePath(path, &panel), -1);
    // One level up lands exactly on the root, which keeps its backslash.
    path = "..";
    EXPECT_EQ(resolvePath(path, &panel), 0);
    EXPECT_STREQ(path.c_str(), "C:\\");
}

TEST_F(ResolvePathTest, WithoutPanelTheCurrentDriveIsTheBase)
{
    sys::setCurrentDrive('D');
    Estring path("sub\\f");
    ASSERT_EQ(resolvePath(path, nullptr), 0);
    EXPECT_STREQ(path.c_str(), "D:\\work\\sub\\f");
    // A leading backslash takes only the drive from the base, so "work" is dropped.
    path = "\\top";
    ASSERT_EQ(resolvePath(path, nullptr), 0);
    EXPECT_STREQ(path.c_str(), "D:\\top");
}

TEST_F(ResolvePathTest, TextBufferMustHoldTheResult)
{
    // The result C:\A\B\x has 8 characters and needs a ninth byte for the terminator, one more
    // than the buffer holds.
    char small[8] = "x";
    EXPECT_EQ(resolvePathText(small, sizeof small, &panel), -1);
    EXPECT_STREQ(small, "x");
    char big[64] = "..\\y";
    EXPECT_EQ(resolvePathText(big, sizeof big, &panel), 0);
    EXPECT_STREQ(big, "C:\\A\\y");
}

}  // namespace
