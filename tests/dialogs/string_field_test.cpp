#include "dialog_fixture.h"

#include <cstring>

#include "dialogs/string_field.h"
#include "platform/codepage.h"

namespace {

using FieldTest = DialogTest;

constexpr int L = 21, T = 6;  // client origin of the 40 x 10 dialog below

struct Run {
    int result;
    std::string text;
    StringField* field;
};

// Runs a dialog with one buffer field (at client (1, 1), width 10) and an OK
// button on `steps`, starting from `initial`.
class BufferField {
public:
    BufferField(const char* initial, int maxLength = 20, int history = NO_HISTORY, int width = 10) {
        std::snprintf(buffer, sizeof buffer, "%s", initial);
        dialog = std::make_unique<Dialog>(-1, -3, 40, 10, 0x70);
        dialog->addStringField(1, 1, true, buffer, width, maxLength, history);
        dialog->addPushButton(1, 5, true, 'y', "OK");
    }
    StringField& field() { return *static_cast<StringField*>(dialog->control(0)); }
    int run() { return dialog->run(); }

    char buffer[64];
    std::unique_ptr<Dialog> dialog;
};

TEST_F(FieldTest, FirstKeyReplacesAFreshProposal) {
    {
        play(text("x") + keys({13}));
        BufferField f("C:\\DOCS");
        EXPECT_EQ(f.run(), 'y');
        EXPECT_STREQ(f.buffer, "x");
    }
    {
        play(keys({1075, 1071, 1077}) + text("x") + keys({13}));
        BufferField f("C:\\DOCS");
        f.run();
        EXPECT_STREQ(f.buffer, "Cx:\\DOCS");
    }
    {
        // The cursor of a new field stands on its first byte.
        play(keys({1077}) + text("x") + keys({13}));
        BufferField f("C:\\DOCS");
        f.run();
        EXPECT_STREQ(f.buffer, "Cx:\\DOCS");
    }
}

TEST_F(FieldTest, FullBufferDropsTheByteButConsumesTheKey) {
    play(keys({1079, 'y', 13}));
    BufferField f("abcd", 4);
    EXPECT_EQ(f.run(), 'y');  // Enter; 'y' did not press the button
    EXPECT_STREQ(f.buffer, "abcd");
    EXPECT_EQ(source_->remaining(), 0u);
}

TEST_F(FieldTest, ShiftSelectionGrowsAndShrinksFromItsMovingEnd) {
    std::vector<std::tuple<int, int, int>> seen;
    BufferField f("abcdefgh");
    play(keys({1071, 1077, 1077, 2077, 2077, 2077, 2075, 2071, 13}), [&](int) {
        StringField& s = f.field();
        seen.push_back({s.selActive ? s.selStart : -1, s.selActive ? s.selEnd : -1, s.cursor});
    });
    f.run();
    EXPECT_EQ(seen, (std::vector<std::tuple<int, int, int>>{{-1, -1, 0},  // a new field starts at 0
                                                             {-1, -1, 0},
                                                             {-1, -1, 1},
                                                             {-1, -1, 2},
                                                             {2, 3, 3},
                                                             {2, 4, 4},
                                                             {2, 5, 5},
                                                             {2, 4, 4},
                                                             // Shift+Home past the anchor: the ends swap
                                                             {0, 2, 0}}));
}

TEST_F(FieldTest, CopyKeepsTheSelectionAndMovementEndsIt) {
    std::vector<int> active;
    BufferField f("hello world");
    play(keys({1071, 2077, 2077, 2077, 3, 1146, 1077, 13}), [&](int) { active.push_back(f.field().selActive); });
    f.run();
    EXPECT_EQ(sys::getClipboardText(), "hel");
    EXPECT_EQ(active, (std::vector<int>{0, 0, 1, 1, 1, 1, 1, 0}));
}

TEST_F(FieldTest, BackspaceWithASelectionDeletesOnlyTheByteBeforeTheCursor) {
    play(keys({1071, 1077, 1077, 2077, 2077, 8, 13}));
    BufferField f("abcdef");
    f.run();
    EXPECT_STREQ(f.buffer, "abcef");
}

TEST_F(FieldTest, DelCutAndPaste) {
    {
        play(keys({1071, 2077, 2077, 1083, 13}));  // Del removes the selection
        BufferField f("abcdef");
        f.run();
        EXPECT_STREQ(f.buffer, "cdef");
    }
    {
        play(keys({1071, 1083, 13}));  // Del without one removes the byte at the cursor
        BufferField f("abcdef");
        f.run();
        EXPECT_STREQ(f.buffer, "bcdef");
    }
    {
        // Cut "ab", move to the end, paste it there; then paste again over a selection.
        play(keys({1071, 2077, 2077, 24, 1079, 22, 2075, 2075, 2082, 13}));
        BufferField f("abcdef");
        f.run();
        EXPECT_STREQ(f.buffer, "cdefab");
        EXPECT_EQ(sys::getClipboardText(), "ab");
    }
    {
        // Paste into a fresh field replaces it; a paste that does not fit is
        // typed up to the field's limit.
        sys::putClipboardText("0123456789");
        play(keys({22, 22, 13}));
        BufferField f("old", 12);
        f.run();
        EXPECT_STREQ(f.buffer, "012345678901");
    }
    {
        // Shift+Ins leaves the pasted text unselected: typing goes on behind it.
        sys::putClipboardText("XY");
        play(keys({1077, 2082}) + text("z") + keys({13}));
        BufferField f("abc");
        f.run();
        EXPECT_STREQ(f.buffer, "aXYzbc");
        EXPECT_EQ(f.field().selActive, 0);
    }
}

TEST_F(FieldTest, WordKeys) {
    struct Row {
        const char* text;
        int from;
        int left, rightBrief, rightPlain;
    } rows[] = {
        {"abc def", 7, 4, 7, 7},
        {"abc def", 0, 0, 3, 4},
        {"abc def", 2, 0, 3, 4},
        {"abc  def", 5, 0, 8, 8},
        {"  abc", 0, 0, 5, 2},
        {"a.b_c d", 7, 6, 7, 7},
        {"a.b_c d", 2, 0, 5, 6},
    };
    for (const Row& r : rows) {
        BufferField f(r.text);
        StringField& s = f.field();
        EXPECT_EQ(s.wordLeft(r.from), r.left) << r.text << " from " << r.from;
        config().BriefWordRight = 1;
        EXPECT_EQ(s.wordRight(r.from), r.rightBrief) << r.text << " from " << r.from;
        config().BriefWordRight = 0;
        EXPECT_EQ(s.wordRight(r.from), r.rightPlain) << r.text << " from " << r.from;
    }
}

TEST_F(FieldTest, CtrlBackspaceAndCtrlDelRemoveWords) {
    {
        play(keys({1079, 127, 13}));
        BufferField f("copy this file");
        f.run();
        EXPECT_STREQ(f.buffer, "copy this ");
    }
    {
        play(keys({1071, 1147, 13}));
        BufferField f("copy this file");
        f.run();
        EXPECT_STREQ(f.buffer, " this file");  // BriefWordRight on: to the end of the word
    }
}

TEST_F(FieldTest, CtrlQInsertsTheNextKeyLiterally) {
    play(keys({1079, 17, 9, 17, 17, 13}));
    BufferField f("a");
    f.run();
    EXPECT_STREQ(f.buffer, "a\t\x11");
}

TEST_F(FieldTest, EstringFieldGrowsAndTracksTheString) {
    Estring s("short");
    play(keys({1079}) + text(" and a good deal longer than inline") + keys({13}));
    Dialog d(-1, -3, 40, 10, 0x70);
    d.addEstringField(1, 1, true, s, 10, NO_HISTORY);
    d.run();
    EXPECT_STREQ(s.c_str(), "short and a good deal longer than inline");
}

TEST_F(FieldTest, ScrollingPictureAndCursor) {
    std::vector<std::string> pictures;
    std::vector<int> cursorCols;
    play(keys({1071, 1079, 13}), [&](int) {
        pictures.push_back(screenText(L + 1, T + 1, L + 10, T + 1));
        cursorCols.push_back(consoleState().cursorCol);
    });
    BufferField f("0123456789abcdef");
    f.run();
    EXPECT_EQ(pictures, (std::vector<std::string>{"0123456789", "0123456789", "789abcdef "}));
    EXPECT_EQ(cursorCols, (std::vector<int>{L + 1, L + 1, L + 10}));
}

TEST_F(FieldTest, SelectionIsDrawnInverted) {
    std::string attrs;
    play(keys({1071, 2077, 2077, 13}), [&](int n) {
        if (n == 3) attrs = screenAttrs(L + 1, T + 1, L + 4, T + 1);
    });
    BufferField f("abcdef");
    f.run();
    EXPECT_EQ(attrs, "03 03 30 30");
}

TEST_F(FieldTest, MouseClickPlacesTheCursorAndDragSelects) {
    play({mouse(sys::MOUSE_LEFT_DOWN, L + 3, T + 1), mouse(sys::MOUSE_LEFT_DRAG, L + 5, T + 1),
          mouse(sys::MOUSE_LEFT_UP, L + 6, T + 1), key(24), key(13)});
    BufferField f("abcdefgh");
    f.run();
    EXPECT_STREQ(f.buffer, "abfgh");
    EXPECT_EQ(sys::getClipboardText(), "cde");
}

// A click is no key: a fresh field it gives the focus to stays fresh, so the
// first byte typed still replaces a full proposal (a date, say); in a field a
// key has reached, the byte goes in at the click.
TEST_F(FieldTest, AClickLeavesAFreshFieldFresh) {
    auto click = [](int col, int row) {
        return std::vector<Step>{mouse(sys::MOUSE_LEFT_DOWN, col, row), mouse(sys::MOUSE_LEFT_UP, col, row)};
    };
    char first[16] = "abc", date[16] = "05.01.27";
    {
        play(click(L + 4, T + 3) + text("1") + keys({13}));
        Dialog d(-1, -3, 40, 10, 0x70);
        d.addStringField(1, 1, true, first, 10, 10, NO_HISTORY);
        d.addStringField(1, 3, true, date, 8, 8, NO_HISTORY);
        d.addPushButton(1, 5, true, 'y', "OK");
        EXPECT_EQ(d.run(), 'y');
        EXPECT_STREQ(first, "abc");
        EXPECT_STREQ(date, "1");
    }
    {
        play(keys({1079}) + click(L + 3, T + 1) + text("x") + keys({13}));
        BufferField f("abcdefgh");
        f.run();
        EXPECT_STREQ(f.buffer, "abxcdefgh");
    }
}

TEST_F(FieldTest, IntegerFieldTakesDigitsOnly) {
    int32_t n = 42;
    play(text("7-3") + keys({13}));
    Dialog d(-1, -3, 40, 10, 0x70);
    d.addIntegerField(1, 1, true, n, 6, false, NO_HISTORY);
    d.addPushButton(1, 5, true, '-', "Minus");
    // "7" replaces the proposal; "-" is not consumed and presses the button.
    EXPECT_EQ(d.run(), '-');
    EXPECT_EQ(n, 7);
}

TEST_F(FieldTest, IntegerFieldParseAndRedraw) {
    EXPECT_EQ(IntegerField::parse("  -12x"), -12);
    EXPECT_EQ(IntegerField::parse("+5"), 5);
    EXPECT_EQ(IntegerField::parse(""), 0);
    EXPECT_EQ(IntegerField::parse("99999999999"), 2147483647);
    int32_t n = 5;
    std::string picture;
    play(keys({1071}) + text("0") + keys({13}), [&](int) { picture = screenText(L + 1, T + 1, L + 6, T + 1); });
    Dialog d(-1, -3, 40, 10, 0x70);
    d.addIntegerField(1, 1, true, n, 6, false, NO_HISTORY);
    d.run();
    // "05" is shown again as the variable's decimal form.
    EXPECT_EQ(n, 5);
    EXPECT_EQ(picture, "5     ");
}

TEST_F(FieldTest, HistoriesRecordOnEnterOnlyAndMoveEqualEntriesToTheEnd) {
    {
        play(text("abc") + keys({27}));
        BufferField f("", 20, 4);
        f.run();
    }
    EXPECT_EQ(fieldHistory(4)->count, 0);
    addToHistory(4, "older");
    addToHistory(4, "ABC");
    addToHistory(4, "newest");
    {
        play(text("abc") + keys({13}));
        char other[20] = "";
        BufferField f("", 20, 4);
        f.dialog->addStringField(1, 2, true, other, 10, 19, 5);  // empty: records nothing
        f.run();
    }
    EstringStore& h = *fieldHistory(4);
    ASSERT_EQ(h.count, 3);
    EXPECT_STREQ(h.at(0)->c_str(), "older");
    EXPECT_STREQ(h.at(1)->c_str(), "newest");
    EXPECT_STREQ(h.at(2)->c_str(), "abc");
    EXPECT_EQ(fieldHistory(5)->count, 0);
}

TEST_F(FieldTest, HistoryDropDown) {
    addToHistory(7, "*.txt");
    addToHistory(7, "*.cpp");
    std::string picture;
    // Alt+Down opens the list on the newest entry; Up, Enter takes the older one.
    play(keys({1160, 1072, 13, 13}), [&](int n) {
        if (n == 1) picture = screenText(L, T + 2, L + 11, T + 5);
    });
    BufferField f("proposal", 20, 7);
    f.run();
    EXPECT_STREQ(f.buffer, "*.txt");
    EXPECT_EQ(picture,
              "╔══════════╗\n"
              "║*.txt     ║\n"
              "║*.cpp     ║\n"
              "║          ║");
}

TEST_F(FieldTest, HistoryDropDownEscAndEmptyHistoryChangeNothing) {
    {
        addToHistory(7, "*.txt");
        play(keys({1160, 27, 13}));
        BufferField f("proposal", 20, 7);
        EXPECT_EQ(f.run(), 'y');
        EXPECT_STREQ(f.buffer, "proposal");
    }
    {
        play(keys({1160, 13, 13}));
        BufferField f("proposal", 20, 8);
        EXPECT_EQ(f.run(), 'y');
        EXPECT_STREQ(f.buffer, "proposal");
    }
    {
        // A click on the arrow right of the field opens the list too.
        play({mouse(sys::MOUSE_LEFT_DOWN, L + 11, T + 1), key(1072), key(13), key(13)});
        BufferField f("proposal", 20, 7);
        f.run();
        EXPECT_STREQ(f.buffer, "*.txt");
    }
}

}  // namespace

