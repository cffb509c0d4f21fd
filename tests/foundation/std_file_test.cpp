/*
 * Checks StdFile's buffered reading, line splitting, writing, seeking, opening and sharing on
 * files in a temporary directory. Files are prepared and inspected through host streams, which
 * bypass StdFile's buffer and so show what has really reached the disk. One buffer serves both
 * reading and writing: filePos tracks the host handle, bufferPos the place within the buffer, and
 * tell() gives the caller's logical position. Switching from writing to reading flushes the buffer
 * first.
 */
#include "foundation/std_file.h"

#include "platform/drives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

class StdFileTest : public ::testing::Test {
protected:
    std::filesystem::path dir;

    void SetUp() override {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("vn-stdfile-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        dir = std::filesystem::canonical(dir);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing.
        std::filesystem::remove_all(dir, ec);
    }
    // The system path ("C:\...") of a file in the temporary directory.
    std::string path(const std::string& name) {
        std::string system;
        EXPECT_TRUE(sys::toSystem((dir / name).string(), system));
        return system;
    }
    void makeFile(const std::string& name, const std::string& content) {
        // Binary mode keeps line ends as given. The temporary stream closes at the end of the
        // statement, so the content is on disk before a StdFile opens it.
        std::ofstream(dir / name, std::ios::binary) << content;
    }
    std::string contents(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    uintmax_t hostSize(const std::string& name) { return std::filesystem::file_size(dir / name); }
};

}  // namespace

TEST_F(StdFileTest, ReadReportsEndOfFileOnlyWhenNothingCame) {
    makeFile("a", "0123456789abcd");
    StdFile f(path("a").c_str(), StdFile::OPEN_READ);
    ASSERT_EQ(f.error, 0);
    char buf[16];
    uint32_t count = 99;
    EXPECT_EQ(f.read(buf, 10, &count), 0);
    EXPECT_EQ(count, 10u);
    // Of 14 bytes, the first read takes 10 and this one the last 4; only the next, which gets
    // nothing, reports -1.
    EXPECT_EQ(f.read(buf, 10, &count), 0) << "a partial read is a success";
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    EXPECT_EQ(f.read(buf, 10, &count), -1);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(f.read(buf, 0, &count), 0) << "asking for nothing is no end of file";
}

TEST_F(StdFileTest, ReadLineSplitsLinesAndPieces) {
    // A lone "\n" is an empty line, and both carriage returns before a line end are dropped. The
    // size includes the terminating zero, so 5 leaves room for 4 characters and the ten-letter
    // line comes as 4 + 4 + 2. The last line needs no line end to succeed; after it, -1 comes with
    // an empty text.
    makeFile("lines", "one\r\n\ntwo\r\r\nabcdefghij\nlast");
    StdFile f(path("lines").c_str(), StdFile::OPEN_READ);
    // Room for 4 bytes of text: the long line comes in pieces.
    struct Step { uint32_t size; int result; const char* text; } steps[] = {
        {80, 0, "one"}, {80, 0, ""}, {80, 0, "two"}, {5, 0, "abcd"}, {5, 0, "efgh"}, {5, 0, "ij"},
        {80, 0, "last"}, {80, -1, ""},
    };
    char line[80];
    for (const Step& s : steps) {
        EXPECT_EQ(f.readLine(line, s.size), s.result) << "expected " << s.text;
        EXPECT_STREQ(line, s.text);
    }
}

TEST_F(StdFileTest, ReadLineAcrossBufferRefills) {
    std::string text;
    // Lines of 7 to 10 bytes add up to 18890 bytes, so the buffer is refilled several times and
    // some lines are split between two fills.
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\n";
    makeFile("many", text);
    StdFile f(path("many").c_str(), StdFile::OPEN_READ);
    char line[64];
    int n = 0;
    while (f.readLine(line, sizeof line) == 0) {
        ASSERT_EQ(std::string(line), "line " + std::to_string(n));
        ++n;
    }
    EXPECT_EQ(n, 2000);
}

TEST_F(StdFileTest, WritesGoOutInWholeBuffers) {
    std::string data(10000, 0);
    // Multiplying by 7 runs through all 256 byte values, zeros and line ends included, so any
    // translation of the data would show.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    StdFile f(path("out").c_str(), StdFile::OPEN_WRITE | StdFile::OPEN_CREATE);
    ASSERT_EQ(f.error, 0);
    EXPECT_EQ(f.write(data.data(), 10000), 0);
    // 10000 = 8192 + 1808: whole buffers have gone to the host and the remainder waits for
    // close(). tell() counts both parts.
    EXPECT_EQ(hostSize("out"), 8192u);
    EXPECT_EQ(f.bufferPos, 1808u);
    EXPECT_EQ(f.tell(), 10000u);
    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(f.handle, 0);
    EXPECT_EQ(contents("out"), data);
}

TEST_F(StdFileTest, ShortWriteReportsDiskFull) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // C: is the host's root, so this opens /dev/full, a device that can be opened but refuses each
    // write for lack of space.
    StdFile f("C:\\dev\\full", StdFile::OPEN_WRITE, StdFile::DENY_NONE);
    ASSERT_EQ(f.error, 0);
    // Succeeds because the five bytes only enter the buffer; the error appears once they have to
    // leave it.
    EXPECT_EQ(f.writeText("small"), 0);
    EXPECT_EQ(f.flush(), 112);
    EXPECT_EQ(f.bufferPos, 5u) << "the bytes stay in the buffer";
    std::string big(5000, 'z');
    EXPECT_EQ(f.write(big.data(), 5000), 112);
    // close() reports the failed flush but still gives up the handle.
    EXPECT_EQ(f.close(), 112);
    EXPECT_EQ(f.handle, 0);
}

