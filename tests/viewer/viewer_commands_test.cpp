/*
 * Plays scripted keys and mouse steps to the viewer on small generated files and checks the
 * screens it drew, and calls searchText directly to compare the offsets it returns. view() runs
 * the viewer and leaves its screens in shots; shot n shows the state before step n acts, with idle
 * steps not counted, and the last one is taken at the closing Esc. A callback given to view() runs
 * at each shot, which lets a test change the file between two keys. The search text, the
 * translation page and the code page setting are shared state, so tests set what they need and put
 * the code page back.
 */
#include "viewer_fixture.h"

#include <random>
#include <thread>

#include "viewer/random_file.h"
#include "viewer/search_text.h"

namespace {

// Keys without a character are 1000 plus their PC scan code: Down has scan code 80 and is 1080.
// Enter is its plain character code.
constexpr int
    ENTER = 13, F4 = 1062, F7 = 1065, SHIFT_F7 = 1090, ALT_F7 = 1110, ALT_F4 = 1107, HOME = 1071, END = 1079,
    DOWN = 1080, PGDN = 1081, ALT_L = 1038, ALT_O = 1024, ALT_T = 1020, ALT_C = 1046;

std::string numbered(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += "line " + std::to_string(i) + "\r\n";
    return s;
}

// Columns of a row drawn in the found-text colour.
std::string highlighted(int row) {
    // The place in the string is the screen column, and a row without the colour comes back empty
    // once its blanks are trimmed.
    std::string out;
    for (int c = 0; c < screenCols; ++c)
        out += videoBuffer().at(row, c).attr == colour(COLOUR_MENU_HIGHLIGHT) ? '^' : ' ';
    return rtrim(out);
}

// Adds the found-text colour to what a test can check: the shots hold text, while a highlight
// exists only in the attributes of the video buffer and must be read while that screen is up.
class ViewerSearch : public ViewerTest {
protected:
    // The highlight of every shot, row by row.
    std::vector<std::string> marks;
    int viewMarked(const std::string& f, std::vector<Step> steps, int64_t start = -1) {
        marks.clear();
        return view(f, std::move(steps), start, [this](int) {
            std::string m;
            // Row 0 is the status line and row 24 the key bar, so only the 23 text rows are looked
            // at. A match in columns 2 and 3 of the first of them gives "1:  ^^;".
            for (int r = 1; r <= 23; ++r) {
                std::string h = highlighted(r);
                if (!h.empty()) m += std::to_string(r) + ":" + h + ";";
            }
            marks.push_back(m);
        });
    }
};

TEST_F(ViewerSearch, ForwardSearchFindsEachMatchThenReportsNone) {
    // The matches are at offsets 2 and 6, which on a single line are also their columns.
    std::string f = make("ab.txt", "xxabxxab");
    viewMarked(f, std::vector<Step>{key(F7)} + text("ab") +
                      std::vector<Step>{key(ENTER), key(SHIFT_F7), ScriptedEventSource::idle(), key(SHIFT_F7),
                                        key(ENTER)});
    // Shots: F7, a, b, Enter, Shift+F7 (after the first find), Shift+F7 (after the second), Enter (box), Esc.
    ASSERT_EQ(marks.size(), 8u);
    // Shots 0 to 3 are taken while the dialog is opened and filled in; 4 is the first one after
    // Enter.
    EXPECT_EQ(marks[4], "1:  ^^;");
    EXPECT_EQ(marks[5], "1:      ^^;");
    EXPECT_TRUE(anyShotHas({shots[6]}, "String not found"));
    EXPECT_EQ(viewerShared().searchString, Estring("ab"));
}

TEST_F(ViewerSearch, ReverseAndOppositeDirection) {
    // The matches are at 0, 4 and 8.
    std::string f = make("rev.txt", "ab..ab..ab");
    viewerShared().searchString = "ab";
    viewerShared().searchReverse = 1;
    // Reverse from the end of the page finds 8, then 4; Alt+F7 goes forward once to 8.
    viewMarked(f, {key(SHIFT_F7), ScriptedEventSource::idle(), key(SHIFT_F7), key(ALT_F7)});
    EXPECT_EQ(marks[1], "1:        ^^;");
    EXPECT_EQ(marks[2], "1:    ^^;");
    EXPECT_EQ(marks[3], "1:        ^^;");
    // Alt+F7 turned the direction for one search only; the stored direction is still reverse.
    EXPECT_EQ(viewerShared().searchReverse, 1);
}

TEST_F(ViewerSearch, MatchShowsFourRowsDownWithHighlight) {
    std::string f = make("deep.txt", numbered(1, 50) + "the needle\r\n" + numbered(52, 60));
    viewerShared().searchString = "needle";
    // The 4 skips "the ", so the offset is that of the needle itself.
    const int64_t at = static_cast<int64_t>(numbered(1, 50).size()) + 4;
    viewMarked(f, {}, at);  // started by file find: the search text's length is marked
    EXPECT_EQ(row(1), "line 47");
    EXPECT_EQ(row(5), "the needle");
    EXPECT_EQ(marks.back(), "5:    ^^^^^^;");
}

TEST_F(ViewerSearch, EscInTheDialogSearchesNothing) {
    std::string f = make("esc.txt", "abc");
    // The "b" typed before Esc does occur in the file, so a search run by mistake would leave a
    // highlight.
    viewMarked(f, std::vector<Step>{key(F7)} + text("b") + std::vector<Step>{key(27)});
    EXPECT_EQ(marks.back(), "");
    EXPECT_FALSE(anyShotHas(shots, "String not found"));
}

// searchText itself: whole words, case, and the code-page map.
class SearchTextTest : public ViewerTest {
protected:
    // Writes the content to a new file for every call and returns what searchText finds in it.
    // wholeWord comes first here because most rows vary it, while searchText takes reverse,
    // caseSensitive and wholeWord in that order. A cp of 0 means no translation.
    int64_t find(const std::string& content, const char* pattern, bool wholeWord, bool caseSensitive = false,
                 bool reverse = false, int64_t start = 0, unsigned cp = 0) {
        std::string f = make("s" + std::to_string(counter++), content);
        RandomFile file(f.c_str(), 0);
        return searchText(file, start, pattern, reverse, caseSensitive, wholeWord, cp);
    }
    int counter = 0;
};

TEST_F(SearchTextTest, WholeWordsAndCase) {
    // The rows hold the edge cases. An underscore belongs to a word, so "ab_" has no whole word
    // "ab", while the start and the end of the file count as word edges. In "xab ab" the match at
    // 1 is passed over for the one at 4. "aab" in "aaab" fails at 0 and must be tried again at 1,
    // not further on. An empty pattern is reported as broken off, not as not found.
    struct Row {
        const char* text;
        const char* pattern;
        bool whole, caseSensitive;
        int64_t expected;
    } rows[] = {
        {"xab", "ab", true, false, SEARCH_NOT_FOUND},
        {"ab_", "ab", true, false, SEARCH_NOT_FOUND},
        {"x ab.", "ab", true, false, 2},
        {"ab", "ab", true, false, 0},
        {"xab ab", "ab", true, false, 4},
        {"xAB", "ab", false, false, 1},
        {"xAB", "ab", false, true, SEARCH_NOT_FOUND},
        {"aaab", "aab", false, false, 1},
        {"abc", "", false, false, SEARCH_BROKEN_OFF},
        {"", "a", false, false, SEARCH_NOT_FOUND},
    };
    for (const Row& r : rows)
        EXPECT_EQ(find(r.text, r.pattern, r.whole, r.caseSensitive), r.expected) << r.text << " / " << r.pattern;
    // A reverse search takes the last match that begins at or before the start: from 7 that is 6,
    // from 5 it is 3.
    EXPECT_EQ(find("ab ab ab", "ab", false, false, true, 7), 6);
    EXPECT_EQ(find("ab ab ab", "ab", false, false, true, 5), 3);
    // A pattern longer than the original's signed-byte skip table allowed.
    std::string longText(300, 'z');
    longText += std::string(200, 'q');
    // The pattern fits at one place only, right after the 300 z's, and ends with the last byte of
    // the file.
    EXPECT_EQ(find(longText, std::string(200, 'q').c_str(), false), 300);
}

TEST_F(SearchTextTest, NationalLettersMatchWithoutCase) {
    sys::setCodePageSetting(850);
    // The case tables belong to the code page in force, so they are built again after each change
    // of it, the change back included.
    buildCaseTables();
    int64_t found = find("caf\x90", "caf\x82", false);  // É in the file, é in the pattern
    int64_t strict = find("caf\x90", "caf\x82", false, true);
    sys::setCodePageSetting(0);
    buildCaseTables();
    EXPECT_EQ(found, 0);
    EXPECT_EQ(strict, SEARCH_NOT_FOUND);
}

TEST_F(SearchTextTest, TranslatedFileMatchesTheShownText) {
    sys::setCodePageSetting(850);
    // ¢ is 0x9B in code page 437 and 0xBD in 850: a 437 file is searched as shown.
    int64_t found = find("x\x9B", "\xBD", false, true, false, 0, 437);
    // Without a source page the byte 0x9B is compared as it stands and cannot equal 0xBD.
    int64_t untranslated = find("x\x9B", "\xBD", false, true, false, 0, 0);
    sys::setCodePageSetting(0);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(untranslated, SEARCH_NOT_FOUND);
}

TEST_F(SearchTextTest, CtrlBreakBreaksOff) {
    std::string f = make("big", "");
    // 64 MB of zero bytes hold no "b", so the search has a long way to go and the break arrives
    // while it is running.
    std::filesystem::resize_file(dir / "big", 64u << 20);
    RandomFile file(f.c_str(), 0);
    // Ctrl-Break while the search runs: the input side sets 2 while it is 1.
    std::thread breaker([] {
        while (sys::busyState.load() != sys::BUSY_WORKING) std::this_thread::yield();
        sys::requestBreak();
    });
    int64_t r = searchText(file, 0, "b", false, true, false, 0);
    breaker.join();
    EXPECT_EQ(r, SEARCH_BROKEN_OFF);
    // A search that was broken off must also put the busy state back to rest.
    EXPECT_EQ(sys::busyState.load(), sys::BUSY_REST);
}

// The file is read a window at a time: with windows of a few dozen bytes every
// kind of search finds what a plain comparison at every offset finds, matches
// across window edges and whole words at their edges included.
TEST_F(SearchTextTest, WindowEdgesChangeNothing) {
    std::mt19937 rng(9);
    // Both cases of "a" try the case rule, the blank and the underscore the word rule. "% 5"
    // leaves out the closing zero of the array.
    const char alphabet[] = "abA _";
    std::string text;
    for (int i = 0; i < 3000; ++i) text.push_back(alphabet[rng() % 5]);
    std::string f = make("edges", text);
    RandomFile file(f.c_str(), 0);
    const int64_t len = static_cast<int64_t>(text.size());
    // Folding ASCII letters is enough, since the text and the patterns hold no others.
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; };
    // The plain comparison that searchText is measured against: does the pattern stand at offset
    // d, under the given rules, wholly inside the text?
    auto matches = [&](int64_t d, const std::string& pat, bool caseSensitive, bool whole) {
        if (d < 0 || d + int64_t(pat.size()) > len) return false;
        for (size_t k = 0; k < pat.size(); ++k) {
            char a = text[size_t(d) + k], b = pat[k];
            if (caseSensitive ? a != b : up(a) != up(b)) return false;
        }
        if (!whole) return true;
        // A match at offset 0 has no byte before it, and one at the end has none after it; both
        // count as word edges.
        if (d > 0 && isWordByte(static_cast<unsigned char>(text[size_t(d) - 1]))) return false;
        size_t after = size_t(d) + pat.size();
        return after >= text.size() || !isWordByte(static_cast<unsigned char>(text[after]));
    };
    for (int round = 0; round < 400; ++round) {
        std::string pat;
        // The length, 1 to 5, is drawn once in the loop's first part; each turn then adds one
        // letter.
        for (size_t k = 1 + rng() % 5; k > 0; --k) pat.push_back("abA"[rng() % 3]);
        const bool reverse = rng() % 2, caseSensitive = rng() % 2, whole = rng() % 4 == 0;
        // The start can lie up to 9 bytes past the end, where nothing may be found in either
        // direction.
        const int64_t start = rng() % (len + 10);
        int64_t expected = SEARCH_NOT_FOUND;
        if (start < len) {
            if (reverse) {
                // The first match met going down is the nearest one; the loop stops on it because
                // SEARCH_NOT_FOUND is negative and an offset is not.
                for (int64_t d = start; d >= 0 && expected < 0; --d)
                    if (matches(d, pat, caseSensitive, whole)) expected = d;
            } else {
                // A forward search also takes a match that begins before the start but reaches it:
                // with three letters and a start of 10, the first offset tried is 8, which covers
                // 8 to 10.
                for (int64_t d = std::max<int64_t>(0, start - int64_t(pat.size()) + 1); d < len && expected < 0; ++d)
                    if (matches(d, pat, caseSensitive, whole)) expected = d;
            }
        }
        // Windows of 40 to 99 bytes put many edges into 3000 bytes of text, yet each is larger
        // than the longest pattern.
        const uint32_t window = 40 + rng() % 60;
        EXPECT_EQ(searchText(file, start, pat.c_str(), reverse, caseSensitive, whole, 0, window), expected)
            << "pattern " << pat << " from " << start << (reverse ? " reverse" : "") << (caseSensitive ? " case" : "")
            << (whole ? " whole" : "") << " window " << window;
    }
}

