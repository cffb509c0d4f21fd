/*
 * Runs message boxes and file error reports on scripted input and checks their picture, colours
 * and answers. Each test first queues its steps with play(), whose callback copies the screen
 * while the box is open, and then makes the call that consumes them; the order matters because the
 * box reads the script and takes its picture off the screen when it closes. The line breaking and
 * path shortening behind the boxes are also tested directly, without a screen.
 */
#include "dialog_fixture.h"

#include "dialogs/message_box.h"
#include "dialogs/message_lines.h"
#include "foundation/os_services.h"

namespace {

using MessageBoxTest = DialogTest;

TEST_F(MessageBoxTest, ShortOkBoxPicture) {
    std::string picture, attrs;
    uint8_t shadow = 0;
    play(keys({13}), [&](int) {
        // The area is two columns wider and one row higher than the box, so the picture also shows
        // that the shadow leaves the text beneath it blank. The box takes columns 34 to 45, as (80
        // - 12) / 2 = 34.
        picture = screenText(34, 6, 47, 11);
        attrs = screenAttrs(34, 7, 37, 7);
        // at() takes the row first: column 46 is the one just right of the border.
        shadow = videoBuffer().at(7, 46).attr;
    });
    EXPECT_EQ(messageBox("Done", "", MB_OK), MB_RESULT_OK);
    // Inner width 10 (minimum 8, even, plus 2), a third of the way down, with shadow.
    EXPECT_EQ(picture,
              "╔══════════╗  \n"
              "║   Done   ║  \n"
              "║          ║  \n"
              "║  [ OK ]  ║  \n"
              "╚══════════╝  \n"
              "              ");
    EXPECT_EQ(attrs, "4F 4F 4F 4F");
    EXPECT_EQ(shadow, 0x08);
}

TEST_F(MessageBoxTest, NoticeColourAndRestoredScreen) {
    fillPattern(0x07);
    std::string before = screenText(0, 0, 79, 24);
    uint8_t attr = 0;
    play(keys({27}), [&](int) { attr = videoBuffer().at(7, 35).attr; });
    // A null detail is accepted like an empty one, and Esc answers cancel although the box has
    // nothing but an OK button.
    EXPECT_EQ(messageBox("The directories appear to be identical", nullptr, MB_OK | MB_NOTICE), MB_RESULT_CANCEL);
    EXPECT_EQ(attr, 0x70);
    EXPECT_EQ(screenText(0, 0, 79, 24), before);
}

TEST_F(MessageBoxTest, AnswersOfEveryKind) {
    // Answers are the letter of the chosen button, with 'y' for OK and 27 for cancel. A letter
    // works with or without Alt, and a letter without a button, such as 'x', is passed over. A box
    // without buttons still answers to Enter and Esc.
    struct Row {
        int kind;
        std::vector<Step> input;
        int answer;
    } rows[] = {
        {MB_OK, keys({13}), 'y'},
        {MB_OK, keys({'y'}), 'y'},
        {MB_OK, {alt('o')}, 'y'},
        {MB_OK, keys({27}), 27},
        {MB_OK_CANCEL, keys({13}), 'y'},
        {MB_OK_CANCEL, keys({1077, 13}), 27},  // Right moves to Cancel, Enter presses it
        {MB_OK_CANCEL_SKIP_ALL, keys({'s'}), 's'},
        {MB_OK_CANCEL_SKIP_ALL, keys({13}), 'y'},
        {MB_OK_CANCEL_SKIP_ALL, keys({27}), 27},
        {MB_OK_CANCEL_SKIP_ALL, keys({'a'}), 'a'},
        {MB_OK_CANCEL_SKIP_ALL, keys({'e'}), 'e'},
        {MB_OK_CANCEL_SKIP_ALL, {alt('e')}, 'e'},
        {MB_OK_CANCEL_SKIP_ALL, keys({1075, ' '}), 'e'},  // Left wraps to None
        {MB_RETRY_SKIP_CANCEL, keys({13}), 'r'},
        {MB_RETRY_SKIP_CANCEL, keys({'r'}), 'r'},
        {MB_RETRY_SKIP_CANCEL, keys({'s'}), 's'},
        {MB_RETRY_SKIP_CANCEL, keys({'x', 27}), 27},
        {MB_NO_BUTTONS, keys({13}), 'y'},
        {MB_NO_BUTTONS, keys({27}), 27},
    };
    for (Row& r : rows) {
        play(r.input);
        EXPECT_EQ(messageBox("File already exists, Overwrite?", "C:\\X\\A.TXT", r.kind), r.answer)
            << "kind " << r.kind << " answer " << r.answer;
    }
}

TEST_F(MessageBoxTest, KindTwoButtonRow) {
    std::string row;
    play(keys({27}), [&](int) {
        // Inner width 52 (minimum 50 + 2): left column 13, client from 14.
        row = screenText(14, 9, 65, 9);
    });
    messageBox("File already exists, Overwrite?", "C:\\X\\A.TXT", MB_OK_CANCEL_SKIP_ALL);
    // The five buttons take 39 columns and the four gaps 8, together 47 of the 52; the odd rest of
    // 5 is split into 2 on the left and 3 on the right.
    EXPECT_EQ(row, "  [ OK ]  [ Cancel ]  [ Skip ]  [ All ]  [ None ]   ");
}

TEST_F(MessageBoxTest, ClickOutsideCancels) {
    play({mouse(sys::MOUSE_LEFT_DOWN, 0, 0), mouse(sys::MOUSE_LEFT_UP, 0, 0)});
    EXPECT_EQ(messageBox("Really?", "", MB_OK_CANCEL), MB_RESULT_CANCEL);
}

TEST_F(MessageBoxTest, LongMessagesBreakAtSpaces) {
    std::string message;
    // Ten words of 6 characters, blank included, and twenty of 7 make exactly 200, so the message
    // ends in a blank that has to be kept in the last line for the comparison below to hold.
    for (int i = 0; message.size() < 200; ++i) message += "word" + std::to_string(i) + " ";
    message.resize(200);
    std::vector<Estring> lines = breakMessageLines(message.c_str(), 72);
    ASSERT_GE(lines.size(), 3u);
    std::string joined;
    for (const Estring& l : lines) {
        EXPECT_LE(l.length(), 72);
        EXPECT_NE(l[0], ' ');
        // A break replaces exactly one blank, so joining the lines with one blank must give the
        // message back; a lost or doubled character would show.
        if (!joined.empty()) joined += ' ';
        joined += l.c_str();
    }
    EXPECT_EQ(joined, message);

    // Without a blank to break at, the text is cut hard at the width: 72 + 28 = 100.
    std::vector<Estring> cut = breakMessageLines(std::string(100, 'x').c_str(), 72);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].length(), 72);
    EXPECT_EQ(cut[1].length(), 28);

    // Twelve lines go in and ten come out: the count is capped and the rest is dropped.
    std::vector<Estring> many = breakMessageLines("a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl", 72);
    EXPECT_EQ(many.size(), 10u);

    // The box grows with the lines: 3 lines, height 7.
    std::string picture;
    play(keys({13}), [&](int) { picture = screenText(0, 0, 79, 24); });
    messageBox(message.c_str(), "", MB_OK);
    int borders = 0;
    // Counts the top left corners on the whole screen; moving on by one byte is enough to get past
    // the match just found.
    for (size_t at = 0; (at = picture.find("╔", at)) != std::string::npos; ++at) ++borders;
    EXPECT_EQ(borders, 1);
}