TEST_F(StdFileTest, SeekInsideTheBufferMovesOnlyTheBufferPosition) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += static_cast<char>('a' + i % 26);
    makeFile("s", text);
    StdFile f(path("s").c_str(), StdFile::OPEN_READ);
    char buf[16];
    f.read(buf, 10);
    // Ten bytes were asked for, but the whole file was loaded, so the host handle already stands
    // at 3000.
    EXPECT_EQ(f.filePos, 3000u);
    EXPECT_EQ(f.seek(2000), 0);
    EXPECT_EQ(f.filePos, 3000u) << "no new read";
    EXPECT_EQ(f.bufferPos, 2000u);
    f.read(buf, 3);
    EXPECT_EQ(std::string(buf, 3), text.substr(2000, 3));
    // Relative to the logical position, not the handle's: 2000 + 3 - 1003 = 1000.
    EXPECT_EQ(f.seekRelative(-1003), 0);
    EXPECT_EQ(f.tell(), 1000u);
    EXPECT_EQ(f.seek(3000), 0);
    EXPECT_EQ(f.read(buf, 1), -1);
    // 3000 - 5000 would lie before the start of the file, which is refused.
    EXPECT_EQ(f.seekRelative(-5000), 131);
}

TEST_F(StdFileTest, SeekAfterWritingFlushesFirst) {
    StdFile f(path("rw").c_str(), StdFile::OPEN_READ | StdFile::OPEN_WRITE | StdFile::OPEN_CREATE);
    f.writeText("hello world");
    EXPECT_EQ(hostSize("rw"), 0u);
    EXPECT_EQ(f.seek(6), 0);
    EXPECT_EQ(hostSize("rw"), 11u);
    EXPECT_EQ(f.writing, 0u);
    char buf[8] = {};
    EXPECT_EQ(f.read(buf, 5), 0);
    EXPECT_STREQ(buf, "world");
    // Back to writing in the middle: the handle moves to the logical position.
    f.seek(0);
    f.read(buf, 2);
    // Reading two bytes loaded all eleven, so the handle stands at 11 while the logical position
    // is 2. The new text must replace bytes 2 and 3.
    f.writeText("LL");
    f.close();
    EXPECT_EQ(contents("rw"), "heLLo world");
}

TEST_F(StdFileTest, WriteAfterReadingToTheEndAppends) {
    makeFile("e", "abc");
    StdFile f(path("e").c_str(), StdFile::OPEN_READ | StdFile::OPEN_WRITE | StdFile::OPEN_APPEND);
    // Opening for append starts at the end, so reading needs a seek to the start.
    EXPECT_EQ(f.seek(0), 0);
    char line[16];
    EXPECT_EQ(f.readLine(line, sizeof line), 0);
    EXPECT_EQ(f.readLine(line, sizeof line), -1);
    EXPECT_EQ(f.writeText("def"), 0);
    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(contents("e"), "abcdef");
}

TEST_F(StdFileTest, OpenFlagsAppendReplaceAndRequireExisting) {
    makeFile("log", "old\n");
    {
        StdFile f(path("log").c_str(), 14);
        ASSERT_EQ(f.error, 0);
        EXPECT_EQ(f.tell(), 4u);
        // No explicit close: the destructor at the end of the block writes the buffered text,
        // which the check below depends on.
        f.writeText("new\n");
    }
    EXPECT_EQ(contents("log"), "old\nnew\n");
    {
        // With 6 the existing content is dropped, where 14 kept it and started after its 4 bytes.
        StdFile f(path("log").c_str(), 6);
        ASSERT_EQ(f.error, 0);
        f.writeText("x");
    }
    EXPECT_EQ(contents("log"), "x");
    {
        StdFile f(path("fresh").c_str(), 14);
        EXPECT_EQ(f.error, 0) << "14 creates a missing file";
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "fresh"));
    StdFile missing(path("missing").c_str(), 2);
    EXPECT_EQ(missing.error, 2);
    EXPECT_EQ(missing.handle, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    // A failed open leaves a closed object that can be opened again.
    EXPECT_EQ(missing.open(path("log").c_str(), StdFile::OPEN_READ), 0);
    EXPECT_STREQ(missing.name, path("log").c_str());
    EXPECT_EQ(missing.size(), 1u);
}

