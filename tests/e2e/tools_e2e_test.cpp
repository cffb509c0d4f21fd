// File find, directory compare and the configuration dialog in a real terminal.
#include <fstream>
#include <sstream>

#include "e2e/vn_session.h"

using e2e::VnSession;

namespace {

// Bytes come back unchanged, so a caller can search for "\r\n" line ends. A file that does not
// exist yet reads as an empty string, which lets a wait poll for it before the program has written
// it.
std::string slurp(const e2e::fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Parent directories come first because an ofstream does not make them. The stream is a temporary,
// closed at the end of its statement, so the text is in the file before the next step.
void put(const e2e::fs::path& p, const std::string& text)
{
    e2e::fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// The three files separate the two conditions: other.c fits only the mask, needle.txt only the
// contents, and target.c both, hence "1 match".
TEST(ToolsE2E, FindByNameAndContentsThenGoToTheFoundFile)
{
    VnSession s;
    put(s.work / "a" / "b" / "target.c", "int needle = 1;\n");
    put(s.work / "a" / "other.c", "int haystack;\n");
    put(s.work / "needle.txt", "needle\n");
    s.writeIni("FFRootSearch=off\r\n");
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.keys({"M-F7"});
    ASSERT_TRUE(s.waitFor(" File Find "));
    s.literal("*.c");
    // Tab leads from the name mask to the field for the text to find.
    s.keys({"Tab"});
    s.literal("needle");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("Search Complete:"));
    ASSERT_TRUE(s.waitFor("1 match uses"));
    // One snapshot serves the three checks, taken once the waits have seen the search end.
    const std::string screen = s.screen();
    EXPECT_NE(screen.find("target.c"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("other.c"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("needle.txt"), std::string::npos) << screen;
    s.keys({"Enter"});  // GoTo from the list
    ASSERT_TRUE(s.waitGone(" File Find "));
    // Row 0 shows the panel's directory and row 21 the entry under the cursor, so GoTo has to
    // change both.
    ASSERT_TRUE(s.waitRow(0, "\\a\\b"));
    EXPECT_TRUE(s.waitRow(21, "target.c")) << s.screen();
    // Alt-Shift-F7 shows the same results again without searching.
    s.keys({"M-S-F7"});
    ASSERT_TRUE(s.waitFor(" File Find "));
    EXPECT_TRUE(s.waitFor("target.c"));
    s.keys({"Escape"});
    EXPECT_TRUE(s.waitGone(" File Find "));
}

// A file deleted from the results is gone from the panel once the dialog closes.
TEST(ToolsE2E, DeletingAFoundFileReadsThePanelAgain)
{
    VnSession s;
    put(s.work / "doomed.log", "x\n");
    put(s.work / "kept.txt", "x\n");
    s.writeIni("FFRootSearch=off\r\n");
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("doomed.log"));
    s.keys({"M-F7"});
    ASSERT_TRUE(s.waitFor(" File Find "));
    // The mask fits only doomed.log, so F8 can only act on that file.
    s.literal("*.log");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("Search Complete:"));
    s.keys({"F8"});
    ASSERT_TRUE(s.waitFor("Do you wish to delete"));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone("Do you wish to delete"));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone(" File Find "));
    EXPECT_TRUE(s.waitGone("doomed.log")) << s.screen();
    // The other file still showing proves that the panel is drawn, and that the name did not just
    // vanish with the whole list.
    EXPECT_NE(s.screen().find("kept.txt"), std::string::npos);
    EXPECT_FALSE(e2e::fs::exists(s.work / "doomed.log"));
}

