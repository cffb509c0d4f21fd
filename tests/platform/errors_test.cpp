#include "platform/errors.h"

#include <cerrno>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

using namespace sys;

TEST(Errors, EveryCodeFromErrnoHasAOneLineText) {
    std::set<unsigned> codes;
    for (int e = 0; e < 200; ++e) codes.insert(fromErrno(e, "/"));
    for (unsigned c : codes) {
        const char* text = messageText(c);
        ASSERT_NE(text, nullptr) << c;
        EXPECT_EQ(std::string(text).find_first_of("\r\n"), std::string::npos) << c;
    }
    EXPECT_EQ(fromErrno(EXDEV, ""), ERROR_NOT_SAME_DEVICE);
    EXPECT_EQ(fromErrno(ENOTEMPTY, ""), ERROR_DIR_NOT_EMPTY);
    EXPECT_EQ(fromErrno(EOPNOTSUPP, ""), ERROR_EAS_NOT_SUPPORTED);
}

TEST(Errors, MissingFileVersusMissingParent) {
    auto dir = std::filesystem::temp_directory_path();
    EXPECT_EQ(fromErrno(ENOENT, (dir / "vn-no-such-file").string()), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(fromErrno(ENOENT, (dir / "vn-no-such-dir" / "f").string()), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(fromErrno(ENOENT, (dir / "vn-no-such-dir" / "f/").string()), ERROR_PATH_NOT_FOUND);
}
