// Following a file in the viewer, as tail -f does: F (or End at the end)
// keeps the view at the end while a writer appends, through a truncation and
// a log rotation, on a FIFO and in the hex view; a key that moves the view
// ends it.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "e2e/vn_session.h"

extern char** environ;

using e2e::VnSession;
namespace fs = std::filesystem;

namespace {

void writeLines(const fs::path& p, const std::string& word, int from, int to, bool append = true)
{
    std::ofstream out(p, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    for (int i = from; i <= to; ++i)
        out << word << " " << i << "\n";
}

// A shell loop appending "new 1", "new 2", ... to a file five times a second,
// ended by its pid when the test is done.
class Appender {
public:
    explicit Appender(const fs::path& file)
    {
        const std::string script =
            "i=0; while [ $i -lt 500 ]; do i=$((i+1)); echo \"new $i\" >> \"$0\"; sleep 0.2; done";
        std::string f = file.string();
        char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(script.c_str()),
                        f.data(), nullptr};
        if (posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, argv, environ) != 0)
            pid_ = -1;
    }
    ~Appender() { stop(); }
    bool running() const { return pid_ > 0; }
    void stop()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

bool following(VnSession& s) { return s.row(0).find("Follow") != std::string::npos; }

// A writer appends while the file is viewed: F shows its lines as they come,
// with the mark in the status line; Up ends following and the lines written
// afterwards stay out of view until F again.
TEST(ViewerFollowE2E, LinesAppendedByAWriterShowAsTheyAreWritten)
{
    VnSession s;
    const fs::path log = s.work / "app.log";
    writeLines(log, "line", 1, 100, false);
    ASSERT_TRUE(s.start(80, 25, {"/v", e2e::systemPath(log)}));
    ASSERT_TRUE(s.waitRow(1, "line 1"));
    EXPECT_FALSE(following(s));
    s.keys({"F"});
    ASSERT_TRUE(s.waitRow(23, "line 100"));
    ASSERT_TRUE(s.waitRow(0, "Follow"));

    Appender writer(log);
    ASSERT_TRUE(writer.running());
    ASSERT_TRUE(s.waitFor("new 3"));
    // The newest line is always the last one shown.
    ASSERT_TRUE(s.waitUntil([&](const std::string& scr) {
        return VnSession::rowOf(scr, 23).rfind("new ", 0) == 0 && VnSession::rowOf(scr, 22).rfind("new ", 0) == 0;
    }, "new lines at the bottom"));
    writer.stop();

    s.keys({"Up"});
    ASSERT_TRUE(s.waitUntil([&](const std::string&) { return !following(s); }, "the Follow mark to go"));
    writeLines(log, "late", 1, 30);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(s.screen().find("late"), std::string::npos) << s.screen();
    s.keys({"F"});
    ASSERT_TRUE(s.waitRow(23, "late 30"));
    EXPECT_TRUE(following(s));
}

// A file cut to nothing shows only what is written after; a rotated log
// (renamed, a new file under its name) is followed from the new file's start,
// and the old file's later lines are not shown.
TEST(ViewerFollowE2E, FollowingSurvivesTruncationAndRotation)
{
    VnSession s;
    const fs::path log = s.work / "rot.log";
    writeLines(log, "old", 1, 50, false);
    ASSERT_TRUE(s.start(80, 25, {"/v", e2e::systemPath(log)}));
    ASSERT_TRUE(s.waitRow(1, "old 1"));
    s.keys({"F"});
    ASSERT_TRUE(s.waitRow(23, "old 50"));

    writeLines(log, "fresh", 1, 2, false);  // truncated in place, then written
    ASSERT_TRUE(s.waitUntil([&](const std::string& scr) {
        return VnSession::rowOf(scr, 1) == "fresh 1" && VnSession::rowOf(scr, 2) == "fresh 2" &&
               scr.find("old") == std::string::npos;
    }, "only the lines written after the truncation"));

    fs::rename(log, s.work / "rot.log.1");
    writeLines(log, "rotated", 1, 1, false);
    ASSERT_TRUE(s.waitUntil([&](const std::string& scr) {
        return VnSession::rowOf(scr, 1) == "rotated 1" && scr.find("fresh") == std::string::npos;
    }, "the new file from its start"));
    writeLines(s.work / "rot.log.1", "stale", 1, 1);
    writeLines(log, "rotated", 2, 3);
    ASSERT_TRUE(s.waitRow(3, "rotated 3"));
    EXPECT_EQ(s.screen().find("stale"), std::string::npos) << s.screen();
    EXPECT_TRUE(following(s));
}

// A FIFO keeps what came through it: each write shows, in text and in hex.
TEST(ViewerFollowE2E, AFifoShowsEachWriteInTextAndHex)
{
    VnSession s;
    const fs::path fifo = s.work / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(s.start(80, 25, {"/v", e2e::systemPath(fifo)}));
    ASSERT_TRUE(s.waitFor("View:"));
    // The viewer's open read end lets a writer in without waiting.
    int fd = -1;
    for (int i = 0; i < 400 && fd < 0; ++i) {
        fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_GE(fd, 0) << "the viewer never opened the FIFO";
    auto put = [&](const std::string& text) { ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size())); };
    s.keys({"F"});
    ASSERT_TRUE(s.waitRow(0, "Follow"));
    put("fifo 1\n");
    ASSERT_TRUE(s.waitRow(1, "fifo 1"));
    put("fifo 2\n");
    ASSERT_TRUE(s.waitRow(2, "fifo 2"));
    s.keys({"F4"});
    ASSERT_TRUE(s.waitRow(1, "00000  66 69 66 6F"));
    put("hex!\n");
    ASSERT_TRUE(s.waitRow(1, "fifo 1.fifo 2.he"));
    ASSERT_TRUE(s.waitRow(2, "00010  78 21 0A"));
    EXPECT_TRUE(following(s));
    close(fd);
}

// In hex, End at the end starts following; the rows stay on multiples of 16
// as the file grows, and the last row holds the newest bytes.
TEST(ViewerFollowE2E, EndAtTheEndFollowsInHex)
{
    VnSession s;
    const fs::path data = s.work / "data.bin";
    std::ofstream(data, std::ios::binary) << std::string(1000, 'a');
    ASSERT_TRUE(s.start(80, 25, {"/v", e2e::systemPath(data)}));
    ASSERT_TRUE(s.waitFor("aaaa"));
    s.keys({"F4"});
    ASSERT_TRUE(s.waitRow(1, "00000  61 61"));
    s.keys({"End"});
    ASSERT_TRUE(s.waitRow(23, "003D8  61"));  // 1000 - 16: the last row as End lays it out
    EXPECT_FALSE(following(s));
    s.keys({"End"});
    ASSERT_TRUE(s.waitRow(0, "Follow"));
    std::ofstream(data, std::ios::binary | std::ios::app) << std::string(30, 'b');
    // 1030 bytes: the last row starts at 1024 (0x400) and holds six b.
    ASSERT_TRUE(s.waitRow(23, "00400  62 62 62 62 │ 62 62"));
    EXPECT_NE(s.row(21).find("003E0  61 61 61 61 │ 61 61 61 61 │ 62 62"), std::string::npos) << s.screen();
    s.keys({"PgUp"});
    ASSERT_TRUE(s.waitUntil([&](const std::string&) { return !following(s); }, "PgUp to end following"));
}

}  // namespace
