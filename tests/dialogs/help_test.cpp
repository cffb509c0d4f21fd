// The help compiler, the reader of the help file and the help viewer on
// scripted keys and mouse events.
#include "dialog_fixture.h"

#include <fstream>
#include <sstream>

#include "dialogs/help_file.h"
#include "dialogs/help_viewer.h"
#include "platform/codepage.h"

namespace {

// A help source with a contents topic, topic 1 of `lines` numbered lines and
// the page for unknown topics.
std::string source(int lines) {
    // The "@# a comment" line must leave no trace in the output. Topic 0 is the contents page that
    // F1 opens inside the viewer, and topic 30000 has to come last because the compiler refuses a
    // source without it.
    std::string s = "@# a comment\n@topic 0\nContents\n@topic 1\n";
    for (int i = 0; i < lines; ++i) s += "line " + std::to_string(i) + "\n";
    return s + "@topic 30000\nNo help here\n";
}

// EXPECT_EQ is used because the ASSERT macros return without a value and so do not compile in a
// function that returns a string. A faulty source is therefore reported, but the caller still goes
// on with whatever came back.
std::string compiled(const std::string& text) {
    std::string error;
    std::string out = compileHelpSource(text, error);
    EXPECT_EQ(error, "");
    return out;
}

TEST(HelpCompiler, RecordsAreTopicLengthAndNulEndedLines) {
    // The empty line between "ab" and "c" has text behind it and survives as a lone NUL; the one
    // before the next @topic does not.
    const std::string out = compiled("@topic 7\nab\n\nc  \n\n@topic 30000\nx\n");
    // Topic 7: 4 header bytes + "ab\0\0c\0" (trailing blanks and empty lines dropped).
    const std::string first("\x07\x00\x0A\x00" "ab\0\0c\0", 10);
    // 30000 is 0x7530, stored low byte first as 30 75. The length 6 is the 4 header bytes plus "x"
    // and its NUL. The explicit count keeps the zero bytes, at the first of which a plain C string
    // would end.
    const std::string last("\x30\x75\x06\x00" "x\0", 6);
    EXPECT_EQ(out, first + last);
}

TEST(HelpCompiler, FaultsInTheSourceAreRefused) {
    struct Case { const char* name; std::string text; const char* error; };
    const Case cases[] = {
        {"long line", "@topic 1\n" + std::string(73, 'x') + "\n@topic 30000\n", "line 2: longer than 72 characters"},
        {"no last topic", "@topic 1\nx\n", "topic 30000"},
        {"twice", "@topic 1\n@topic 1\n@topic 30000\n", "line 2: topic 1 given twice"},
        {"bad number", "@topic x\n@topic 30000\n", "line 1: a topic number"},
        {"tab", "@topic 1\na\tb\n@topic 30000\n", "line 2: tabs"},
        {"too many lines", "", nullptr},
    };
    for (const Case& c : cases) {
        std::string error;
        std::string text = c.text;
        if (!c.error) {  // 219 lines
            text = "@topic 1\n";
            // 219 lines are one more than a topic may have.
            for (int i = 0; i < 219; ++i) text += "x\n";
            text += "@topic 30000\n";
        }
        // A refused source must give no output at all, not the records compiled before the fault.
        EXPECT_EQ(compileHelpSource(text, error), "") << c.name;
        // The expected text is searched for as a part of the message, so the rest of the wording
        // may change without breaking the test.
        EXPECT_NE(error.find(c.error ? c.error : "more than 218 lines"), std::string::npos) << c.name << ": " << error;
    }
    // 72 characters and 218 lines are allowed.
    std::string text = "@topic 1\n" + std::string(72, 'x') + "\n";
    // The count starts at 1 because the 72-character line is already the first: 1 + 217 = 218
    // lines, exactly the limit.
    for (int i = 1; i < 218; ++i) text += "x\n";
    std::string error;
    EXPECT_NE(compileHelpSource(text + "@topic 30000\n", error), "");
}

TEST(HelpReader, FindsTheTopicOrTheLastPage) {
    const std::string data = compiled(source(3));
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    HelpPage page = findHelpPage(bytes, data.size(), 1);
    EXPECT_EQ(page.topic, 1);
    EXPECT_EQ(page.lines, (std::vector<std::string>{"line 0", "line 1", "line 2"}));
    // Topic 55 does not exist, so the lines of the last record are returned in its place.
    EXPECT_EQ(findHelpPage(bytes, data.size(), 55).lines, std::vector<std::string>{"No help here"});
    // Cut short or broken data ends the search; nothing is read past the end.
    EXPECT_EQ(findHelpPage(bytes, 3, 0).topic, -1);
    std::string broken = data;
    // Byte 2 is the low byte of the first record's length, which was 13 (4 + "Contents" and its
    // NUL). A length of 2 does not even cover the header, so there is no way to step to the next
    // record: topic 1 stands intact behind it, yet the answer is -1.
    broken[2] = 2;  // a record length below 4
    EXPECT_EQ(findHelpPage(reinterpret_cast<const uint8_t*>(broken.data()), broken.size(), 1).topic, -1);
    // A line without its NUL at the end of the record still shows; long lines are cut.
    const std::string raw("\x01\x00\x4E\x00", 4);
    // The length 0x4E is 78, that is 4 header bytes and 74 letters, so record and data end
    // together with no NUL between them. Of the 74 letters 72 are kept.
    std::string record = raw + std::string(74, 'y');
    page = findHelpPage(reinterpret_cast<const uint8_t*>(record.data()), record.size(), 1);
    // This must be an ASSERT, as the next line would index an empty vector.
    ASSERT_EQ(page.lines.size(), 1u);
    EXPECT_EQ(page.lines[0], std::string(72, 'y'));
}

TEST(HelpFile, TheBuiltHelpFileHasEveryTopicOfTheCallers) {
    // Binary mode matters: the records hold length bytes and NULs that must arrive unchanged.
    std::ifstream in(std::string(VN_BINARY_DIR) + "/vn.vnh", std::ios::binary);
    ASSERT_TRUE(in) << "the build writes vn.vnh beside vn";
    std::stringstream s;
    s << in.rdbuf();
    const std::string data = s.str();
    for (int topic : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 100, 101, 102, 103}) {
        HelpPage page = findHelpPage(reinterpret_cast<const uint8_t*>(data.data()), data.size(), topic);
        // An unknown topic yields the last page instead of a failure, so the number is compared to
        // tell a real hit from that fallback.
        EXPECT_EQ(page.topic, topic);
        EXPECT_GT(page.lines.size(), 3u) << topic;
    }
}

class HelpViewerTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        const std::string data = compiled(source(30));
        setHelpData(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    }
    void TearDown() override {
        // The help data is global to the program and would otherwise stay set for the tests that
        // follow.
        setHelpData(nullptr, 0);
        DialogTest::TearDown();
    }
    // The text rows of the window (18 on a 25-row screen), trimmed.
    static std::vector<std::string> page() {
        std::vector<std::string> rows;
        for (int r = 3; r <= 20; ++r) {
            // Columns 4 to 75 are 72 cells, the longest line the compiler accepts.
            std::string t = screenText(4, r, 75, r);
            // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
            // string is erased and the row reads as "".
            t.erase(t.find_last_not_of(' ') + 1);
            rows.push_back(t);
        }
        return rows;
    }
    // The marks stand in the right frame beside the first and last text rows: an arrow where there
    // is more text in that direction, the plain frame line where there is none.
    static std::string marks() { return screenText(76, 3, 76, 3) + screenText(76, 20, 76, 20); }
};

TEST_F(HelpViewerTest, FrameTitleAndScrollMarks) {
    std::string top, bottom, m;
    std::vector<std::string> shown;
    // Esc is the only event, and the observer runs before it is handled, so the window is still up
    // when the screen is read. After showHelp returns it would be gone.
    play(keys({27}), [&](int) {
        top = screenText(3, 2, 76, 2);
        bottom = screenText(3, 21, 76, 21);
        m = marks();
        shown = page();
    });
    showHelp(1);
    // rfind with position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(top.rfind("╔═══ Help ═", 0), 0u) << top;
    EXPECT_NE(top.find(" Dudoro/2 2.12 "), std::string::npos);
    EXPECT_NE(bottom.find(" Esc to Exit "), std::string::npos);
    EXPECT_EQ(m, "║▼");
    EXPECT_EQ(shown[0], "line 0");
    EXPECT_EQ(shown[17], "line 17");
    EXPECT_EQ(consoleState().cursorSize, 0);
}