TEST(ToolsE2E, EscStopsALongSearchAndASecondEscCloses)
{
    VnSession s;
    // A sparse file far larger than can be searched in the time the test waits.
    {
        // resize_file needs an existing file, so an empty one is made and closed first.
        std::ofstream(s.work / "huge.bin");
    }
    // 2^40 bytes is 1 TiB. The cast matters: shifting a plain int by 40 is undefined.
    e2e::fs::resize_file(s.work / "huge.bin", uint64_t(1) << 40);
    s.writeIni("FFRootSearch=off\r\n");
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.keys({"M-F7"});
    ASSERT_TRUE(s.waitFor(" File Find "));
    s.literal("*.bin");
    s.keys({"Tab"});
    // The file reads as zero bytes, so this text never turns up and cannot end the search early.
    s.literal("zzz");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("Searching:"));
    // Sent only once "Searching:" shows, so that the key reaches the running search and not the
    // idle dialog.
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitFor("Search Stopped:"));
    EXPECT_TRUE(s.waitFor(" File Find "));
    s.keys({"Escape"});
    EXPECT_TRUE(s.waitGone(" File Find "));
    EXPECT_TRUE(s.waitFor("10Quit"));
}

// The sizes tell which file got tagged: "left" has 4 bytes, "right!" 6 and each "old" 3, so a tag
// on an older copy would change the totals at the end.
TEST(ToolsE2E, CompareTagsTheNewerFiles)
{
    VnSession s;
    put(s.work / "L" / "same.txt", "x");
    put(s.work / "R" / "same.txt", "x");
    put(s.work / "L" / "newer-left.txt", "left");
    put(s.work / "R" / "newer-left.txt", "old");
    put(s.work / "L" / "newer-right.txt", "old");
    put(s.work / "R" / "newer-right.txt", "right!");
    for (const char* f : {"L/same.txt", "R/same.txt", "R/newer-left.txt", "L/newer-right.txt"})
        e2e::setFileTime(s.work / f, "2024-01-01 10:00");
    // One month later than the other copy, which makes this the newer of its pair.
    e2e::setFileTime(s.work / "L" / "newer-left.txt", "2024-02-01 10:00");
    e2e::setFileTime(s.work / "R" / "newer-right.txt", "2024-02-01 10:00");
    s.writeIni("Left=" + e2e::systemPath(s.work / "L") + "\r\nRight=" + e2e::systemPath(s.work / "R") +
               "\r\nCMPTime=1\r\nCMPSize=0\r\nCMPUnmatched=on\r\nCMPContents=off\r\n");
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("same.txt"));
    s.keys({"C-k"});
    ASSERT_TRUE(s.waitFor(" Directory Compare "));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone(" Directory Compare "));
    // Each side's status line counts its one newer file.
    EXPECT_TRUE(s.waitRow(21, "4 bytes in 1 selected file")) << s.screen();
    // Both panels' status lines share row 21, so only the byte count tells this side from the
    // other.
    EXPECT_TRUE(s.waitRow(21, "6 bytes in 1 selected file")) << s.screen();
}

TEST(ToolsE2E, ConfigurationDialogChangesTheViewerAndABoxAndShiftF9WritesThem)
{
    VnSession s;
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.keys({"F9"});
    s.keys({"o"});
    ASSERT_TRUE(s.waitFor("Confirmations"));
    s.keys({"c"});
    ASSERT_TRUE(s.waitFor(" Configuration "));
    // The blanks around the command are deliberate: the ini file must hold "Viewer=myviewer -x",
    // trimmed at both ends with the inner blank kept.
    s.literal("  myviewer -x ");
    // Tab over the other nine text fields to the check boxes: "Auto Save".
    for (int i = 0; i < 10; ++i)
        s.keys({"Tab"});
    s.keys({"Space"});
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone(" Configuration "));
    s.keys({"S-F9"});
    // The program writes the file in its own time, so the test polls the disk instead of reading
    // it once.
    ASSERT_TRUE(s.waitUntil([&](const std::string&) {
        return slurp(s.configDir() / "vn.ini").find("Viewer=myviewer -x\r\n") != std::string::npos;
    }, "the written ini file"));
    const std::string ini = slurp(s.configDir() / "vn.ini");
    EXPECT_NE(ini.find("AutoSave=on\r\n"), std::string::npos) << ini;
}

}  // namespace
