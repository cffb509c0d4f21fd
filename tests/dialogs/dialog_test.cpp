/*
 * Runs whole dialogs from scripted events and checks what run() returns, what the bound variables
 * hold and what the screen shows. The script is handed to play() before run(), which draws its
 * events from it; when the script is used up the source answers Esc, so a dialog that misses its
 * end key returns 27 instead of hanging. The look callback runs before an event is handled, so its
 * first sample is the starting state and each later one shows the effect of the event before.
 * Controls are numbered from 0 in the order they are added, and focus, default button, hot keys
 * and sendEvent use these numbers.
 */
#include "dialog_fixture.h"

#include <sstream>

#include "dialogs/controls.h"
#include "dialogs/list_box.h"

namespace {

using DialogRun = DialogTest;

// A 40 x 10 dialog centred on 80 x 25: columns 20 ... 59, rows 5 ... 14; its
// client area starts at (21, 6).
constexpr int L = 21, T = 6;

// The caller owns the dialog. A callback that reads it needs it built before the callback runs, so
// some tests create it ahead of play().
Dialog* makeDialog() { return new Dialog(-1, -3, 40, 10, 0x70); }

// With no push button there is no key to substitute, so Enter and Esc come back as their own
// codes. Each block destroys its dialog before the next play() replaces the event source.
TEST_F(DialogRun, EmptyAndStaticOnlyDialogsEndWithEnterOrEsc) {
    {
        play(keys({13}));
        Dialog d(-1, -3, 40, 10, 0x70);
        EXPECT_EQ(d.run(), 13);
    }
    {
        play(keys({27}));
        Dialog d(-1, -3, 40, 10, 0x70);
        EXPECT_EQ(d.run(), 27);
    }
    {
        play(keys({13}));
        Dialog d(-1, -3, 40, 10, 0x70);
        d.addStaticText(1, 1, "Only text");
        d.addStaticText(-1, 2, "centred");
        EXPECT_EQ(d.run(), 13);
    }
}

TEST_F(DialogRun, EnterGivesTheFirstButtonsKey) {
    play(keys({13}));
    std::unique_ptr<Dialog> d(makeDialog());
    d->addPushButton(2, 5, true, 'y', "Yes");
    d->addPushButton(12, 5, false, 'n', "No");
    // Enter is answered with the button's key, not with 13.
    EXPECT_EQ(d->run(), 'y');
}

TEST_F(DialogRun, SetDefaultButtonChangesTheEnterKey) {
    play(keys({13}));
    uint8_t flag = 0;
    std::unique_ptr<Dialog> d(makeDialog());
    d->addCheckBox(1, 1, true, flag, "Flag", true);  // has the focus, so Enter goes to the dialog
    d->addPushButton(2, 5, true, 'y', "Yes");
    int no = d->addPushButton(12, 5, false, 'n', "No");
    // Takes the control number that addPushButton returned, here 2, because the check box and the
    // first button come before it.
    d->setDefaultButton(no);
    d->setDefaultButton(0 + 100);  // out of range: ignored
    EXPECT_EQ(d->run(), 'n');
}

TEST_F(DialogRun, MouseOutsideAndRightButton) {
    {
        // A right click acts as Enter even outside the dialog, so it gives the default button's
        // key.
        play({mouse(sys::MOUSE_RIGHT_DOWN, 0, 0), mouse(sys::MOUSE_RIGHT_UP, 0, 0)});
        std::unique_ptr<Dialog> d(makeDialog());
        d->addPushButton(2, 5, true, 'y', "Yes");
        EXPECT_EQ(d->run(), 'y');
    }
    {
        play({mouse(sys::MOUSE_LEFT_DOWN, 0, 0), mouse(sys::MOUSE_LEFT_UP, 1, 0), key(13)});
        std::unique_ptr<Dialog> d(makeDialog());
        d->addPushButton(2, 5, true, 'y', "Yes");
        EXPECT_EQ(d->run(), 27);
        // The Enter is still unread, which proves that releasing the left button outside ended the
        // dialog by itself.
        EXPECT_EQ(source_->remaining(), 1u);
    }
    {
        // Pressed outside, released inside: the dialog goes on.
        play({mouse(sys::MOUSE_LEFT_DOWN, 0, 0), mouse(sys::MOUSE_LEFT_UP, L + 1, T + 1), key(13)});
        std::unique_ptr<Dialog> d(makeDialog());
        d->addPushButton(2, 5, true, 'y', "Yes");
        EXPECT_EQ(d->run(), 'y');
    }
}

TEST_F(DialogRun, ClickingAPushButtonEndsWithItsKey) {
    // "[ No ]" at client (12, 5): screen columns 33 ... 38 on row 11.
    play({mouse(sys::MOUSE_LEFT_DOWN, L + 13, T + 5), mouse(sys::MOUSE_LEFT_UP, L + 17, T + 5)});
    std::unique_ptr<Dialog> d(makeDialog());
    d->addPushButton(2, 5, true, 'y', "Yes");
    d->addPushButton(12, 5, false, 'n', "No");
    // Press and release fall on different cells, columns 34 and 38, but on the same button, and
    // that is enough for a click.
    EXPECT_EQ(d->run(), 'n');
}

TEST_F(DialogRun, SpaceOnTheFocusedButtonAndArrowsWithinItsGroup) {
    // The right arrow moves the focus from Yes to No, which belongs to the same group because its
    // new-group argument is false; the space then presses the focused button.
    play(keys({1077, ' '}));
    std::unique_ptr<Dialog> d(makeDialog());
    d->addPushButton(2, 5, true, 'y', "Yes");
    d->addPushButton(12, 5, false, 'n', "No");
    EXPECT_EQ(d->run(), 'n');
}

TEST_F(DialogRun, TabLandsOnTheChosenRadioButtonAndDownSelectsWithWrap) {
    int32_t choice = 1;
    uint8_t flag = 0;
    std::vector<int> seen;
    // Created before the lambda, which reads the focus through it.
    std::unique_ptr<Dialog> d(makeDialog());
    auto look = [&](int) { seen.push_back(choice * 100 + d->focus); };
    play(keys({9, 1080, 1080, 9, 9, 13}), look);
    d->addCheckBox(1, 1, true, flag, "Flag", true);
    d->addRadioButton(1, 3, true, choice, 0, "Zero");
    d->addRadioButton(1, 4, false, choice, 1, "One");
    d->addRadioButton(1, 5, false, choice, 2, "Two");
    EXPECT_EQ(d->run(), 13);
    // Before each event: value * 100 + focused control.
    EXPECT_EQ(seen, (std::vector<int>{100, 102, 203, 1, 0, 1}));
    EXPECT_EQ(choice, 0);
}

TEST_F(DialogRun, ShiftTabGoesToThePreviousGroup) {
    uint8_t a = 0, b = 0, c = 0;
    std::vector<int> seen;
    std::unique_ptr<Dialog> d(makeDialog());
    play(keys({2015, 2015, 2015, 13}), [&](int) { seen.push_back(d->focus); });
    d->addCheckBox(1, 1, true, a, "A", true);
    d->addCheckBox(1, 2, true, b, "B", true);
    d->addCheckBox(1, 3, true, c, "C", true);
    d->run();
    // Each check box is a group of its own, so going back from control 0 wraps to 2, then 1, then
    // 0.
    EXPECT_EQ(seen, (std::vector<int>{0, 2, 1, 0}));
}

TEST_F(DialogRun, AltLetterActivatesByHotKeysButThePlainLetterDoesNot) {
    uint8_t a = 0, b = 0;
    {
        play({key('b'), alt('b'), key(13)});
        std::unique_ptr<Dialog> d(makeDialog());
        d->addCheckBox(1, 1, true, a, "Alpha", true);
        d->addCheckBox(1, 2, true, b, "Beta", true);
        // One character per control, in control order: a for control 0 and b for control 1. The
        // plain b is ignored, while Alt+b toggles Beta and also moves the focus to it.
        d->setHotKeys("ab", 2);
        EXPECT_EQ(d->run(), 13);
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 1);
        EXPECT_EQ(d->focus, 1);
    }
    {
        // A push button's key is its hot key: the plain letter presses it.
        play({key('n')});
        std::unique_ptr<Dialog> d(makeDialog());
        d->addPushButton(2, 5, true, 'y', "Yes");
        d->addPushButton(12, 5, false, 'n', "No");
        EXPECT_EQ(d->run(), 'n');
    }
    {
        play({key('N')});  // the national lower-case form matches too
        std::unique_ptr<Dialog> d(makeDialog());
        d->addPushButton(2, 5, true, 'y', "Yes");
        d->addPushButton(12, 5, false, 'n', "No");
        EXPECT_EQ(d->run(), 'n');
    }
}