TEST_F(ViewerTest, UpFromAPartPageMatchesADirectJump) {
    std::string f = make("thirty.txt", numbered(1, 30));
    view(f, {key(PGDN), key(1072), key(DOWN)});
    Screen afterUp = shots[2];
    view(f, std::vector<Step>{key(ALT_L)} + text("22") + std::vector<Step>{key(ENTER)});
    EXPECT_EQ(afterUp, last());
    EXPECT_EQ(afterUp[1], "line 22");
    EXPECT_EQ(afterUp[9], "line 30");
    EXPECT_EQ(afterUp[0].substr(74), "100.0%");
}

TEST_F(ViewerTest, GoToLineAndItsLimit) {
    std::string f = make("ten.txt", numbered(1, 10));
    view(f, std::vector<Step>{key(ALT_L)} + text("5") + std::vector<Step>{key(ENTER)});
    EXPECT_EQ(row(1), "line 5");
    // The second Enter closes the message box; the refused jump leaves the page where it was.
    view(f, std::vector<Step>{key(ALT_L)} + text("50") + std::vector<Step>{key(ENTER), key(ENTER)});
    EXPECT_TRUE(anyShotHas(shots, "Only 10 lines in this file"));
    EXPECT_EQ(row(1), "line 1");
}

TEST_F(ViewerTest, GoToOffsetInTextAndHex) {
    std::string f = make("off.txt", numbered(1, 40));
    // The offset is typed in hexadecimal.
    view(f, std::vector<Step>{key(ALT_O)} + text("ff") + std::vector<Step>{key(ENTER)});
    // 0xFF = 255 lies in "line 30" (offsets 252 ... 260): shown four rows down.
    EXPECT_EQ(row(1), "line 26");
    EXPECT_EQ(row(5), "line 30");
    view(f, std::vector<Step>{key(F4), key(ALT_O)} + text("1a") + std::vector<Step>{key(ENTER)});
    // In hex the page begins exactly at the offset asked for, not four rows above it.
    EXPECT_EQ(row(1).substr(0, 7), "0001A  ");
    view(f, std::vector<Step>{key(ALT_O)} + text("FFFF") + std::vector<Step>{key(ENTER), key(ENTER)});
    EXPECT_TRUE(anyShotHas(shots, "Only 351 bytes in this file"));
}

