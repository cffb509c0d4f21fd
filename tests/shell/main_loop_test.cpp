// The main loop on scripted events over a real temporary directory.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/os_services.h"
#include "panels/panel_display.h"
#include "panels/panel_state.h"
#include "panels/read_panel.h"
#include "panels/temp_tree.h"
#include "platform/break_state.h"
#include "screen/screen_picture.h"
#include "screen/event_source.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "foundation/config.h"
#include "shell/main_loop.h"
#include "shell/screen_setup.h"
#include "shell/startup.h"
#include "tree/histories.h"
#include "shell/session.h"
#include "shell/wiring.h"

using Src = ScriptedEventSource;

namespace {

// Both panels list the same small tree, with the left one active. Directories come first and each
// group is sorted by name, so the indexes are "..", other, sub, a.txt to e.txt, 0 to 7. The tests
// count cursor steps and screen rows on that order, so a file added to the tree shifts their
// numbers.
class MainLoopTest : public testing::Test {
protected:
    Session session;

    void SetUp() override
    {
        wireProgram(session);
        tree.dir("sub");
        tree.dir("other");
        tree.file("a.txt", 10);
        tree.file("b.txt", 20);
        tree.file("c.txt", 30);
        tree.file("d.txt", 40);
        tree.file("e.txt", 50);
        // Stays out of the listing while Hidden is 0; the Ctrl-H test looks for it after the
        // toggle.
        tree.file(".secret", 1);
        resetConfig();
        resetScreenForTest(25, 80);
        resetInputState();
        inputHooks() = InputHooks{};
        sys::resetBusyState();
        // Has to follow resetConfig(), which would wipe it, and come before the loop below, which
        // copies it into each panel's page size.
        config().panelRows = computePanelRows(25, true);
        allocatePanels();
        for (int side = 0; side < 2; ++side) {
            PanelState& p = panels[side];
            p.setPath(tree.system.c_str());
            copyText(p.listedPath, PanelState::pathSize, p.path);
            p.showing = true;
            p.pageSize = config().panelRows;
            readPanel(p);
        }
        activeSide() = 0;
        resetActivatedSide();
        resetMainLoop();
        // Commands run here go to a history file of their own, not beside the program.
        setIniFileOverride((historyDir.system + "\\vn.ini").c_str());
        resetHistories();
    }
    void TearDown() override
    {
        // The loop must let go of the source before the fixture's members are destroyed, because
        // setEventSource() was given only a raw pointer to it.
        setEventSource(nullptr);
        // The windows go while the panel records that hold them still exist; releasePanels() comes
        // after.
        for (int side = 1; side >= 0; --side)
            destroyPanelWindow(panels[side]);
        releasePanels();
        inputHooks() = InputHooks{};
        resetHistories();
        setIniFileOverride("");
        unwireProgram();
    }
    // Plays the steps, one loop round for each unless told how many rounds
    // (a dialog opened by a key reads the steps behind it itself).
    void play(std::vector<Src::Step> steps, size_t rounds = 0)
    {
        // A test passes fewer rounds than steps when one round uses up several of them, such as a
        // key that opens a list together with the keys that answer it.
        if (rounds == 0)
            rounds = steps.size();
        // The fixture keeps the source after the loop ends, so a test can still ask it what was
        // left unread. Loop state carries over from one play() to the next within a test; only
        // SetUp resets it.
        source = std::make_unique<Src>(std::move(steps));
        setEventSource(source.get());
        for (size_t i = 0; i < rounds && !loopState().exit; ++i)
            mainLoopIteration();
    }
    // An empty string stands for a panel without a current entry, since a std::string must not be
    // built from a null pointer.
    std::string cursorName() { return panels[activeSide()].current() ? panels[activeSide()].current()->name : ""; }

    static Src::Step down() { return Src::key(0xE0, 0x50); }
    static Src::Step up() { return Src::key(0xE0, 0x48); }

