/*
 * Exercises the tagging of panel entries, one at a time, over the whole panel, by a pattern typed
 * in a dialog, and by restoring earlier tags. The fixture fills the left panel with a fixed list,
 * and the tests address entries by their position in it. Results are read back as a comma-joined
 * list of tagged names, while the panel's running count and byte total are compared with a fresh
 * recount. Dialog tests must queue their keys with play before calling selectGroup, since that
 * call runs the dialog to its end. Some tests also make a window, to see that tagging redraws the
 * affected line.
 */
#include "panels/panel_tags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../dialogs/dialog_fixture.h"
#include "panels/panel_display.h"
#include "panels/read_panel.h"
#include "screen/window.h"
#include "foundation/config.h"
#include "shell/startup.h"

namespace {

// No date or time is set, since nothing here compares them. Appending the entry to a panel hands
// it over.
DirEntry* entry(const char* name, uint64_t size, uint16_t attributes = 0x20) {
    DirEntry* e = allocateDirEntry(name);
    e->size = size;
    e->attributes = attributes;
    e->sortGroup = sortGroupOf(attributes);
    return e;
}

class PanelTags : public DialogTest {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so the panels exist within its
        // lifetime.
        DialogTest::SetUp();
        config().panelRows = computePanelRows(25, true);
        allocatePanels();
        for (int s = 0; s < 2; ++s) {
            panels[s].side = static_cast<uint8_t>(s);
            panels[s].showing = true;
            panels[s].setPath("C:\\WORK");
        }
        activeSide() = 0;
        // The pattern is a global that an accepted dialog overwrites, so it must be reset for the
        // tests that rely on the star being proposed.
        groupPattern() = "*";
        PanelState& p = left();
        // Nothing sorts the panel, so the append order fixes the indexes used below: 0 is "..", 1
        // src, 2 main.c, 3 util.c, 4 notes.txt, 5 and 6 the two system names.
        appendEntry(p, makeDotDotEntry());
        appendEntry(p, entry("src", 0, 0x10));
        appendEntry(p, entry("main.c", 100));
        appendEntry(p, entry("util.c", 20));
        appendEntry(p, entry("notes.txt", 3));
        appendEntry(p, entry("EA DATA. SF", 7));
        appendEntry(p, entry("DESCRIPT.ION", 9));
    }
    void TearDown() override {
        for (int s = 0; s < 2; ++s) destroyPanelWindow(panels[s]);
        releasePanels();
        DialogTest::TearDown();
    }
    PanelState& left() { return panels[0]; }
    std::string taggedNames() {
        std::string out;
        for (int i = 0; i < left().count; ++i)
            if (left().entries[i]->tagged) out += std::string(out.empty() ? "" : ",") + left().entries[i]->name;
        return out;
    }
    // The totals agree with the entries' marks.
    void expectTotals() {
        // Counts again from the marks, so an update that changes a mark without its totals, or
        // counts one twice, is noticed.
        int count = 0;
        uint64_t bytes = 0;
        for (int i = 0; i < left().count; ++i)
            if (left().entries[i]->tagged) {
                ++count;
                bytes += left().entries[i]->size;
            }
        EXPECT_EQ(left().taggedCount, count);
        EXPECT_EQ(left().taggedBytes, bytes);
    }
    void tagAllFiles() {
        // The ".." entry refuses the tag, so this ends with six tagged entries: the directory,
        // three files and both system names.
        for (int i = 0; i < left().count; ++i) setTag(left(), i, 1);
    }
};

// (80 - 34) / 2 centres the frame at column 23, and one more steps inside it, to 24. The inside is
// 32 columns wide, which is why the tests read up to this plus 31.
constexpr int kDialogLeft = (80 - 34) / 2 + 1;  // first client column
constexpr int kDialogTop = 8;                   // first client row

}  // namespace