TEST_F(DialogRun, ExitKeyEndsTheDialog) {
    play(keys({1068}));
    std::unique_ptr<Dialog> d(makeDialog());
    d->addPushButton(2, 5, true, 'y', "Yes");
    d->addExitKey(1068);
    // An exit key is returned as its own code, although a default button exists.
    EXPECT_EQ(d->run(), 1068);
}

TEST_F(DialogRun, CheckBoxKeysAndClicks) {
    uint8_t v = 0;
    std::vector<int> seen;
    play({key(' '), key(' '), key(1082), key(1083), mouse(sys::MOUSE_LEFT_DOWN, L + 7, T + 1),
          mouse(sys::MOUSE_LEFT_UP, L + 8, T + 1), key(13)},
         [&](int) { seen.push_back(v); });
    std::unique_ptr<Dialog> d(makeDialog());
    d->addCheckBox(1, 1, true, v, "Label", true);  // label at client columns 6 ... 10
    d->run();
    // The space toggles, 1082 sets and 1083 clears. The mouse press changes nothing yet, hence the
    // two zeros in a row; the release toggles, even on another cell of the label.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 0, 1, 0, 0, 1}));
}

TEST_F(DialogRun, ThreeStateCheckBoxCycles) {
    uint8_t v = 0;
    std::vector<int> seen;
    std::unique_ptr<Dialog> d(makeDialog());
    play({key(' '), key(1082), key(1083), key(' '), alt('t'), key(13)}, [&](int) { seen.push_back(v); });
    d->addCheckBox3S(1, 1, true, v, "Three", true);
    d->setHotKeys("t", 1);
    d->run();
    // The space goes from 0 to 1, 1082 from 1 to 2, 1083 leaves 2 as it is, the next space wraps
    // to 0, and Alt+t steps on to 1.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 2, 0, 1}));
}