TEST_F(MessageBoxTest, ShortenPath) {
    std::string drivePath = "C:\\" + std::string(97, 'd');
    // A different last character shows that the end of the path is what is kept. The result is
    // "C:\..." with 6 characters plus the last 66 of the 100, which fills the width of 72.
    drivePath.back() = 'Z';
    Estring s = shortenPath(drivePath.c_str(), 72);
    EXPECT_EQ(s.length(), 72);
    EXPECT_EQ(std::string(s.c_str()), "C:\\..." + drivePath.substr(100 - 66));

    std::string plain(100, 'p');
    Estring p = shortenPath(plain.c_str(), 72);
    EXPECT_EQ(p.length(), 72);
    // Without a drive the start is kept instead: 71 characters, then the byte 16 in the last cell
    // as the mark of the cut.
    EXPECT_EQ(static_cast<unsigned char>(p[71]), 16);
    EXPECT_EQ(std::string(p.c_str(), 71), plain.substr(0, 71));

    // What fits is returned unchanged, and a null path gives an empty string.
    EXPECT_STREQ(shortenPath("C:\\short", 72).c_str(), "C:\\short");
    EXPECT_STREQ(shortenPath("", 72).c_str(), "");
    EXPECT_STREQ(shortenPath(nullptr, 72).c_str(), "");
}