TEST_F(PanelTags, SetTagTagsUntagsAndTogglesOneEntry) {
    PanelState& p = left();
    setTag(p, 2, 1);
    setTag(p, 2, 1);  // already tagged: nothing moves
    EXPECT_EQ(p.taggedCount, 1);
    EXPECT_EQ(p.taggedBytes, 100u);
    // Zero toggles, a positive value tags, and 255 or -1 untags. Here util.c was untagged and so
    // becomes tagged.
    setTag(p, 3, 0);
    EXPECT_EQ(taggedNames(), "main.c,util.c");
    setTag(p, 2, 0);
    setTag(p, 3, 255);
    EXPECT_EQ(taggedNames(), "");
    // Neither the parent entry nor an index outside the list may be tagged, and such calls must
    // leave the totals alone.
    setTag(p, 0, 1);     // ".."
    setTag(p, 0, 0);
    setTag(p, -1, 1);
    setTag(p, p.count, 1);
    EXPECT_EQ(p.taggedCount, 0);
    setTag(p, 1, 1);     // a directory by itself may be tagged
    EXPECT_EQ(taggedNames(), "src");
    expectTotals();

    for (uint8_t style : {uint8_t(STYLE_TREE)}) {
        p.style = style;
        setTag(p, 2, 1);
        // The 1 is src, tagged above; the call for main.c was refused.
        EXPECT_EQ(p.taggedCount, 1) << "tree style";
    }
    // Back to the full style, so that the refusal below can come from the panel type alone.
    p.style = STYLE_FULL;
    p.panelType = PANEL_INFO;
    setTag(p, 2, 1);
    EXPECT_EQ(p.taggedCount, 1) << "info panel";
}

TEST_F(PanelTags, SetTagRedrawsTheLineOnThePageInTheTaggedColour) {
    PanelState& p = left();
    makePanelWindow(p);
    redrawPanel(p);
    // With the top at 0, an entry stands one row below its index because row 0 is the frame:
    // main.c, index 2, is on row 3.
    EXPECT_EQ(videoBuffer().at(3, 2).attr, colour(COLOUR_PANEL));
    setTag(p, 2, 1);
    EXPECT_EQ(videoBuffer().at(3, 2).attr, colour(COLOUR_TAGGED));
    EXPECT_EQ(screenText(1, 3, 6, 3), "main.c");
    setTag(p, 2, -1);
    EXPECT_EQ(videoBuffer().at(3, 2).attr, colour(COLOUR_PANEL));

    // Off the page: nothing drawn there.
    p.top = 3;
    p.cursorRow = 0;
    redrawPanel(p);
    const std::string before = screenText(0, 0, 39, 5);
    setTag(p, 2, 1);
    EXPECT_EQ(screenText(0, 0, 39, 5), before);
    EXPECT_EQ(p.taggedCount, 1);
}

TEST_F(PanelTags, SelectAllSkipsDotDotSystemNamesAndDirectoriesByTagDirs) {
    struct Case {
        uint8_t tagDirs;
        uint16_t shift;
        const char* want;
    };
    // Shift reverses TagDirs, so src is taken when exactly one of the two is set. The system names
    // stay out in the four cases.
    const Case cases[] = {
        {0, 0, "main.c,util.c,notes.txt"},
        {0, sys::SHIFT_LEFT, "src,main.c,util.c,notes.txt"},
        {1, 0, "src,main.c,util.c,notes.txt"},
        {1, sys::SHIFT_LEFT, "main.c,util.c,notes.txt"},
    };
    for (const Case& c : cases) {
        config().TagDirs = c.tagDirs;
        // Clears what the case before left tagged, the directory included, so that each result
        // stands by itself.
        selectAll(left(), 255, 0);
        EXPECT_EQ(taggedNames(), "");
        selectAll(left(), 1, c.shift);
        EXPECT_EQ(taggedNames(), c.want) << "TagDirs " << int(c.tagDirs) << " shift " << c.shift;
        expectTotals();
    }
}

TEST_F(PanelTags, UnselectAllReachesSystemNamesAndDirectories) {
    // Built with setTag because selectAll would pass over the system names, and those are what the
    // unselect has to reach.
    tagAllFiles();
    EXPECT_EQ(taggedNames(), "src,main.c,util.c,notes.txt,EA DATA. SF,DESCRIPT.ION");
    selectAll(left(), 255, 0);
    EXPECT_EQ(taggedNames(), "");
    expectTotals();
}

