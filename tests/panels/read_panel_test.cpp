/*
 * Reads real temporary directories into a panel and checks what ends up in it: which names, in
 * which order, with which tags and cursor position. The path goes into the panel first, readPanel
 * then fills the entries, and sortPanel can reorder them without another read. Configuration and
 * panels are globals that the fixture resets before and after a test. An archive is stood in for
 * by a small listing source, which shows when the panel lets go of one. The last tests drive the
 * progress window's worker with a clock moved by hand, so the timing doesn't depend on the speed
 * of the machine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstring>
#include <string>
#include <vector>

#include "panels/dir_read_progress.h"
#include "platform/errors.h"
#include "panels/panel_hooks.h"
#include "panels/panel_state.h"
#include "panels/listing_source.h"
#include "panels/read_panel.h"
#include "panels/sort_panel.h"
#include "foundation/config.h"
#include "temp_tree.h"

namespace {

class ReadPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetConfig();
        releasePanels();
        allocatePanels();
        p = &panels[0];
        p->showing = true;
        // No window is made here, so the page length is set by hand. The cursor tests count on ten
        // rows.
        p->pageSize = 10;
    }
    void TearDown() override
    {
        releasePanels();
        resetConfig();
    }
    void read(const std::string& path)
    {
        p->setPath(path.c_str());
        // Setting both paths makes the next read count as a reread of the same directory, which is
        // what lets tags carry over. A test that wants a change of directory calls setPath by
        // itself.
        copyText(p->listedPath, PanelState::pathSize, path.c_str());
        readPanel(*p);
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < p->count; ++i)
            out.push_back(p->entries[i]->name);
        return out;
    }
    DirEntry* entry(const char* name) const
    {
        // Compares with exact case and returns null when the name is absent. The tests look an
        // entry up again after a read instead of keeping the pointer.
        for (int i = 0; i < p->count; ++i)
            if (std::strcmp(p->entries[i]->name, name) == 0)
                return p->entries[i];
        return nullptr;
    }

    // Has two views of one directory: host for the file system library, system and sysPath for the
    // paths a panel takes.
    TempTree tree;
    PanelState* p = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(ReadPanelTest, SubdirectoryStartsWithDotDotEvenWhenEmpty)
{
    tree.dir("empty");
    read(tree.sysPath("empty"));
    EXPECT_EQ(names(), Names{".."});
    EXPECT_EQ(p->entries[0]->sortGroup, 'A');
    EXPECT_EQ(p->readError, 0u);
}

TEST_F(ReadPanelTest, RootListsNoDotDot)
{
    read("C:\\");
    // What the root holds depends on the machine, so the test asks for at least one entry and for
    // no dot names.
    ASSERT_GT(p->count, 0);
    for (int i = 0; i < p->count; ++i) {
        EXPECT_STRNE(p->entries[i]->name, "..");
        EXPECT_STRNE(p->entries[i]->name, ".");
    }
}

TEST_F(ReadPanelTest, HiddenFilesFollowTheOption)
{
    tree.file(".secret", 5);
    tree.file("plain", 1);
    tree.dir("sub");
    read(tree.system);
    // The leading dot is what makes .secret hidden. Directories come before files, so sub stands
    // ahead of both.
    EXPECT_EQ(names(), (Names{"..", "sub", "plain"}));

    config().Hidden = 1;
    readPanel(*p);
    EXPECT_EQ(names(), (Names{"..", "sub", ".secret", "plain"}));
    EXPECT_EQ(entry(".secret")->sortGroup, 'B');
}

TEST_F(ReadPanelTest, SortOrders)
{
    // name size age(minutes ago)
    tree.file("b.txt", 300);
    tree.file("a_b", 10);
    tree.file("ab", 20);
    tree.file("c.doc", 100);
    tree.dir("zdir");
    tree.dir("adir");
    tree.age("b.txt", 30);
    tree.age("a_b", 10);
    tree.age("ab", 40);
    tree.age("c.doc", 20);
    read(tree.system);

    struct Case {
        int order;
        // Time runs from newest to oldest and size from largest to smallest, with the R orders the
        // other way round. The parent entry stays first and directories stay before files even
        // when reversed, though the two directories change places.
        Names expected;
    } cases[] = {
        {SORT_NAME, {"..", "adir", "zdir", "a_b", "ab", "b.txt", "c.doc"}},
        {SORT_EXTENSION, {"..", "adir", "zdir", "a_b", "ab", "c.doc", "b.txt"}},
        {SORT_TIME, {"..", "adir", "zdir", "a_b", "c.doc", "b.txt", "ab"}},
        {SORT_SIZE, {"..", "adir", "zdir", "b.txt", "c.doc", "ab", "a_b"}},
        {SORT_RNAME, {"..", "zdir", "adir", "c.doc", "b.txt", "ab", "a_b"}},
        {SORT_REXTENSION, {"..", "zdir", "adir", "b.txt", "c.doc", "ab", "a_b"}},
        {SORT_RTIME, {"..", "zdir", "adir", "ab", "b.txt", "c.doc", "a_b"}},
        {SORT_RSIZE, {"..", "zdir", "adir", "a_b", "ab", "c.doc", "b.txt"}},
    };
    for (const Case& c : cases) {
        p->sortOrder = uint8_t(c.order);
        // Reorders the entries already read, so the orders are compared on the same data.
        sortPanel(*p);
        EXPECT_EQ(names(), c.expected) << "order " << sortOrderName(c.order) << " (" << c.order << ")";
    }
}

TEST_F(ReadPanelTest, UnsortedKeepsReadingOrder)
{
    for (int i = 0; i < 20; ++i)
        tree.file("f" + std::to_string(i));
    read(tree.system);
    Names sorted = names();
    p->sortOrder = SORT_UNSORTED;
    readPanel(*p);
    Names unsorted = names();
    EXPECT_EQ(unsorted[0], "..");
    // The order in which the file system returns names can't be predicted. Both lists are
    // therefore sorted the same way, leaving out the leading "..", and compared as sets: no name
    // lost, none doubled.
    std::sort(unsorted.begin() + 1, unsorted.end(), [](const std::string& a, const std::string& b) {
        return Estring::compare(a.c_str(), b.c_str()) < 0;
    });
    std::sort(sorted.begin() + 1, sorted.end(), [](const std::string& a, const std::string& b) {
        return Estring::compare(a.c_str(), b.c_str()) < 0;
    });
    EXPECT_EQ(unsorted, sorted);
}

TEST_F(ReadPanelTest, TagsSurviveARereadOfTheSameDirectory)
{
    tree.file("keep", 10);
    tree.file("grow", 10);
    tree.file("gone", 10);
    tree.file("plain", 10);
    p->sortOrder = SORT_RSIZE;   // the look-up must not depend on the panel's order
    read(tree.system);
    for (const char* n : {"keep", "grow", "gone"}) {
        entry(n)->tagged = 1;
        // Marks and totals are set together by hand, since setTag isn't used here.
        ++p->taggedCount;
        p->taggedBytes += 10;
    }
    entry("plain")->previouslyTagged = 1;
    std::filesystem::remove(tree.host / "gone");
    // Written again with 1000 bytes while tagged, so the total must come from the new size, not be
    // carried over.
    tree.file("grow", 1000);

    readPanel(*p);
    EXPECT_EQ(p->taggedCount, 2);
    // 10 for keep and 1000 for grow; the 10 bytes of the deleted file are gone along with its tag.
    EXPECT_EQ(p->taggedBytes, 1010u);
    EXPECT_EQ(entry("keep")->tagged, 1);
    EXPECT_EQ(entry("grow")->tagged, 1);
    EXPECT_EQ(entry("plain")->tagged, 0);
    EXPECT_EQ(entry("plain")->previouslyTagged, 1);
    EXPECT_EQ(entry("gone"), nullptr);

    tree.dir("other");
    // The same name and size in another directory must not inherit the tag.
    tree.file("other/keep", 10);
    p->setPath(tree.sysPath("other").c_str());   // listedPath stays: another directory
    readPanel(*p);
    EXPECT_EQ(p->taggedCount, 0);
    EXPECT_EQ(p->taggedBytes, 0u);
    EXPECT_EQ(entry("keep")->tagged, 0);
}

TEST_F(ReadPanelTest, LargeDirectoryIsReadCompletely)
{
    for (int i = 0; i < 5000; ++i)
        tree.file("n" + std::to_string(i));
    read(tree.system);
    EXPECT_EQ(p->count, 5001);
    // 5000 files and the parent entry need 5001 places; 4096 is too small, so the capacity is the
    // next power of two.
    EXPECT_EQ(p->capacity, 8192);
}

TEST_F(ReadPanelTest, FilterAppliesToFilesOnly)
{
    tree.file("a.c");
    tree.file("b.h");
    tree.dir("d.x");
    // Panel 0 is the left one, so this filter applies. The directory d.x doesn't match *.c and is
    // listed all the same.
    config().LeftFilter = "*.c";
    read(tree.system);
    EXPECT_EQ(names(), (Names{"..", "d.x", "a.c"}));
}

TEST_F(ReadPanelTest, CaseFilterConvertsNames)
{
    tree.file("README.TXT");
    tree.dir("Src");
    read(tree.system);
    ASSERT_NE(p->fsName[0], 0);
    EXPECT_NE(entry("README.TXT"), nullptr);
    // The list is built from the file system name that the first read stored, so that read must
    // come first and must have found a name. Lower case shows that the comparison ignores case,
    // and the leading xyz that later items are looked at too.
    config().CaseFilter = Estring("xyz,") + Estring(p->fsName).lower();
    readPanel(*p);
    // Files turn to lower case and directories to upper case, so the two kinds remain easy to tell
    // apart.
    EXPECT_EQ(names(), (Names{"..", "SRC", "readme.txt"}));
}

TEST_F(ReadPanelTest, MissingDirectoryClimbsToAParent)
{
    tree.dir("a/b/c");
    read(tree.sysPath("a/b/c"));
    // Two levels vanish, so the climb must go past b as well before it finds a directory that
    // exists. A successful climb leaves no read error.
    std::filesystem::remove_all(tree.host / "a" / "b");
    readPanel(*p);
    EXPECT_EQ(std::string(p->path), tree.sysPath("a"));
    EXPECT_EQ(p->readError, 0u);
    EXPECT_EQ(names(), Names{".."});
}

TEST_F(ReadPanelTest, CursorFollowsTheRememberedName)
{
    for (int i = 0; i < 30; ++i)
        tree.file("f" + std::to_string(100 + i));
    read(tree.system);
    ASSERT_TRUE(findName(*p, "F125"));   // case-insensitive
    EXPECT_EQ(p->current()->name, std::string("f125"));
    // f125 is the 26th of the files, index 25, and the parent entry moves it to 26. That is beyond
    // ten rows, so the page must scroll to keep the cursor on it.
    EXPECT_EQ(p->top + p->cursorRow, 26);
    EXPECT_LT(p->cursorRow, p->pageSize);
    // Sorts ahead of the others and moves f125 down by one, so a cursor kept by index would now
    // rest on f124.
    tree.file("f099");
    readPanel(*p);
    EXPECT_EQ(p->current()->name, std::string("f125"));
    EXPECT_FALSE(findName(*p, "nothing"));
}

TEST_F(ReadPanelTest, GoParentPutsCursorOnTheDirectoryLeft)
{
    for (int i = 0; i < 25; ++i)
        tree.dir("d" + std::to_string(10 + i));
    read(tree.sysPath("d30"));
    goParent(*p);
    EXPECT_EQ(std::string(p->path), tree.system);
    ASSERT_NE(p->current(), nullptr);
    EXPECT_STREQ(p->current()->name, "d30");
    // d30 has index 21, counting the parent entry, and so doesn't fit the first ten rows.
    EXPECT_EQ(p->cursorRow, p->pageSize - 1);   // beyond the first page: last row

    p->setPath("C:\\");
    // A root has no parent, and the call must leave the path as it is.
    goParent(*p);
    EXPECT_STREQ(p->path, "C:\\");
}

TEST_F(ReadPanelTest, PanelThatIsOffDefersTheRead)
{
    tree.file("x");
    p->showing = false;
    read(tree.system);
    // The flag records that a read is owed. Once the panel shows again, the next readPanel does it
    // and clears the flag: the parent entry and x make two.
    EXPECT_TRUE(p->readDeferred);
    EXPECT_EQ(p->count, 0);
    p->showing = true;
    readPanel(*p);
    EXPECT_FALSE(p->readDeferred);
    EXPECT_EQ(p->count, 2);
}

// A stand-in archive reached only through the listing interface.
struct FakeArchive : ListingSource {
    std::string file;
    std::vector<std::string> members;
    size_t nextMember = 0;
    int* released = nullptr;

    FakeArchive(std::string f, std::vector<std::string> m, int* r) : file(std::move(f)), members(std::move(m)), released(r) {}
    // Counts through a pointer into the test, so the release can still be checked after the object
    // is gone.
    ~FakeArchive() override { ++*released; }
    unsigned first(const char* dir, uint32_t, DirEntry** out) override
    {
        // An empty dir is the archive's top level, the one level this source can list; a request
        // for another ends with the reported code.
        if (*dir)
            return ListingSource::reported;
        // Member 0 stands for the parent entry, which is made below, so next begins with member 1.
        nextMember = 1;
        *out = makeDotDotEntry();
        return 0;
    }
    unsigned next(DirEntry** out) override
    {
        if (nextMember >= members.size())
            return 18;
        const std::string& n = members[nextMember++];
        *out = allocateDirEntry(n.c_str());
        if (n == "sub")
            (*out)->attributes = 0x10;
        return 0;
    }
    void displayPath(Estring& out) const override { out = file.c_str(); }
    const char* sourceFile() const override { return file.c_str(); }
    ListingSource* outerSource() const override { return nullptr; }
    void totals(uint64_t& size, uint64_t& packed) const override { size = packed = 0; }
    void typeName(Estring& out) const override { out = "FAKE"; }
};

TEST_F(ReadPanelTest, ArchiveIsListedThroughItsHooksAndLeftWhenThePathLeavesIt)
{
    // A real file of that name is needed for the end of the test, where the directory around it is
    // listed.
    tree.file("pack.zip", 10);
    int releasedCount = 0;
    FakeArchive* fa = new FakeArchive(tree.sysPath("pack.zip"), {"..", "inner.txt", "sub"}, &releasedCount);

    // Attached before the read and not deleted by the test. The panel keeps it while the path is
    // the archive's own file and destroys it once when the path moves outside.
    p->archive = fa;
    read(tree.sysPath("pack.zip"));
    EXPECT_EQ(names(), (Names{"..", "sub", "inner.txt"}));
    EXPECT_EQ(p->archive, fa);

    read(tree.system);
    EXPECT_EQ(p->archive, nullptr);
    EXPECT_EQ(releasedCount, 1);
    EXPECT_NE(entry("pack.zip"), nullptr);
}

// A clock whose time moves only when the test says: each wait of the worker
// ends when the test lets that much time pass, or when the event is posted.
class ManualClock : public DirReadProgressClock {
public:
    unsigned waitFor(EventSem& event, int32_t ms) override
    {
        std::unique_lock<std::mutex> hold(lock);
        // Counting the wait and fixing its end happen under one hold of the lock. A test that has
        // seen waitsReach(n) can therefore pass time and be sure that it counts towards wait n.
        ++waits;
        changed.notify_all();
        const int64_t until = now + ms;
        for (;;) {
            if (now >= until)
                return sys::ERROR_TIMEOUT;
            // The lock is let go during the short real wait; otherwise pass could not move the
            // time. A change is noticed within about 5 ms, which is why pass needs no
            // notification.
            hold.unlock();
            const bool posted = event.wait(5) == 0;
            hold.lock();
            if (posted)
                return 0;
        }
    }
    void pass(int32_t ms)
    {
        std::lock_guard<std::mutex> hold(lock);
        now += ms;
    }
    // Until the worker has begun its n-th wait (false after 5 s).
    bool waitsReach(int n)
    {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, std::chrono::seconds(5), [&] { return waits >= n; });
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    int64_t now = 0;
    int waits = 0;
};

TEST(DirReadProgress, QuickReadShowsNothingSlowReadShowsTheCount)
{
    // Static, so that the lambdas below can reach them without a capture. They are set to zero
    // separately, because static values would survive a repeated run.
    static int opens, updates, closes;
    static int32_t lastCount;
    opens = updates = closes = 0;
    DirReadProgressDraw saved = dirReadProgressDraw;
    dirReadProgressDraw.open = [] { ++opens; };
    dirReadProgressDraw.update = [](char, int32_t n) { ++updates; lastCount = n; };
    dirReadProgressDraw.close = [] { ++closes; };

    int32_t count = 0;
    {
        // Declared before the progress object, so it is destroyed after it.
        ManualClock clock;
        setDirReadProgressClockForTest(&clock);
        DirReadProgress quick(&count);
        ASSERT_TRUE(clock.waitsReach(1));
        // One millisecond short of the delay, so the worker's wait can't run out before stop ends
        // it.
        clock.pass(DirReadProgress::delayMs - 1);  // done just before the window is due
        quick.stop();
        EXPECT_FALSE(quick.shown());
    }
    EXPECT_EQ(opens, 0);

    {
        ManualClock clock;
        setDirReadProgressClockForTest(&clock);
        DirReadProgress slow(&count);
        storeReadCount(&count, 1234);
        ASSERT_TRUE(clock.waitsReach(1));
        clock.pass(DirReadProgress::delayMs);
        // The worker begins its second wait after drawing, so reaching it means the counters may
        // now be read.
        ASSERT_TRUE(clock.waitsReach(2));  // shown once, waiting for the next step
        EXPECT_EQ(opens, 1);
        EXPECT_EQ(updates, 1);
        // One more step brings a second update, while the window stays the one already opened.
        clock.pass(DirReadProgress::stepMs);
        ASSERT_TRUE(clock.waitsReach(3));
        EXPECT_EQ(updates, 2);
        slow.stop();
        EXPECT_TRUE(slow.shown());
    }
    setDirReadProgressClockForTest(nullptr);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(lastCount, 1234);
    // One window was opened and one closed; the quick read added to neither.
    EXPECT_EQ(closes, 1);
    dirReadProgressDraw = saved;
}

// One worker serves every read: a read begun while an earlier one shows its
// window (an archive opened during a directory read) closes that window and
// is timed afresh.
TEST(DirReadProgress, ANewReadClosesTheWindowOfTheOneBefore)
{
    static int opens, closes;
    opens = closes = 0;
    DirReadProgressDraw saved = dirReadProgressDraw;
    dirReadProgressDraw.open = [] { ++opens; };
    dirReadProgressDraw.update = [](char, int32_t) {};
    dirReadProgressDraw.close = [] { ++closes; };
    int32_t outerCount = 0, innerCount = 0;
    {
        ManualClock clock;
        setDirReadProgressClockForTest(&clock);
        DirReadProgress outer(&outerCount);
        ASSERT_TRUE(clock.waitsReach(1));
        clock.pass(DirReadProgress::delayMs);
        ASSERT_TRUE(clock.waitsReach(2));
        EXPECT_EQ(opens, 1);
        // Begins while the outer window is up and the worker is in its second wait. The worker
        // closes that window before it starts the third wait, this time for the inner read.
        DirReadProgress inner(&innerCount);
        ASSERT_TRUE(clock.waitsReach(3)) << "the inner read is timed";
        EXPECT_EQ(closes, 1);
        inner.stop();
        outer.stop();
        // No time passed for the inner read, so it had nothing to show. The outer one still
        // reports that it was shown, although its window closed early, and stopping it must not
        // close a second time.
        EXPECT_FALSE(inner.shown());
        EXPECT_TRUE(outer.shown());
    }
    setDirReadProgressClockForTest(nullptr);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(closes, 1);
    dirReadProgressDraw = saved;
}

}  // namespace
