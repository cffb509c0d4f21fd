/*
 * Checks how ViewLayout finds the starts of display lines, on small files read through RandomFile
 * and without opening the viewer. A table of short texts pins the rules of nextLineStart. The
 * other two tests take a forward walk with nextLineStart as their reference and hold prevLineStart
 * and skipLines to the same positions.
 */
#include "viewer_fixture.h"

#include <algorithm>
#include <random>

#include "viewer/random_file.h"
#include "viewer/view_layout.h"

namespace {

// Every display line start, walking forward from 0.
std::vector<int64_t> forwardStarts(ViewLayout& layout) {
    // The list ends with the first start at or past the length. "\n" gives 0 and 1, but "ab" gives
    // 0 and 3, since a last line without a line end puts the next start one past the length.
    std::vector<int64_t> starts{0};
    const auto length = static_cast<int64_t>(layout.file.length);
    while (starts.back() < length) starts.push_back(layout.nextLineStart(starts.back()));
    return starts;
}

TEST_F(ViewerTest, StepsBackAcrossRunsOfLineEnds) {
    const char* texts[] = {"\n\r\n", "a\r\r\nb", "a\n\r\n\rb", "\r\n\r\n\r", "x\n\n\n\ny", "a\tb\r\n\n\rc\r",
                           "\n", "ab"};
    int i = 0;
    for (const char* t : texts) {
        std::string f = make("runs" + std::to_string(i++), t);
        RandomFile file(f.c_str(), 0);
        ViewLayout layout(file);
        std::vector<int64_t> starts = forwardStarts(layout);
        int64_t hint = 0;
        for (size_t k = starts.size() - 1; k > 0; --k) {
            // The start one past the length is no position in the file, so stepping back begins at
            // the one before it.
            if (starts[k] > static_cast<int64_t>(file.length)) continue;
            EXPECT_EQ(layout.prevLineStart(starts[k], hint), starts[k - 1]) << "text " << i << " start " << k;
        }
    }
}

TEST_F(ViewerTest, NextLineStartFollowsTheRules) {
    // A pair of different line-end bytes is one line end (3 + 2 = 5), while two equal bytes are
    // two (3 + 1 = 4). The tab after "ab" fills the row up to column 8, so the next row begins
    // behind it at 3. Without wrapping the width plays no part: "abcdef" runs to its end and gives
    // 6 + 1 = 7.
    struct Row {
        const char* text;
        bool wrap;
        int width;
        int64_t expected;  // nextLineStart(0)
    } rows[] = {
        {"abc\r\nx", true, 80, 5}, {"abc\n\rx", true, 80, 5}, {"abc\n\nx", true, 80, 4}, {"abc", true, 80, 4},
        {"abcdef", true, 4, 4},    {"ab\tcd", true, 8, 3},    {"abcdef", false, 4, 7},
    };
    int i = 0;
    for (const Row& r : rows) {
        std::string f = make("next" + std::to_string(i++), r.text);
        RandomFile file(f.c_str(), 0);
        ViewLayout layout(file);
        layout.wrap = r.wrap;
        layout.width = r.width;
        EXPECT_EQ(layout.nextLineStart(0), r.expected) << r.text << " width " << r.width;
    }
}

// Alt-L counts lines a window at a time: over text with tabs, every kind of line
// end and lines longer than a screen, skipLines stops where that many calls of
// nextLineStart stop, wrapped or not, with windows small enough that lines and
// line-end pairs fall across their edges.
TEST_F(ViewerTest, SkipLinesStepsAsNextLineStartDoes) {
    std::mt19937 rng(4);
    std::string text;
    while (text.size() < 20000) {
        int kind = int(rng() % 10);
        if (kind < 6) text.append(1 + rng() % 30, char('a' + rng() % 26));
        else if (kind == 6) text += '\t';
        else if (kind == 7) text.append(rng() % 200, 'w');
        else text += (const char*[]){"\r\n", "\n\r", "\n", "\r", "\n\n"}[rng() % 5];
    }
    std::string f = make("skip", text);
    RandomFile file(f.c_str(), 0);
    ViewLayout layout(file);
    struct Setting { bool wrap, hex; int width; } settings[] = {{true, false, 80}, {true, false, 13}, {false, false, 80},
                                                                 {true, true, 80}};
    for (const Setting& st : settings) {
        layout.wrap = st.wrap;
        layout.hex = st.hex;
        layout.width = st.width;
        std::vector<int64_t> starts = forwardStarts(layout);
        for (int round = 0; round < 30; ++round) {
            size_t from = rng() % starts.size();
            int64_t lines = int64_t(rng() % (starts.size() + 20));
            // The request can go beyond the end, where skipLines has to stop at the last start.
            // With 100 starts, 50 lines from start 90 reach start 99 and count 9.
            size_t reached = std::min(starts.size() - 1, from + size_t(lines));
            // Both results begin with wrong values, so the checks fail unless skipLines sets them.
            int64_t counted = -1;
            bool broken = true;
            int64_t got = layout.skipLines(starts[from], lines, counted, broken, 200 + rng() % 300);
            EXPECT_FALSE(broken);
            EXPECT_EQ(got, starts[reached]) << "wrap " << st.wrap << " hex " << st.hex << " width " << st.width
                                            << " from line " << from << " by " << lines;
            EXPECT_EQ(counted, int64_t(reached - from));
        }
    }
}

}  // namespace