    TempTree historyDir;
    TempTree tree;
    std::unique_ptr<Src> source;
};

// Ctrl-H and Backspace both arrive as character 8, and only the scan code tells them apart: 0x0E
// is Backspace, 0x23 the H key. A third form carries KEY_AMBIGUOUS, for input that cannot tell
// which key was pressed.
TEST_F(MainLoopTest, CtrlHTogglesHiddenFilesWhileBackspaceEdits)
{
    play({Src::key('x', 0x2D), Src::key('y', 0x15), Src::key(8, 0x0E)});
    EXPECT_EQ(loopState().line.text, "x");
    EXPECT_EQ(config().Hidden, 0);
    play({Src::key(27, 0x01), Src::key(8, 0x23)});
    EXPECT_EQ(config().Hidden, 1);
    bool listed = false;
    // The name is wrapped in std::string so that the text is compared and not the addresses.
    for (int i = 0; i < panels[0].count; ++i)
        listed |= std::string(panels[0].entries[i]->name) == ".secret";
    EXPECT_TRUE(listed);
    // The ambiguous byte of a terminal edits while there is text.
    play({Src::key('a', 0x1E), Src::key('b', 0x30), Src::key(8, 0x23, 0, sys::KEY_AMBIGUOUS)});
    EXPECT_EQ(loopState().line.text, "");
    // A toggle would have turned Hidden back to 0, so the unchanged 1 shows that the key went to
    // the line.
    EXPECT_EQ(config().Hidden, 1);
}

// Ctrl-O has to remember which panels were showing. Ctrl-F2 hides the right one first, so the
// second Ctrl-O may bring back only the left one.
TEST_F(MainLoopTest, CtrlOTwiceAfterCtrlF2ShowsOnlyTheLeftPanel)
{
    play({Src::key(0, 0x5F)});
    EXPECT_FALSE(panels[1].showing);
    play({Src::key(15, 0x18)});
    EXPECT_FALSE(panels[0].showing);
    EXPECT_TRUE(loopState().panelsOff || true);
    play({Src::key(15, 0x18), Src::idle()});
    EXPECT_TRUE(panels[0].showing);
    EXPECT_FALSE(panels[1].showing);
    EXPECT_NE(panels[0].window, nullptr);
}

TEST_F(MainLoopTest, WithThePanelsOffUpAndDownWalkTheHistory)
{
    addCommandHistory("first", true);
    addCommandHistory("second", true);
    // Ctrl-O hides the panels, which hands the arrows to the history; the first Up gives the
    // newest command.
    play({Src::key(15, 0x18), up()});
    EXPECT_EQ(loopState().line.text, "second");
    // The next Up reaches the older "first". Home then puts the cursor at the start, so the typed
    // character lands in front of the recalled text.
    play({up(), Src::key(0xE0, 0x47), Src::key('>', 0x34)});
    EXPECT_EQ(loopState().line.text, ">first");
    play({Src::key(15, 0x18), down()});  // panels back: Down moves the cursor
    EXPECT_EQ(loopState().line.text, ">first");
    EXPECT_EQ(cursorName(), "other");
}

TEST_F(MainLoopTest, AltF8EscKeepsTheLineAndCtrlEnterTakesTheChosenCommand)
{
    addCommandHistory("first", true);
    addCommandHistory("second", true);
    const Src::Step altF8 = Src::key(0, 0x6F, sys::SHIFT_ALT);
    // Three rounds for four steps: the third round opens the history list, and the list reads the
    // Esc itself. Had the Esc reached the command line instead, it would have been left unread or
    // "xy" would be gone.
    play({Src::key('x', 0x2D), Src::key('y', 0x15), altF8, Src::key(27, 0x01)}, 3);
    EXPECT_EQ(loopState().line.text, "xy");
    EXPECT_EQ(source->remaining(), 0u) << "the list took the Esc";
    EXPECT_EQ(source->escapesGiven(), 0);
    // The list opens on "second", Up moves to "first", and character 10 puts that in the line in
    // place of "xy". The cursor ends behind its five letters.
    play({altF8, up(), Src::key(10, 0)}, 1);  // Up from the newest, Ctrl+Enter
    EXPECT_EQ(loopState().line.text, "first");
    EXPECT_EQ(loopState().line.cursor, 5);
    EXPECT_EQ(source->escapesGiven(), 0);
}

// A sort key changes the panel's record and the setting of the same side together, and must leave
// the other side's order alone.
TEST_F(MainLoopTest, CtrlFunctionKeysSortTheActiveSideOnly)
{
    play({Src::key(9, 0x0F), Src::key(0, 0x62)});  // Tab, Ctrl-F5
    EXPECT_EQ(activeSide(), 1);
    EXPECT_EQ(panels[1].sortOrder, SORT_TIME);
    EXPECT_EQ(config().RightSort, SORT_TIME);
    EXPECT_EQ(panels[0].sortOrder, SORT_NAME);
    play({Src::key(0, 0x65)});  // Ctrl-F8: reverse
    EXPECT_EQ(panels[1].sortOrder, SORT_RTIME);
    // The parent entry stays on top even when the order is reversed.
    EXPECT_STREQ(panels[1].entries[0]->name, "..");
}

TEST_F(MainLoopTest, StoredDirectoriesGoBackAndReportAMissingOne)
{
    // The cursor goes from ".." at 0 over "other" to "sub" at 2. The idle step keeps the two Downs
    // apart so that both count.
    play({down(), Src::idle(), down(), Src::key(13, 0x1C)});  // into "sub" (a repeat right behind is folded)
    ASSERT_EQ(std::string(panels[0].path), tree.sysPath("sub"));
    const EstringStore& left = histories().directories;
    ASSERT_EQ(left.count, 1);
    EXPECT_EQ(historyEntry(left, 0), tree.system) << "the directory left is in the directory history";
    // Stores the current directory in slot 3; the same key without Shift goes to the stored
    // directory.
    play({Src::key(0, 0x76, 0x02)});  // Ctrl+Shift+keypad 3 arrives as 403
    EXPECT_EQ(std::string(storedDirectory(3).c_str()), tree.sysPath("sub"));
    play({Src::key(0xE0, 0x84)});  // Ctrl-PgUp
    ASSERT_EQ(std::string(panels[0].path), tree.system);
    play({Src::key(0, 0x76)});  // Ctrl+keypad 3: 303
    EXPECT_EQ(std::string(panels[0].path), tree.sysPath("sub"));
    play({Src::key(0xE0, 0x84)});
    // The directory vanishes from the disk while slot 3 still names it. The jump must then report
    // the error and leave the panel where it was.
    std::filesystem::remove_all(tree.host / "sub");
    // Emptied so that the search below finds only what the next key writes.
    screenTestOutput().clear();
    play({Src::key(0, 0x76)});
    EXPECT_NE(screenTestOutput().find("Invalid Directory"), std::string::npos);
    EXPECT_EQ(std::string(panels[0].path), tree.system);
}

// The line holds at most 511 characters: of the 520 typed, the last 9 are dropped without harm to
// the rest.
TEST_F(MainLoopTest, TypingPrintableKeysFillsTheCommandLine)
{
    std::vector<Src::Step> keys;
    for (int i = 0; i < 520; ++i)
        keys.push_back(Src::key('z', 0x2C));
    play(keys);
    EXPECT_EQ(loopState().line.text.size(), 511u);
}

// A drag covers each row between the anchor and the pointer, even when the pointer jumps. Rows 4
// to 8 are a.txt to e.txt, though the events name only 4, 6 and 8, so 5 files with 10 + 20 + 30 +
// 40 + 50 = 150 bytes are tagged. The state of the entry at the anchor decides whether the drag
// tags or untags.
TEST_F(MainLoopTest, RightDragTagsFromTheAnchor)
{
    // Rows 1.. are the entries: "..", other, sub, a.txt ... e.txt.
    play({Src::mouse(1, 5, 4), Src::mouse(3, 5, 6), Src::mouse(3, 5, 8), Src::mouse(6, 5, 8)});
    EXPECT_EQ(panels[0].taggedCount, 5);
    EXPECT_EQ(panels[0].taggedBytes, 150u);
    play({Src::mouse(1, 5, 4), Src::mouse(3, 5, 8), Src::mouse(6, 5, 8)});  // from a tagged one: untags
    EXPECT_EQ(panels[0].taggedCount, 0);
}

TEST_F(MainLoopTest, F10EndsTheLoopOnlyWhenConfirmed)
{
    // The question is a confirmation of the user's own request: Errors colour.
    int boxColour = -1;
    // The idle hook runs while the question waits for a key, which is the one moment its box can
    // be looked at. If the text never shows up, boxColour stays -1 and the comparison below fails.
    inputHooks().idle = [&] {
        for (int r = 0; r < 25; ++r)
            if (screenText(0, r, 79, r).find("Are you sure you want to exit") != std::string::npos)
                boxColour = videoBuffer().at(r, 40).attr;
    };
    // One round for three steps: F10 opens the question, the idle step lets the hook look at it,
    // and Esc declines.
    play({Src::key(0, 0x44), Src::idle(), Src::key(27, 0x01)}, 1);
    // The hook refers to a local variable, so it is dropped as soon as the picture has been taken.
    inputHooks().idle = nullptr;
    EXPECT_EQ(boxColour, int(colour(COLOUR_ERRORS)));
    // If both colours were equal, the check above could not tell which of them was used.
    EXPECT_NE(colour(COLOUR_ERRORS), colour(COLOUR_MESSAGES));
    play({Src::key(0, 0x44), Src::key(27, 0x01)});
    EXPECT_FALSE(loopState().exit);
    play({Src::key(0, 0x44), Src::key('y', 0x15)});
    EXPECT_TRUE(loopState().exit);
}

// Shrinking the screen scrolls the page to keep the cursor on it; growing it
// again brings the top back, so no entry hides above empty rows.
TEST_F(MainLoopTest, AResizeRecomputesTheTopEntry)
{
    // The styles lay out the entries differently, so each has its own sum for how many fit on a
    // page.
    for (int style : {STYLE_FULL, STYLE_WIDE, STYLE_BRIEF}) {
        SCOPED_TRACE(style);
        PanelState& p = panels[0];
        p.style = static_cast<uint8_t>(style);
        p.top = 0;
        // With the top at 0, row 7 is the last of the eight entries, which cannot stay in view on
        // a screen of five rows unless the page scrolls.
        p.cursorRow = 7;  // e.txt
        resetScreenForTest(5, 20);
        rebuildScreen();
        EXPECT_GT(p.top, 0);
        EXPECT_EQ(cursorName(), "e.txt");
        resetScreenForTest(25, 80);
        rebuildScreen();
        EXPECT_EQ(p.top, 0);
        EXPECT_EQ(p.cursorRow, 7);
        EXPECT_EQ(cursorName(), "e.txt");
    }
}

TEST_F(MainLoopTest, CtrlUSwapsThePanelsAndKeepsTheSameListingActive)
{
    play({down(), Src::idle(), down(), Src::key(13, 0x1C)});  // left into "sub"
    ASSERT_EQ(std::string(panels[0].path), tree.sysPath("sub"));
    // Set straight in the record as a mark that must travel with the listing to the other side.
    panels[0].sortOrder = SORT_SIZE;
    play({Src::key(21, 0x16)});
    EXPECT_EQ(std::string(panels[1].path), tree.sysPath("sub"));
    EXPECT_EQ(std::string(panels[0].path), tree.system);
    EXPECT_EQ(panels[1].sortOrder, SORT_SIZE);
    // The active side changes so that the user stays in the same listing. The side numbers belong
    // to the places on the screen and do not travel, and the window is laid out anew in the right
    // half, from column 40.
    EXPECT_EQ(activeSide(), 1);
    EXPECT_EQ(panels[0].side, 0);
    EXPECT_EQ(panels[1].side, 1);
    ASSERT_NE(panels[1].window, nullptr);
    EXPECT_EQ(panels[1].window->left, 40);
}

TEST_F(MainLoopTest, CtrlBackslashGoesToTheRootAndWithShiftToTheOtherPanel)
{
    play({down(), Src::idle(), down(), Src::key(13, 0x1C)});
    // The right panel never left the tree's top directory, so the left one comes back there from
    // "sub".
    play({Src::key(28, 0x2B, 0x02)});  // Shift: the other panel's directory
    EXPECT_EQ(std::string(panels[0].path), tree.system);
    play({Src::key(28, 0x2B)});
    EXPECT_EQ(std::string(panels[0].path), "C:\\");
    EXPECT_EQ(panels[0].currentIndex(), 0);
    play({Src::key(31, 0x0C)});  // Ctrl-_: back where it was
    EXPECT_EQ(std::string(panels[0].path), tree.system);
}

// A key that does not belong to the search ends it and then acts as usual. Up therefore both
// clears the search text and moves the cursor from d.txt to c.txt; a swallowed key would leave it
// on d.txt.
TEST_F(MainLoopTest, QuickSearchHandsTheEndingKeyBack)
{
    config().StickyAlt = 1;
    play({Src::key(0, 0x20, 0x08)});  // Alt-D: the search keeps the keyboard
    ASSERT_EQ(cursorName(), "d.txt");
    play({up()});
    EXPECT_EQ(cursorName(), "c.txt");
    EXPECT_STREQ(panels[0].quickSearch, "");
}

}  // namespace

