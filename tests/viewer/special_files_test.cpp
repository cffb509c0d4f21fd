// The viewer on files that are not plain still files: a FIFO is read as a
// stream as its writer fills it, and a file that shrinks while it is shown is
// shown at its new size.
#include "viewer_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "viewer/random_file.h"
#include "viewer/search_text.h"
#include "viewer/view_layout.h"

namespace {

constexpr int DOWN = 1080, END = 1079, PGDN = 1081;

std::string lines(int from, int to) {
    std::string out;
    for (int i = from; i <= to; ++i) out += "line " + std::to_string(i) + "\r\n";
    return out;
}

class SpecialFilesTest : public ViewerTest {
protected:
    void TearDown() override {
        if (writer >= 0) ::close(writer);
        ViewerTest::TearDown();
    }
    // A FIFO in the test directory; its system name.
    std::string fifo(const std::string& name) {
        if (::mkfifo((dir / name).c_str(), 0600) != 0) return "";
        return systemName(name);
    }
    // Opens the FIFO for writing (a reader has it open) and writes to it.
    void write(const std::string& name, const std::string& text) {
        if (writer < 0) writer = ::open((dir / name).c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    int writer = -1;
};

TEST_F(SpecialFilesTest, AFifoShowsWhatIsWrittenIntoIt) {
    const std::string f = fifo("pipe");
    ASSERT_FALSE(f.empty());
    // Nothing written yet: the viewer opens at once with an empty page.
    view(f, {key(END), ScriptedEventSource::idle(), key(DOWN)}, -1, [this](int n) {
        if (n == 0) write("pipe", "hello\nworld\n");
        if (n == 1) write("pipe", "more\n");
    });
    EXPECT_EQ(shots[0][1], "");
    EXPECT_EQ(shots[1][1], "hello");
    EXPECT_EQ(shots[1][2], "world");
    EXPECT_EQ(row(3), "more");
}

TEST_F(SpecialFilesTest, AStreamKeepsWhatItDeliveredForGoingBack) {
    const std::string f = fifo("pipe");
    ASSERT_FALSE(f.empty());
    RandomFile file(f.c_str(), 0);
    ASSERT_EQ(file.openError, 0u);
    EXPECT_TRUE(file.isStream());
    EXPECT_EQ(file.byteAt(0), -1);
    write("pipe", "abc");
    EXPECT_EQ(file.byteAt(2), 'c');
    EXPECT_EQ(file.byteAt(0), 'a');
    EXPECT_EQ(file.length, 3u);
    ::close(writer);
    writer = -1;
    EXPECT_EQ(file.byteAt(3), -1);
    char got[3] = {};
    file.position = 1;
    EXPECT_EQ(file.read(got, 2), 0u);
    EXPECT_EQ(std::string(got, 2), "bc");
}

// Search and Alt-L read a stream through the same bytes it keeps: what was
// written so far is searched and counted, and what comes later too.
TEST_F(SpecialFilesTest, SearchAndLineCountReadAStream) {
    const std::string f = fifo("pipe");
    ASSERT_FALSE(f.empty());
    RandomFile file(f.c_str(), 0);
    ASSERT_EQ(file.openError, 0u);
    write("pipe", lines(1, 50));
    EXPECT_EQ(searchText(file, 0, "line 42", false, true, false, 0), int64_t(lines(1, 41).size()));
    EXPECT_EQ(searchText(file, 0, "line 77", false, true, false, 0), SEARCH_NOT_FOUND);
    write("pipe", lines(51, 80));
    EXPECT_EQ(searchText(file, 0, "line 77", false, true, false, 0), int64_t(lines(1, 76).size()));
    ViewLayout layout(file);
    int64_t counted = 0;
    bool broken = false;
    EXPECT_EQ(layout.skipLines(0, 60, counted, broken), int64_t(lines(1, 60).size()));
    EXPECT_EQ(counted, 60);
    EXPECT_EQ(file.byteAt(0), 'l');
}

TEST_F(SpecialFilesTest, AFileThatShrinksIsShownAtItsNewSize) {
    const std::string f = make("log.txt", lines(1, 40));
    view(f, {key(PGDN), key(DOWN)}, -1, [this](int n) {
        if (n == 1) make("log.txt", "a\r\nb\r\n");
    });
    EXPECT_EQ(shots[1][1], "line 23");
    EXPECT_EQ(row(1), "a");
    EXPECT_EQ(row(2), "b");
    EXPECT_EQ(row(3), "");
    EXPECT_EQ(row(10), "");
}

TEST_F(SpecialFilesTest, ShrinkingDropsTheCachedBlocks) {
    const std::string f = make("data", std::string(50000, 'x'));
    RandomFile file(f.c_str(), 0);
    file.followGrowth = true;
    EXPECT_EQ(file.byteAt(40000), 'x');
    EXPECT_FALSE(file.checkShrunk());
    make("data", "yz");
    EXPECT_TRUE(file.checkShrunk());
    EXPECT_EQ(file.length, 2u);
    EXPECT_EQ(file.byteAt(0), 'y');
    EXPECT_EQ(file.byteAt(40000), -1);
}

}  // namespace