TEST_F(DialogRun, ControlPictures) {
    uint8_t on = 1, off = 0, mid = 1;
    int32_t choice = 1;
    float done = 0.5f;
    std::string picture;
    play(keys({13}), [&](int) { picture = screenText(L, T, L + 25, T + 5); });
    Dialog d(-1, -3, 40, 10, 0x70);
    d.addCheckBox(1, 0, true, on, "On", true);
    // The last argument puts the label on the right when true; here it is false, so the picture
    // shows `Off` before its brackets.
    d.addCheckBox(14, 0, false, off, "Off", false);
    d.addCheckBox3S(18, 0, false, mid, "Mid", true);
    d.addRadioButton(1, 1, true, choice, 0, "A");
    d.addRadioButton(8, 1, false, choice, 1, "B");
    // 0.5 of a width of 10 gives five full cells and five light ones.
    d.addProgressIndicator(1, 2, 10, done);
    d.addStaticText(1, 3, "Plain");
    d.addPushButton(1, 4, true, 'y', "OK");
    d.run();
    EXPECT_EQ(picture,
              " [X]  On Off  [ ] [·]  Mid\n"
              " ( ) A  (•) B             \n"
              " █████░░░░░               \n"
              " Plain                    \n"
              " [ OK ]                   \n"
              "                          ");
}

