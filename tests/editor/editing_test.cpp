// The editing loop on scripted keys: typing, the line primitives, cursor
// movement, the screen, undo and leaving.
#include "editor_fixture.h"

namespace editor_test {
namespace {

class EditingTest : public EditorTest {
protected:
    // Loads a file and runs the loop on the keys, keeping the text for a look.
    void runOn(VNEditor& e, const std::string& name, std::vector<Step> steps, std::function<void(int)> look = nullptr) {
        play(std::move(steps), std::move(look));
        ASSERT_TRUE(e.load(path(name).c_str(), -1, 0));
        e.run();
        e.storeLine();
    }
    // The line ends, the marks and the position of the status line:
    // "CRLF I*\" Line 1 Col 1 ...".
    static std::string statusTail() { return screenText(37, 0, 79, 0); }
};

TEST_F(EditingTest, ScreenShowsTextTabsAndStatus) {
    make("f.txt", "one\n\ttab\x07" "bell\n");
    VNEditor e;
    std::string status, text;
    runOn(e, "f.txt", keys({Down, End}), [&](int n) {
        if (n == 2) {
            status = statusTail();
            text = screenText(0, 1, 19, 4);
        }
    });
    EXPECT_EQ(status, "LF       Line 2     Col 17   EOL     CP437 ");
    EXPECT_EQ(text,
              "one                 \n"
              "        tab bell    \n"
              "                    \n"
              "                    ");
    EXPECT_EQ(screenText(0, 24, 79, 24).substr(0, 16), "1Help   2Save   ");
}

TEST_F(EditingTest, TypingInsertsAndOverstrikeReplaces) {
    make("f.txt", "abc\r\n");
    VNEditor e;
    std::string status;
    runOn(e, "f.txt", text("xy") + keys({Ins}) + text("Z") + keys({Ins, End}) + text("!"),
          [&](int n) { if (n == 2) status = statusTail(); });
    EXPECT_EQ(textOf(e), "xyZbc!\n");
    EXPECT_EQ(status.substr(0, 8), "CRLF  * ");
    EXPECT_EQ(e.undoStack.size(), 4);
}

TEST_F(EditingTest, EnterSplitsAndDeleteJoins) {
    make("f.txt", "hello world\nnext");
    VNEditor e;
    runOn(e, "f.txt", keys({CtrlRight, Enter}));
    EXPECT_EQ(textOf(e), "hello\n world\nnext");  // BriefWordRight: after the word
    EXPECT_EQ(e.cursorLine(), 1);
    EXPECT_EQ(e.cursorByte, 0);

    VNEditor j;
    runOn(j, "f.txt", keys({End, Del, Home, Backspace}));
    EXPECT_EQ(textOf(j), "hello worldnext");  // Backspace at the first line's start does nothing

    VNEditor b;
    runOn(b, "f.txt", keys({Down, Backspace}));
    EXPECT_EQ(textOf(b), "hello worldnext");
    EXPECT_EQ(b.cursorByte, 11);
}

TEST_F(EditingTest, AutoIndentTakesTheIndentation) {
    make("f.txt", "    if (x)   y\n\n");
    config().AutoIndent = 1;
    VNEditor e;
    runOn(e, "f.txt", keys({End, Left, Left, Left, Left, Enter}));
    // The blanks after the cursor stay behind; the new line gets the indentation.
    EXPECT_EQ(textOf(e), "    if (x)   \n    y\n\n");
    EXPECT_EQ(e.cursorCol, 4);
    VNEditor u;
    runOn(u, "f.txt", keys({End, Left, Left, Left, Left, Enter}) + std::vector<Step>{altBackspace()});
    EXPECT_EQ(textOf(u), "    if (x)   y\n\n");

    // On a blank line the indentation comes from the line above.
    VNEditor b;
    runOn(b, "f.txt", keys({Down, Enter}));
    EXPECT_EQ(textOf(b), "    if (x)   y\n\n    \n");
}

TEST_F(EditingTest, LineAndWordDeletes) {
    make("f.txt", "alpha beta\ngamma\nlast");
    VNEditor e;
    runOn(e, "f.txt", keys({CtrlY}));
    EXPECT_EQ(textOf(e), "gamma\nlast");
    VNEditor w;
    runOn(w, "f.txt", keys({CtrlDel}));
    EXPECT_EQ(textOf(w), " beta\ngamma\nlast");
    VNEditor l;
    runOn(l, "f.txt", keys({End, CtrlBackspace}));
    EXPECT_EQ(textOf(l), "alpha \ngamma\nlast");
    VNEditor z;
    runOn(z, "f.txt", keys({CtrlPgDn, CtrlY}));
    EXPECT_EQ(textOf(z), "alpha beta\ngamma\n");
}

TEST_F(EditingTest, UndoStepsBackEachChangeAndRedoRestores) {
    make("f.txt", "12\n");
    VNEditor e;
    std::vector<std::string> seen;
    auto steps = text("abc") + std::vector<Step>{altBackspace(), altBackspace(), altBackspace(), altBackspace(true)};
    runOn(e, "f.txt", steps, [&](int n) { if (n >= 3) { e.storeLine(); seen.push_back(textOf(e)); } });
    // The last two looks come after the redo (the leave and its question).
    EXPECT_EQ(seen, (std::vector<std::string>{"abc12\n", "ab12\n", "a12\n", "12\n", "a12\n", "a12\n"}));
    EXPECT_EQ(textOf(e), "a12\n");
    EXPECT_EQ(e.redoStack.size(), 2);

    // A new change empties the redo stack.
    VNEditor n;
    runOn(n, "f.txt", text("ab") + std::vector<Step>{altBackspace()} + text("z"));
    EXPECT_EQ(textOf(n), "az12\n");
    EXPECT_TRUE(n.redoStack.empty());
}

TEST_F(EditingTest, UndoFirstMovesTheCursorBack) {
    make("f.txt", "line one\nline two\n");
    VNEditor e;
    runOn(e, "f.txt", keys({End}) + text("!") + keys({Down, Home}) + std::vector<Step>{altBackspace()});
    EXPECT_EQ(textOf(e), "line one!\nline two\n");
    EXPECT_EQ(e.cursorLine(), 0);
    EXPECT_EQ(e.cursorByte, 9);
    VNEditor a;
    runOn(a, "f.txt", keys({End}) + text("!") + keys({Down, Home}) + std::vector<Step>{altBackspace(), altBackspace()});
    EXPECT_EQ(textOf(a), "line one\nline two\n");
}

TEST_F(EditingTest, UndoOfSplitsJoinsAndLineDeletes) {
    make("f.txt", "ab\ncd\nef");
    VNEditor e;
    std::vector<Step> undoAll(6, altBackspace());
    runOn(e, "f.txt", keys({Right, Enter, Down, End, Del, CtrlY, Up, Backspace}) + undoAll);
    EXPECT_EQ(textOf(e), "ab\ncd\nef");
    EXPECT_TRUE(e.undoStack.empty());
}

TEST_F(EditingTest, TheOldestOfMoreThanAThousandChangesIsForgotten) {
    make("f.txt", "");
    VNEditor e;
    std::vector<Step> steps = text(std::string(1001, 'x').c_str());
    steps.insert(steps.end(), 1001, altBackspace());
    runOn(e, "f.txt", steps);
    EXPECT_EQ(textOf(e), "x");
    EXPECT_EQ(e.redoStack.size(), 1000);
}

TEST_F(EditingTest, VerticalMovesKeepTheWantedColumn) {
    make("f.txt", "0123456789\nab\n0123456789\n\tx");
    VNEditor e;
    std::vector<int> bytes;
    runOn(e, "f.txt", keys({End, Left, Left, Left, Left, Left, Down, Down, Down, Right}), [&](int n) {
        if (n >= 6) bytes.push_back(e.cursorByte);
    });
    // Column 5: the short line clamps to its end, the next long line gets 5
    // again, and inside a tab the cursor stands on the tab's start.
    EXPECT_EQ(bytes, (std::vector<int>{5, 2, 5, 0, 1}));
    EXPECT_EQ(e.cursorByte, 1);
    EXPECT_EQ(e.cursorCol, 8);
}

TEST_F(EditingTest, HorizontalAndWordMoves) {
    make("f.txt", "foo bar_baz  qux\nnext line");
    config().BriefWordRight = 0;
    VNEditor e;
    std::vector<std::pair<int, int>> at;
    auto look = [&](int n) { if (n >= 1) at.push_back({e.cursorLine(), e.cursorByte}); };
    runOn(e, "f.txt", keys({CtrlRight, CtrlRight, CtrlRight, CtrlRight, CtrlLeft, CtrlLeft, Left, Right}), look);
    EXPECT_EQ(at, (std::vector<std::pair<int, int>>{{0, 4}, {0, 13}, {1, 0}, {1, 5}, {1, 0}, {0, 16}, {0, 15}, {0, 16}}));
    EXPECT_EQ(e.cursorByte, 16);
}

TEST_F(EditingTest, PagesAndTextEnds) {
    std::string body;
    for (int i = 1; i <= 100; ++i) body += "line " + std::to_string(i) + "\n";
    make("f.txt", body);
    VNEditor e;
    std::vector<std::pair<int, int>> at;  // topLine, cursor line
    auto look = [&](int n) { if (n >= 1) at.push_back({e.topLine, e.cursorLine()}); };
    runOn(e, "f.txt", keys({PgDn, PgDn, CtrlEnd, PgUp, CtrlHome, CtrlPgDn, CtrlPgUp, PgUp}), look);
    EXPECT_EQ(at, (std::vector<std::pair<int, int>>{{21, 21}, {42, 42}, {42, 64}, {21, 43}, {21, 21}, {78, 100}, {0, 0}, {0, 0}}));
    EXPECT_EQ(e.cursorLine(), 0);
    EXPECT_EQ(row(1), "line 1" + std::string(74, ' '));
}

TEST_F(EditingTest, LongLinesScrollHorizontally) {
    std::string line;
    for (int i = 0; i < 12; ++i) line += "col" + std::to_string(i) + "-----";
    make("f.txt", line + "\nshort\n");
    VNEditor e;
    int left = -1;
    runOn(e, "f.txt", keys({End, Down}), [&](int n) { if (n == 1) left = e.leftColumn; });
    EXPECT_EQ(left, 32);  // 110 columns: the cursor at 110 - 32 = 78
    EXPECT_EQ(e.leftColumn, 0);  // the short line brings the view back
    EXPECT_EQ(e.cursorByte, 5);
}

TEST_F(EditingTest, LeavingAsksOnlyWhenModified) {
    make("f.txt", "text\n");
    // F10 asks; Discard leaves the file as it was.
    EXPECT_EQ(edit("f.txt", text("x") + keys({F10, 'd'})), F10);
    EXPECT_EQ(read("f.txt"), "text\n");
    // "Edit" goes on; Enter in the dialog saves.
    edit("f.txt", text("y") + keys({F10, 'e'}) + text("z") + keys({F10, Enter}));
    EXPECT_EQ(read("f.txt"), "yztext\n");
    // Shift+F10 saves without asking (at the remembered cursor).
    edit("f.txt", text("w") + keys({ShiftF10}));
    EXPECT_EQ(read("f.txt"), "yzwtext\n");
    EXPECT_EQ(source_->extra, 0);
    // Nothing changed: F10 leaves at once.
    edit("f.txt", keys({F10}));
    EXPECT_EQ(source_->extra, 0);
}

TEST_F(EditingTest, ReopeningRestoresPositionAndHistory) {
    make("f.txt", "first\nsecond\nthird\n");
    edit("f.txt", keys({Down, End}) + text("!") + keys({ShiftF10}));
    EXPECT_EQ(read("f.txt"), "first\nsecond!\nthird\n");
    VNEditor e;
    play(std::vector<Step>{altBackspace()});
    ASSERT_TRUE(e.load(path("f.txt").c_str(), -1, 0));
    EXPECT_EQ(e.cursorLine(), 1);
    EXPECT_EQ(e.cursorByte, 7);
    e.run();
    e.storeLine();
    EXPECT_EQ(textOf(e), "first\nsecond\nthird\n");
}

TEST_F(EditingTest, DiscardForgetsThePosition) {
    make("f.txt", "first\nsecond\n");
    edit("f.txt", keys({Down}) + text("x") + keys({F10, 'd'}));
    EXPECT_EQ(editPositions().find(path("f.txt").c_str()), -1);
}

TEST_F(EditingTest, MissingFileIsCreatedOnlyWhenAsked) {
    EXPECT_EQ(edit("new.txt", keys({Esc})), 27);
    EXPECT_FALSE(fs::exists(dir / "new.txt"));
    edit("new.txt", keys({'y'}) + text("hi") + keys({ShiftF10}));
    EXPECT_EQ(read("new.txt"), "hi");
}

TEST_F(EditingTest, SaveFailureIsShownAndTheTextStaysModified) {
    make("f.txt", "text\n");
    VNEditor e;
    std::string screen;
    // The file turns into a directory while it is edited, so it cannot be written.
    play(text("x") + keys({F2, Enter}), [&](int n) {
        if (n == 1) {
            fs::remove(dir / "f.txt");
            fs::create_directory(dir / "f.txt");
        }
        if (n == 2) screen = screenText(0, 0, 79, 24);
    });
    ASSERT_TRUE(e.load(path("f.txt").c_str(), -1, 0));
    e.run();
    EXPECT_NE(screen.find("f.txt"), std::string::npos) << screen;
    EXPECT_EQ(e.modified, 1);
    EXPECT_TRUE(fs::is_directory(dir / "f.txt"));
}

TEST_F(EditingTest, EscWhileLoadingLeaves) {
    make("f.txt", "a\nb\nc\n");
    EXPECT_EQ(edit("f.txt", keys({Esc, 'x', F2})), 27);
    EXPECT_EQ(read("f.txt"), "a\nb\nc\n");
}

TEST_F(EditingTest, StartOffsetMarksTheFoundText) {
    make("f.txt", "zero\nfind the word here\n");
    VNEditor e;
    std::string attrs;
    std::vector<std::string> seen;
    play(text("X") + std::vector<Step>{altBackspace(), altBackspace()}, [&](int n) {
        if (n == 0) attrs = screenAttrs(0, 1, 14, 1);
        e.storeLine();
        seen.push_back(textOf(e));
    });
    ASSERT_TRUE(e.load(path("f.txt").c_str(), 14, 4));
    EXPECT_EQ(e.topLine, 1);
    EXPECT_EQ(e.cursorByte, 9);
    e.run();
    EXPECT_EQ(attrs, "1B 1B 1B 1B 1B 1B 1B 1B 1B 30 30 30 30 1B 1B");
    // Typing replaces the block; undo removes the X, then brings the word back.
    EXPECT_EQ(seen[1], "zero\nfind the X here\n");
    EXPECT_EQ(seen[2], "zero\nfind the  here\n");
    e.storeLine();
    EXPECT_EQ(textOf(e), "zero\nfind the word here\n");
}

TEST_F(EditingTest, TabWidthAndToggles) {
    make("f.txt", "\tx\n");
    VNEditor e;
    std::string shown;
    runOn(e, "f.txt", std::vector<Step>{altDigit(4), alt('i'), alt('u')} + keys({End}),
          [&](int n) { if (n == 3) shown = screenText(0, 1, 7, 1); });
    EXPECT_EQ(shown, "    x   ");
    EXPECT_EQ(config().TabWidth, 4);
    EXPECT_EQ(config().AutoIndent, 1);
    EXPECT_FALSE(unixLineEnds);
    EXPECT_EQ(e.cursorCol, 5);
}

}  // namespace
}  // namespace editor_test