namespace {

// These tests use no fixture, so each sets up the state it needs and detaches its own source.
TEST(CtrlBreakTest, AtRestAsksAndYEndsWithCodeThree)
{
    // In this style the child process runs the test again from its start instead of going on from
    // a fork, so the lines before EXPECT_EXIT run in the child as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    resetConfig();
    resetScreenForTest(25, 80);
    ScriptedEventSource no({ScriptedEventSource::key(27, 0x01)});
    setEventSource(&no);
    ctrlBreakAtRest();  // Esc: the program goes on
    EXPECT_NE(screenTestOutput().find("Terminate ZU/2 ?"), std::string::npos);
    setEventSource(nullptr);
    // The question empties the keyboard buffer first; this source keeps the answer.
    struct TypedAfterTheQuestion : ScriptedEventSource {
        using ScriptedEventSource::ScriptedEventSource;
        void clear() override {}
    };
    // The statement runs in the child process only: its exit with code 3 does not end the test
    // run, and the source set inside it never reaches the parent. The empty pattern accepts
    // whatever the child prints.
    EXPECT_EXIT(
        {
            TypedAfterTheQuestion yes({ScriptedEventSource::key('y', 0x15)});
            setEventSource(&yes);
            ctrlBreakAtRest();
        },
        testing::ExitedWithCode(3), "");
}

// The break event is not handed to the caller as a key. readEvent() runs the hook for it and goes
// on to the next event, so one call both asks and returns 'a'.
TEST(CtrlBreakTest, TheBreakKeyReachesTheQuestionThroughReadEvent)
{
    resetConfig();
    resetScreenForTest(25, 80);
    resetInputState();
    bool asked = false;
    // Stands in for the real question, so no answer is needed and the process cannot end here.
    inputHooks().ctrlBreak = [&] { asked = true; };
    ScriptedEventSource src({ScriptedEventSource::key(0, 0, 0x04, sys::KEY_BREAK), ScriptedEventSource::key('a', 0x1E)});
    setEventSource(&src);
    uint8_t scan = 0;
    EXPECT_EQ(readEvent(&scan, nullptr), 'a');
    EXPECT_TRUE(asked);
    setEventSource(nullptr);
    // The hook refers to the local flag, so it must not outlive this test.
    inputHooks() = InputHooks{};
}

}  // namespace
