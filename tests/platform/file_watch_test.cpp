// The file watch: each kind of change to a followed file wakes it once, and a
// file under the same name after a rename is told from the open one.
#include "platform/file_watch.h"

#include <fcntl.h>
#include <functional>
#include <unistd.h>

#include "temp_drive.h"

namespace {

using FileWatchTest = TempDrive;
namespace fs = std::filesystem;

TEST_F(FileWatchTest, EachChangeWakesItOnceAndAReplacementIsSeen) {
    std::ofstream(root / "app.log") << "one\n";
    sys::FileWatch w;
    EXPECT_FALSE(w.changed());  // nothing watched yet
    w.watch("T:\\app.log");
    if (!w.notified()) GTEST_SKIP() << "no inotify here: every check is a poll";
    EXPECT_FALSE(w.changed());
    const int h = ::open((root / "app.log").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GT(h, 0);
    EXPECT_FALSE(w.changed());  // opening for reading changes nothing
    const struct { const char* what; std::function<void()> change; } cases[] = {
        {"append", [&] { std::ofstream(root / "app.log", std::ios::app) << "two\n"; }},
        {"truncate", [&] { fs::resize_file(root / "app.log", 0); }},
        {"another file in the directory", [&] { std::ofstream(root / "other") << "x"; }},
        {"rename away", [&] { fs::rename(root / "app.log", root / "app.log.1"); }},
    };
    for (const auto& c : cases) {
        c.change();
        EXPECT_TRUE(w.changed()) << c.what;
        EXPECT_FALSE(w.changed()) << c.what << ", asked again";
    }
    EXPECT_FALSE(sys::pathReplaced("T:\\app.log", h));  // no file under the name
    std::ofstream(root / "app.log") << "new\n";
    EXPECT_TRUE(w.changed());
    EXPECT_TRUE(sys::pathReplaced("T:\\app.log", h));
    EXPECT_FALSE(sys::pathReplaced("T:\\app.log.1", h));
    w.stop();
    EXPECT_FALSE(w.changed());
    ::close(h);
}

}  // namespace