TEST_F(PanelTags, InvertFlipsFilesAndLeavesSystemNamesAlone) {
    setTag(left(), 2, 1);
    setTag(left(), 5, 1);  // EA DATA. SF tagged by hand stays tagged
    // Zero flips: main.c goes off, util.c and notes.txt come on. DESCRIPT.ION stays untagged for
    // the same reason the other system name stays tagged.
    selectAll(left(), 0, 0);
    EXPECT_EQ(taggedNames(), "util.c,notes.txt,EA DATA. SF");
    expectTotals();
    left().showing = false;  // a panel that is off is left alone
    selectAll(left(), 0, 0);
    EXPECT_EQ(taggedNames(), "util.c,notes.txt,EA DATA. SF");
}

TEST_F(PanelTags, SelectGroupTagsTheMatchingFilesAndKeepsThePattern) {
    std::string title;
    play(text("*.c") + keys({KEY_ENTER}), [&](int n) {
        // Step 0 is seen before the first key is taken, so the field still shows the proposed
        // star. The typed text then replaces it; otherwise the pattern kept below would be longer
        // than *.c.
        if (n == 0) title = screenText(kDialogLeft, kDialogTop, kDialogLeft + 31, kDialogTop + 2);
    });
    EXPECT_TRUE(selectGroup(left(), 1, 0));
    EXPECT_EQ(title,
              " Select the files               \n"
              " *                             \u2193\n"
              "                     Alt-D=Dirs ");
    EXPECT_EQ(taggedNames(), "main.c,util.c");
    EXPECT_STREQ(groupPattern().c_str(), "*.c");
    expectTotals();
    // The accepted pattern is also entered in the field's history, once.
    ASSERT_NE(fieldHistory(4), nullptr);
    EXPECT_EQ(fieldHistory(4)->count, 1);

    // The next dialog proposes the kept pattern; Enter takes it as it stands.
    selectAll(left(), 255, 0);
    play(keys({KEY_ENTER}));
    EXPECT_TRUE(selectGroup(left(), 1, 0));
    EXPECT_EQ(taggedNames(), "main.c,util.c");
}

TEST_F(PanelTags, SelectGroupWithStarSkipsSystemNamesButUnselectReachesThem) {
    play(keys({KEY_ENTER}));
    EXPECT_TRUE(selectGroup(left(), 1, 0));
    EXPECT_EQ(taggedNames(), "main.c,util.c,notes.txt");

    tagAllFiles();
    std::string title;
    play(keys({KEY_ENTER}), [&](int) { title = screenText(kDialogLeft, kDialogTop, kDialogLeft + 31, kDialogTop); });
    EXPECT_TRUE(selectGroup(left(), 255, 0));
    // Unselecting includes directories from the start, and the title says so, whereas the
    // selection above left src out.
    EXPECT_EQ(title, " Unselect the files/directories ");
    EXPECT_EQ(taggedNames(), "");
    expectTotals();
}

TEST_F(PanelTags, SelectGroupDirectoriesByTagDirsShiftAndAltD) {
    struct Case {
        uint8_t tagDirs;
        uint16_t shift;
        bool altD;
        const char* want;
    };
    // TagDirs, either Shift key and Alt-D each reverse the choice. With TagDirs 1, Alt-D turns
    // directories off again, and src drops out.
    const Case cases[] = {
        {0, 0, false, "main.c,util.c,notes.txt"},
        {0, sys::SHIFT_RIGHT, false, "src,main.c,util.c,notes.txt"},
        {1, 0, false, "src,main.c,util.c,notes.txt"},
        {0, 0, true, "src,main.c,util.c,notes.txt"},
        {1, 0, true, "main.c,util.c,notes.txt"},
    };
    for (const Case& c : cases) {
        config().TagDirs = c.tagDirs;
        selectAll(left(), 255, 0);
        // Stays empty without Alt-D, so Enter alone accepts the proposed star.
        std::vector<Step> script;
        if (c.altD) script.push_back(alt('d'));
        play(script + keys({KEY_ENTER}));
        EXPECT_TRUE(selectGroup(left(), 1, c.shift));
        EXPECT_EQ(taggedNames(), c.want) << "TagDirs " << int(c.tagDirs) << " shift " << c.shift << " Alt-D " << c.altD;
    }
}