namespace {

// Under UTF-8 a field edits characters: wide ones take two cells, a character
// typed as its bytes goes in whole, and one that does not fit goes not at all.
TEST_F(FieldTest, Utf8FieldEditsCharacters) {
    sys::setCodePageSetting(1208);
    resetScreenForTest(25, 80);
    const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本
    {
        // Type 日本x, Left over x and 本, Backspace takes 日 whole.
        play(text((nihon + "x").c_str()) + keys({1075, 1075, 8, 13}));
        BufferField f("");
        f.run();
        EXPECT_EQ(std::string(f.buffer), "\xE6\x9C\xAC" "x");
    }
    {
        // Del at the start takes the whole first character; End and typing append.
        play(keys({1077, 1071, 1083, 1079}) + text("\xC3\xA9") + keys({13}));
        BufferField f((nihon + "a").c_str());
        f.run();
        EXPECT_EQ(std::string(f.buffer), nihon.substr(3) + "a\xC3\xA9");
    }
    {
        // Five bytes of room: 日 fits, 本 does not, the ASCII after it does.
        play(text((nihon + "ab").c_str()) + keys({13}));
        BufferField f("", 5);
        f.run();
        EXPECT_EQ(std::string(f.buffer), "\xE6\x97\xA5" "ab");
    }
    {
        // A field four cells wide scrolls by cells: after 日本語 only 語 fits
        // before the cursor's cell.
        std::string shown;
        int cursorCol = -1, row;
        play(text("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E") + keys({27}), [&](int i) {
            if (i != 9) return;
            shown = screenText(L + 1, T + 1, L + 4, T + 1);
            getCursorPos(cursorCol, row);
        });
        BufferField f("", 20, NO_HISTORY, 4);
        f.run();
        EXPECT_EQ(shown, "\xE8\xAA\x9E  ");
        EXPECT_EQ(cursorCol, L + 1 + 2);
    }
    sys::setCodePageSetting(0);
}

}  // namespace
