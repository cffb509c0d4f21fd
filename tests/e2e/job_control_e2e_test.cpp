// Ctrl-Z in a program run from the command line: the program stops, vn shows
// the panels with the job's line, fg and Ctrl+Z continue it in the terminal,
// jobs lists it, and quitting asks first and then ends it.
#include <csignal>
#include <fstream>
#include <iterator>

#include "e2e/vn_session.h"

using e2e::VnSession;

namespace {

namespace fs = e2e::fs;

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void run(VnSession& s, const std::string& command)
{
    s.literal(command);
    s.keys({"Enter"});
}

// The process group a command started (its shell writes $$ to a file): the
// test ends it whatever happened, and reads its state.
struct ChildGroup {
    fs::path pidFile;
    explicit ChildGroup(fs::path p) : pidFile(std::move(p)) {}
    ~ChildGroup()
    {
        const pid_t g = pid();
        if (g > 0 && getpgid(g) == g) {
            kill(-g, SIGKILL);
            kill(-g, SIGCONT);
        }
    }
    pid_t pid() const { return static_cast<pid_t>(std::atoi(slurp(pidFile).c_str())); }
    // The state letter of /proc/<pid>/stat ('T' stopped, 'S' sleeping ...);
    // 0 when the process is gone (or is a zombie nobody waits for).
    char state() const
    {
        const std::string stat = slurp("/proc/" + std::to_string(pid()) + "/stat");
        const size_t paren = stat.rfind(')');
        if (paren == std::string::npos || paren + 2 >= stat.size())
            return 0;
        const char c = stat[paren + 2];
        return c == 'Z' ? 0 : c;
    }
    bool waitState(VnSession& s, char want, const std::string& what)
    {
        return s.waitUntil([&](const std::string&) { return state() == want; }, what);
    }
};

// A counter printed every 0.2 s, also kept in the file n.
const char* const kCounter =
    "echo $$ > pid; i=0; while :; do i=$((i+1)); echo $i > n; echo count-$i; sleep 0.2; done";

int counterValue(const VnSession& s) { return std::atoi(slurp(s.work / "n").c_str()); }

TEST(JobControlE2E, CtrlZStopsTheProgramAndFgContinuesIt)
{
    VnSession s;
    s.writeIni("Confirmations=8\r\n");
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    ChildGroup child(s.work / "pid");
    run(s, kCounter);
    ASSERT_TRUE(s.waitFor("count-3"));

    // Ctrl-Z: the panels come back with the job's line on the command row.
    s.keys({"C-z"});
    const std::string line = std::string("[1]+  Stopped                 ") + kCounter;
    ASSERT_TRUE(s.waitRow(23, line.substr(0, 80)));
    EXPECT_NE(s.row(24).find("10Quit"), std::string::npos);
    EXPECT_NE(s.screen().find("pid"), std::string::npos) << "the panels list the directory";
    ASSERT_TRUE(child.waitState(s, 'T', "the program stopped"));
    const int stoppedAt = counterValue(s);

    // fg continues it in the terminal: the count goes on from where it stopped.
    run(s, "fg");
    ASSERT_TRUE(s.waitFor("count-" + std::to_string(stoppedAt + 1)));
    EXPECT_NE(s.screen().find(">fg"), std::string::npos) << s.screen();

    // Stopped again it keeps its number; Ctrl+Z in vn continues it too.
    s.keys({"C-z"});
    ASSERT_TRUE(s.waitRow(23, line.substr(0, 80)));
    ASSERT_TRUE(child.waitState(s, 'T', "the program stopped again"));
    const int stoppedAgainAt = counterValue(s);
    s.keys({"C-z"});
    ASSERT_TRUE(s.waitFor("count-" + std::to_string(stoppedAgainAt + 1)));

    // Ctrl-C ends it and vn is back, with nothing stopped.
    s.keys({"C-c"});
    ASSERT_TRUE(s.waitFor("10Quit"));
    ASSERT_TRUE(child.waitState(s, 0, "the program gone"));
    run(s, "fg");
    ASSERT_TRUE(s.waitFor("No stopped program"));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone("No stopped program"));
    s.keys({"F10"});
    EXPECT_EQ(s.waitExit(), 0) << "nothing stopped: no question";
}

TEST(JobControlE2E, QuittingWithAStoppedProgramAsksAndEndsIt)
{
    VnSession s;
    s.writeIni("Confirmations=8\r\n");
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    ChildGroup child(s.work / "pid");
    run(s, "echo $$ > pid; exec sleep 60");
    ASSERT_TRUE(s.waitUntil([&](const std::string&) { return child.pid() > 0; }, "the pid file"));
    ASSERT_TRUE(child.waitState(s, 'S', "the program running"));
    s.keys({"C-z"});
    ASSERT_TRUE(s.waitFor("[1]+  Stopped                 echo $$ > pid; exec sleep 60"));
    ASSERT_TRUE(child.waitState(s, 'T', "the program stopped"));

    // jobs lists it on the user screen, as a shell does.
    run(s, "jobs");
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.keys({"C-o"});
    ASSERT_TRUE(s.waitUntil(
        [](const std::string& scr) {
            const size_t typed = scr.find(">jobs");
            return typed != std::string::npos &&
                   scr.find("[1]+  Stopped                 echo $$ > pid; exec sleep 60", typed) != std::string::npos;
        },
        "the job listed below \">jobs\""));
    s.keys({"C-o"});
    ASSERT_TRUE(s.waitFor("pid"));

    // F10 asks; Cancel keeps vn and the program as they were.
    s.keys({"F10"});
    ASSERT_TRUE(s.waitFor("A program is stopped. Quit and end it?"));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone("A program is stopped"));
    EXPECT_EQ(child.state(), 'T');
    s.keys({"F10"});
    ASSERT_TRUE(s.waitFor("A program is stopped. Quit and end it?"));
    s.keys({"Enter"});
    EXPECT_EQ(s.waitExit(), 0);
    EXPECT_TRUE(child.waitState(s, 0, "the stopped program ended with vn"));
}

}  // namespace