TEST_F(PanelTags, AltDChangesTheTitleAndUnselectCanLeaveDirectories) {
    tagAllFiles();
    std::string title;
    play(std::vector<Step>{alt('d')} + keys({KEY_ENTER}),
         [&](int n) {
             // Step 1 is after Alt-D and before Enter, the moment at which the changed title can
             // be seen.
             if (n == 1) title = screenText(kDialogLeft, kDialogTop, kDialogLeft + 31, kDialogTop);
         });
    EXPECT_TRUE(selectGroup(left(), -1, 0));
    EXPECT_EQ(title, " Unselect the files             ");
    // The system names were cleared along with the files; the directory alone kept its tag.
    EXPECT_EQ(taggedNames(), "src");
}

TEST_F(PanelTags, SelectGroupEscChangesNothing) {
    groupPattern() = "*.txt";
    // Text is typed before Esc to show that it reaches neither the pattern nor the history.
    play(text("*.c") + keys({KEY_ESC}));
    EXPECT_FALSE(selectGroup(left(), 1, 0));
    EXPECT_EQ(taggedNames(), "");
    EXPECT_STREQ(groupPattern().c_str(), "*.txt");
    EXPECT_EQ(fieldHistory(4)->count, 0);

    left().style = STYLE_TREE;  // no dialog at all
    play(keys({KEY_ENTER}));
    EXPECT_FALSE(selectGroup(left(), 1, 0));
    // The queued Enter is still there, which proves that the tree style returned before a key was
    // read.
    EXPECT_EQ(source_->remaining(), 1u);
}

TEST_F(PanelTags, SelectGroupTakesFilterExpressions) {
    // Both conditions must hold. main.c with 100 bytes and util.c with 20 pass; notes.txt fails on
    // size and on name, and the system names with 7 and 9 bytes fail on size.
    play(text("%size>10 & !*.txt") + keys({KEY_ENTER}));
    EXPECT_TRUE(selectGroup(left(), 1, 0));
    EXPECT_EQ(taggedNames(), "main.c,util.c");
}

TEST_F(PanelTags, RestoreSelectionGivesBackTheClearedTags) {
    PanelState& p = left();
    makePanelWindow(p);
    setTag(p, 2, 1);
    setTag(p, 4, 1);
    // Records the present tags as the state to return to: main.c and notes.txt.
    for (int i = 0; i < p.count; ++i) p.entries[i]->previouslyTagged = p.entries[i]->tagged;
    setTag(p, 2, -1);  // a copy untagged both
    setTag(p, 4, -1);
    setTag(p, 3, 1);   // tagged since: not tagged before, so cleared again
    // Works in both directions, tagging what the record has and clearing what it lacks, so util.c
    // loses its newer tag. A second call finds both states equal and changes nothing.
    restoreSelection(p);
    EXPECT_EQ(taggedNames(), "main.c,notes.txt");
    expectTotals();
    EXPECT_EQ(videoBuffer().at(3, 2).attr, colour(COLOUR_TAGGED));
    restoreSelection(p);  // nothing left to do
    EXPECT_EQ(taggedNames(), "main.c,notes.txt");
    expectTotals();
}

TEST_F(PanelTags, SystemNamesIgnoreCase) {
    // Only case is ignored. The names must otherwise match in full, so the second list fails on a
    // letter too few, a missing blank, an extra digit and an empty name.
    for (const char* n : {"descript.ion", "DESCRIPT.ION", "ea data. sf", "WP ROOT. SF", "wp root. sf"})
        EXPECT_TRUE(isSystemName(n)) << n;
    for (const char* n : {"descript.io", "EA DATA.SF", "WP ROOT. SF2", ""}) EXPECT_FALSE(isSystemName(n)) << n;
}
