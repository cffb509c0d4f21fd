// Symbolic links in a panel read from real files: the mark beside the name,
// the size column of a link to a directory, the Links colour, and the status
// line that shows where the cursor link points.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "../screen/screen_picture.h"
#include "foundation/config.h"
#include "panels/country_settings.h"
#include "panels/panel_display.h"
#include "panels/read_panel.h"
#include "platform/codepage.h"
#include "platform/unix_entry.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "shell/startup.h"
#include "temp_tree.h"

namespace {

namespace fs = std::filesystem;

// Turns panel text into UTF-8, one glyph of the picture table for each byte. The cast to uint8_t
// is needed because a plain char from 0x80 up could otherwise become a negative index. The
// result's length counts bytes, not cells, since a line character such as │ takes three bytes.
std::string cp437(const Estring& s) {
    std::string out;
    for (int i = 0; i < s.length(); ++i) out += pictureGlyphs()[static_cast<uint8_t>(s[i])].view();
    return out;
}

// Gives each test a left panel filled from a real directory, with settings, code page and a 25 by
// 80 screen fixed first. The tree is a member, so it exists before SetUp and is removed only after
// TearDown has released the panels.
class LinkDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        resetConfig();
        config().TimeMode = 24;
        // A single-byte code page is required here: cp437 above reads each byte as one cell.
        sys::setCodePageSetting(437);
        countrySettings() = CountrySettings{};
        resetScreenForTest(25, 80);
        config().panelRows = computePanelRows(25, true);
        allocatePanels();
        for (int s = 0; s < 2; ++s) {
            panels[s].side = static_cast<uint8_t>(s);
            panels[s].showing = true;
        }
        activeSide() = 0;

        tree.dir("docdir");
        tree.file("big", 5000);
        tree.file("averyveryverylongname", 1);
        // The targets are relative, so the host resolves them from the directory of the link, and
        // the status line test can expect the same short text wherever the tree lies.
        fs::create_directory_symlink("docdir", tree.host / "docdir_link");
        fs::create_symlink("big", tree.host / "link_to_big");
        fs::create_symlink("link_to_big", tree.host / "link_to_link");
        fs::create_symlink("nowhere", tree.host / "broken");
        fs::create_symlink("averyveryverylongname", tree.host / "averyveryverylonglink");
        fs::create_symlink("big", tree.host / ".hidden_link");
        // Must be set before readPanel, because the table below looks up .hidden_link among the
        // entries read.
        config().Hidden = 1;
        left().setPath(tree.system.c_str());
        readPanel(left());
    }
    void TearDown() override {
        // Both windows go before releasePanels, while the panels they belong to still exist. Only
        // one test makes a window, so this also runs for panels that have none.
        for (int s = 0; s < 2; ++s) destroyPanelWindow(panels[s]);
        releasePanels();
        sys::setCodePageSetting(0);
    }
    PanelState& left() { return panels[0]; }
    // The match is exact, case included. A missing name marks the test as failed but still returns
    // the first entry, as a reference has to refer to something.
    const DirEntry& entry(const char* name) {
        for (int i = 0; i < left().count; ++i)
            if (std::strcmp(left().entries[i]->name, name) == 0) return *left().entries[i];
        ADD_FAILURE() << name << " is not listed";
        return *left().entries[0];
    }
    // The name and size columns of a full-style line.
    std::string nameAndSize(const char* name, int width) {
        const std::string line = cp437(entryLine(entry(name), STYLE_FULL, -1, width));
        // Cuts the line before its second bar, so that the columns after the size, which are not
        // compared, cannot affect the result. Without a second bar, npos keeps the whole line and
        // the comparison shows it.
        const size_t second = line.find("│", line.find("│") + 1);
        return line.substr(0, second);
    }

    TempTree tree;
};

}  // namespace

