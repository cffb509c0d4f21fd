/*
 * Checks the translation of host errno values into the program's own error codes, and of those
 * codes into message text. A code may depend on more than errno: the path tells a missing file
 * from a missing parent, and attribute calls have their own entry point.
 */
#include "platform/errors.h"

#include <cerrno>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

using namespace sys;

TEST(Errors, EveryCodeFromErrnoHasAOneLineText) {
    std::set<unsigned> codes;
    // The range deliberately runs over numbers without an errno meaning too; the set merges the
    // many values that share a code.
    for (int e = 0; e < 200; ++e) codes.insert(fromErrno(e, "/"));
    for (unsigned c : codes) {
        const char* text = messageText(c);
        ASSERT_NE(text, nullptr) << c;
        EXPECT_EQ(std::string(text).find_first_of("\r\n"), std::string::npos) << c;
    }
    EXPECT_EQ(fromErrno(EXDEV, ""), ERROR_NOT_SAME_DEVICE);
    EXPECT_EQ(fromErrno(ENOTEMPTY, ""), ERROR_DIR_NOT_EMPTY);
    EXPECT_EQ(fromAttributeErrno(EOPNOTSUPP, ""), ERROR_EAS_NOT_SUPPORTED);
}

TEST(Errors, MappingTable) {
    struct Case { int err; unsigned code; } cases[] = {
        {ENOTDIR, 3}, {EACCES, 5}, {EPERM, 5}, {EMFILE, 4}, {ENOMEM, 8}, {EXDEV, 17},
        {EROFS, 19}, {EIO, 23}, {EBUSY, 32}, {ETXTBSY, 32}, {EEXIST, 80}, {EINVAL, 87},
        {ENOSPC, 112}, {EDQUOT, 112}, {ENAMETOOLONG, 206}, {ENOTEMPTY, 145},
    };
    for (const Case& c : cases) EXPECT_EQ(fromErrno(c.err, "/"), c.code) << c.err;
    // "Not supported" means "no extended attributes" only for attribute calls; a
    // copy or lock that the host refuses must not pass for a missing EA support.
    EXPECT_EQ(fromErrno(ENOTSUP, "/"), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(fromAttributeErrno(ENOTSUP, "/"), ERROR_EAS_NOT_SUPPORTED);
    EXPECT_EQ(fromAttributeErrno(EACCES, "/"), ERROR_ACCESS_DENIED);
    // An errno without a counterpart gets the catch-all code.
    EXPECT_EQ(fromErrno(EHWPOISON, "/"), ERROR_UNKNOWN_HOST_ERROR);
}

TEST(Errors, MissingFileVersusMissingParent) {
    auto dir = std::filesystem::temp_directory_path();
    EXPECT_EQ(fromErrno(ENOENT, (dir / "vn-no-such-file").string()), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(fromErrno(ENOENT, (dir / "vn-no-such-dir" / "f").string()), ERROR_PATH_NOT_FOUND);
    // A trailing slash must not make the missing directory itself look like the file being sought.
    EXPECT_EQ(fromErrno(ENOENT, (dir / "vn-no-such-dir" / "f/").string()), ERROR_PATH_NOT_FOUND);
}
