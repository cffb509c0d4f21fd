#include "editor_fixture.h"

namespace editor_test {
namespace {

// Loads a file into an editor without running it.
struct Loaded {
    VNEditor editor;
    bool ok = false;
};

class TextFileTest : public EditorTest {
protected:
    std::unique_ptr<Loaded> load(const std::string& name) {
        auto l = std::make_unique<Loaded>();
        l->ok = l->editor.load(path(name).c_str(), -1, 0);
        return l;
    }
};

struct RoundTrip {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
    bool unix;
    std::string saved;  // what saving writes back
    const char* warning; // what loading says will not come back, or null
};

TEST_F(TextFileTest, LineEndsLoadAndSaveBack) {
    const std::string big(70000, 'x');
    const RoundTrip cases[] = {
        {"CR LF with a final line end", "a\r\nb\r\n", {"a", "b", ""}, false, "a\r\nb\r\n", nullptr},
        {"LF without a final line end", "a\nb", {"a", "b"}, true, "a\nb", nullptr},
        {"leading CR LF", "\r\nx", {"", "x"}, false, "\r\nx", nullptr},
        {"LF CR is one line end", "a\n\rb", {"a", "b"}, false, "a\r\nb", "line ends will be written as CRLF"},
        {"CR CR is two", "a\r\rb", {"a", "", "b"}, false, "a\r\n\r\nb", "line ends will be written as CRLF"},
        {"CR LF mixed with LF", "a\r\nb\nc", {"a", "b", "c"}, false, "a\r\nb\r\nc", "line ends will be written as CRLF"},
        {"NUL ends a line", std::string("a\0b", 3), {"a", "b"}, true, "a\nb", "NUL bytes were dropped"},
        {"empty file", "", {""}, true, "", nullptr},
        {"one line", "hello", {"hello"}, true, "hello", nullptr},
        {"tabs kept", "\tx\ty\n", {"\tx\ty", ""}, true, "\tx\ty\n", nullptr},
        {"a line of exactly the limit", std::string(65535, 'y') + "\n", {std::string(65535, 'y'), ""}, true,
         std::string(65535, 'y') + "\n", nullptr},
        {"long line split", big, {big.substr(0, 65535), big.substr(65535)}, true, big.substr(0, 65535) + "\n" + big.substr(65535),
         "lines longer than 65535 bytes were split"},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.what);
        make("f.txt", c.bytes);
        std::string shown;
        play(keys({Enter}), [&](int) { shown = screenText(0, 0, 79, 24); });
        auto l = load("f.txt");
        ASSERT_TRUE(l->ok);
        if (c.warning) {
            EXPECT_NE(shown.find("will not be saved back byte for byte"), std::string::npos) << shown;
            EXPECT_NE(shown.find(c.warning), std::string::npos) << shown;
        } else {
            EXPECT_EQ(shown, "");
        }
        std::vector<std::string> got;
        for (int32_t i = 0; i < l->editor.lineCount; ++i) got.push_back(l->editor.textOf(i));
        EXPECT_EQ(got, c.lines);
        EXPECT_EQ(unixLineEnds, c.unix);
        ASSERT_EQ(l->editor.save(), 0);
        EXPECT_EQ(read("f.txt"), c.saved);
    }
}

// Lines added to a text take its line ends: LF for a new text and for one
// without a line end yet, CR LF where the text had it, even on its one line.
TEST_F(TextFileTest, AddedLinesTakeTheTextsLineEnds) {
    const struct {
        const char* what;
        const char* bytes;  // null: a new file
        std::string saved;
    } cases[] = {
        {"new file", nullptr, "#!/bin/sh\necho ok\n"},
        {"empty file", "", "#!/bin/sh\necho ok\n"},
        {"one line without a line end", "x", "#!/bin/sh\necho ok\nx"},
        {"one line with CR LF", "x\r\n", "#!/bin/sh\r\necho ok\r\nx\r\n"},
        {"LF lines", "x\ny\n", "#!/bin/sh\necho ok\nx\ny\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "s" + std::to_string(++n) + ".sh";  // each from the text's start
        if (c.bytes) make(name, c.bytes);
        edit(name, (c.bytes ? std::vector<Step>{} : keys({Enter})) + text("#!/bin/sh") + keys({Enter}) +
                       text("echo ok") + keys({Enter, F2, F10}));
        EXPECT_EQ(read(name), c.saved);
    }
}

// F2 on a text nobody changed writes nothing (it would not give the same
// bytes back); Alt-U changes what saving writes, so it counts as a change.
TEST_F(TextFileTest, UnchangedTextIsNotWrittenAndAltUIsAChange) {
    make("f.txt", std::string("a\0b\r\n", 5));
    edit("f.txt", keys({Enter, F2, F10}));
    EXPECT_EQ(read("f.txt"), std::string("a\0b\r\n", 5));

    make("g.txt", "a\nb\n");
    VNEditor e;
    play(std::vector<Step>{ScriptedEventSource::key(0, 0x16, sys::SHIFT_ALT)} + keys({F2, F10}));
    ASSERT_TRUE(e.load(path("g.txt").c_str(), -1, 0));
    e.run();
    EXPECT_EQ(read("g.txt"), "a\r\nb\r\n");
    EXPECT_EQ(e.modified, 0);
}

// A text of several megabytes is read in large pieces: line ends of every kind,
// a CR LF pair and an LF CR pair split between two pieces, and an over-long
// line across a third boundary still give the lines the rules above give.
TEST_F(TextFileTest, LargeFileLoadsTheSameAcrossReadPieces) {
    std::mt19937 rng(5);
    const char* ends[] = {"\r\n", "\n", "\r", "\n\r", "\r\r"};
    std::string text;
    while (text.size() < (3u << 20) + 100000) {
        text.append(rng() % 150, static_cast<char>('a' + rng() % 26));
        if (rng() % 50 == 0) text.push_back('\0');
        else text += ends[rng() % 5];
    }
    const size_t piece = ScanWindow::defaultSize;
    text.replace(piece - 1, 2, "\r\n");
    text.replace(2 * piece - 1, 2, "\n\r");
    text.replace(3 * piece - 40000, 80000, std::string(80000, 'L'));
    make("big.txt", text);

    std::vector<std::string> expected;
    auto kind = [](char c) { return c == '\r' ? 1 : c == '\n' ? 2 : c == 0 ? 4 : 0; };
    for (size_t o = 0; o < text.size();) {
        if (!expected.empty()) {
            int taken = 0;
            for (int k; o < text.size() && (k = kind(text[o])) != 0 && !(taken & k); ++o) taken |= k;
        }
        size_t start = o;
        while (o < text.size() && o - start < 65535 && kind(text[o]) == 0) ++o;
        expected.push_back(text.substr(start, o - start));
    }

    play(keys({Enter}));  // past the notice that NUL bytes will not come back
    auto l = load("big.txt");
    ASSERT_TRUE(l->ok);
    ASSERT_EQ(l->editor.lineCount, static_cast<int32_t>(expected.size()));
    for (int32_t i = 0; i < l->editor.lineCount; ++i) ASSERT_EQ(l->editor.textOf(i), expected[size_t(i)]) << "line " << i;
}

}  // namespace
}  // namespace editor_test