TEST_F(ViewerTest, AltTStepsThroughTheCodePageList) {
    sys::setCodePageSetting(852);
    config().TranslateCP = "850, 437";
    std::string f = make("cp.txt", "x");
    // Four steps give five shots: the page in force, the two of the list, then round to the page
    // in force and the first of the list again.
    view(f, repeat(ALT_T, 4));
    std::vector<std::string> shown;
    for (const Screen& s : shots) shown.push_back(rtrim(s[0].substr(67, 6)));
    sys::setCodePageSetting(0);
    EXPECT_EQ(shown, (std::vector<std::string>{"CP852", "CP850", "CP437", "CP852", "CP850"}));
}

TEST_F(ViewerTest, TranslatedTextAndInvalidCodePages) {
    sys::setCodePageSetting(850);
    std::string f = make("cent.txt", "\x9B");
    config().TranslateCP = "437";
    view(f, repeat(ALT_T, 1));
    EXPECT_EQ(shots.back()[1], "╜");  // 0xBD drawn, pictured through the 437 table
    config().TranslateCP = "9999";
    // The position in the list is shared and outlives a view, so it is set back for the new list.
    viewerShared().codePageListPosition = 0;
    view(f, std::vector<Step>{key(ALT_T), key(ENTER)});
    sys::setCodePageSetting(0);
    EXPECT_TRUE(anyShotHas(shots, "Invalid code page"));
    // A page that is refused must leave translation switched off.
    EXPECT_EQ(viewerShared().translationCodePage, 0u);
}