TEST_F(DialogRun, DefaultButtonBracketsAreHighlightedWhenItHasNoFocus) {
    uint8_t flag = 0;
    std::string attrs;
    play(keys({13}), [&](int) { attrs = screenAttrs(L + 1, T + 5, L + 6, T + 5); });
    Dialog d(-1, -3, 40, 10, 0x70);
    d.addCheckBox(1, 1, true, flag, "Flag", true);
    d.addPushButton(1, 5, true, 'y', "OK");
    // The blank stands for the check box, which gets no hot key; the o belongs to the button. The
    // check box has the focus, so the button shows its default marking without the focus colours.
    d.setHotKeys(" o", 2);
    d.run();
    // "[ OK ]" in 0x70 with "[", "O" and "]" in the hot-key colour (0x71 on grey).
    EXPECT_EQ(attrs, "71 70 71 70 70 71");
}

TEST_F(DialogRun, DestroyRestoresTheScreen) {
    // A pattern instead of a blank screen, so that cells which were merely cleared would show up
    // as a difference.
    fillPattern(0x07);
    std::string before = screenText(0, 0, 79, 24);
    {
        play(keys({13}));
        Dialog d(-1, -3, 40, 10, 0x70);
        d.addPushButton(1, 5, true, 'y', "OK");
        d.run();
    }
    // The inner block has ended, so the dialog's destructor has run by now.
    EXPECT_EQ(screenText(0, 0, 79, 24), before);
}

TEST_F(DialogRun, ListBoxWithExitKeyMinusOneReturnsTheFirstUnusedKey) {
    const char* items[] = {"one", "two", "three", "four"};
    int32_t sel = 0;
    play(keys({1080, 'x'}));
    std::unique_ptr<Dialog> d(makeDialog());
    // With -1 as its exit key the list hands back the key it has no use for: it consumes the down
    // arrow, moving to entry 1, and x ends the dialog.
    d->addListBox(1, 1, true, 10, 3, items, 4, sel, -1);
    EXPECT_EQ(d->run(), 'x');
    EXPECT_EQ(sel, 1);
}

// A resize while the dialog runs: it is centred again on the new screen with
// the title on its frame and every row of its list, also the rows the next
// key does not touch.
TEST_F(DialogRun, AResizeRecentresItWithItsTitleAndEveryListRow) {
    const char* items[] = {"one", "two", "three"};
    // The up arrow moves from entry 2 to entry 1, so only those two rows change with the key;
    // `one` can be on the new screen only if the resize drew it.
    int32_t sel = 2;
    std::string shown;
    play(keys({1072, 27}), [&](int n) {
        // The size changes before the first key is handled, and the picture is taken before the
        // second, when the dialog has dealt with both.
        if (n == 0) {
            setTestTerminalSize(30, 100);
            terminalResized(30, 100);
        }
        if (n == 1) shown = screenText(0, 0, 99, 29);
    });
    std::unique_ptr<Dialog> d(makeDialog());
    d->printCentred(-1, " Title ");
    d->addListBox(1, 1, true, 10, 3, items, 3, sel, 0);
    d->run();
    // 40 x 10 centred on 100 x 30: columns 30 ... 69, rows 6 ... 15.
    auto at = [&](int row, int col, const std::string& text) {
        std::istringstream in(shown);
        std::string line;
        for (int r = 0; r <= row; ++r) std::getline(in, line);
        // Holds the byte offset of each character's first byte; UTF-8 continuation bytes
        // (10xxxxxx) are skipped. Frame characters take several bytes, so a column can't be used
        // as a byte index directly.
        std::u32string cells;  // one per column
        for (size_t i = 0; i < line.size(); ++i)
            if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) cells += char32_t(i);
        // A line shorter than the column counts as no match and is not indexed.
        if (col >= static_cast<int>(cells.size())) return false;
        return line.compare(cells[size_t(col)], text.size(), text) == 0;
    };
    EXPECT_TRUE(at(6, 46, " Title ")) << shown;  // centred: client column 15
    EXPECT_TRUE(at(8, 32, "one")) << shown;
    EXPECT_TRUE(at(9, 32, "two")) << shown;
    EXPECT_TRUE(at(10, 32, "three")) << shown;
}