namespace editor_test {
namespace {

TEST_F(EditingTest, AFullLineTakesNoMoreBytes) {
    const std::string full(65535, 'a');
    make("f.txt", full + "\nb");
    VNEditor e;
    runOn(e, "f.txt", text("x") + keys({Ins}) + text("y") + keys({Ins, End, Del}));
    // Insert is ignored, overstrike replaces, joining would overflow the line.
    EXPECT_EQ(textOf(e), "y" + full.substr(1) + "\nb");
    EXPECT_EQ(e.undoStack.size(), 1);
}

TEST_F(EditingTest, TranslationCodePageShapesShownAndTypedBytes) {
    // 0x82 is e-acute in code page 850 and 437 alike; 0xE9 is U+00E9 in 1252.
    make("f.txt", "\xE9");
    editorTranslationCodePage() = 1252;
    VNEditor e;
    std::string shown;
    runOn(e, "f.txt", keys({End, 0x82}), [&](int n) { if (n == 1) shown = screenText(0, 1, 1, 1); });
    editorTranslationCodePage() = 0;
    EXPECT_EQ(shown, "é ");
    EXPECT_EQ(textOf(e), "\xE9\xE9");
}

}  // namespace
}  // namespace editor_test

namespace editor_test {
namespace {

class Utf8EditingTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        sys::setCodePageSetting(1208);
        resetScreenForTest(25, 80);
    }
};

