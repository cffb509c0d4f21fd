#include "viewer_fixture.h"

#include "viewer/random_file.h"
#include "viewer/view_layout.h"

namespace {

// Every display line start, walking forward from 0.
std::vector<int64_t> forwardStarts(ViewLayout& layout) {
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
            if (starts[k] > static_cast<int64_t>(file.length)) continue;
            EXPECT_EQ(layout.prevLineStart(starts[k], hint), starts[k - 1]) << "text " << i << " start " << k;
        }
    }
}

TEST_F(ViewerTest, NextLineStartFollowsTheRules) {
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

}  // namespace