TEST_F(ViewerTest, CodePageDialogEscKeepsTheList) {
    config().TranslateCP = "850";
    std::string f = make("cpd.txt", "x");
    // The 437 is typed into the field but not confirmed, so neither the list nor the translation
    // may change.
    view(f, std::vector<Step>{key(ALT_C)} + text("437") + std::vector<Step>{key(27)});
    EXPECT_EQ(config().TranslateCP, Estring("850"));
    EXPECT_EQ(viewerShared().translationCodePage, 0u);
}

TEST_F(ViewerTest, GrowingFileShowsItsNewEnd) {
    std::string f = make("log.txt", "one\r\n");
    view(f, {key(END), key(DOWN)}, -1, [this](int n) {
        // The callback runs before End is handled, so End already meets the longer file; in the
        // same way "three" is there before Down is.
        if (n == 0) append("log.txt", "two\r\n");
        if (n == 1) append("log.txt", "three\r\n");
    });
    EXPECT_EQ(shots[1][1], "one");
    EXPECT_EQ(shots[1][2], "two");
    EXPECT_EQ(row(3), "three");
}

TEST_F(ViewerTest, GrowthIsFollowedByPageDownWhenTheEndIsShown) {
    std::string f = make("log2.txt", numbered(1, 2));
    // Both lines fit on the first page, so Page Down has nowhere to go unless it notices that the
    // file has grown.
    view(f, {key(PGDN)}, -1, [this](int n) {
        if (n == 0) append("log2.txt", "line 3\r\n");
    });
    EXPECT_EQ(row(3), "line 3");
}