// Under UTF-8 the cursor steps over characters, its column counts cells, and
// Backspace, Del and typing take and give whole characters.
TEST_F(Utf8EditingTest, CursorMovesAcrossWideCharacters) {
    make("f.txt", "a\xE6\x97\xA5\xE6\x9C\xAC" "b\n");  // a日本b
    VNEditor e;
    std::string status, shown;
    runOn(e, "f.txt", keys({Right, Right}) + keys({Backspace}) + text("\xC3\xA9") + keys({End, Left, Del}),
          [&](int n) {
              if (n == 2) status = statusTail();
              if (n == 5) shown = screenText(0, 1, 5, 1);
          });
    EXPECT_NE(status.find("Col 4 "), std::string::npos) << status;  // a and the two cells of 日
    EXPECT_EQ(shown, "a\xC3\xA9\xE6\x9C\xAC" "b ");  // aé本b: 本 in two cells, the tail adds nothing
    EXPECT_EQ(textOf(e), "a\xC3\xA9\xE6\x9C\xAC\n");
    // One undo step holds a typed character whole: two characters, two steps.
    make("g.txt", "x\n");
    VNEditor u;
    runOn(u, "g.txt", text("\xE6\x97\xA5\xC3\xA9"));
    EXPECT_EQ(u.undoStack.size(), 2);
}

