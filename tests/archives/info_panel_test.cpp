/*
 * Draws the info page in the left panel about whatever the right panel holds, and compares the
 * text and colours left in the video buffer row by row. A test fills the right panel from a
 * temporary tree, an archive or values set by hand, draws, and reads the rows back. Figures that
 * depend on the machine are computed with the program's own query and formatting functions or
 * checked by position only. The later tests switch the page on and off and compare a short summary
 * of both panels. Panels, settings, code page and screen are global, so the fixture sets them up
 * for each test and releases archives and windows before the panels.
 */
#include "panels/info_panel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "../archives/zip_builder.h"
#include "../screen/screen_picture.h"
#include "archives/archive.h"
#include "dialogs/message_lines.h"
#include "foundation/os_services.h"
#include "panels/dir_entry.h"
#include "panels/number_format.h"
#include "panels/panel_display.h"
#include "panels/panel_hooks.h"
#include "panels/read_panel.h"
#include "platform/codepage.h"
#include "platform/memory_info.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "foundation/config.h"
#include "panels/country_settings.h"

#include "panels/temp_tree.h"

namespace {

// Only blanks at the end are removed; those in front stay, because the tests judge centring by
// them.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The sort group is derived from the attributes, so a caller who passes 0x10 gets an entry that
// counts as a directory in both respects. The tests hand the entry to a panel with appendEntry and
// do not free it themselves.
DirEntry* fileEntry(const char* name, uint64_t size, uint16_t attributes = 0x20) {
    DirEntry* e = allocateDirEntry(name);
    e->size = size;
    e->attributes = attributes;
    e->sortGroup = sortGroupOf(attributes);
    return e;
}

// The left panel shows the info page about the right one.
class InfoPanel : public ::testing::Test {
protected:
    // The settings are reset first because screenAt then stores the panel height in them. The
    // right side is made active, so the info page on the left describes the active panel.
    void SetUp() override {
        resetConfig();
        sys::setCodePageSetting(437);
        countrySettings() = CountrySettings{};
        screenAt(25, 80);
        allocatePanels();
        for (int s = 0; s < 2; ++s) {
            panels[s].side = static_cast<uint8_t>(s);
            panels[s].showing = true;
        }
        activeSide() = 1;
        info().panelType = PANEL_INFO;
        info().setPath("C:\\");
    }
    // Windows and archive chains hang on the panel states, so they go before releasePanels. The
    // code page setting is put back to 0, since tests choose 437 or 1208.
    void TearDown() override {
        for (int s = 0; s < 2; ++s) {
            destroyPanelWindow(panels[s]);
            releaseArchiveChain(panels[s]);
        }
        releasePanels();
        sys::setCodePageSetting(0);
    }
    // The panel height is computed again for each screen size; a height left from another size
    // would put the frame and its bottom border on the wrong rows.
    void screenAt(int rows, int cols) {
        resetScreenForTest(rows, cols);
        config().panelRows = computePanelRows(rows, true);
    }
    PanelState& info() { return panels[0]; }
    PanelState& shown() { return panels[1]; }
    // The path is stored both as the current and as the listed path before the directory is read.
    void readShown(const std::string& path) {
        shown().setPath(path.c_str());
        copyText(shown().listedPath, PanelState::pathSize, path.c_str());
        readPanel(shown());
    }
    void draw() {
        makePanelWindow(info());
        redrawPanel(info());
    }
    // The frame takes one column on each side: a 40-column panel on an 80-column screen leaves 38.
    int width() const { return panelWidth() - 2; }
    // Row r inside the frame of the left panel, as text.
    std::string row(int r) const { return screenText(1, r + 1, width(), r + 1); }
    std::string rowTrimmed(int r) const { return trimmed(row(r)); }
    // The column comes first here but the row comes first in the video buffer; adding 1 to both
    // steps over the frame.
    uint8_t attrAt(int col, int r) const { return videoBuffer().at(r + 1, col + 1).attr; }
    // An odd remainder goes to the right: 17 characters in 38 columns start at column 10. The
    // length is counted in bytes, so this fits single-byte text only; the UTF-8 test works out its
    // own start from cells.
    int centre(const std::string& s) const { return (width() - static_cast<int>(s.size())) / 2; }
    std::string centred(const std::string& s) const { return std::string(centre(s), ' ') + s; }
};

TEST_F(InfoPanel, DiskPageOfASubdirectory) {
    TempTree t;
    t.file("one.txt", 1);
    t.dir("sub");
    readShown(t.sysPath());
    // Serial, label and file system name are overwritten after the read, because those of the real
    // volume differ between machines.
    shown().volumeSerial = 0x1a2b3c;
    copyText(shown().volumeLabel, sizeof shown().volumeLabel, "DATA");
    copyText(shown().fsName, sizeof shown().fsName, "EXT4");
    draw();

    uint64_t total = 0, free = 0;
    uint32_t cluster = 0;
    // The cluster size found here is used below for the room taken by the files.
    ASSERT_EQ(diskSpace('C', total, free, cluster), 0u);

    EXPECT_EQ(rowTrimmed(0), centred("Dudoro/2, Version 2.12"));
    // The line character takes several bytes but one cell, so the line is built by cells, not by
    // string length.
    std::string line;
    for (int i = 0; i < width(); ++i) line += "─";
    EXPECT_EQ(row(4), line);

    // Memory figures end before column 12, captions start there.
    EXPECT_EQ(row(5).substr(12), std::string(" total physical memory") + std::string(38 - 12 - 22, ' '));
    // Column 11 holds the last digit, in the colour of tagged entries, and the caption starts at
    // 12 in the normal colour. The caption is 22 characters long, so 4 blanks fill the row to 38.
    EXPECT_NE(row(5)[11], ' ');
    EXPECT_EQ(attrAt(11, 5), colour(COLOUR_TAGGED));
    EXPECT_EQ(attrAt(12, 5), colour(COLOUR_PANEL));
    EXPECT_EQ(rowTrimmed(6).substr(12), " free physical memory");

    // The drive's numbers may move between our query and the page's; only the captions are fixed.
    EXPECT_EQ(rowTrimmed(8).substr(12), " total bytes on drive C:");
    EXPECT_EQ(rowTrimmed(9).substr(12), " bytes free on drive C:");
    EXPECT_NE(row(8)[11], ' ');
    EXPECT_EQ(attrAt(11, 8), colour(COLOUR_TAGGED));

    // "..", "sub" and one byte in one.txt: one cluster, all three entries counted.
    const std::string used = "3 files use " + std::string(formatSize(cluster, 7).c_str()) + " bytes in";
    EXPECT_EQ(rowTrimmed(10), centred(used));

    // The path is shortened to two columns less than the inner width before it is centred.
    EXPECT_EQ(rowTrimmed(11), centred(shortenPath(t.sysPath().c_str(), width() - 2).c_str()));

    // The volume block starts at the centring column of its longest line.
    const int start = centre("Serial No   : 1A2B3C");
    // The serial line, 20 characters, is the longest, so all three lines start at column (38 - 20)
    // / 2 = 9. The serial is shown in upper-case hexadecimal without leading zeros.
    EXPECT_EQ(rowTrimmed(13), std::string(start, ' ') + "Label       : DATA");
    EXPECT_EQ(rowTrimmed(14), std::string(start, ' ') + "File System : EXT4");
    EXPECT_EQ(rowTrimmed(15), std::string(start, ' ') + "Serial No   : 1A2B3C");
    EXPECT_EQ(rowTrimmed(16), "");
    // The cursor entry (".."): its name, then its mode, owner and group.
    EXPECT_EQ(rowTrimmed(17), centred(".."));
    // Owner and group depend on who runs the test, so only the start of the mode and the centring
    // of the whole line are checked.
    const std::string mode = rowTrimmed(18);
    const size_t at = mode.find_first_not_of(' ');
    // Without this stop a blank row would make the substr below throw instead of failing with a
    // message.
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(mode.substr(at, 4), "drwx");
    EXPECT_EQ(static_cast<int>(at), centre(mode.substr(at)));
    EXPECT_EQ(rowTrimmed(19), "");
    EXPECT_EQ(row(20), line);

    // The frame with its title.
    EXPECT_NE(screenText(0, 0, 39, 0).find(" INFO "), std::string::npos);
    EXPECT_EQ(screenText(0, 1, 0, 1), "║");
    EXPECT_EQ(screenText(0, config().panelRows + 3, 0, config().panelRows + 3), "╚");
}

// A UTF-8 volume label: stored between characters, cut at 38 cells, and the
// volume block centred by the cells its lines take.
TEST_F(InfoPanel, Utf8VolumeLabelIsCutAndCentredInCells) {
    sys::setCodePageSetting(1208);
    // The screen is wide because the longest line takes 14 + 38 = 52 cells, more than the 38
    // inside an 80-column screen's panel.
    screenAt(25, 200);
    TempTree t;
    readShown(t.sysPath());
    shown().volumeSerial = 0;
    std::string label;
    for (int i = 0; i < 45; ++i) label += "\xD0\x96";  // Ж, two bytes each
    copyText(shown().volumeLabel, sizeof shown().volumeLabel, label.c_str());
    // The label is 90 bytes long and the field is smaller. The copy ends at 78 bytes, after a
    // whole character, and does not keep half of the next one.
    EXPECT_EQ(std::string(shown().volumeLabel), label.substr(0, 78));  // 39 whole characters
    copyText(shown().fsName, sizeof shown().fsName, "EXT4");
    draw();
    std::string cut;
    for (int i = 0; i < 38; ++i) cut += "\xD0\x96";
    // The start is computed from cells: 14 for the caption and 38 for the cut label, whose text is
    // 76 bytes.
    const int start = (width() - (14 + 38)) / 2;
    EXPECT_EQ(rowTrimmed(13), std::string(start, ' ') + "Label       : " + cut);
    EXPECT_EQ(rowTrimmed(14), std::string(start, ' ') + "File System : EXT4");
}

TEST_F(InfoPanel, RoomUsedCountsClustersAndTheWordForOneFile) {
    TempTree t;
    readShown(t.sysPath());  // drive and volume of a real directory
    // The entries read from disk, ".." among them, are dropped so that only the entries of each
    // case are counted; the drive stays known from the read.
    shown().clearEntries();
    uint64_t total = 0, free = 0;
    uint32_t cluster = 0;
    ASSERT_EQ(diskSpace('C', total, free, cluster), 0u);
    struct Case {
        std::vector<DirEntry*> entries;
        std::string want;
    };
    // Expected sizes are built from the real cluster size, so the test holds on file systems with
    // other cluster sizes.
    const std::string one(formatSize(cluster, 7).c_str());
    const std::string three(formatSize(3ull * cluster, 7).c_str());
    // An empty file still counts one cluster. In the third case a file of exactly one cluster
    // takes 1, one byte more takes 2, and the directory adds nothing in spite of its size of
    // 99999, which makes 3 clusters for 3 entries.
    Case cases[] = {
        {{fileEntry("a", 1)}, "1 file uses " + one + " bytes in"},
        {{fileEntry("empty", 0)}, "1 file uses " + one + " bytes in"},
        {{fileEntry("a", cluster), fileEntry("b", cluster + 1ull), fileEntry("d", 99999, 0x10)},
         "3 files use " + three + " bytes in"},
        {{}, "0 files use 0 bytes in"},
    };
    for (Case& c : cases) {
        // The panel is emptied before each case, or the counts of the cases would add up.
        shown().clearEntries();
        for (DirEntry* e : c.entries) appendEntry(shown(), e);
        draw();
        EXPECT_EQ(rowTrimmed(10), centred(c.want)) << c.want;
    }
}

TEST_F(InfoPanel, ThousandsSeparatorOfTheCountryInTheRoomUsed) {
    TempTree t;
    readShown(t.sysPath());
    shown().clearEntries();
    appendEntry(shown(), fileEntry("a", 1));
    uint64_t total = 0, free = 0;
    uint32_t cluster = 0;
    ASSERT_EQ(diskSpace('C', total, free, cluster), 0u);
    // The expected text holds the literal 4.096, so other cluster sizes are skipped; one below
    // 1000 would show no separator at all.
    if (cluster != 4096) GTEST_SKIP() << "the temporary directory's file system has " << cluster << "-byte clusters";
    countrySettings().thousandsSeparator = '.';
    draw();
    EXPECT_EQ(rowTrimmed(10), centred("1 file uses 4.096 bytes in"));
}

TEST_F(InfoPanel, ReadErrorShowsTheSystemMessage) {
    shown().setPath("C:\\");
    // The error is set by hand and no directory is read, so the page has to react to the stored
    // code alone.
    shown().readError = 21;
    draw();
    Estring message;
    systemMessage(message, 21);
    // The message is broken at the same width as on the page, and its first and last lines are
    // looked up from row 7 on, so the test holds for a message of one line or several.
    const std::vector<Estring> lines = breakMessageLines(message.c_str(), width());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(rowTrimmed(7), trimmed(lines[0].c_str()));
    EXPECT_EQ(rowTrimmed(5), "");  // no memory figures
    EXPECT_EQ(rowTrimmed(7 + static_cast<int>(lines.size()) - 1), trimmed(lines.back().c_str()));
}

// Only the path is set, without a read, so the page itself has to find that the drive gives no
// figures. The blank row 8 shows that no caption for the drive was written.
TEST_F(InfoPanel, UnreadableDriveShowsCannotReadDrive) {
    shown().setPath("Q:\\");
    draw();
    EXPECT_EQ(rowTrimmed(7), centred("Cannot read drive"));
    EXPECT_EQ(rowTrimmed(8), "");
}

TEST_F(InfoPanel, SerialZeroLeavesTheSerialLineOut) {
    TempTree t;
    readShown(t.sysPath());
    shown().volumeSerial = 0;
    shown().volumeLabel[0] = 0;
    copyText(shown().fsName, sizeof shown().fsName, "FAT");
    draw();
    // Without a serial the file system line, 17 characters, is the longest and sets the start
    // column. An empty label keeps its caption.
    const int start = centre("File System : FAT");
    EXPECT_EQ(rowTrimmed(13), std::string(start, ' ') + "Label       :");
    EXPECT_EQ(rowTrimmed(14), std::string(start, ' ') + "File System : FAT");
    EXPECT_EQ(rowTrimmed(15), "");
    // The missing serial line moves all that follows up by one: the entry name from row 17 to 16
    // and the closing line from row 20 to 19.
    EXPECT_EQ(rowTrimmed(16), centred(".."));
    EXPECT_EQ(rowTrimmed(18), "");
    // Nine bytes are three line characters of three bytes each.
    EXPECT_EQ(row(19).substr(0, 9), "───");
}

TEST_F(InfoPanel, ArchiveTotalsAndVolumeBlock) {
    TempTree t;
    struct Case {
        uint64_t size, packed;
        const char* ratio;
    };
    // The ratio is the part saved: (1000 - 250) / 1000 gives 75.0%, and 130 packed bytes for 100
    // give -30.0%. A size of 0 cannot be divided by and shows a plain 0%.
    const Case cases[] = {{1000, 250, "75.0%"}, {0, 0, "0%"}, {3, 2, "33.3%"}, {100, 130, "-30.0%"}};
    for (const Case& c : cases) {
        archive_test::ZipBuilder zip;
        zip.add("inner\\a.txt", c.size, 0, 0x21, c.packed);
        zip.add("inner\\", 0);
        {
            // The inner block closes the stream, so all bytes are in the file before the archive
            // is opened below.
            std::ofstream out(t.host / "pack.zip", std::ios::binary);
            out << zip.bytes();
        }
        // The archive of the previous round is released before the panel's pointer is replaced;
        // the last one is left to TearDown.
        releaseArchiveChain(shown());
        Archive* opened = new Archive(t.sysPath("pack.zip").c_str(), nullptr);
        ASSERT_EQ(opened->status, 0);
        shown().archive = opened;
        // The panel stands inside the directory inner, not at the top of the archive, and the
        // totals still have to cover a.txt.
        shown().setPath((t.sysPath("pack.zip") + "\\inner").c_str());
        draw();
        EXPECT_EQ(rowTrimmed(8).substr(12), " total uncompressed");
        // The number is padded to 12 columns, so it ends at column 11, just before the caption, as
        // on the disk page.
        EXPECT_EQ(row(8).substr(0, 12), std::string(formatSize(c.size, 11).padLeft(12).c_str()));
        EXPECT_EQ(rowTrimmed(9).substr(12), " total compressed");
        EXPECT_EQ(row(9).substr(0, 12), std::string(formatSize(c.packed, 11).padLeft(12).c_str()));
        EXPECT_EQ(rowTrimmed(10), std::string(Estring(c.ratio).padLeft(12).c_str()) + " total compression");
    }
    const int start = centre("Archive : pack.zip");
    EXPECT_EQ(rowTrimmed(13), std::string(start, ' ') + "Archive : pack.zip");
    EXPECT_EQ(rowTrimmed(14), std::string(start, ' ') + "Type    : ZIP");
    EXPECT_EQ(rowTrimmed(15), "");
    EXPECT_EQ(row(16).substr(0, 9), "───");  // no owner or mode inside an archive
}

TEST_F(InfoPanel, HalfHeightPanelsLeaveOutWhatDoesNotFit) {
    TempTree t;
    screenAt(25, 80);
    // This replaces the height screenAt computed, so it has to come after that call and before the
    // window is made.
    config().panelRows = 8;  // rows 0 to 9 inside the frame
    readShown(t.sysPath());
    copyText(shown().fsName, sizeof shown().fsName, "EXT4");
    shown().volumeSerial = 7;
    fillPattern(0x07);
    draw();
    EXPECT_EQ(rowTrimmed(8).substr(12), " total bytes on drive C:");
    EXPECT_EQ(rowTrimmed(9).substr(0, 1), " ");
    // Row 10 is the bottom border, and nothing below the window was touched.
    EXPECT_EQ(screenText(0, 11, 39, 11), "╚" + [] {
        std::string s;
        for (int i = 0; i < 38; ++i) s += "═";
        return s;
    }() + "╝");
    EXPECT_EQ(videoBuffer().at(12, 5).attr, 0x07);
}

TEST_F(InfoPanel, WidePanelsPutNumbersBeforeColumn25) {
    TempTree t;
    screenAt(50, 132);
    readShown(t.sysPath());
    draw();
    // A 132-column screen gives panels of 66 columns, less 2 for the frame. The numbers then end
    // at column 24 instead of 11.
    ASSERT_EQ(width(), 64);
    EXPECT_EQ(rowTrimmed(5).substr(25), " total physical memory");
    EXPECT_NE(row(5)[24], ' ');
    EXPECT_EQ(rowTrimmed(8).substr(25), " total bytes on drive C:");
    uint64_t mem = 0, avail = 0;
    // The free memory changes from moment to moment, so only the relation between the two figures
    // is checked.
    ASSERT_EQ(sys::physicalMemory(mem, avail), 0u);
    EXPECT_GT(mem, 0u);
    EXPECT_LE(avail, mem);
}

TEST_F(InfoPanel, ReadingTheOtherPanelRedrawsTheInfoPage) {
    TempTree t;
    makePanelWindow(info());
    // The window is emptied and draw() is not called, so the title can only come from reading the
    // other panel.
    info().window->clear();
    readShown(t.sysPath());
    EXPECT_EQ(rowTrimmed(0), centred("Dudoro/2, Version 2.12"));
}

TEST_F(InfoPanel, HiddenWindowIsNotDrawn) {
    TempTree t;
    readShown(t.sysPath());
    makePanelWindow(info());
    info().window->setHidden(true);
    fillPattern(0x07);
    // The drawing function is called directly, so it has to notice the hidden window itself; the
    // attribute set by fillPattern must survive.
    drawInfo(info());
    EXPECT_EQ(videoBuffer().at(1, 5).attr, 0x07);
}

// Ctrl-L and the Info menu entries.
class InfoToggle : public InfoPanel {
protected:
    // The base fixture makes the left panel an info page; here it becomes a file panel again, so
    // that both sides start as "files" with a window each.
    void SetUp() override {
        InfoPanel::SetUp();
        info().panelType = PANEL_FILES;
        for (int s = 0; s < 2; ++s) {
            panels[s].setPath("C:\\");
            makePanelWindow(panels[s]);
        }
    }
    // Sums up both panels, left then right, as in "files info" or "files off". The mark "!window"
    // is added when a panel is showing without a window or has one while off, so each comparison
    // checks that as well.
    std::string state() const {
        std::string s;
        for (int i = 0; i < 2; ++i) {
            if (i) s += ' ';
            s += !panels[i].showing ? "off" : panels[i].panelType == PANEL_INFO ? "info" : "files";
            if (panels[i].showing != (panels[i].window != nullptr)) s += "!window";
        }
        return s;
    }
};

TEST_F(InfoToggle, CtrlLSwitchesTheOtherPanelAndBack) {
    // The number is the side the command comes from; the page appears on the opposite side, here
    // in columns 40 to 79.
    toggleInfoPanel(panels, 0);
    EXPECT_EQ(state(), "files info");
    EXPECT_NE(screenText(40, 0, 79, 0).find(" INFO "), std::string::npos);
    toggleInfoPanel(panels, 0);
    EXPECT_EQ(state(), "files files");
    // From the info panel itself, it returns to files.
    toggleInfoPanel(panels, 0);
    toggleInfoPanel(panels, 1);
    EXPECT_EQ(state(), "files files");
}

TEST_F(InfoToggle, APanelThatWasOffComesOnForTheInfoAndGoesOffAfter) {
    // The window is destroyed along with clearing the flag, since state() expects the two to
    // agree.
    destroyPanelWindow(panels[1]);
    panels[1].showing = false;
    toggleInfoPanel(panels, 0);
    EXPECT_EQ(state(), "files info");
    toggleInfoPanel(panels, 0);
    EXPECT_EQ(state(), "files off");
    // A panel that was on stays on when the info is dismissed, even after it
    // once came on for it.
    panels[1].showing = true;
    // The panel is turned on by hand here, so the next two toggles must not act on the memory that
    // it was once off.
    makePanelWindow(panels[1]);
    toggleInfoPanel(panels, 0);
    toggleInfoPanel(panels, 0);
    EXPECT_EQ(state(), "files files");
}

TEST_F(InfoToggle, MenuEntriesTurnTheOppositeInfoOffFirst) {
    struct Step {
        int side;
        const char* want;
    };
    // The steps run as one sequence, each from the state the last one left. In the fourth, side 0
    // is asked for while side 1 shows the page: side 1 returns to files and side 0 takes it over,
    // so there are never two info pages.
    const Step steps[] = {
        {0, "info files"}, {0, "files files"}, {1, "files info"}, {0, "info files"}, {1, "files info"}, {1, "files files"},
    };
    for (const Step& s : steps) {
        infoPanelCommand(panels, s.side);
        EXPECT_EQ(state(), s.want) << "menu for side " << s.side;
    }
}

TEST_F(InfoToggle, ReturningToFilesReadsADeferredListing) {
    TempTree t;
    t.file("late.txt", 5);
    toggleInfoPanel(panels, 0);
    panels[1].setPath(t.sysPath().c_str());
    // The panel is showing the info page, so this read only sets readDeferred; the listing is read
    // when the second toggle turns the panel back to files.
    readPanel(panels[1]);
    EXPECT_TRUE(panels[1].readDeferred);
    toggleInfoPanel(panels, 0);
    EXPECT_FALSE(panels[1].readDeferred);
    bool found = false;
    for (int i = 0; i < panels[1].count; ++i) found |= std::string(panels[1].entries[i]->name) == "late.txt";
    EXPECT_TRUE(found);
}

}  // namespace
