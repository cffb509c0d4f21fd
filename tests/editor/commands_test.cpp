// The editor's commands on scripted keys, a table of cases per group: blocks
// and the clipboard, search, replace, going to a line or a bracket, indenting,
// Save As, help, the mouse and the key bar.
#include "editor_fixture.h"

#include <algorithm>

#include "dialogs/help_file.h"
#include "dialogs/help_viewer.h"

namespace editor_test {
namespace {

// Codes from 1000 up are 1000 plus a scan code, so F1 is scan 59 and Ctrl+Ins scan 146; codes
// below 1000 are plain characters, such as 9 for Tab and 3 for Ctrl+C. The same scan can stand in
// both ranges: 1075 would be a plain Left where 2075 is Left with Shift.
constexpr int
    F1 = 1059, F3 = 1061, F4 = 1062, F5 = 1063, F6 = 1064, F7 = 1065, F8 = 1066, ShiftF7 = 1090, AltF7 = 1110,
    CtrlIns = 1146, AltLeft = 1155, AltRight = 1157, CtrlC = 3, CtrlV = 22, CtrlX = 24, Tab = 9,
    // With Shift held (the fixture's key() gives 2000 + scan the Shift state).
    SLeft = 2075, SRight = 2077, SUp = 2072, SDown = 2080, SEnd = 2079, SHome = 2071, SCtrlRight = 2116,
    SDel = 2083, SIns = 2082;

inline Step altKey(char letter) { return alt(letter); }
// For Alt with a key that is no letter, given by its scan code with character 0; Alt+[ is
// altCode(26).
inline Step altCode(uint8_t scan) { return ScriptedEventSource::key(0, scan, sys::SHIFT_ALT); }
// Ctrl with keypad 6 (no 0xE0 prefix: the keypad, not the grey arrows).
inline Step keypad6(bool shift) {
    // Scan 116 is that of Ctrl+Right, the same as in SCtrlRight. The cast is needed because or-ing
    // the flags gives an int.
    return ScriptedEventSource::key(0, 116, static_cast<uint16_t>(sys::SHIFT_CTRL | (shift ? sys::SHIFT_LEFT : 0)));
}

class CommandsTest : public EditorTest {
protected:
    // The steps are queued before run(), which takes its input from them. look(n) is called when n
    // events have been used and the next is still to come, so n == 1 sees the screen after the
    // first key. A failed load leaves only this helper, as ASSERT_TRUE returns from the function
    // it stands in; the calling test goes on to its own checks with an editor that never ran.
    // storeLine() comes last so that the text compared afterwards includes the line being edited.
    void runOn(VNEditor& e, const std::string& name, std::vector<Step> steps, std::function<void(int)> look = nullptr) {
        play(std::move(steps), std::move(look));
        ASSERT_TRUE(e.load(path(name).c_str(), -1, 0));
        e.run();
        e.storeLine();
    }
    // The "-" keeps "nothing marked" apart from a marked text, so a case can expect either with
    // one string.
    static std::string blockText(VNEditor& e) { return e.block.marked ? std::string(e.textIn(e.block).c_str()) : "-"; }
};

// Blocks and the clipboard: the text afterwards, the clipboard and the block.
TEST_F(CommandsTest, BlocksAndTheClipboard) {
    struct Case {
        const char* name;
        const char* file;
        std::vector<Step> steps;
        const char* text;
        const char* clip;   // ClipText joined by "\n"; null: not looked at
        const char* block;  // the marked text at the end, "-" for none
    };
    const Case cases[] = {
        {"Shift+Right three times then Shift+Left", "abcdef", keys({SRight, SRight, SRight, SLeft}), "abcdef", nullptr, "ab"},
        {"a plain Right unmarks", "abcdef", keys({SRight, SRight, Right}), "abcdef", nullptr, "-"},
        {"Shift+Left back over the line end swaps the ends", "ab\ncd", keys({Down, Right, SLeft, SLeft, SLeft}),
         "ab\ncd", nullptr, "b\nc"},
        {"Shift+Down marks whole lines", "ab\ncd\nef", keys({SDown, SDown}), "ab\ncd\nef", nullptr, "ab\ncd\n"},
        {"Ctrl+Ins copies and keeps the block", "hello", keys({SCtrlRight, CtrlIns}), "hello", "hello", "hello"},
        {"Ctrl+C copies and keeps the block", "hello you", keys({SRight, SRight, CtrlC}), "hello you", "he", "he"},
        {"F5 copies and unmarks", "hello", keys({SRight, F5}), "hello", "h", "-"},
        {"copy, move, paste", "abc", keys({SRight, F5, End, F6}), "abca", "a", "-"},
        {"cut and paste at the same place restore the text", "hello world", keys({SCtrlRight, F4, F6}),
         "hello world", "hello", "-"},
        {"Ctrl+X cuts, Ctrl+V pastes elsewhere", "ab\ncd", keys({SRight, CtrlX, Down, End, CtrlV}), "b\ncda", "a", "-"},
        {"Shift+Del cuts, Shift+Ins pastes", "xyz", keys({SEnd, SDel, SIns, SIns}), "xyzxyz", "xyz", "-"},
        {"a cut of several lines joins the rest", "one\ntwo\nthree", keys({Right, SDown, SRight, F4}), "oo\nthree",
         "ne\ntw", "-"},
        {"Backspace deletes the block", "abcdef", keys({Right, SRight, SRight, Backspace}), "adef", nullptr, "-"},
        {"Del deletes the block", "abcdef", keys({SRight, SRight, Del}), "cdef", nullptr, "-"},
        {"typing replaces the block", "hello", keys({SRight, SRight, 'x'}), "xllo", nullptr, "-"},
        {"undo brings the typed-over block back", "hello",
         keys({SRight, SRight, 'x'}) + std::vector<Step>{altBackspace(), ScriptedEventSource::idle(), altBackspace()},
         "hello", nullptr, "-"},
        {"F4 without a block does nothing", "abc", keys({F4, F6}), "abc", "", "-"},
        {"an empty block is no block", "abc", keys({SRight, SLeft, Del}), "bc", nullptr, "-"},
        {"Ctrl+Shift+keypad 6 marks a word", "ab cd", {keypad6(true)}, "ab cd", nullptr, "ab"},
        {"Ctrl+keypad 6 moves a word", "ab cd", std::vector<Step>{keypad6(false)} + keys({SRight}), "ab cd", nullptr, " "},
    };
    for (const Case& c : cases) {
        // Both clipboards are emptied so that no case can paste what an earlier one copied; "F4
        // without a block" relies on this, as its F6 must find nothing.
        clipText().clear();
        sys::putClipboardText("");
        make("f.txt", c.file);
        VNEditor e;
        runOn(e, "f.txt", c.steps);
        EXPECT_EQ(textOf(e), c.text) << c.name;
        if (c.clip) {
            EXPECT_EQ(clipText().joined("\n"), c.clip) << c.name;
        }
        EXPECT_EQ(blockText(e), c.block) << c.name;
    }
}

TEST_F(CommandsTest, PasteSplitsLinesAndUsesTheSystemClipboard) {
    // own is the editor's own clipboard and system the system's; pmClip picks which of them F6
    // reads. line and byte count from 0.
    struct Case { const char* name; bool pmClip; const char* system; const char* own; const char* text; int line, byte; };
    const Case cases[] = {
        {"two lines between 1 and 2", false, "", "a\nb", "1a\nb2", 1, 1},
        {"one line into the line", false, "", "xy", "1xy2", 0, 3},
        {"three lines", false, "", "a\nmid\nb", "1a\nmid\nb2", 2, 1},
        {"PMClip takes the system clipboard, CR LF split", true, "p\r\nq", "own", "1p\nq2", 1, 1},
        {"without PMClip the own clipboard", false, "sys", "own", "1own2", 0, 4},
    };
    for (const Case& c : cases) {
        config().PMClip = c.pmClip;
        sys::putClipboardText(c.system);
        clipText().setText(c.own);
        make("f.txt", "12");
        VNEditor e;
        runOn(e, "f.txt", keys({Right, F6}));
        EXPECT_EQ(textOf(e), c.text) << c.name;
        EXPECT_EQ(e.cursorLine(), c.line) << c.name;
        EXPECT_EQ(e.cursorByte, c.byte) << c.name;
    }
    // A paste that would make the line longer than 65535 bytes changes
    // nothing, not even the block it would replace; one that fits replaces it.
    config().PMClip = 0;
    // Shift+Right marks one byte, so pasting "xy" would give 65535 - 1 + 2 = 65536 bytes, one too
    // many, while "x" gives exactly 65535.
    const std::string full(65535, 'a');
    clipText().setText("xy");
    make("full.txt", full);
    VNEditor big;
    runOn(big, "full.txt", keys({SRight, F6}));
    EXPECT_EQ(textOf(big), full);
    clipText().setText("x");
    // A fresh editor loads full.txt again; the run before did not save, so the file still holds
    // the full line.
    VNEditor fits;
    runOn(fits, "full.txt", keys({SRight, F6}));
    EXPECT_EQ(textOf(fits), "x" + full.substr(1));
    // Copying with PMClip puts CR LF between the lines on the system clipboard.
    config().PMClip = 1;
    make("f.txt", "ab\ncd");
    VNEditor e;
    runOn(e, "f.txt", keys({SDown, SRight, F5}));
    EXPECT_EQ(sys::getClipboardText(), "ab\r\nc");
    // A terminal's bracketed paste is what Shift+Ins pastes.
    make("g.txt", "12");
    VNEditor g;
    // The paste arrives as one step with its own text, split at the bare LF. PMClip is still 1
    // from the copy above.
    runOn(g, "g.txt", keys({Right}) + std::vector<Step>{ScriptedEventSource::paste("P\nQ")});
    EXPECT_EQ(textOf(g), "1P\nQ2");
}

// Search: the dialog's text and options, then where the cursor and block are.
TEST_F(CommandsTest, Search) {
    struct Case {
        const char* name;
        const char* file;
        const char* preset;  // the search text before the keys ("" none)
        // These go straight into the shared search settings before the run; the keys never touch
        // the dialog's option fields.
        uint8_t caseSensitive, reverse, wholeWord;
        std::vector<Step> steps;
        int line, byte;
        const char* block;
    };
    // An idle step after the keys: a waiting Esc would stop the search.
    const Step idle = ScriptedEventSource::idle();
    const std::vector<Step> findAb = keys({F7}) + text("ab") + keys({Enter}) + std::vector<Step>{idle};
    // F7 and Shift+F7 skip the byte at the cursor, so in "ab ab" the search from byte 0 finds byte
    // 3, and a repeated search does not find the same place again. The underscore counts as part
    // of a word: in "abc _ab ab" only byte 8 is a whole word. A search that fails keeps the cursor
    // on the last find but removes its mark, and the extra Enter closes the message. Going back
    // from the end of "ab ab ab", Alt+F7 finds byte 6, then byte 3.
    const Case cases[] = {
        {"F7 starts one byte on", "ab ab", "", 0, 0, 0, findAb, 0, 3, "ab"},
        {"Shift+F7 finds the next", "xxabxxab", "ab", 0, 0, 0, keys({ShiftF7, ShiftF7}), 0, 6, "ab"},
        {"not found leaves the cursor", "xxabxxab", "ab", 0, 0, 0, keys({ShiftF7, ShiftF7, ShiftF7, Enter}), 0, 6, "-"},
        {"across lines", "a\nb ab", "", 0, 0, 0, findAb, 1, 2, "ab"},
        {"whole word skips abc and _ab", "abc _ab ab", "", 0, 0, 1, findAb, 0, 8, "ab"},
        {"without case sensitivity", "xAB", "", 0, 0, 0, findAb, 0, 1, "AB"},
        {"with case sensitivity", "xAB ab", "", 1, 0, 0, findAb, 0, 4, "ab"},
        {"Alt+F7 searches back once", "ab ab ab", "ab", 0, 0, 0, keys({End, AltF7, AltF7}), 0, 3, "ab"},
        {"reverse from the end of a line", "ab\nab ab", "ab", 0, 1, 0, keys({Down, End, ShiftF7, ShiftF7}), 1, 0, "ab"},
        {"Esc in the dialog", "ab ab", "ab", 0, 0, 0, keys({F7, Esc}), 0, 0, "-"},
    };
    for (const Case& c : cases) {
        // The search settings are shared by all editors and outlive each one, so they are reset
        // before a case puts in its own.
        resetViewerShared();
        ViewerShared& s = viewerShared();
        s.searchString = c.preset;
        s.searchCase = c.caseSensitive;
        s.searchReverse = c.reverse;
        s.searchWholeWord = c.wholeWord;
        make("f.txt", c.file);
        VNEditor e;
        runOn(e, "f.txt", c.steps + std::vector<Step>{idle});
        EXPECT_EQ(e.cursorLine(), c.line) << c.name;
        EXPECT_EQ(e.cursorByte, c.byte) << c.name;
        EXPECT_EQ(blockText(e), c.block) << c.name;
        // Alt+F7 turns the direction for one search only; the stored option must come out as it
        // went in.
        EXPECT_EQ(s.searchReverse, c.reverse) << c.name;
    }
}

TEST_F(CommandsTest, AFindOffTheScreenBecomesTheFirstTextRow) {
    std::string many;
    for (int i = 0; i < 60; ++i) many += i == 40 ? "the needle\n" : "hay\n";
    make("f.txt", many);
    viewerShared().searchString = "needle";
    VNEditor e;
    runOn(e, "f.txt", keys({ShiftF7}) + std::vector<Step>{ScriptedEventSource::idle()});
    EXPECT_EQ(e.cursorLine(), 40);
    EXPECT_EQ(e.topLine, 40);
    EXPECT_EQ(e.cursorByte, 4);
}

TEST_F(CommandsTest, ReplaceAsksAndCounts) {
    struct Case {
        const char* name;
        const char* file;
        std::vector<Step> answers;  // after F8, the texts and Enter
        const char* text;
        const char* message;        // a message box seen on the screen, "" none
        int undoSteps;
    };
    // Replacing "a" by "aa" shows that the search goes on behind the inserted text: "aaa" gives
    // three replacements and six letters, where searching the new text again would never end. The
    // match at the cursor itself counts here, unlike with F7. Each replacement is its own undo
    // step; a skipped match adds none.
    const Case cases[] = {
        {"All", "aaa", text("a"), "aaaaaa", "3 replacements", 3},
        {"Replace then Skip", "x a a", text("rs"), "x b a", "", 1},
        {"Cancel", "a a", keys({Esc}), "a a", "", 0},
        {"Enter replaces", "a a", keys({Enter, Esc}), "b a", "", 1},
    };
    for (const Case& c : cases) {
        const bool all = std::string(c.name) == "All";
        // Tab goes from the search text to the replace text. The last Enter is added only where a
        // message box has to be closed.
        std::vector<Step> steps = keys({F8}) + text("a") + keys({Tab}) + text(all ? "aa" : "b") + keys({Enter}) +
                                  c.answers + std::vector<Step>{ScriptedEventSource::idle()} +
                                  (*c.message ? keys({Enter}) : std::vector<Step>{});
        std::string seen;
        // Idle steps hold no value and are not counted by look(), so they must be left out here
        // too, or the picture would be taken at the wrong moment.
        const int events = static_cast<int>(std::count_if(steps.begin(), steps.end(), [](const Step& s) { return s.has_value(); }));
        make("f.txt", c.file);
        VNEditor e;
        runOn(e, "f.txt", steps, [&](int n) {
            // All events but the last have been used: the final Enter is still to come, so the
            // message box is open.
            if (n == events - 1) seen = screenText(0, 0, 79, 24);
        });
        EXPECT_EQ(textOf(e), c.text) << c.name;
        if (*c.message) {
            EXPECT_NE(seen.find(c.message), std::string::npos) << c.name << "\n" << seen;
            // The changed text is on the screen behind the message.
            EXPECT_NE(seen.find(c.text), std::string::npos) << c.name << "\n" << seen;
        }
        EXPECT_EQ(e.undoStack.size(), c.undoSteps) << c.name;
    }
}

TEST_F(CommandsTest, ReplaceShowsStringFoundAndUndoesOneStepPerReplacement) {
    std::string dialog;
    const std::vector<Step> steps = keys({F8}) + text("o") + keys({Tab}) + text("0") + keys({Enter}) + text("rr");
    make("f.txt", "foo");
    VNEditor e;
    runOn(e, "f.txt", steps + std::vector<Step>{altBackspace()}, [&](int n) {
        // The last two steps are the answers "rr", so this is the screen with the question open
        // and neither given. There are no idle steps among these, so size() can serve as the event
        // count.
        if (n == static_cast<int>(steps.size()) - 2) dialog = screenText(0, 0, 79, 24);
    });
    EXPECT_NE(dialog.find(" String Found "), std::string::npos) << dialog;
    EXPECT_NE(dialog.find("Replace"), std::string::npos);
    EXPECT_NE(dialog.find("All"), std::string::npos);
    // The two answers make "f00", and one undo takes back only the second replacement.
    EXPECT_EQ(textOf(e), "f0o");
    EXPECT_EQ(editorReplaceText(), "0");
}

TEST_F(CommandsTest, GoToLineBracketsAndIndent) {
    struct Case {
        const char* name;
        const char* file;
        int indentWidth;
        std::vector<Step> steps;
        const char* text;
        int line, byte;
    };
    const Case cases[] = {
        {"Alt+L goes to the line", "a\nb\nc\nd", 1, std::vector<Step>{altKey('l')} + text("3") + keys({Enter}), "a\nb\nc\nd", 2, 0},
        {"Alt+L asks again outside the lines", "a\nb\nc", 1,
         std::vector<Step>{altKey('l')} + text("9") + keys({Enter}) + text("2") + keys({Enter}), "a\nb\nc", 1, 0},
        {"Alt+M from ( to the last )", "f(a(b))", 1, keys({Right}) + std::vector<Step>{altKey('m')}, "f(a(b))", 0, 6},
        {"Alt+[ from ) back", "f(a(b))", 1, keys({End, Left}) + std::vector<Step>{altCode(26)}, "f(a(b))", 0, 1},
        {"Alt+M across lines", "{\n x\n}", 1, std::vector<Step>{altKey('m')}, "{\n x\n}", 2, 0},
        {"Alt+M without a partner", "(x", 1, std::vector<Step>{altKey('m')}, "(x", 0, 0},
        {"Alt+Left on 2 blanks with IndentWidth 4", "  x", 4, keys({AltLeft}), "  x", 0, 0},
        {"Alt+Right makes 6 blanks", "  x", 4, keys({AltRight}), "      x", 0, 0},
        {"a leading tab becomes blanks", "\tx", 1, keys({AltRight}), "         x", 0, 0},
        {"the block's lines", "a\nb\nc", 2, keys({SDown, SDown, AltRight, AltRight}), "    a\n    b\nc", 2, 0},
    };
    for (const Case& c : cases) {
        config().IndentWidth = c.indentWidth;
        make("f.txt", c.file);
        VNEditor e;
        runOn(e, "f.txt", c.steps);
        EXPECT_EQ(textOf(e), c.text) << c.name;
        EXPECT_EQ(e.cursorLine(), c.line) << c.name;
        EXPECT_EQ(e.cursorByte, c.byte) << c.name;
    }
    // An indent is one undo step.
    config().IndentWidth = 2;
    make("f.txt", "a\nb");
    VNEditor u;
    // One Alt+Backspace must take the blanks from both lines.
    runOn(u, "f.txt", keys({SDown, SDown, AltRight}) + std::vector<Step>{altBackspace()});
    EXPECT_EQ(textOf(u), "a\nb");
}

TEST_F(CommandsTest, SaveAsWritesTheOtherFileAndGoesOnWithIt) {
    fs::create_directories(dir / "other");
    make("f.txt", "text");
    const std::string target = path("other") + "\\g.txt";
    VNEditor e;
    // The "x" typed after Save As and the F2 show which file the editor then holds: g.txt gets
    // "new xtext", while f.txt keeps the text it was loaded with.
    runOn(e, "f.txt", text("new ") + keys({F3}) + text(target.c_str()) + keys({Enter}) + text("x") + keys({F2}));
    EXPECT_EQ(read("f.txt"), "text");
    EXPECT_EQ(read("other/g.txt"), "new xtext");
    EXPECT_EQ(std::string(e.fileName.c_str()), target);
    EXPECT_EQ(e.modified, 0);
    // An existing other file is overwritten only after a yes.
    make("h.txt", "keep");
    VNEditor k;
    // Enter accepts the name and Esc turns down the overwriting; the editor then stays with f.txt.
    runOn(k, "f.txt", keys({F3}) + text(path("h.txt").c_str()) + keys({Enter, Esc}));
    EXPECT_EQ(read("h.txt"), "keep");
    EXPECT_EQ(std::string(k.fileName.c_str()), path("f.txt"));
}

TEST_F(CommandsTest, F1ShowsTheTopicOfTheFile) {
    std::string error;
    const std::string help = compileHelpSource(
        "@topic 3\nEditor page\n@topic 10\nMenu file page\n@topic 11\nIni file page\n@topic 30000\nnone\n", error);
    // The help data comes from the local string help, so it is unset again at the end of the test,
    // before that string goes.
    setHelpData(reinterpret_cast<const uint8_t*>(help.data()), help.size());
    config().iniPath = path("my.ini").c_str();
    struct Case { const char* file; const char* page; };
    // Topic 10 is chosen by the extension whatever its case, topic 11 because the file is the one
    // named in iniPath, and topic 3 for other text.
    for (const Case& c : {Case{"f.txt", "Editor page"}, Case{"vn.MNU", "Menu file page"}, Case{"my.ini", "Ini file page"}}) {
        make(c.file, "x");
        std::string shown;
        VNEditor e;
        runOn(e, c.file, keys({F1, Esc}), [&](int n) { if (n == 1) shown = screenText(0, 0, 79, 24); });
        EXPECT_NE(shown.find(c.page), std::string::npos) << c.file;
    }
    setHelpData(nullptr, 0);
    config().iniPath = "";
}

TEST_F(CommandsTest, MouseMarksAndTheKeyBarGivesKeys) {
    make("f.txt", "hello world\nsecond line");
    // A press at text row 1 column 2, a drag to column 8, release: "llo wo" marked.
    VNEditor e;
    // mouse() takes the kind of event, the column and the row: 0 is a left press, 2 a drag, 5 the
    // left release, 4 a double click, 1 a right press and 6 the right release. Row 0 is the status
    // line, so row 1 is the first line of text. The column dragged to is not part of the block:
    // columns 2 to 8 mark bytes 2 to 7.
    runOn(e, "f.txt", {mouse(0, 2, 1), mouse(2, 8, 1), mouse(5, 8, 1)});
    EXPECT_EQ(blockText(e), "llo wo");
    EXPECT_EQ(e.cursorByte, 8);
    // A click alone leaves no empty block; below the text goes to the end.
    VNEditor c;
    runOn(c, "f.txt", {mouse(0, 3, 2), mouse(5, 3, 2), mouse(0, 5, 10), mouse(5, 5, 10)});
    EXPECT_EQ(blockText(c), "-");
    EXPECT_EQ(c.cursorLine(), 1);
    EXPECT_EQ(c.cursorByte, 11);
    // A double click marks the word and puts the cursor at its end.
    VNEditor d;
    runOn(d, "f.txt", {mouse(0, 8, 1), mouse(5, 8, 1), mouse(4, 8, 1), mouse(5, 8, 1)});
    EXPECT_EQ(blockText(d), "world");
    EXPECT_EQ(d.cursorByte, 11);
    // A right click on "10Quit" saves and leaves (Shift+F10).
    VNEditor q;
    runOn(q, "f.txt", text("Z") + std::vector<Step>{mouse(1, 75, 24), mouse(6, 75, 24)});
    EXPECT_EQ(read("f.txt"), "Zhello world\nsecond line");
    EXPECT_EQ(source_->extra, 0);
    // The right button held low on the screen pages down to the end of the
    // text while no other event waits; high on the screen it pages up.
    std::string many;
    for (int i = 0; i < 100; ++i) many += "line " + std::to_string(i) + "\n";
    make("long.txt", many);
    VNEditor r;
    runOn(r, "long.txt", {mouse(1, 5, 20), ScriptedEventSource::idle(), mouse(6, 5, 20)});
    // Each of the 100 lines ends in "\n", which leaves an empty last line with index 100.
    EXPECT_EQ(r.cursorLine(), 100);
    VNEditor u;
    // Ctrl+PgDn goes to the end first, so that there is text to page up through.
    runOn(u, "long.txt", keys({CtrlPgDn}) + std::vector<Step>{mouse(1, 5, 3), ScriptedEventSource::idle(), mouse(6, 5, 3)});
    EXPECT_EQ(u.cursorLine(), 0);
    // A left click on "2Save" saves.
    VNEditor s;
    runOn(s, "f.txt", text("Y") + std::vector<Step>{mouse(0, 9, 24), mouse(5, 9, 24)});
    // The "Z" was saved into f.txt by the right click on the key bar above, so this check depends
    // on that run coming first.
    EXPECT_EQ(read("f.txt"), "YZhello world\nsecond line");
}

TEST_F(CommandsTest, CodePagesAndTheKeyBarRows) {
    config().TranslateCP = "850,437";
    make("f.txt", "x");
    std::vector<unsigned> seen;
    std::string shiftRow, plainRow;
    VNEditor e;
    runOn(e, "f.txt",
          std::vector<Step>{altKey('t'), altKey('t'), altKey('t'), ScriptedEventSource::shift(sys::SHIFT_LEFT),
                            ScriptedEventSource::shift(0), altKey('t')},
          [&](int n) {
              // One entry for each call: seen[n] is the code page after n events.
              seen.push_back(editorTranslationCodePage());
              if (n == 4) shiftRow = row(24);
              if (n == 5) plainRow = row(24);
          });
    // Code page 437 is the system's here, which counts as none.
    seen.resize(6);
    // Alt+T goes through the list and then to none: 850, then 437 stored as 0, then 0. The two
    // Shift steps change nothing, and the fourth Alt+T starts again at 850.
    EXPECT_EQ(seen, (std::vector<unsigned>{0, 850, 0, 0, 0, 0}));
    EXPECT_EQ(editorTranslationCodePage(), 850u);
    EXPECT_NE(shiftRow.find("7Next"), std::string::npos) << shiftRow;
    EXPECT_NE(shiftRow.find("10SvQuit"), std::string::npos);
    EXPECT_NE(plainRow.find("3SaveAs"), std::string::npos) << plainRow;
    // The code page is a global setting, so it is put back for the tests that follow.
    editorTranslationCodePage() = 0;
}

}  // namespace
}  // namespace editor_test
