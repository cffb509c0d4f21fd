#include "viewer_fixture.h"

#include <cstring>

#include "../foundation/no_more_files.h"
#include "foundation/user_prompt.h"
#include "viewer/viewer_state.h"

namespace {

constexpr int
    F2 = 1060, F4 = 1062, HOME = 1071, UP = 1072, PGUP = 1073, LEFT = 1075, RIGHT = 1077, END = 1079,
    DOWN = 1080, PGDN = 1081, ALT_4 = 1123, CTRL_RIGHT = 1116;

// A line takes 8 bytes with one digit, 9 with two and 10 with three, so lines(1, 100) is 72 + 810
// + 10 = 892 bytes, the total behind the percentage checked below.
std::string lines(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += "line " + std::to_string(i) + "\r\n";
    return s;
}

TEST_F(ViewerTest, EveryKindOfLineEndEndsOneLine) {
    view(make("ends.txt", "crlf\r\nlf\nlfcr\n\rcr\rlast"), {});
    EXPECT_EQ(row(1), "crlf");
    EXPECT_EQ(row(2), "lf");
    // "\n\r" counts as one line end; taken as two it would leave an empty row before "cr".
    EXPECT_EQ(row(3), "lfcr");
    EXPECT_EQ(row(4), "cr");
    EXPECT_EQ(row(5), "last");
    EXPECT_EQ(row(6), "");
    EXPECT_EQ(row(24).substr(0, 7), "1Help  ");
}

TEST_F(ViewerTest, StatusLineShowsNameCodePageAndPercentage) {
    std::string name = systemName("status.txt");
    view(make("status.txt", lines(1, 100)), {});
    std::string status = row(0);
    EXPECT_EQ(status.substr(0, 6), "View: ");
    EXPECT_EQ(status.substr(6, name.size()), name);
    char cp[16];
    std::snprintf(cp, sizeof cp, "CP%u", sys::processCodePage());
    EXPECT_EQ(status.substr(67, std::strlen(cp)), cp);
    // 198 of 892 bytes: lines 1 to 23 of "line 1" ... "line 100".
    EXPECT_EQ(status.substr(74), " 22.2%");
}

TEST_F(ViewerTest, LongNamesKeepTheDriveAndTheirEnd) {
    std::string sub(70, 'd');
    std::filesystem::create_directories(dir / sub);
    std::string name = make(sub + "/long.txt", "x");
    view(name, {});
    std::string status = row(0);
    std::string shown = status.substr(6, 60);
    // The name has 60 columns, from 6 to 65. A longer one keeps its first 3 characters, then "..."
    // and its last 54, which fills the field exactly: 3 + 3 + 54 = 60.
    EXPECT_EQ(shown.substr(0, 6), name.substr(0, 3) + "...");
    EXPECT_EQ(shown.substr(6), name.substr(name.size() - 54));
    EXPECT_EQ(status.substr(74), "100.0%");
}

TEST_F(ViewerTest, WrappingBreaksOnlyWhatDoesNotFit) {
    std::string exact(80, 'a'), over(81, 'b');
    view(make("wrap.txt", exact + "\r\n" + over + "\r\nend"), {});
    // A line of exactly 80 characters fills its row and its line end adds no empty row. The 81st
    // character of the next line moves to a row of its own.
    EXPECT_EQ(row(1), exact);
    EXPECT_EQ(row(2), std::string(80, 'b'));
    EXPECT_EQ(row(3), "b");
    EXPECT_EQ(row(4), "end");
}

TEST_F(ViewerTest, TabsExpandToTheTabWidth) {
    std::string f = make("tabs.txt", "a\tb\r\n");
    view(f, {});
    // The tab runs to the next multiple of the tab width: "b" lands in column 8 at first and in
    // column 4 after Alt+4.
    EXPECT_EQ(row(1), "a       b");
    view(f, {key(ALT_4)});
    EXPECT_EQ(row(1), "a   b");
    EXPECT_EQ(config().TabWidth, 4);
}

TEST_F(ViewerTest, UnwrappedLinesScrollSidewaysAndShowTheCutMark) {
    std::string f = make("side.txt", "ab\tX\r\n" + std::string(100, 'w') + "\r\n");
    view(f, {key(F2), key(RIGHT)});
    EXPECT_EQ(config().ViewerWrap, 0);
    // The key bar names what F2 would do next, not the mode in force.
    EXPECT_EQ(row(24).substr(8, 5), "2Wrap");
    // Right moves the page by 4 columns: "X" stood in column 8 behind the tab and now stands in
    // column 4. Of the 100 letters 96 are left, still too many for 80 columns, so the last column
    // holds the cut mark.
    EXPECT_EQ(row(1), "    X");
    EXPECT_EQ(row(2), std::string(79, 'w') + "»");
    // Wholly hidden lines write nothing; Left goes back, not below 0.
    view(f, repeat(CTRL_RIGHT, 3) + repeat(LEFT, 1));
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(row(2), "");
    // The first Left undoes the Right and the second finds the page already at column 0, so the
    // rows show from their beginning.
    view(f, repeat(RIGHT, 1) + repeat(LEFT, 2));
    EXPECT_EQ(row(1), "ab      X");
    EXPECT_EQ(row(2), std::string(79, 'w') + "»");
    // F2 again wraps: the long line takes two rows.
    view(f, {key(F2)});
    EXPECT_EQ(row(24).substr(8, 7), "2Unwrap");
    EXPECT_EQ(row(2), std::string(80, 'w'));
    EXPECT_EQ(row(3), std::string(20, 'w'));
}

TEST_F(ViewerTest, EmptyFileShowsAnEmptyPageAtTheEnd) {
    view(make("empty", ""), {key(PGDN), key(DOWN), key(END), key(UP)});
    for (int r = 1; r <= 23; ++r) EXPECT_EQ(row(r), "") << r;
    // A file without bytes counts as wholly shown.
    EXPECT_EQ(row(0).substr(74), "100.0%");
}

TEST_F(ViewerTest, HexRowsShowOffsetBytesAndCharacters) {
    std::string bytes = "0123456789ABCDEF\x01xyz";
    view(make("hex.bin", bytes), {key(F4)});
    EXPECT_EQ(row(1), "00000  30 31 32 33 │ 34 35 36 37 │ 38 39 41 42 │ 43 44 45 46   0123456789ABCDEF");
    // A short row is padded so that its characters stay in column 63: 7 columns of offset, 12 for
    // four bytes and the bar make 20, and 43 blanks follow. Byte 0x01 appears as a full stop here,
    // while text mode draws its glyph.
    EXPECT_EQ(row(2), "00010  01 78 79 7A │" + std::string(43, ' ') + ".xyz");
    EXPECT_EQ(row(3), "");
    EXPECT_EQ(row(24).substr(24, 6), "4ASCII");
}

TEST_F(ViewerTest, HexNeedsWrappingAndKeepsItWhenLeft) {
    std::string f = make("hexwrap.txt", std::string(100, 'q') + "\r\n");
    view(f, {key(F2), key(F4)});
    // F2 has turned wrapping off, and entering hex mode turns it on again. The second view shows
    // that it stays on after the return to text.
    EXPECT_EQ(config().ViewerWrap, 1);
    EXPECT_EQ(row(1).substr(0, 7), "00000  ");
    view(f, std::vector<Step>{key(F2)} + repeat(F4, 2));
    EXPECT_EQ(row(1), std::string(80, 'q'));
    EXPECT_EQ(row(24).substr(24, 4), "4Hex");
    EXPECT_EQ(config().ViewerWrap, 1);
}

TEST_F(ViewerTest, HexLeftAndRightMoveByOneByte) {
    std::string f = make("shift.bin", "abcdefghijklmnopqrstuvwxyz");
    view(f, std::vector<Step>{key(F4)} + repeat(RIGHT, 2));
    EXPECT_EQ(row(1).substr(0, 10), "00002  63 ");
    view(f, {key(F4), key(LEFT)});
    // At offset 0 Left has nowhere to go and the row stays.
    EXPECT_EQ(row(1).substr(0, 10), "00000  61 ");
}

TEST_F(ViewerTest, LinesAndPagesMove) {
    std::string f = make("lines.txt", lines(1, 100));
    view(f, repeat(DOWN, 3));
    EXPECT_EQ(row(1), "line 4");
    EXPECT_EQ(row(23), "line 26");
    view(f, {key(PGDN)});
    EXPECT_EQ(row(1), "line 23");  // the last line shown becomes the first
    view(f, {key(PGDN), key(PGUP)});
    EXPECT_EQ(row(1), "line 1");
    view(f, {key(END)});
    EXPECT_EQ(row(1), "line 78");
    EXPECT_EQ(row(23), "line 100");
    EXPECT_EQ(row(0).substr(74), "100.0%");
    view(f, {key(END), key(UP), key(UP)});
    EXPECT_EQ(row(1), "line 77");
    EXPECT_EQ(row(23), "line 99");
    view(f, {key(END), key(DOWN), key(PGDN), key(HOME)});
    EXPECT_EQ(row(1), "line 1");
    // At the top Up does nothing.
    view(f, {key(UP)});
    EXPECT_EQ(row(1), "line 1");
}

TEST_F(ViewerTest, ShortFileShowsItsEndAndPageDownStays) {
    std::string f = make("short.txt", lines(1, 3));
    view(f, {key(PGDN), key(DOWN)});
    EXPECT_EQ(row(1), "line 1");
    EXPECT_EQ(row(3), "line 3");
    EXPECT_EQ(row(4), "");
    EXPECT_EQ(row(0).substr(74), "100.0%");
}

// Stepping back must find the same display lines as stepping forward, with
// wrapped long lines, tabs and every kind of line end.
TEST_F(ViewerTest, UpRetracesTheLinesThatDownShowed) {
    std::mt19937 rng(11);
    std::string text;
    const char* ends[] = {"\r\n", "\n", "\n\r", "\r"};
    for (int i = 0; i < 60; ++i) {
        int n = static_cast<int>(rng() % 260);
        // About one character in nine is a tab, so wrapped rows often break at or near one.
        for (int k = 0; k < n; ++k) text += rng() % 9 == 0 ? '\t' : static_cast<char>('a' + k % 26);
        text += ends[rng() % 4];
    }
    std::string f = make("mixed.txt", text);
    for (int wrap = 1; wrap >= 0; --wrap) {
        config().ViewerWrap = static_cast<uint8_t>(wrap);
        view(f, repeat(DOWN, 400));
        // Counts the Downs that changed the screen. The first two equal shots in a row mean that
        // the end is reached.
        size_t moves = 0;
        while (moves + 1 < shots.size() && shots[moves + 1] != shots[moves]) ++moves;
        // More than 30 moves prove that the page really scrolled, and fewer than 400 that the end
        // was reached and the count is complete.
        ASSERT_GT(moves, 30u) << "wrap " << wrap;
        ASSERT_LT(moves, 400u);
        std::vector<Step> trip = repeat(DOWN, static_cast<int>(moves)) + repeat(UP, static_cast<int>(moves));
        view(f, trip);
        // Shot number moves is the turning point: the screen i steps after it must equal the one i
        // steps before it. With 50 moves, shot 53 is compared with shot 47.
        for (size_t i = 0; i <= moves; ++i)
            ASSERT_EQ(shots[moves + i], shots[moves - i]) << "wrap " << wrap << ", " << i << " lines up";
    }
}

}  // namespace

