#include "foundation/display_text.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"

namespace {

struct Utf8Display : ::testing::Test {
    void SetUp() override { sys::setCodePageSetting(1208); }
    void TearDown() override { sys::setCodePageSetting(0); }
};

const std::string cjk = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 日本語, six cells
const std::string acute = "e\xCC\x81";                           // é as e + combining acute

TEST_F(Utf8Display, CuttingNeverSplitsACharacter) {
    EXPECT_EQ(displayWidth(cjk + ".txt"), 10);
    EXPECT_EQ(fitCells(cjk, 5), 6u);  // two wide characters; the third would need a sixth cell
    EXPECT_EQ(fitCells(cjk, 1), 0u);
    EXPECT_EQ(fitCells(acute + "x", 1), 3u);  // the mark stays with its letter
    EXPECT_EQ(padCells(cjk, 5), cjk.substr(0, 6) + " ");
    EXPECT_EQ(displayWidth(padCells("\xD0\x9F\xD1\x80\xD0\xB8", 5)), 5);
    EXPECT_EQ(tailForCells(cjk, 3), 6u);  // only the last character fits in three
    EXPECT_EQ(tailForCells("abc", 5), 0u);
    // A byte limit (storage) ends between characters too.
    EXPECT_EQ(wholeCharsWithin(cjk, 5), 3u);
    EXPECT_EQ(wholeCharsWithin(cjk, 6), 6u);
    EXPECT_EQ(wholeCharsWithin(cjk, 2), 0u);
    EXPECT_EQ(wholeCharsWithin(acute + "x", 2), 0u);  // not between the letter and its mark
    EXPECT_EQ(wholeCharsWithin(cjk, 100), cjk.size());
}

TEST_F(Utf8Display, StepsAndCellPositions) {
    const std::string s = "a" + cjk + acute + "\xFF" + "z";
    std::vector<size_t> starts;
    for (size_t i = 0; i < s.size(); i = nextCharEnd(s, i)) starts.push_back(i);
    EXPECT_EQ(starts, (std::vector<size_t>{0, 1, 4, 7, 10, 13, 14}));
    std::vector<size_t> back;
    for (size_t i = s.size(); i > 0;) back.insert(back.begin(), i = prevCharStart(s, i));
    EXPECT_EQ(back, starts);
    EXPECT_EQ(cellsBefore(s, 7), 5);
    EXPECT_EQ(byteAtCell(s, 2), 1u);  // the right half of 日 belongs to it
    EXPECT_EQ(byteAtCell(s, 3), 4u);
    EXPECT_EQ(byteAtCell(s, 100), s.size());
}

TEST(SingleByteDisplay, EveryByteIsACell) {
    sys::setCodePageSetting(850);
    EXPECT_EQ(displayWidth(cjk), 9);
    EXPECT_EQ(fitCells(cjk, 5), 5u);
    EXPECT_EQ(nextCharEnd(cjk, 0), 1u);
    EXPECT_EQ(prevCharStart(cjk, 5), 4u);
    EXPECT_EQ(padCells("ab", 4), "ab  ");
    EXPECT_EQ(wholeCharsWithin(cjk, 5), 5u);
    sys::setCodePageSetting(0);
}

}  // namespace
