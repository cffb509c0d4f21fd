// A UTF-8 locale (C.UTF-8): names and text as the user's other programs show
// them, typed characters on the command line, and panels that fill a wide
// terminal.
#include "e2e/vn_session.h"

#include <fstream>

using e2e::VnSession;

namespace {

const std::string privet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt";  // Привет.txt
const std::string nihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt";              // 日本語.txt
const std::string emoji = "emoji\xF0\x9F\x98\x80.txt";                              // emoji😀.txt

void makeFiles(VnSession& s)
{
    std::ofstream(s.work / privet, std::ios::binary) << "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, "
                                                        "\xD0\xBC\xD0\xB8\xD1\x80\n";  // Привет, мир
    std::ofstream(s.work / nihongo, std::ios::binary) << "x\n";
    std::ofstream(s.work / emoji, std::ios::binary) << "y\n";
}

TEST(Utf8E2E, NamesListAndTextViewsAsCharacters)
{
    VnSession s;
    makeFiles(s);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    // Each name in its own cells, the size column after it where it always is.
    EXPECT_TRUE(s.waitFor("\u2551" + privet + "   \u2502"));
    EXPECT_TRUE(s.waitFor("\u2551" + nihongo + "   \u2502"));
    EXPECT_TRUE(s.waitFor("\u2551" + emoji + "  \u2502"));
    EXPECT_EQ(s.screen().find("_.txt"), std::string::npos) << s.screen();

    // The cursor onto Привет.txt, then F3.
    ASSERT_TRUE(s.stepUntilRow(21, privet, "Down", 4));
    s.keys({"F3"});
    EXPECT_TRUE(s.waitFor("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80"));
    EXPECT_TRUE(s.waitFor("CP1208"));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitFor("2Menu"));

    // Typed characters reach the command line whole, and Backspace takes one.
    s.literal("echo \xC3\xA9\xE6\x97\xA5");
    EXPECT_TRUE(s.waitFor("echo \xC3\xA9\xE6\x97\xA5"));
    s.keys({"BSpace"});
    EXPECT_TRUE(s.waitUntil([](const std::string& scr) { return scr.find("echo \xC3\xA9\xE6") == std::string::npos &&
                                                                scr.find("echo \xC3\xA9") != std::string::npos; },
                            "the last character erased"));
}

TEST(Utf8E2E, PanelsFillAWideTerminal)
{
    VnSession s;
    makeFiles(s);
    ASSERT_TRUE(s.start(200, 30));
    ASSERT_TRUE(s.waitFor("10Quit"));
    const std::string top = s.row(0);
    // Two frames of 100 columns each: ╗ at 99 and 199, ╔ at 100.
    auto column = [](const std::string& line, size_t at) {
        int col = 0;
        for (size_t i = 0; i < at; ++i) col += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
        return col;
    };
    const size_t firstCorner = top.find("\u2557");
    ASSERT_NE(firstCorner, std::string::npos) << top;
    EXPECT_EQ(column(top, firstCorner), 99);
    EXPECT_EQ(column(top, top.rfind("\u2557")), 199);
    EXPECT_TRUE(s.waitFor("\u2551" + nihongo));
}

// Alt with a letter beyond ASCII searches as Alt with an ASCII letter does:
// xterm sends ESC and the character, the kitty protocol its own form; the
// letter never lands on the command line.
TEST(Utf8E2E, AltWithALetterBeyondAsciiStartsTheQuickSearch)
{
    VnSession s;
    makeFiles(s);
    const std::string ete = "\xC3\xA9t\xC3\xA9";  // été
    std::ofstream(s.work / ete) << "z\n";
    std::ofstream(s.work / "a.txt") << "a\n";
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    struct Case {
        std::string typed, shown, found;
    } cases[] = {
        {"\x1b\xD0\x9F", "\xD0\x9F", privet},                     // Alt+П
        {"\x1b\xE6\x97\xA5", "\xE6\x97\xA5", nihongo},            // Alt+日
        {"\x1b\xC3\xA9", "\xC3\xA9", ete},                        // Alt+é
        {"\x1b\xD0\xBF", "\xD0\xBF", privet},                     // Alt+п finds П
        {"\x1b[1055;3u", "\xD0\x9F", privet},                     // kitty's Alt+П
    };
    for (const Case& c : cases) {
        s.literal(c.typed);
        EXPECT_TRUE(s.waitFor("Search: " + c.shown)) << c.found;
        s.keys({"Escape"});
        // The status line names the entry the search stopped on.
        EXPECT_TRUE(s.waitUntil([&](const std::string& scr) { return VnSession::rowOf(scr, 21).find(c.found) != std::string::npos; },
                                "the cursor on " + c.found))
            << s.screen();
        EXPECT_EQ(s.row(22).find(c.shown), std::string::npos) << "the letter reached the command line";
        s.keys({"Home"});
        ASSERT_TRUE(s.waitUntil([&](const std::string& scr) { return VnSession::rowOf(scr, 21).find(c.found) == std::string::npos; },
                                "the cursor back on .."));
    }
}

}  // namespace
