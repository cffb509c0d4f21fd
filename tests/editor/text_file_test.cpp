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
};

TEST_F(TextFileTest, LineEndsLoadAndSaveBack) {
    const std::string big(70000, 'x');
    const RoundTrip cases[] = {
        {"CR LF with a final line end", "a\r\nb\r\n", {"a", "b", ""}, false, "a\r\nb\r\n"},
        {"LF without a final line end", "a\nb", {"a", "b"}, true, "a\nb"},
        {"leading CR LF", "\r\nx", {"", "x"}, false, "\r\nx"},
        {"LF CR is one line end", "a\n\rb", {"a", "b"}, false, "a\r\nb"},
        {"CR CR is two", "a\r\rb", {"a", "", "b"}, false, "a\r\n\r\nb"},
        {"NUL ends a line", std::string("a\0b", 3), {"a", "b"}, true, "a\nb"},
        {"empty file", "", {""}, false, ""},
        {"one line", "hello", {"hello"}, false, "hello"},
        {"tabs kept", "\tx\ty\n", {"\tx\ty", ""}, true, "\tx\ty\n"},
        {"long line split", big, {big.substr(0, 65535), big.substr(65535)}, true, big.substr(0, 65535) + "\n" + big.substr(65535)},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.what);
        make("f.txt", c.bytes);
        auto l = load("f.txt");
        ASSERT_TRUE(l->ok);
        std::vector<std::string> got;
        for (int32_t i = 0; i < l->editor.lineCount; ++i) got.push_back(l->editor.textOf(i));
        EXPECT_EQ(got, c.lines);
        EXPECT_EQ(unixLineEnds, c.unix);
        ASSERT_EQ(l->editor.save(), 0);
        EXPECT_EQ(read("f.txt"), c.saved);
    }
}

}  // namespace
}  // namespace editor_test
