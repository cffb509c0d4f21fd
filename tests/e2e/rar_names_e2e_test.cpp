// RAR members whose names are stored twice, in the OEM code page and as
// Unicode: the panel shows the Unicode name, and F5 hands unrar-free that
// name, the one it knows.
#include <chrono>
#include <fstream>
#include <thread>

#include "archives/rar_builder.h"
#include "e2e/vn_session.h"

using e2e::VnSession;

namespace {

bool have(const char* program) {
    return e2e::runProgram({"sh", "-c", std::string("command -v ") + program}) == 0;
}

bool waitForFile(const e2e::fs::path& p) {
    for (int waited = 0; waited <= VnSession::defaultWaitMs; waited += 50) {
        if (e2e::fs::exists(p)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace

TEST(RarNamesE2E, TheUnicodeNamesOfTheSampleAreShown) {
    const e2e::fs::path sample = e2e::fs::path(VN_TESTDATA_DIR) / "archives" / "la_rar_unicode.rar";
    if (!e2e::fs::exists(sample)) GTEST_SKIP() << "no archive corpus at " << sample.parent_path();
    VnSession s;
    e2e::fs::copy_file(sample, s.work / "u.rar");
    ASSERT_TRUE(s.start(80, 25, {"/l", e2e::systemPath(s.work / "u.rar")}));
    ASSERT_TRUE(s.waitFor("u.rar\\ ")) << s.screen();
    EXPECT_TRUE(s.waitRow(2, "\u2551\u8868\u3060\u3088")) << s.screen();  // 表だよ, a directory
    s.keys({"Down", "Enter"});
    ASSERT_TRUE(s.waitFor("u.rar\\\u8868\u3060\u3088\\ ")) << s.screen();
    EXPECT_TRUE(s.waitFor("\u30d5\u30a1\u30a4\u30eb")) << s.screen();  // ファイル
}

// The OEM name is a short DOS name; unrar-free extracts by the Unicode name.
TEST(RarNamesE2E, F5ExtractsAMemberByItsUnicodeName) {
    if (!have("unrar-free")) GTEST_SKIP() << "unrar-free is needed";
    VnSession s;
    const std::string unicode = "to-anna.txt";
    archive_test::RarBuilder rar;
    rar.addUnicode("TO-ANN~1.TXT", std::vector<uint16_t>(unicode.begin(), unicode.end()), "Dear Anna\n");
    { std::ofstream(s.work / "mail.rar", std::ios::binary) << rar.bytes(); }
    e2e::fs::create_directories(s.work / "out");
    ASSERT_TRUE(
        s.start(80, 25, {"/l", e2e::systemPath(s.work / "mail.rar"), "/r", e2e::systemPath(s.work / "out")}));
    ASSERT_TRUE(s.waitFor("mail.rar\\ ")) << s.screen();
    ASSERT_TRUE(s.waitRow(2, "\u2551to-anna.txt")) << s.screen();
    s.keys({"Down", "F5"});
    ASSERT_TRUE(s.waitFor("Extract \"to-anna.txt\" to")) << s.screen();
    s.keys({"Enter"});
    ASSERT_TRUE(waitForFile(s.work / "out" / "to-anna.txt")) << s.screen();
    std::ifstream in(s.work / "out" / "to-anna.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "Dear Anna\n");
    EXPECT_EQ(s.screen().find("did not extract"), std::string::npos) << s.screen();
}