TEST_F(DialogRun, ListBoxEndAndPgDnOnAShortList) {
    const char* items[] = {"one", "two", "three"};
    // The list has six rows for three entries, so both keys have to stop at the last entry and
    // must not scroll it toward the bottom.
    for (int k : {1079, 1081}) {
        int32_t sel = 0;
        ListBox* box = nullptr;
        play(keys({k, 13}));
        std::unique_ptr<Dialog> d(makeDialog());
        d->addListBox(1, 1, true, 10, 6, items, 3, sel, 0);
        box = static_cast<ListBox*>(d->control(0));
        EXPECT_EQ(d->run(), 13);
        EXPECT_EQ(sel, 2) << k;
        EXPECT_EQ(box->row, 2) << k;
        EXPECT_EQ(box->top, 0) << k;
    }
}

TEST_F(DialogRun, ListBoxScrollsAndKeepsSelectedEqualTopPlusRow) {
    const char* items[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    int32_t sel = 0;
    std::vector<std::pair<int, int>> seen;
    std::unique_ptr<Dialog> d(makeDialog());
    play(keys({1080, 1080, 1080, 1080, 1081, 1073, 1079, 1071, 1072, 13}), [&](int) {
        auto* b = static_cast<ListBox*>(d->control(0));
        // Checked before each event, so the relation must hold after each kind of movement, not
        // just at the end.
        EXPECT_EQ(sel, b->top + b->row);
        seen.push_back({b->top, b->row});
    });
    d->addListBox(1, 1, true, 10, 3, items, 10, sel, 42);
    EXPECT_EQ(d->run(), 42);
    // The window moves only when the selection leaves its three rows: the third Down changes top
    // from 0 to 1 with row 2 kept. Page keys shift top by 3, from 2 to 5 and back, End gives 7 + 2
    // = 9, and Up at the first entry does nothing.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{
                        {0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {5, 2}, {2, 2}, {7, 2}, {0, 0}, {0, 0}}));
}

TEST_F(DialogRun, ListBoxPictureAndColours) {
    const char* items[] = {"alpha", "a much longer entry", "gamma"};
    int32_t sel = 1;
    std::string picture, attrs;
    play(keys({13}), [&](int) {
        picture = screenText(L + 1, T + 1, L + 10, T + 4);
        attrs = screenAttrs(L + 1, T + 1, L + 1, T + 4);
    });
    Dialog d(-1, -3, 40, 10, 0x70);
    d.addListBox(1, 1, true, 10, 4, items, 3, sel, 0);
    d.run();
    // Longer entries are cut at the list's width of 10, and the unused fourth row is filled with
    // blanks in the list's colour.
    EXPECT_EQ(picture,
              "alpha     \n"
              "a much lon\n"
              "gamma     \n"
              "          ");
    EXPECT_EQ(attrs, "3F\n0F\n3F\n3F");
}

TEST_F(DialogRun, ListBoxMouse) {
    const char* items[] = {"a", "b", "c", "d", "e", "f"};
    int32_t sel = 0;
    std::vector<int> seen;
    play({mouse(sys::MOUSE_LEFT_DOWN, L + 2, T + 3), mouse(sys::MOUSE_LEFT_UP, L + 2, T + 3),
          mouse(sys::MOUSE_LEFT_DOWN, L + 2, T + 4), mouse(sys::MOUSE_LEFT_DOWN, L + 2, T + 4),
          mouse(sys::MOUSE_DOUBLE_CLICK, L + 2, T + 1)},
         [&](int) { seen.push_back(sel); });
    std::unique_ptr<Dialog> d(makeDialog());
    uint8_t other = 0;
    d->addCheckBox(1, 8, true, other, "x", true);
    d->addListBox(1, 1, true, 10, 3, items, 6, sel, 7);
    // The row below the list scrolls toward the pointer, one item per press here
    // because another event is always waiting.
    EXPECT_EQ(d->run(), 7);
    // The list occupies rows T+1 to T+3, so the first press picks entry 2. The two presses below
    // it scroll to 3 and 4, which leaves top at 2; the double click on the first row therefore
    // selects entry 2 and returns the exit key 7.
    EXPECT_EQ(seen, (std::vector<int>{0, 2, 2, 3, 4}));
    EXPECT_EQ(sel, 2);
}