// The status line gives the name its field in cells: the marks and "Line"
// stay in their columns whatever the name's bytes.
TEST_F(Utf8EditingTest, StatusLineMeasuresTheNameInCells) {
    const std::string name = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt";  // 日本語.txt
    make(name, "x\n");
    VNEditor e;
    std::string status, head;
    runOn(e, name, keys({End}), [&](int n) {
        if (n == 1) {
            status = statusTail();
            head = screenText(0, 0, 40, 0);
        }
    });
    EXPECT_EQ(status, "LF       Line 1     Col 2    EOL     CP1208");
    EXPECT_EQ(head.rfind("Edit: ", 0), 0u) << head;
    EXPECT_NE(head.find(name + " "), std::string::npos) << head;
}

// A file that is not UTF-8 is kept byte for byte: only the line edited changes.
TEST_F(Utf8EditingTest, SavingChangesOnlyTheEditedLineOfInvalidText) {
    const std::string before = "ok\xFF\xFEline\r\nsecond \xC3\x28 bad\r\nthird \x80\r\n";
    make("f.txt", before);
    VNEditor e;
    std::string shown;
    runOn(e, "f.txt", keys({Down, End}) + text("!") + keys({F2}), [&](int n) {
        if (n == 0) shown = screenText(0, 1, 9, 1);
    });
    EXPECT_EQ(shown, "ok\xC2\xA0\xE2\x96\xA0line  ");  // 0xFF and 0xFE as code page 437 draws them
    EXPECT_EQ(read("f.txt"), "ok\xFF\xFEline\r\nsecond \xC3\x28 bad!\r\nthird \x80\r\n");
}