namespace {

// Under UTF-8 the viewer shows characters: wide ones in two cells and wrapped
// whole, bytes that are not UTF-8 as their glyphs; hex mode stays bytes.
TEST_F(ViewerTest, Utf8TextShowsAsCharacters) {
    sys::setCodePageSetting(1208);
    // The screen is set up again after the change of code page, before anything is drawn under
    // UTF-8.
    resetScreenForTest(25, 80);
    std::string cjk;
    for (int i = 0; i < 41; ++i) cjk += "\xE6\x97\xA5";  // 82 cells: 40 fit in a row
    const std::string f = make("utf8.txt", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 caf\xC3\xA9\r\n" + cjk +
                                               "\r\nbin\xFF\x01z\r\n");
    view(f, {});
    EXPECT_EQ(row(1), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 caf\xC3\xA9");
    // Each character takes 3 bytes and 2 cells, so the 80 cells of the row hold 40 characters or
    // 120 bytes. The 41st goes whole to the next row.
    EXPECT_EQ(row(2), cjk.substr(0, 40 * 3));
    EXPECT_EQ(row(3), "\xE6\x97\xA5");
    EXPECT_EQ(row(4), "bin\xC2\xA0\xE2\x98\xBAz");  // 0xFF and 0x01 as code page 437 shows them
    sys::setCodePageSetting(0);
}

// Combining marks join the character before them (an ASCII letter, a letter
// beyond ASCII, a wide one); one at the start of a line or after a byte that
// is not UTF-8 stands on a blank of its own.
TEST_F(ViewerTest, Utf8CombiningMarksJoinTheirLetter) {
    sys::setCodePageSetting(1208);
    resetScreenForTest(25, 80);
    const std::string acute = "\xCC\x81", tilde = "\xCC\x83";
    const std::string f = make("marks.txt", "cafe" + acute + " na" + tilde + "o \xD0\xB8" + acute + " \xE6\x97\xA5" + acute +
                                                "|\r\n" + acute + "x \xFF" + acute + "y\r\n");
    view(f, {});
    EXPECT_EQ(row(1), "cafe" + acute + " na" + tilde + "o \xD0\xB8" + acute + " \xE6\x97\xA5" + acute + "|");
    EXPECT_EQ(row(2), " " + acute + "x \xC2\xA0 " + acute + "y");
    sys::setCodePageSetting(0);
}

}  // namespace

#include "viewer/random_file.h"
#include "viewer/search_text.h"

namespace {

// Without regard to case, UTF-8 text is searched by characters: letters of
// every script, forms of another byte length, forward and back.
TEST_F(ViewerTest, Utf8SearchFoldsCase) {
    sys::setCodePageSetting(1208);
    const std::string text = "x \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\x9C\xD0\x98\xD0\xA0 caf\xC3\xA9 \xC8\xBA!";
    RandomFile file(make("s.txt", text).c_str(), 0);
    ASSERT_EQ(file.openError, 0u);
    // Results are byte offsets, not character counts: the word begins at 2 + 12 + 1 = 15, since
    // the six letters before it take two bytes each.
    const int64_t mir = int64_t(text.find("\xD0\x9C"));
    EXPECT_EQ(searchText(file, 0, "\xD0\xBC\xD0\xB8\xD1\x80", false, false, false, 0), mir);  // мир finds МИР
    EXPECT_EQ(searchText(file, 0, "\xD0\xBC\xD0\xB8\xD1\x80", false, true, false, 0), SEARCH_NOT_FOUND);
    EXPECT_EQ(searchText(file, int64_t(text.size()) - 1, "CAF\xC3\x89", true, false, false, 0),
              int64_t(text.find("caf")));
    // Ⱥ (two bytes) has the lower-case form ⱥ (three bytes).
    EXPECT_EQ(searchText(file, 0, "\xE2\xB1\xA5!", false, false, false, 0), int64_t(text.find("\xC8\xBA")));
    // The letters match the start of the first Cyrillic word, but another letter follows them
    // there, which has to count as part of the word although it is not ASCII.
    EXPECT_EQ(searchText(file, 0, "\xD0\x9F\xD0\xA0\xD0\x98", false, false, true, 0), SEARCH_NOT_FOUND);  // not a whole word
    // A byte that is not UTF-8 is a character of its own and is found as
    // one; the same byte inside a character is not.
    const std::string stray = "ab\x91\x00\xD0\x91z";
    RandomFile strayFile(make("stray.txt", stray).c_str(), 0);
    EXPECT_EQ(searchText(strayFile, 0, "\x91", false, false, false, 0), 2);
    EXPECT_EQ(searchText(strayFile, int64_t(stray.size()) - 1, "\x91", true, false, false, 0), 2);
    EXPECT_EQ(searchText(strayFile, 3, "\x91", false, false, false, 0), SEARCH_NOT_FOUND);
    sys::setCodePageSetting(0);
}

// A translation table the screen's code page cannot be reached for (its
// converter cannot be loaded) is told about once, not once for each byte, and
// shows the bytes as they are. A fresh process, so that no converter is at
// hand already.
TEST(ViewerCodePage, AFailedTableIsToldOnce) {
    SKIP_WHERE_SANITIZERS_NEED_FILES();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static int prompts = 0;
            setUserPrompt([](const char* message, const char*, int) -> uint8_t {
                ++prompts;
                std::fprintf(stderr, "%s\n", message);
                return 27;
            });
            Estring warm = "A";
            translateCodePage(warm, 866, 437);
            sys::setCodePageSetting(1251);
            useUpFileDescriptors();
            const uint8_t* map = codePageMap(866);
            std::exit(map[0x8F] == 0x8F && prompts == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "Error translating text from Unicode to CP1251\n");
}

}  // namespace