TEST_F(StdFileTest, ShareModesConflict) {
    makeFile("shared", "data");
    std::string p = path("shared");
    // A conflict depends on one side's share mode and the other's access. Two readers that both
    // deny writing can coexist, a writer clashes with DENY_WRITE, and DENY_READ_WRITE keeps out
    // even a reader. The writing case adds OPEN_APPEND so that opening does not empty the file,
    // which the final content check relies on.
    struct Case { unsigned firstShare; unsigned secondFlags; unsigned secondShare; int result; } cases[] = {
        {StdFile::DENY_WRITE, StdFile::OPEN_READ, StdFile::DENY_WRITE, 0},
        {StdFile::DENY_WRITE, StdFile::OPEN_READ, StdFile::DENY_NONE, 0},
        {StdFile::DENY_WRITE, StdFile::OPEN_READ | StdFile::OPEN_WRITE | StdFile::OPEN_APPEND, StdFile::DENY_NONE, 32},
        {StdFile::DENY_READ_WRITE, StdFile::OPEN_READ, StdFile::DENY_NONE, 32},
        {StdFile::DENY_NONE, StdFile::OPEN_READ, StdFile::DENY_WRITE, 0},
    };
    for (const Case& c : cases) {
        StdFile first(p.c_str(), StdFile::OPEN_READ, c.firstShare);
        ASSERT_EQ(first.error, 0);
        StdFile second(p.c_str(), c.secondFlags, c.secondShare);
        EXPECT_EQ(second.error, c.result) << "first share " << c.firstShare << ", second flags " << c.secondFlags
                                          << " share " << c.secondShare;
        first.close();
        if (c.result) {
            // A refused open leaves the object closed, so the same one can try again.
            EXPECT_EQ(second.open(p.c_str(), c.secondFlags, c.secondShare), 0) << "after the first closed";
        }
    }
    EXPECT_EQ(contents("shared"), "data");
}

TEST_F(StdFileTest, RewindRereadsOnlyWhenOthersMayWrite) {
    makeFile("r", "first version");
    // The sixth byte stays zero and terminates the five characters read.
    char buf[6] = {};
    // Share mode 2 keeps the buffered start; share mode 0 reads the file again.
    StdFile keeps(path("r").c_str(), StdFile::OPEN_READ, StdFile::DENY_WRITE);
    keeps.read(buf, 5);
    StdFile rereads(path("r").c_str(), StdFile::OPEN_READ, StdFile::DENY_NONE);
    rereads.read(buf, 5);
    // Written through a host stream, so neither StdFile knows that its buffered start is out of
    // date.
    makeFile("r", "SECOND VERSION");
    EXPECT_EQ(keeps.rewind(), 0);
    keeps.read(buf, 5);
    EXPECT_STREQ(buf, "first");
    EXPECT_EQ(rereads.rewind(), 0);
    rereads.read(buf, 5);
    EXPECT_STREQ(buf, "SECON");
}

TEST_F(StdFileTest, SizeDateAndSetSize) {
    makeFile("z", std::string(5000, 'q'));
    StdFile f(path("z").c_str(), StdFile::OPEN_READ | StdFile::OPEN_WRITE | StdFile::OPEN_APPEND);
    EXPECT_EQ(f.size(), 5000u);
    uint16_t date = 0, time = 0;
    EXPECT_EQ(f.lastWriteDateTime(date, time), 0);
    // The bits from 9 up hold the years since 1980, so more than 40 means 2021 or later.
    EXPECT_GT(date >> 9, 40) << "a year after 2020";
    EXPECT_EQ(f.setSize(100), 0);
    EXPECT_EQ(f.size(), 100u);
    // Never opened: operations that need a file fail, while close() has nothing to do and
    // succeeds.
    StdFile closed;
    EXPECT_NE(closed.setSize(1), 0);
    date = 7;
    EXPECT_NE(closed.lastWriteDateTime(date, time), 0);
    EXPECT_EQ(date, 7) << "outputs unchanged on failure";
    EXPECT_EQ(closed.close(), 0);
}