TEST_F(DialogRun, ListBoxOverAGrowingList) {
    EstringStore list;
    list.add(new Estring("first"));
    int32_t sel = 0;
    std::unique_ptr<Dialog> d(makeDialog());
    int box = d->addListBoxFromList(1, 1, true, 10, 3, list, sel, 0);
    std::string picture;
    play(keys({1079, 13}), [&](int n) {
        if (n == 0) {
            // A worker adds an entry and announces the new count.
            list.add(new Estring("second"));
            DialogEvent e;
            e.type = EV_ITEM_COUNT;
            // For this event the key field carries the new number of entries. Once the list box
            // has it, End goes to entry 1 instead of staying on 0.
            e.key = 2;
            EXPECT_TRUE(d->sendEvent(box, e));
        }
        picture = screenText(L + 1, T + 1, L + 6, T + 2);
    });
    d->run();
    EXPECT_EQ(sel, 1);
    EXPECT_EQ(picture, "first \nsecond");
}

TEST_F(DialogRun, ColourSelectorChangesTheCursorRowsAttribute) {
    const char* names[] = {"Panel", "Menu"};
    uint8_t attrs[] = {0x1B, 0x3F};
    int32_t sel = 1;
    std::string picture;
    // From 0x3F: b gives 0x4F, f wraps the foreground to 0x40, F twice goes through 0x4F to 0x4E,
    // and B twice goes through 0x3E to 0x2E.
    play({key('b'), key('f'), key('F'), key('F'), key('B'), key('B'), key(13)},
         [&](int) { picture = screenText(L + 1, T + 1, L + 8, T + 2); });
    Dialog d(-1, -3, 40, 10, 0x70);
    d.addColourSelector(1, 1, true, 8, 2, names, 2, sel, 0, attrs);
    d.run();
    // The other entry keeps its attribute, because the keys act only on the row under the cursor.
    EXPECT_EQ(attrs[0], 0x1B);
    EXPECT_EQ(attrs[1], 0x2E);  // +16, fg +1 (wraps to 0), fg -2 (to 14), -16, -16
    EXPECT_EQ(picture, " Panel  \n>Menu  <");
}

TEST_F(DialogRun, GroupsFormFromTheNewGroupFlag) {
    uint8_t a = 0, b = 0;
    int32_t r = 0;
    std::unique_ptr<Dialog> d(makeDialog());
    d->addStaticText(1, 0, "Title");
    d->addCheckBox(1, 1, false, a, "A", true);
    d->addCheckBox(1, 2, true, b, "B", true);
    d->addRadioButton(1, 3, true, r, 0, "R0");
    d->addRadioButton(1, 4, false, r, 1, "R1");
    d->addExitKey(1059);
    std::vector<int> leaders;
    for (int i = 0; i < d->controlCount; ++i) leaders.push_back(d->control(i)->groupLeader);
    // A control without the flag joins the group before it: A joins the static text at 0, while R1
    // and the exit key join R0 at 3. The exit key counts as a control of its own, so there are six
    // leaders.
    EXPECT_EQ(leaders, (std::vector<int>{0, 0, 2, 3, 3, 3}));
    // The group's current control is the radio button whose value equals r, here R0.
    EXPECT_EQ(d->control(3)->groupCurrent, 3);
    // The first focusable control of the first group gets the focus.
    play(keys({13}));
    d->run();
    EXPECT_EQ(d->focus, 1);
}

}  // namespace
