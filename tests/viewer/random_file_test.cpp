/*
 * Checks RandomFile against a copy of the file's bytes held in memory. make() writes the file and
 * keeps the same bytes in data, and expected() answers from there, so expectations refer to the
 * file made last. Single bytes go through byteAt(), whose counters show whether a block came from
 * the cache, from a read of its own or from the read-ahead worker; runs of bytes go through
 * position and read(). walk() and sequential() are shared, so that a file on disk and bytes in
 * memory meet the same checks.
 */
#include "viewer/random_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "platform/drives.h"

namespace {

namespace fs = std::filesystem;
// Offsets are written in blocks, so the cases land on block edges whatever the block size is.
constexpr uint32_t B = RandomFile::blockSize;

class RandomFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // Two random numbers in the name keep test processes running side by side out of each
        // other's files.
        dir = fs::temp_directory_path() / ("vn-random-file-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // With an error code the removal cannot throw out of TearDown when something in the
        // directory cannot be deleted.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // A file of n bytes with a pattern that differs in every block; its system path.
    std::string make(const std::string& name, size_t n) {
        data.resize(n);
        // The seed is fixed: a failure repeats, and a shorter file is a prefix of a longer one.
        std::mt19937 rng(7);
        for (size_t i = 0; i < n; ++i) data[i] = static_cast<char>(rng());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a test opens the name.
        std::ofstream(dir / name, std::ios::binary).write(data.data(), static_cast<std::streamsize>(n));
        return sys(name);
    }
    // Inside the class this name hides the namespace sys, which is why the call below starts with
    // "::".
    std::string sys(const std::string& name) {
        std::string out;
        ::sys::toSystem((dir / name).string(), out);
        return out;
    }
    // The cast keeps bytes from 0x80 up at 128 to 255; as a signed char 0xFF would be -1, the
    // answer for a missing byte. The offset must lie inside data.
    int expected(uint64_t i) const { return static_cast<unsigned char>(data[i]); }
    // Waits until the worker has the block it was asked for.
    static bool waitReadAhead(RandomFile& f) {
        // 500 tries of 2 ms give the worker at least a second; after that the test fails instead
        // of hanging.
        for (int i = 0; i < 500; ++i) {
            if (f.readAheadReady()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // Both return void because the ASSERT macros leave the function with a plain return.
    void walk(RandomFile& f);
    void sequential(RandomFile& f);

    fs::path dir;
    std::string data;
};

TEST_F(RandomFileTest, BytesAtTheEnds) {
    RandomFile f(make("a", 3 * B + 100).c_str(), 0);
    ASSERT_EQ(f.openError, 0u);
    EXPECT_EQ(f.length, 3 * B + 100);
    EXPECT_EQ(f.byteAt(f.length - 1), expected(f.length - 1));
    EXPECT_EQ(f.byteAt(f.length), -1);
    EXPECT_EQ(f.byteAt(0), expected(0));
    // The largest offset there is: a bound check that added to it would wrap round to a small
    // number.
    EXPECT_EQ(f.byteAt(~uint64_t(0)), -1);
}

TEST_F(RandomFileTest, EmptyFileHasNoBytesAndNoReadAhead) {
    RandomFile f(make("e", 0).c_str(), 0);
    ASSERT_EQ(f.openError, 0u);
    EXPECT_EQ(f.byteAt(0), -1);
    EXPECT_EQ(f.readAheadRequests, 0u);  // the worker was never asked for a block
    EXPECT_FALSE(f.readAheadReady());
}

TEST_F(RandomFileTest, ForwardAndBackwardBlocksComeFromTheWorker) {
    RandomFile f(make("f", 8 * B).c_str(), 0);
    EXPECT_EQ(f.byteAt(0), expected(0));
    EXPECT_EQ(f.readAheadRequests, 1u);
    // Without this wait the next byte could be asked for before the worker is done, and the counts
    // below would depend on timing.
    ASSERT_TRUE(waitReadAhead(f));
    EXPECT_EQ(f.byteAt(B), expected(B));
    ASSERT_TRUE(waitReadAhead(f));
    EXPECT_EQ(f.byteAt(2 * B + 5), expected(2 * B + 5));
    EXPECT_EQ(f.readAheadHits, 2u);
    // Only block 0 was read directly; blocks 1 and 2 are the two hits.
    EXPECT_EQ(f.blockReads, 1u);

    RandomFile g(make("g", 8 * B).c_str(), 0);
    EXPECT_EQ(g.byteAt(6 * B), expected(6 * B));  // one block: read-ahead forwards
    EXPECT_EQ(g.byteAt(5 * B), expected(5 * B));  // one back: read-ahead backwards
    ASSERT_TRUE(waitReadAhead(g));
    EXPECT_EQ(g.byteAt(4 * B + 1), expected(4 * B + 1));
    EXPECT_GE(g.readAheadHits, 1u);
}

TEST_F(RandomFileTest, FifthBlockReplacesTheLeastRecentlyUsed) {
    RandomFile f(make("l", 12 * B).c_str(), 0);
    // Four blocks, none next to another, fill the cache without using what was read ahead.
    for (uint64_t b : {0, 2, 4, 6}) EXPECT_EQ(f.byteAt(b * B), expected(b * B));
    EXPECT_EQ(f.byteAt(0 * B + 9), expected(9));  // 0 becomes the most recent; 2 is now the oldest
    EXPECT_EQ(f.byteAt(8 * B), expected(8 * B));
    const uint32_t reads = f.blockReads;
    // 4, 6, 0 and 8 must all still be cached, so the count of reads stays; block 2 made room for 8
    // and costs one more read below.
    for (uint64_t b : {4, 6, 0, 8}) EXPECT_EQ(f.byteAt(b * B + 1), expected(b * B + 1));
    EXPECT_EQ(f.blockReads, reads);
    EXPECT_EQ(f.byteAt(2 * B), expected(2 * B));
    EXPECT_EQ(f.blockReads, reads + 1);
}

// Byte walks in both directions with jumps, past the end too.
void RandomFileTest::walk(RandomFile& f) {
    std::mt19937 rng(3);
    uint64_t at = 0;
    for (int run = 0; run < 300; ++run) {
        const int dirStep = rng() % 2 ? 1 : -1;
        const int steps = static_cast<int>(rng() % 40000);
        // One run in five jumps, to at most 9 bytes past the end; the others go on where the last
        // one stopped.
        if (rng() % 5 == 0) at = rng() % (f.length + 10);
        for (int s = 0; s < steps; ++s) {
            int want = at < data.size() ? expected(at) : -1;
            ASSERT_EQ(f.byteAt(at), want) << "offset " << at;
            // The offset is unsigned: a step back from 0 would wrap to the largest value.
            if (dirStep < 0 && at == 0) break;
            // For -1 the cast gives all one bits, and adding that modulo 2^64 takes one away.
            at += static_cast<uint64_t>(dirStep);
        }
    }
}

TEST_F(RandomFileTest, RandomWalksMatchTheFile) {
    RandomFile f(make("w", 20 * B + 333).c_str(), 0);
    walk(f);
}

TEST_F(RandomFileTest, FollowGrowthReadsAppendedBytes) {
    RandomFile f(make("grow", 100).c_str(), 0);
    EXPECT_EQ(f.byteAt(99), expected(99));
    EXPECT_EQ(f.byteAt(100), -1);
    std::ofstream(dir / "grow", std::ios::binary | std::ios::app) << "XYZ";
    // Until followGrowth is set, the length found at opening holds, although the three bytes are
    // already in the file.
    EXPECT_EQ(f.byteAt(100), -1);
    f.followGrowth = true;
    EXPECT_EQ(f.byteAt(100), 'X');
    EXPECT_EQ(f.byteAt(102), 'Z');
    EXPECT_EQ(f.length, 103u);
    EXPECT_EQ(f.byteAt(103), -1);
}

// A rotated file: the name stands for a new file; reopening drops every
// cached block of the old one and reads the new one from its start, with the
// worker reading ahead again.
TEST_F(RandomFileTest, ReopenTakesTheFileTheNameNowStandsFor) {
    const std::string name = make("rot", 3 * B);
    RandomFile f(name.c_str(), 0);
    EXPECT_EQ(f.byteAt(2 * B), expected(2 * B));
    EXPECT_FALSE(f.replacedAt(name.c_str()));
    fs::rename(dir / "rot", dir / "rot.1");
    EXPECT_FALSE(f.replacedAt(name.c_str()));  // nothing under the name yet
    std::ofstream(dir / "rot", std::ios::binary) << std::string(2 * B, 'n');
    EXPECT_TRUE(f.replacedAt(name.c_str()));
    ASSERT_EQ(f.reopen(name.c_str()), 0u);
    EXPECT_FALSE(f.replacedAt(name.c_str()));
    EXPECT_EQ(f.length, 2u * B);
    EXPECT_EQ(f.byteAt(0), 'n');
    // This offset was in the old file and its block was cached, so a block left over would show
    // here.
    EXPECT_EQ(f.byteAt(2 * B), -1);
    EXPECT_EQ(f.byteAt(B), 'n');
    EXPECT_GT(f.readAheadRequests, 0u);
    fs::remove(dir / "rot");
    EXPECT_NE(f.reopen(name.c_str()), 0u);
    EXPECT_EQ(f.byteAt(0), -1);
}

TEST_F(RandomFileTest, OpenFailuresLeaveEveryByteMissing) {
    RandomFile missing(sys("nothing-here").c_str(), 0);
    EXPECT_EQ(missing.openError, 2u);
    EXPECT_EQ(missing.byteAt(0), -1);
    char buf[4];
    EXPECT_NE(missing.read(buf, 4), 0u);

    const std::string name = make("locked", 10);
    // holder stays in scope, so its denial is still in force when other opens the same name.
    RandomFile holder(name.c_str(), 3);  // denies reading and writing to others
    ASSERT_EQ(holder.openError, 0u);
    RandomFile other(name.c_str(), 2);
    EXPECT_EQ(other.openError, 32u);
    EXPECT_EQ(other.byteAt(0), -1);
}

// Sequential reads of any size at any position, and the two ends.
void RandomFileTest::sequential(RandomFile& f) {
    std::mt19937 rng(5);
    std::string buf(3 * B, '\0');
    for (int i = 0; i < 2000; ++i) {
        // The position is at most size - 2, so something is always left to read and success can be
        // demanded.
        const uint64_t pos = rng() % (data.size() - 1);
        // One read in three is large, up to the 3 * B bytes that buf holds; the others take 1 to
        // 64 bytes.
        uint32_t n = rng() % 3 == 0 ? rng() % (3 * B) + 1 : rng() % 64 + 1;
        f.position = pos;
        ASSERT_EQ(f.read(buf.data(), n), 0u);
        EXPECT_EQ(f.position, pos + n);
        const size_t have = std::min<size_t>(n, data.size() - pos);
        ASSERT_EQ(buf.compare(0, have, data, pos, have), 0) << pos << " " << n;
        // buf is not cleared between rounds, so the zeros past the end of the file must come from
        // read() itself.
        for (size_t k = have; k < n; ++k) ASSERT_EQ(buf[k], 0);
    }

    // 22 bytes when 10 remain: success, and the position moves by 22.
    f.position = f.length - 10;
    ASSERT_EQ(f.read(buf.data(), 22), 0u);
    EXPECT_EQ(f.position, f.length + 12);
    EXPECT_EQ(buf.compare(0, 10, data, data.size() - 10, 10), 0);
    // Nothing left: failure, the position stays.
    f.position = f.length;
    EXPECT_NE(f.read(buf.data(), 4), 0u);
    EXPECT_EQ(f.position, f.length);
}

TEST_F(RandomFileTest, SequentialRead) {
    RandomFile f(make("s", 10 * B + 10).c_str(), 2);
    sequential(f);
}

// Bytes in memory read as the same bytes in a file do, with no worker behind them.
TEST_F(RandomFileTest, BytesInMemoryReadLikeAFile) {
    make("m", 20 * B + 333);
    {
        // The inner block ends this object before the next make() changes data.
        RandomFile f(RandomFile::Bytes{data.data(), data.size()});
        EXPECT_TRUE(f.isOpen());
        EXPECT_EQ(f.length, data.size());
        walk(f);
        EXPECT_EQ(f.readAheadHits, 0u);
        EXPECT_FALSE(f.readAheadReady());
        // Both start at 1, so that the zeros checked below can only come from the call.
        uint16_t date = 1, time = 1;
        EXPECT_EQ(f.lastWriteDateTime(date, time), 0u);
        EXPECT_EQ(date + time, 0);
    }
    make("s", 10 * B + 10);
    {
        RandomFile f(RandomFile::Bytes{data.data(), data.size()});
        sequential(f);
        f.close();
        EXPECT_FALSE(f.isOpen());
        EXPECT_EQ(f.byteAt(0), -1);
    }
    RandomFile empty(RandomFile::Bytes{nullptr, 0});
    EXPECT_EQ(empty.byteAt(0), -1);
    char buf[4];
    EXPECT_NE(empty.read(buf, 4), 0u);
}

TEST_F(RandomFileTest, CloseEndsEverything) {
    RandomFile f(make("c", 2 * B).c_str(), 0);
    EXPECT_EQ(f.byteAt(5), expected(5));
    f.close();
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(f.byteAt(5), -1);
    // Closing a file that is closed already must be harmless.
    f.close();
}

}  // namespace