// A single-byte text (code page 866) on a UTF-8 screen: its bytes show as their
// characters, and a character typed as UTF-8 goes in as its 866 byte.
TEST_F(Utf8EditingTest, SingleByteTranslationShowsAndTakesCharacters) {
    editorTranslationCodePage() = 866;
    make("f.txt", "\x8F\xE0\xA8\xA2\xA5\xE2\r\n");  // Привет in 866
    VNEditor e;
    std::string shown;
    runOn(e, "f.txt", keys({End}) + text("\xD0\xB6") + keys({F2}), [&](int n) {
        if (n == 1) shown = screenText(0, 1, 5, 1);
    });
    editorTranslationCodePage() = 0;
    EXPECT_EQ(shown, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
    EXPECT_EQ(read("f.txt"), "\x8F\xE0\xA8\xA2\xA5\xE2\xA6\r\n");  // ж is 0xA6
}

// Search without regard to case finds UTF-8 letters of any script.
TEST_F(Utf8EditingTest, SearchFoldsCaseByCharacters) {
    make("f.txt", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n\xD1\x81\xD0\xB2\xD0\xB5\xD1\x82 \xD0\x9C\xD0\x98\xD0\xA0\n");
    VNEditor e;
    runOn(e, "f.txt", keys({Home}));
    viewerShared().searchString = "\xD0\xBC\xD0\xB8\xD1\x80";  // мир
    viewerShared().searchCase = 0;
    int32_t line = 0, byte = -1;
    EXPECT_EQ(e.search(line, byte, false, false), 0);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(byte, 9);  // after "свет "
    viewerShared().searchCase = 1;
    line = 0, byte = -1;
    EXPECT_EQ(e.search(line, byte, false, false), 1);
}

}  // namespace
}  // namespace editor_test