TEST_F(MessageBoxTest, DetailIsShortenedOnScreen) {
    std::string path = "D:\\" + std::string(120, 'q');
    std::string row;
    play(keys({13}), [&](int) { row = screenText(2, 8, 77, 8); });
    messageBox("Cannot create", path.c_str(), MB_OK);
    EXPECT_NE(row.find("D:\\...qqq"), std::string::npos) << row;
}

TEST_F(MessageBoxTest, ReportFileErrorAnswers) {
    // reportFileError answers through its two reference arguments. Retry leaves the error and sets
    // no giveUp; Skip, or OK in a box without Retry, sets giveUp and keeps the error; Esc sets
    // giveUp and turns the error into -1, so a caller can tell skipping one item from stopping
    // altogether.
    struct Row {
        int error;
        Step answer;
        int errorAfter;
        bool giveUp;
        const char* shown;
    } rows[] = {
        {5, key('r'), 5, false, "Access Denied"},
        {5, key(13), 5, false, "Access Denied"},  // Enter is Retry
        {5, key('s'), 5, true, "Access Denied"},
        {5, key(27), -1, true, "Access Denied"},
        {32, key('s'), 32, true, "Sharing violation"},
        {2, key(13), 2, true, "File not found"},  // OK: skip the item
        {2, key(27), -1, true, "File not found"},
        {112, key('r'), 112, false, "No room for"},
        {206, key('y'), 206, true, "Name too long"},
    };
    for (const Row& r : rows) {
        std::string screen;
        play({r.answer}, [&](int) { screen = screenText(0, 0, 79, 24); });
        // A copy, because the call may overwrite it while the row's own value is still needed for
        // the failure messages.
        int error = r.error;
        bool giveUp = false;
        reportFileError(error, giveUp, "C:\\DATA\\FILE.TXT");
        EXPECT_EQ(error, r.errorAfter) << r.error;
        EXPECT_EQ(giveUp, r.giveUp) << r.error;
        EXPECT_NE(screen.find(r.shown), std::string::npos) << r.error;
        EXPECT_NE(screen.find("C:\\DATA\\FILE.TXT"), std::string::npos) << r.error;
    }
}

TEST_F(MessageBoxTest, ReportFileErrorDetailAndSystemMessage) {
    std::string screen;
    play(keys({13}), [&](int) { screen = screenText(0, 0, 79, 24); });
    int error = 3;
    bool giveUp = false;
    reportFileError(error, giveUp, "FILE.TXT", "C:\\MISSING\\DIR");
    EXPECT_NE(screen.find("Path not found"), std::string::npos);
    EXPECT_NE(screen.find("C:\\MISSING\\DIR"), std::string::npos);
    // When a detail is passed as well, it takes the place of the file name on the screen.
    EXPECT_EQ(screen.find("FILE.TXT"), std::string::npos);

    // A code without its own text shows the system message, with Retry.
    play(keys({13}), [&](int) { screen = screenText(0, 0, 79, 24); });
    error = 8;
    giveUp = false;
    reportFileError(error, giveUp, "FILE.TXT");
    Estring expected;
    // The expected text is fetched from the same service instead of being written out, so the test
    // does not depend on its wording.
    systemMessage(expected, 8);
    EXPECT_NE(screen.find(expected.c_str()), std::string::npos) << screen;
    EXPECT_NE(screen.find("[ Retry ]"), std::string::npos);
    EXPECT_FALSE(giveUp);
}

}  // namespace