// At width 40 the name field has 13 cells and the link mark takes the last one. A long plain name
// keeps 12 letters before ►, while a long link name keeps 11, then ► and @. The size is that of
// the final target, 5000 even through two links; a broken link shows 7, the length of its target
// text "nowhere".
TEST_F(LinkDisplay, MarksAndSizeColumnInEveryWidth) {
    struct Case {
        const char* name;
        const char* at40;
        const char* at66;
    };
    const Case cases[] = {
        {"docdir", "docdir       │►SUBDIR◄", "docdir                               │► SUBDIR ◄"},
        {"docdir_link", "docdir_link @│►DIRLNK◄", "docdir_link                         @│► DIRLNK ◄"},
        {"big", "big          │    5000", "big                                  │      5000"},
        {"link_to_big", "link_to_big @│    5000", "link_to_big                         @│      5000"},
        {"link_to_link", "link_to_link@│    5000", "link_to_link                        @│      5000"},
        {"broken", "broken      !│       7", "broken                              !│         7"},
        {"averyveryverylongname", "averyveryver►│       1", "averyveryverylongname                │         1"},
        {"averyveryverylonglink", "averyveryve►@│       1", "averyveryverylonglink               @│         1"},
        // The mark wins over the shade of a hidden entry.
        {".hidden_link", ".hidden_link@│    5000", ".hidden_link                        @│      5000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nameAndSize(c.name, 40), c.at40) << c.name;
        EXPECT_EQ(nameAndSize(c.name, 66), c.at66) << c.name;
    }
    // Being a link and being a directory are separate facts: docdir_link has both, and a broken
    // link has a kind of its own.
    EXPECT_EQ(entry("docdir_link").link, sys::LINK_SYMBOLIC);
    EXPECT_TRUE(entry("docdir_link").isDirectory());
    EXPECT_EQ(entry("broken").link, sys::LINK_BROKEN);
    EXPECT_EQ(entry("big").link, sys::LINK_NONE);
    // Brief and wide styles carry the same mark in the name field.
    EXPECT_EQ(cp437(entryLine(entry("broken"), STYLE_BRIEF, -1, 40)), "broken     !");
    EXPECT_EQ(cp437(entryLine(entry("link_to_big"), STYLE_WIDE, -1, 40)),
              "    5000│link_to_big                 @");
    // A scrolled name (the cursor's) keeps the mark.
    EXPECT_EQ(cp437(entryLine(entry("averyveryverylonglink"), STYLE_BRIEF, 10, 40)), "erylonglink@");
}

TEST_F(LinkDisplay, LinksTakeTheirColourAndTheStatusLineShowsTheTarget) {
    EXPECT_EQ(entryColour(left(), entry("link_to_big")), colour(COLOUR_LINKS));
    EXPECT_EQ(entryColour(left(), entry("broken")), colour(COLOUR_LINKS));
    EXPECT_EQ(entryColour(left(), entry("docdir")), colour(COLOUR_DIRECTORIES));
    EXPECT_EQ(entryColour(left(), entry("big")), colour(COLOUR_PANEL));
    // Without this the checks above would prove nothing if both colours were set to the same
    // value.
    EXPECT_NE(colour(COLOUR_LINKS), colour(COLOUR_PANEL));

    makePanelWindow(left());
    redrawPanel(left());
    const int rows = config().panelRows;
    struct Case {
        const char* name;
        const char* status;
    };
    // The status line follows one step only: link_to_link shows link_to_big, not the file "big" at
    // the end of the chain. A missing target is still shown by its text.
    const Case cases[] = {
        {"link_to_link", "link_to_link -> link_to_big"},
        {"broken", "broken -> nowhere"},
        {"big", "big"},
    };
    for (const Case& c : cases) {
        // The cursor row counts from the first visible entry, so the index in the listing is top +
        // cursorRow.
        for (int i = 0; i < left().count; ++i)
            if (std::strcmp(left().entries[i]->name, c.name) == 0) left().cursorRow = i - left().top;
        drawStatus(left());
        std::string status = screenText(1, rows + 2, 38, rows + 2);
        // Removes the padding. On a blank row find_last_not_of gives npos, and npos + 1 wraps to
        // 0, so the text becomes empty.
        status.erase(status.find_last_not_of(' ') + 1);
        EXPECT_EQ(status, c.status);
    }
}

// The leading octal digits give the file type, the next one setuid (4), setgid (2) and sticky (1).
// Such a bit takes over the x place of its group: small when execute is set too, capital when not.
// In 0102644 the group has 4, read only, so it becomes "r-S"; in 0041776 the others have 6, giving
// "rwT".
TEST(UnixEntry, ModeTextAsLsWritesIt) {
    EXPECT_EQ(sys::modeText(0100750), "-rwxr-x---");
    EXPECT_EQ(sys::modeText(0040755), "drwxr-xr-x");
    EXPECT_EQ(sys::modeText(0120777), "lrwxrwxrwx");
    EXPECT_EQ(sys::modeText(0104755), "-rwsr-xr-x");
    EXPECT_EQ(sys::modeText(0102644), "-rw-r-Sr--");
    EXPECT_EQ(sys::modeText(0041777), "drwxrwxrwt");
    EXPECT_EQ(sys::modeText(0041776), "drwxrwxrwT");
}
