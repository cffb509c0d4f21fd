// Dialog fields under the mouse in a real terminal.
#include "e2e/vn_session.h"

#include <ctime>
#include <sys/stat.h>

using e2e::VnSession;

namespace {

// Cells before `text` in a screen row (every character there takes one).
int cellOf(const std::string& row, const std::string& text)
{
    const size_t at = row.find(text);
    if (at == std::string::npos)
        return -1;
    int cells = 0;
    for (size_t i = 0; i < at; ++i)
        cells += (static_cast<unsigned char>(row[i]) & 0xC0) != 0x80;
    return cells;
}

// A click into the full Year field of File Date/Time leaves its proposal
// fresh: the year typed replaces it, and the file gets that year.
TEST(DialogsE2E, AClickedFreshFieldIsReplacedByTheFirstKey)
{
    VnSession s;
    e2e::writeFile(s.work / "f.txt", 3);
    e2e::setFileTime(s.work / "f.txt", "2021-06-15 12:00");
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    ASSERT_TRUE(s.stepUntilRow(21, "\u2551f.txt", "Down", 4));
    s.keys({"F9"});
    ASSERT_TRUE(s.waitFor("Files"));
    s.keys({"f"});
    ASSERT_TRUE(s.waitFor("File Date/Time"));
    s.keys({"t"});
    ASSERT_TRUE(s.waitFor("Change date of"));
    int row = -1, col = -1;
    const std::vector<std::string> rows = s.lines();
    for (size_t r = 0; r < rows.size() && col < 0; ++r)
        if ((col = cellOf(rows[r], " 2021 ")) >= 0)
            row = int(r);
    ASSERT_GE(col, 0) << s.screen();
    s.click(col + 3, row);
    s.literal("2020");
    ASSERT_TRUE(s.waitRow(row, " 2020 "));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone("Change date of"));
    struct stat st {};
    ASSERT_EQ(::stat((s.work / "f.txt").c_str(), &st), 0);
    std::tm when {};
    ::gmtime_r(&st.st_mtime, &when);
    EXPECT_EQ(when.tm_year + 1900, 2020);
    EXPECT_EQ(when.tm_mon + 1, 6);
    EXPECT_EQ(when.tm_mday, 15);
}

}  // namespace