// While following, the waits between keys look at the file: lines written
// show without a key, at the bottom; Down ends following and later lines
// wait for a key that shows them.
TEST_F(ViewerTest, FollowingShowsAppendedLinesWithoutAKey) {
    std::string f = make("follow.txt", numbered(1, 30));
    // Idle steps give no shot of their own; the x keys around them are there to have the screen
    // taken before and after the waits.
    const Step wait = ScriptedEventSource::idle();
    view(f, {key('F'), key('x'), wait, wait, wait, wait, key('x'), key(DOWN), key('x'), wait, wait, wait, wait, key('x')},
         -1, [this](int n) {
             if (n == 1) append("follow.txt", "line 31\r\n");
             if (n == 4) append("follow.txt", "line 32\r\n");
         });
    ASSERT_EQ(shots.size(), 7u);
    // F goes to the end of the file at once: of the 30 lines the last one is on the bottom row.
    EXPECT_EQ(shots[1][23], "line 30");
    EXPECT_NE(shots[1][0].find("Follow"), std::string::npos);
    EXPECT_EQ(shots[2][23], "line 31");  // came in the waits
    EXPECT_EQ(shots[4][0].find("Follow"), std::string::npos);
    EXPECT_EQ(shots[4][23], "line 31");
    EXPECT_EQ(shots[5][23], "line 31");  // not following: the waits show nothing new
}

TEST_F(ViewerTest, MissingFileShowsTheSystemMessage) {
    std::string f = systemName("missing.txt");
    EXPECT_EQ(view(f, {}), 0);
    ASSERT_FALSE(shots.empty());
    EXPECT_TRUE(anyShotHas(shots, "missing.txt"));
    Estring text;
    // Only the first ten characters of the message are looked for, so a box that breaks a longer
    // text over rows still matches.
    systemMessage(text, 2);
    EXPECT_TRUE(anyShotHas(shots, std::string(text.c_str()).substr(0, 10)));
}