// The help text is single-byte: under UTF-8 its line-drawing bytes stay
// lines, also where two of them would make a UTF-8 character (C4 BF is a
// valid one), and each byte keeps its cell.
TEST_F(HelpViewerTest, LineDrawingStaysGlyphsUnderUtf8) {
    // CC 81 is a valid UTF-8 pair as well, a combining accent, and must still come out as two
    // glyphs in two cells.
    const std::string data = compiled("@topic 1\n\xDA\xC4\xBF box \xB3\xCC\x81\n@topic 30000\nx\n");
    setHelpData(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    for (unsigned cp : {1208u, 437u}) {
        // The screen is set up anew after each change of code page, so that each pass starts on a
        // screen made under its own setting.
        sys::setCodePageSetting(cp);
        resetScreenForTest(25, 80);
        std::vector<std::string> shown;
        play(keys({27}), [&](int) { shown = page(); });
        showHelp(1);
        EXPECT_EQ(shown[0], "┌─┐ box │╠ü") << cp;
    }
    // Put back by hand, as the fixture's TearDown has no step for the code page.
    sys::setCodePageSetting(0);
}

TEST_F(HelpViewerTest, KeysScrollTheTopic) {
    struct Case { const char* name; std::vector<int> keys; std::string first, last, marks; };
    const Case cases[] = {
        {"End", {1079}, "line 12", "line 29", "▲║"},
        {"PgDn", {1081}, "line 18", "", "▲║"},
        {"PgDn PgUp", {1081, 1073}, "line 0", "line 17", "║▼"},
        {"Down", {1080}, "line 1", "line 18", "▲▼"},
        {"Down Up", {1080, 1072}, "line 0", "line 17", "║▼"},
        {"Up at the top", {1072}, "line 0", "line 17", "║▼"},
        {"End Home", {1079, 1071}, "line 0", "line 17", "║▼"},
    };
    for (const Case& c : cases) {
        std::vector<Step> steps;
        for (int k : c.keys) steps = steps + keys({k});
        std::vector<std::string> shown;
        std::string m;
        // With n keys before it, the closing Esc is event n. Looking at that moment shows the page
        // after all the keys have worked and before the window goes.
        const int n = static_cast<int>(steps.size());
        play(steps + keys({27}), [&](int i) {
            if (i == n) {
                shown = page();
                m = marks();
            }
        });
        showHelp(1);
        EXPECT_EQ(shown[0], c.first) << c.name;
        EXPECT_EQ(shown[17], c.last) << c.name;
        EXPECT_EQ(m, c.marks) << c.name;
        if (std::string(c.name) == "PgDn") {
            EXPECT_EQ(shown[11], "line 29");
            EXPECT_EQ(shown[12], "");
        }
    }
}

TEST_F(HelpViewerTest, OnePageTopicShowsNoMarksAndDoesNotMove) {
    const std::string data = compiled(source(5));
    // Five lines replace the fixture's thirty, so the topic fits the window with room to spare.
    setHelpData(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    std::string m;
    std::vector<std::string> shown;
    // Down, PgDn and End are events 0 to 2; event 3 is the Esc, by which time each of them has had
    // its chance to move the page.
    play(keys({1080, 1081, 1079, 27}), [&](int i) {
        if (i == 3) {
            m = marks();
            shown = page();
        }
    });
    showHelp(1);
    EXPECT_EQ(m, "║║");
    EXPECT_EQ(shown[0], "line 0");
}

TEST_F(HelpViewerTest, F1OpensTheContentsAboveAndEscComesBack) {
    std::vector<std::string> inner, after;
    // keys() puts a pause between the two F1s, but a pause is not counted by the observer. Event 2
    // is thus the second F1, event 3 the Esc that closes the contents and event 4 the Esc that
    // closes topic 1.
    play(keys({1080, 1059, 1059, 27, 27}), [&](int i) {
        if (i == 2) inner = page();   // the contents; F1 there does nothing
        if (i == 4) after = page();   // back in topic 1, scrolled as it was
    });
    // A pattern lies under the windows so that the final comparison can show whether both of them
    // restored what they covered; on a blank screen a missed cell could go unnoticed.
    fillPattern(0x07);
    const std::string before = screenText(0, 0, 79, 24);
    showHelp(1);
    EXPECT_EQ(inner[0], "Contents");
    EXPECT_EQ(after[0], "line 1");
    EXPECT_EQ(screenText(0, 0, 79, 24), before);
}

TEST_F(HelpViewerTest, MouseScrollsAndAReleaseOutsideCloses) {
    // A left press in the lower third scrolls while nothing else arrives, up
    // to the end; a press outside does nothing, its release closes the window.
    std::vector<std::string> shown;
    play({mouse(0, 10, 19), ScriptedEventSource::idle(), mouse(5, 10, 19), mouse(0, 0, 0), mouse(5, 0, 0)},
         [&](int i) { if (i == 1) shown = page(); });
    showHelp(1);
    EXPECT_EQ(shown[0], "line 12");
    // The script answers Esc once it runs out, which would close the window too. No Esc given and
    // no step left prove that the release itself closed it.
    EXPECT_EQ(source_->escapesGiven(), 0);
    EXPECT_EQ(source_->remaining(), 0u);
}

TEST_F(HelpViewerTest, WithoutHelpDataAMessageSaysSo) {
    setHelpData(nullptr, 0);
    std::string box;
    // The whole screen is searched, so the test does not depend on where the message box stands.
    // Enter closes the box.
    play(keys({13}), [&](int) { box = screenText(0, 0, 79, 24); });
    showHelp(3);
    EXPECT_NE(box.find("Help not loaded"), std::string::npos);
}

TEST_F(HelpViewerTest, LoadHelpReadsTheFileBesideTheProgram) {
    // The test program's own help file name is build/tests/test_dialogs.vnh.
    const Estring name = programFile(HELP_FILE_KIND);
    std::string host;
    ASSERT_EQ(sys::toHost(name.c_str(), host), 0u);
    const std::string data = compiled(source(2));
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before loadHelp opens it.
    std::ofstream(host, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    loadHelp();
    // Removed before the checks, because a failing ASSERT leaves the test at once and the file
    // would remain.
    std::remove(host.c_str());
    ASSERT_NE(helpData(), nullptr);
    EXPECT_EQ(helpDataSize(), data.size());
}

}  // namespace

namespace {

// Every key of the command tables has a line in the help topic of its place.
// A key counts when its name stands in a line as a whole (not as part of a
// longer key name: "F1" is not found in "Ctrl+F1").
TEST(HelpText, EveryKeyOfTheCommandTablesHasALine) {
    std::ifstream in(std::string(VN_BINARY_DIR) + "/vn.vnh", std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream s;
    s << in.rdbuf();
    const std::string data = s.str();
    struct Row { int topic; const char* key; };
    // The rows are written out here, not read from the command tables. A new key is checked only
    // once it has a row of its own.
    const Row rows[] = {
        // The help window.
        {0, "Up"}, {0, "Down"}, {0, "PgUp"}, {0, "PgDn"}, {0, "Home"}, {0, "End"}, {0, "F1"}, {0, "Esc"},
        // The panels: navigation, directories, tags, files, panels, command line, tools.
        {1, "Up"}, {1, "Down"}, {1, "Home"}, {1, "End"}, {1, "PgUp"}, {1, "PgDn"}, {1, "Left"}, {1, "Right"},
        {1, "Tab"}, {1, "Shift+Tab"}, {1, "Alt+Up"}, {1, "Alt+Down"}, {1, "Alt+Backspace"}, {1, "Ins"},
        {1, "Enter"}, {1, "Alt+Enter"}, {1, "Ctrl+PgDn"}, {1, "Ctrl+PgUp"}, {1, "Ctrl+\\"}, {1, "Shift+Ctrl+\\"},
        {1, "Ctrl+_"}, {1, "Alt+\\"}, {1, "Alt+F5"}, {1, "Ctrl+R"}, {1, "Alt+F1"}, {1, "Alt+F2"}, {1, "Alt+F10"},
        {1, "Grey +"}, {1, "Ctrl+T"}, {1, "Grey -"}, {1, "Ctrl+Y"}, {1, "Grey *"}, {1, "Ctrl+Grey +"},
        {1, "Ctrl+Grey -"}, {1, "Alt+Grey +"}, {1, "F3"}, {1, "Alt+F3"}, {1, "Shift+F3"}, {1, "F4"}, {1, "Alt+F4"},
        {1, "Shift+F4"}, {1, "F5"}, {1, "Shift+F5"}, {1, "F6"}, {1, "Shift+F6"}, {1, "F7"}, {1, "Shift+F7"},
        {1, "F8"}, {1, "Shift+F8"}, {1, "Ctrl+A"}, {1, "Ctrl+C"}, {1, "F11"}, {1, "Alt+F6"}, {1, "Ctrl+W"},
        {1, "Ctrl+F1"}, {1, "Ctrl+F2"}, {1, "Ctrl+P"}, {1, "Ctrl+O"}, {1, "Ctrl+U"}, {1, "Ctrl+L"},
        {1, "Alt+Shift+F1"}, {1, "Alt+Shift+F2"}, {1, "Alt+Shift+F3"}, {1, "Ctrl+F3"}, {1, "Ctrl+F8"},
        {1, "Ctrl+H"}, {1, "Alt+F9"}, {1, "Alt+Shift+F9"}, {1, "Esc"}, {1, "Ctrl+["}, {1, "Ctrl+]"}, {1, "Ctrl+F"},
        {1, "Ctrl+Enter"}, {1, "Ctrl+E"}, {1, "Ctrl+X"}, {1, "Alt+F8"}, {1, "Shift+Ins"}, {1, "Ctrl+Ins"},
        {1, "Ctrl+Up"}, {1, "Ctrl+Down"}, {1, "Ctrl+S"}, {1, "Ctrl+D"}, {1, "Alt+Left"}, {1, "Alt+Right"},
        {1, "Ctrl+Left"}, {1, "Ctrl+Right"}, {1, "Ctrl+Home"}, {1, "Ctrl+End"}, {1, "Backspace"}, {1, "Del"},
        {1, "Ctrl+Backspace"}, {1, "Ctrl+Del"},
        {1, "F1"}, {1, "Shift+F1"}, {1, "F2"}, {1, "Shift+F2"}, {1, "F9"}, {1, "Ctrl+N"}, {1, "F10"},
        {1, "Alt+F7"}, {1, "Alt+Shift+F7"}, {1, "Ctrl+K"}, {1, "Ctrl+Q"}, {1, "Shift+F9"},
        // The viewer.
        {2, "F1"}, {2, "F2"}, {2, "F4"}, {2, "F7"}, {2, "Shift+F7"}, {2, "Alt+F7"}, {2, "Home"}, {2, "F8"},
        {2, "Ctrl+PgUp"}, {2, "End"}, {2, "F9"}, {2, "Ctrl+PgDn"}, {2, "Up"}, {2, "Down"}, {2, "PgUp"}, {2, "PgDn"},
        {2, "Space"}, {2, "Left"}, {2, "Right"}, {2, "Ctrl+Left"}, {2, "Ctrl+Right"}, {2, "Alt+L"}, {2, "Alt+O"},
        {2, "Alt+C"}, {2, "Alt+T"}, {2, "Alt+1"}, {2, "Alt+8"}, {2, "Ctrl+L"}, {2, "Alt+F4"}, {2, "Esc"}, {2, "F10"},
        {2, "F"},
        // The editor.
        {3, "F1"}, {3, "F2"}, {3, "F3"}, {3, "F4"}, {3, "Ctrl+X"}, {3, "Shift+Del"}, {3, "F5"}, {3, "Ctrl+Ins"},
        {3, "Ctrl+C"}, {3, "F6"}, {3, "Shift+Ins"}, {3, "Ctrl+V"}, {3, "Ins"}, {3, "F7"}, {3, "Shift+F7"},
        {3, "Alt+F7"}, {3, "F8"}, {3, "F10"}, {3, "Esc"}, {3, "Shift+F10"}, {3, "Enter"}, {3, "Backspace"},
        {3, "Del"}, {3, "Ctrl+Y"}, {3, "Ctrl+Del"}, {3, "Ctrl+Backspace"}, {3, "Left"}, {3, "Right"}, {3, "Up"},
        {3, "Down"}, {3, "Home"}, {3, "End"}, {3, "Ctrl+Left"}, {3, "Ctrl+Right"}, {3, "PgUp"}, {3, "PgDn"},
        {3, "Ctrl+Home"}, {3, "Ctrl+End"}, {3, "Ctrl+PgUp"}, {3, "Ctrl+PgDn"}, {3, "Alt+Backspace"},
        {3, "Shift+Alt+Backspace"}, {3, "Alt+Left"}, {3, "Alt+Right"}, {3, "Alt+1"}, {3, "Alt+8"}, {3, "Alt+L"},
        {3, "Alt+C"}, {3, "Alt+T"}, {3, "Alt+U"}, {3, "Alt+I"}, {3, "Alt+M"}, {3, "Alt+["}, {3, "Ctrl+Q"},
        // The history lists.
        {5, "Enter"}, {5, "Alt+Enter"}, {5, "Ctrl+Enter"}, {5, "F7"}, {5, "Alt+F7"}, {5, "Shift+F7"}, {5, "F1"},
        {5, "Esc"},
    };
    // '+' is left out on purpose: it is what keeps "F1" from matching inside "Ctrl+F1".
    auto separator = [](char c) { return c == ' ' || c == ',' || c == '(' || c == ')' || c == ':'; };
    for (const Row& r : rows) {
        const HelpPage page = findHelpPage(reinterpret_cast<const uint8_t*>(data.data()), data.size(), r.topic);
        // Without the right page the search below would run through the lines of another topic.
        ASSERT_EQ(page.topic, r.topic);
        const std::string key = r.key;
        bool found = false;
        for (const std::string& line : page.lines)
            for (size_t at = line.find(key); at != std::string::npos && !found; at = line.find(key, at + 1)) {
                // Both ends of the line count as borders. "Up" inside "PgUp" fails here on the
                // 'g', and "F" inside "F1" fails below on the '1'; the search then goes on one
                // character further, so a later whole match in the same line still counts.
                const bool before = at == 0 || separator(line[at - 1]);
                const size_t end = at + key.size();
                const bool after = end == line.size() || separator(line[end]);
                found = before && after;
            }
        EXPECT_TRUE(found) << "topic " << r.topic << " has no line for " << key;
    }
}

}  // namespace

namespace {

TEST_F(HelpViewerTest, ADialogsHelpButtonAndF1ShowItsTopicAndTheDialogStays) {
    int32_t value = 0;
    std::vector<std::string> shown, again;
    // The dialog's client area starts at (21, 8): the Help button is at (31, 9).
    Dialog d(-1, -3, 40, 4, colour(COLOUR_MESSAGES));
    // The field is still fresh when the '4' arrives, so the digit replaces the 0 it shows.
    d.addIntegerField(1, 0, true, value, 6, false, NO_HISTORY);
    d.addPushButton(1, 1, true, KEY_ENTER, "OK");
    // The button returns 1059, the code of the F1 key, so both ways lead to the same help call and
    // neither ends the dialog.
    d.addPushButton(10, 1, false, 1059, "Help");
    // 4 in the field, F1 (help), Esc (back), the Help button by mouse, Esc, OK by mouse.
    play(keys({'4', 1059, 27}) + std::vector<Step>{mouse(0, 32, 9), mouse(5, 32, 9)} + keys({27}) +
             std::vector<Step>{mouse(0, 23, 9), mouse(5, 23, 9)},
         [&](int i) {
             // Events 2 and 5 are the two Esc keys, each seen while the help window is still open:
             // first after F1, then after the press and release on the Help button.
             if (i == 2) shown = page();
             if (i == 5) again = page();
         });
    EXPECT_EQ(runDialogWithHelp(d, 1), KEY_ENTER);
    EXPECT_EQ(shown[0], "line 0");
    EXPECT_EQ(again[0], "line 0");
    // The typed digit has outlived both visits to the help window.
    EXPECT_EQ(value, 4);
}

}  // namespace
