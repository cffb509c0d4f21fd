// The tab records in the tabs file's text and back, and where the tab names
// go on a panel's top border.
#include <gtest/gtest.h>

#include "foundation/display_text.h"
#include "panels/panel_tabs.h"
#include "panels/panel_state.h"

namespace {

// Fills the fields a test does not vary with fixed values; the round-trip test expects the same
// style, order, filter, top and cursor row back.
PanelTab tab(const std::string& path, const std::string& cursor, std::vector<std::string> tags = {})
{
    PanelTab t;
    t.path = path;
    t.style = STYLE_BRIEF;
    t.sortOrder = 3;
    t.filter = "*.c | *.h";
    t.cursorName = cursor;
    t.top = 4;
    t.cursorRow = 2;
    t.tagged = std::move(tags);
    return t;
}

TEST(PanelTabsFile, RecordsComeBackAsTheyWereSaved)
{
    PanelTabList saved[2];
    // The tags are chosen to upset a parser of key=value lines: one contains "=", one looks like a
    // line of the file itself, and one is empty. All three must return in the same order.
    saved[1].tabs = {tab("C:\\home\\u", "a b.txt", {"x=1", "tag=y", ""}), tab("C:\\tmp", "")};
    saved[1].active = 1;
    PanelTabList read[2];
    parseTabLists(formatTabLists(saved), read);
    EXPECT_TRUE(read[0].tabs.empty()) << "a panel with one tab leaves nothing";
    ASSERT_EQ(read[1].tabs.size(), 2u);
    EXPECT_EQ(read[1].active, 1);
    const PanelTab& t = read[1].tabs[0];
    EXPECT_EQ(t.path, "C:\\home\\u");
    EXPECT_EQ(t.style, STYLE_BRIEF);
    EXPECT_EQ(t.sortOrder, 3);
    EXPECT_EQ(t.filter, "*.c | *.h");
    EXPECT_EQ(t.cursorName, "a b.txt");
    EXPECT_EQ(t.top, 4);
    EXPECT_EQ(t.cursorRow, 2);
    EXPECT_EQ(t.tagged, (std::vector<std::string>{"x=1", "tag=y", ""}));
    EXPECT_EQ(read[1].tabs[1].path, "C:\\tmp");
}

TEST(PanelTabsFile, DamagedTextGivesNoTabsOrSaneOnes)
{
    PanelTabList read[2];
    // A name with a line break cannot be kept and is left out.
    PanelTabList saved[2];
    // The file is made of lines, so a line break in a value would split its record. The cursor
    // name comes back empty and the bad tag is dropped, while the tab and its good tag survive.
    saved[0].tabs = {tab("C:\\a", "one\nline", {"bad\nname", "good"}), tab("C:\\b", "x")};
    parseTabLists(formatTabLists(saved), read);
    ASSERT_EQ(read[0].tabs.size(), 2u);
    EXPECT_EQ(read[0].tabs[0].cursorName, "");
    EXPECT_EQ(read[0].tabs[0].tagged, (std::vector<std::string>{"good"}));

    // Here left is the number of tabs expected on side 0. An active index of 7 with two tabs
    // becomes 1, the last tab. The final case has CRLF line ends and numbers out of range, and
    // keeps both tabs with their values brought into range.
    const struct {
        const char* text;
        size_t left;
        int active;
    } cases[] = {
        {"", 0, 0},
        {"garbage\npath=C:\\x\n", 0, 0},
        {"panel 0 7\ntab 1 2 0 0\npath=C:\\a\ntab 1 2 0 0\npath=C:\\b\n", 2, 1},  // active clamped
        {"panel 0 0\ntab 1 2 0 0\npath=C:\\a\ntab 1 2 0 0\n", 0, 0},              // a tab without a path
        {"panel 5 0\ntab 1 2 0 0\npath=C:\\a\ntab 1 2 0 0\npath=C:\\b\n", 0, 0},  // no such side
        {"panel 0 1\r\ntab 99 -4 -1 -1\r\npath=C:\\a\r\ntab 0 0 0 0\r\npath=C:\\b\r\n", 2, 1},
    };
    // The same lists are parsed into again and again without being cleared. The first case starts
    // with the two tabs read above and must end with none, so the parser has to replace old
    // contents.
    for (const auto& c : cases) {
        parseTabLists(c.text, read);
        ASSERT_EQ(read[0].tabs.size(), c.left) << c.text;
        EXPECT_EQ(read[0].active, c.active) << c.text;
        for (const PanelTab& t : read[0].tabs) {
            EXPECT_GE(t.style, 0);
            EXPECT_LE(t.style, static_cast<int>(STYLE_TREE));
            EXPECT_GE(t.top, 0);
            EXPECT_EQ(t.path.find('\r'), std::string::npos);
        }
    }
}

TEST(PanelTabLabels, TheActiveTitleFitsBesideTheOtherNamesAndTheRestIsCutWithAMark)
{
    PanelTabList list;
    list.tabs = {tab("C:\\", ""), tab("C:\\src\\vn", ""), tab("C:\\home\\user\\", "")};
    list.active = 1;
    int asked = 0;
    // Stands in for the panel's title: it records how many cells it was offered and returns a
    // fixed text of 10 cells, whatever the offer.
    auto title = [&](int cells) {
        asked = cells;
        return std::string("C:\\src\\vn\\");
    };
    std::vector<TabLabel> labels = layoutTabLabels(list, title, 40, 0);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].x, 1);
    EXPECT_EQ(labels[0].text, " C:\\ ");
    EXPECT_EQ(labels[1].text, " C:\\src\\vn\\ ");
    EXPECT_EQ(labels[1].x, 1 + 5 + 1);
    EXPECT_EQ(labels[2].text, " user ");
    // Of 40 cells, 2 go to the corners, 6 to "C:\" and 7 to "user" (each name with two spaces and
    // a gap), and 2 to the active label's own spaces. That leaves 23 for the title.
    EXPECT_EQ(asked, 40 - 2 - (3 + 3) - (4 + 3) - 2);

    // Too narrow for every name: the last ones give way to the mark, and
    // nothing reaches the corner or the clock's columns.
    for (int width : {12, 20, 26}) {
        // The last argument keeps 6 columns free at the right. At width 12 labels must end by
        // column 5, though the title alone has 10 cells.
        labels = layoutTabLabels(list, title, width, 6);
        ASSERT_FALSE(labels.empty());
        EXPECT_EQ(labels.back().index, -1) << width;
        for (const TabLabel& l : labels)
            EXPECT_LE(l.x + displayWidth(l.text), width - 1 - 6) << width << " " << l.text;
    }

    // An active tab past those that fit: the strip starts later, after a mark.
    list.tabs = {tab("C:\\aaaaaaaaaa", ""), tab("C:\\bbbbbbbbbb", ""), tab("C:\\cccccccccc", ""),
                 tab("C:\\dd", "")};
    // The three long names take 12 cells each with their spaces, plus a gap, so a strip starting
    // with the first would put the active label at column 40, outside the border. Index -1 in
    // front is the mark for the tabs left out.
    list.active = 3;
    labels = layoutTabLabels(list, [](int) { return std::string("C:\\dd\\"); }, 40, 0);
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels.front().index, -1);
    EXPECT_EQ(labels.back().index, 3);
    EXPECT_EQ(labels.back().text, " C:\\dd\\ ");
    EXPECT_LE(labels.back().x + displayWidth(labels.back().text), 39);
}

}  // namespace