TEST_F(ViewerTest, BinaryBytesShowAsThemselvesExceptBlanks) {
    std::string bytes;
    // CR and LF would end the line, so they are left out. The other 254 bytes wrap at 80 columns
    // into three full rows and 14 cells on the fourth.
    for (int i = 0; i < 256; ++i)
        if (i != 10 && i != 13) bytes += static_cast<char>(i);
    view(make("all.bin", bytes), {});
    const Screen& s = last();
    ASSERT_GE(s.size(), 5u);
    // Byte 0 is a blank, byte 1 its glyph; the rest wraps over four rows.
    EXPECT_EQ(videoBuffer().at(1, 0).ch, ' ');
    EXPECT_EQ(s[1].substr(0, 4), " ☺");
    EXPECT_EQ(s[5], "");
    EXPECT_NE(s[4], "");
}

TEST_F(ViewerTest, HugeSparseFileReachesItsEndAtOnce) {
    // 5 GB lies above what 32 bits can hold, so an offset cut short anywhere on the way would
    // show.
    const uint64_t size = 5ull << 30;
    std::string f = make("huge.bin", "");
    {
        std::error_code ec;
        std::filesystem::resize_file(dir / "huge.bin", size, ec);
        // A file system that cannot make a file of this size is no fault of the viewer, so the
        // test is skipped there.
        if (ec) GTEST_SKIP() << "no room for a sparse 5 GB file: " << ec.message();
    }
    append("huge.bin", "THE END\r\n");
    view(f, {key(END)});
    EXPECT_EQ(row(23), "THE END");
    EXPECT_EQ(row(0).substr(74), "100.0%");
    view(f, {key(F4), key(END)});
    // The last 16 bytes, from 0x140000009 - 16; nine digits take one blank after them.
    EXPECT_EQ(row(23).substr(0, 16), "13FFFFFF9 00 00 ");
    // The CR and LF at the end appear as dots in the character column.
    EXPECT_EQ(row(23).substr(row(23).size() - 9), "THE END..");
}

TEST_F(ViewerTest, KeyBarClicksActAsTheirKeys) {
    std::string f = make("click.txt", "xxabxxab\r\n" + numbered(1, 60));
    viewerShared().searchString = "ab";
    // A right click on "7Search" searches again (Shift+F7); a left click on "9End" goes to the end.
    std::string marked;
    // The highlight is read in the callback at shot 2, after press and release have both been
    // handled, while that screen is still up.
    view(f, {mouse(sys::MOUSE_RIGHT_DOWN, 50, 24), mouse(sys::MOUSE_RIGHT_UP, 50, 24)}, -1, [&](int n) {
        if (n == 2) marked = highlighted(1);
    });
    EXPECT_EQ(marked, "  ^^");
    view(f, {mouse(sys::MOUSE_LEFT_DOWN, 66, 24), mouse(sys::MOUSE_LEFT_UP, 66, 24)});
    EXPECT_EQ(row(23), "line 60");
}

TEST_F(ViewerTest, HoldingTheButtonLowScrollsToTheEnd) {
    std::string f = make("scroll.txt", numbered(1, 60));
    view(f, {mouse(sys::MOUSE_LEFT_DOWN, 40, 20), ScriptedEventSource::idle()});
    EXPECT_EQ(row(23), "line 60");
    EXPECT_EQ(row(1), "line 38");
}

TEST_F(ViewerTest, AltF4HandsTheFileToTheEditorAtTheTop) {
    // These are static because the hook's lambda captures nothing and could not reach ordinary
    // locals.
    static std::string editedName;
    static int64_t editedAt = -1;
    viewerHooks().editFile = [](const char* name, int64_t at, int) {
        editedName = name;
        editedAt = at;
        return 27;
    };
    std::string f = make("edit.txt", numbered(1, 60));
    view(f, {key(DOWN), key(ALT_F4)});
    EXPECT_EQ(editedName, f);
    EXPECT_EQ(editedAt, 8);
    EXPECT_EQ(shots.size(), 2u);  // the viewer left without waiting for Esc
}

}  // namespace
