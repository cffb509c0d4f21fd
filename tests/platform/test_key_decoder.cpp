/*
 * Feeds byte strings to a KeyDecoder and compares the events that come out. Time is passed to
 * next() as a number, so deadlines are tested without sleeping. A table pairs the bytes of various
 * terminals with the expected events, and each row runs as a test of its own through decodeAll,
 * which makes a new decoder for it. The tests after the table cover what a single feed cannot
 * show: the wait for a lone Esc, sequences and pastes cut in pieces, the paste size bound and
 * cursor reports.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/key_decoder.h"
#include "platform/key_tables.h"

using namespace sys;

namespace {

// Builds the expected key: character, PC scan code, held modifiers, flags. A character of 0 or
// 0xE0 means that the scan code tells which key it is.
InputEvent K(uint8_t ch, uint8_t scan, uint16_t shift = 0, uint8_t flags = 0) {
    return InputEvent::ofKey(ch, scan, shift, flags);
}
InputEvent S(uint16_t shift) { return InputEvent::ofShift(shift); }
// Columns and rows count from 0 here, though the mouse reports count from 1: "\x1b[<0;11;6M" is
// M(0, 10, 5).
InputEvent M(uint8_t button, int col, int row, bool motion = false, bool release = false, uint16_t shift = 0) {
    InputEvent e;
    e.kind = InputKind::MOUSE_REPORT;
    // The order must be that of the report's fields, which differs from the order of the
    // parameters.
    e.report = {button, motion, release, shift, col, row};
    return e;
}
InputEvent R(ReplyKind kind, std::string text, int value = 0) {
    InputEvent e;
    e.kind = InputKind::REPLY;
    e.reply = kind;
    e.text = std::move(text);
    e.value = value;
    return e;
}
InputEvent P(std::string text) {
    InputEvent e;
    e.kind = InputKind::PASTE;
    e.text = std::move(text);
    return e;
}
InputEvent F(bool in) {
    InputEvent e;
    e.kind = InputKind::FOCUS;
    e.focusIn = in;
    return e;
}

// A small stand-in for the code page's inverse table: CP437's é, CP866's ф.
int testMapper(char32_t c) {
    if (c == U'é') return 0x82;
    if (c == U'ф') return 0xE4;
    // -1 tells the decoder that the code page has no such character, and the key is then dropped,
    // as the row with the euro sign shows.
    return -1;
}

// The order matters: decodeAll treats VT and what follows it as the Linux console, so a new
// dialect of another terminal belongs before VT.
enum Dialect { LEGACY, ERASE_BS, VT, VT_CTRL, VT_NUMLOCK, VT_SHIFT };

struct Row {
    const char* what;
    Dialect dialect;
    // A std::string and not a C string, because the row with Ctrl-@ holds a zero byte and has to
    // give its length.
    std::string bytes;
    // An empty list is a real expectation: the bytes must be swallowed without any key.
    std::vector<InputEvent> events;
};

// Everything fed at once at t=0; then the clock jumps so pending fragments resolve.
std::vector<InputEvent> decodeAll(const Row& row) {
    KeyDecoderOptions o;
    o.linuxVt = row.dialect >= VT;
    // The byte the tty uses for erase decides which of 0x08 and 0x7F is Backspace and which is a
    // key with Ctrl.
    o.eraseByte = row.dialect == ERASE_BS ? 0x08 : 0x7F;
    KeyDecoder d(o);
    d.setTextMapper(testMapper);
    // The console's sequences for the cursor keys are the same with and without modifiers, so
    // their state is set from outside, as the reader would from the ioctl.
    if (row.dialect == VT_CTRL) d.setExternalShift(SHIFT_CTRL);
    if (row.dialect == VT_NUMLOCK) d.setExternalShift(SHIFT_NUM);
    if (row.dialect == VT_SHIFT) d.setExternalShift(SHIFT_RIGHT);
    d.feed(row.bytes);
    // The first drain takes what is complete at time 0. The second, at 1000 ms, is past the Esc
    // delay, so a lone Esc comes out as a key and "\x1b[" as Alt+[.
    std::vector<InputEvent> out;
    while (auto e = d.next(Millis{0})) out.push_back(*e);
    while (auto e = d.next(Millis{1000})) out.push_back(*e);
    return out;
}

// googletest finds this by argument-dependent lookup and prints the row's label in place of its
// raw contents.
void PrintTo(const Row& row, std::ostream* os) { *os << row.what; }

class KeyDecoderTable : public testing::TestWithParam<Row> {};

TEST_P(KeyDecoderTable, Decodes) {
    const Row& row = GetParam();
    EXPECT_EQ(decodeAll(row), row.events) << row.what;
}

// Most encodings do not say which Shift is held, so SHIFT_LEFT stands for either; the kitty rows
// with the right Shift key and the console's Shift row expect SHIFT_RIGHT.
constexpr uint16_t SH = SHIFT_LEFT, CT = SHIFT_CTRL, AL = SHIFT_ALT;
// Marks a byte that more than one key can send: LF is Ctrl-Enter or Ctrl-J, and '+' may come from
// the main block or the keypad. Protocols that name the key, such as kitty's, give the same key
// without the mark.
constexpr uint8_t AMB = KEY_AMBIGUOUS;

// A modifier parameter is 1 plus 1 for Shift, 2 for Alt and 4 for Ctrl: in "\x1b[1;6E" the 6
// leaves 5, Ctrl and Shift. Kitty adds 128 for Num Lock, so 129 is Num Lock alone, and puts the
// event after a colon: 1 press, 2 repeat, 3 release. A release gives no event for an ordinary key
// but does for a modifier key. Literals such as "\x1b" "1" are split because a hex escape takes in
// each hex digit that follows. Several rows hold more than one key, which also checks where each
// sequence ends.
const Row rows[] = {
    // Function keys and their modifiers, per dialect.
    {"F1 SS3", LEGACY, "\x1bOP", {K(0, 0x3B)}},
    {"Shift+F1 CSI 1;2P", LEGACY, "\x1b[1;2P", {K(0, 0x54, SH)}},
    {"Konsole Ctrl+F1 SS3 5P", LEGACY, "\x1bO5P", {K(0, 0x5E, CT)}},
    {"Shift+F5", LEGACY, "\x1b[15;2~", {K(0, 0x58, SH)}},
    {"Ctrl+F10", LEGACY, "\x1b[21;5~", {K(0, 0x67, CT)}},
    {"Alt+F8", LEGACY, "\x1b[19;3~", {K(0, 0x6F, AL)}},
    {"F11 F12", LEGACY, "\x1b[23~\x1b[24~", {K(0, 0x85), K(0, 0x86)}},
    {"rxvt F1 CSI 11~", LEGACY, "\x1b[11~", {K(0, 0x3B)}},
    // Cursor block: grey keys give 0xE0.
    {"Up CSI and SS3", LEGACY, "\x1b[A\x1bOA", {K(0xE0, 0x48), K(0xE0, 0x48)}},
    {"Ctrl+Left", LEGACY, "\x1b[1;5D", {K(0xE0, 0x73, CT)}},
    {"Ctrl+Up Ctrl+Down", LEGACY, "\x1b[1;5A\x1b[1;5B", {K(0xE0, 0x8D, CT), K(0xE0, 0x91, CT)}},
    {"Alt+Up Alt+Right", LEGACY, "\x1b[1;3A\x1b[1;3C", {K(0, 0x98, AL), K(0, 0x9D, AL)}},
    {"Shift+Up keeps the scan", LEGACY, "\x1b[1;2A", {K(0xE0, 0x48, SH)}},
    {"Home: xterm, tmux, rxvt", LEGACY, "\x1b[H\x1b[1~\x1b[7~", {K(0xE0, 0x47), K(0xE0, 0x47), K(0xE0, 0x47)}},
    {"End: xterm, tmux", LEGACY, "\x1b[F\x1b[4~", {K(0xE0, 0x4F), K(0xE0, 0x4F)}},
    {"Ctrl+Home Ctrl+End", LEGACY, "\x1b[1;5H\x1b[1;5F", {K(0xE0, 0x77, CT), K(0xE0, 0x75, CT)}},
    {"Ins Del PgUp PgDn", LEGACY, "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
     {K(0xE0, 0x52), K(0xE0, 0x53), K(0xE0, 0x49), K(0xE0, 0x51)}},
    {"Ctrl+Ins Ctrl+Del Ctrl+PgUp Ctrl+PgDn", LEGACY, "\x1b[2;5~\x1b[3;5~\x1b[5;5~\x1b[6;5~",
     {K(0xE0, 0x92, CT), K(0xE0, 0x93, CT), K(0xE0, 0x84, CT), K(0xE0, 0x76, CT)}},
    // Keypad.
    {"Ctrl+keypad 5 (xterm, VTE)", LEGACY, "\x1b[1;5E", {K(0, 0x8F, CT)}},
    {"Ctrl+Shift+keypad 5", LEGACY, "\x1b[1;6E", {K(0, 0x8F, CT | SH)}},
    {"keypad + application mode", LEGACY, "\x1bOk\x1bOm\x1bOj", {K('+', 0x4E), K('-', 0x4A), K('*', 0x37)}},
    {"Ctrl+KP+ Ctrl+KP- Alt+KP+", LEGACY, "\x1bO5k\x1bO5m\x1bO3k", {K(0, 0x90, CT), K(0, 0x8E, CT), K(0, 0x4E, AL)}},
    {"keypad Enter SS3 M", LEGACY, "\x1bOM", {K(0x0D, 0xE0)}},
    {"keypad digits, Num Lock on", LEGACY, "\x1bOq\x1bOy", {K('1', 0x4F), K('9', 0x49)}},
    // Control bytes and the ambiguity marks.
    {"Enter CR, Ctrl-Enter LF", LEGACY, "\r\n", {K(0x0D, 0x1C), K(0x0A, 0x1C, CT, AMB)}},
    {"Tab, Shift-Tab", LEGACY, "\t\x1b[Z", {K(0x09, 0x0F), K(0, 0x0F, SH)}},
    {"DEL is Backspace, BS is Ctrl-H", LEGACY, "\x7f\x08", {K(0x08, 0x0E), K(0x08, 0x23, CT, AMB)}},
    {"VERASE BS: BS Backspace, DEL Ctrl-Backspace", ERASE_BS, "\x08\x7f",
     {K(0x08, 0x0E, 0, AMB), K(0x7F, 0x0E, CT)}},
    {"Ctrl+letters", LEGACY, "\x01\x1a\x03", {K(1, 0x1E, CT), K(26, 0x2C, CT), K(3, 0x2E, CT)}},
    {"Ctrl-\\ Ctrl-] Ctrl-^ Ctrl-_ Ctrl-@", LEGACY, std::string("\x1c\x1d\x1e\x1f\0", 5),
     {K(0x1C, 0x2B, CT), K(0x1D, 0x1B, CT), K(0x1E, 0x07, CT), K(0x1F, 0x0C, CT), K(0, 0x03, CT)}},
    {"grey + - * are plain characters, marked", LEGACY, "+-*", {K('+', 0x0D, 0, AMB), K('-', 0x0C, 0, AMB), K('*', 0x09, 0, AMB)}},
    {"letters and digits", LEGACY, "aA1!", {K('a', 0x1E), K('A', 0x1E), K('1', 0x02), K('!', 0x02)}},
    {"UTF-8 into the code page; unmappable dropped", LEGACY, "\xc3\xa9\xe2\x82\xac", {K(0x82, 0)}},
    {"Latin-1 byte outside UTF-8", LEGACY, "\xe9" "a", {K(0x82, 0), K('a', 0x1E)}},
    // Alt prefix.
    {"Alt+X Alt+1 Alt+- Alt+=", LEGACY, "\x1bx\x1b" "1\x1b-\x1b=", {K(0, 0x2D, AL), K(0, 0x78, AL), K(0, 0x82, AL), K(0, 0x83, AL)}},
    {"Alt+Shift+1 as ESC !", LEGACY, "\x1b!", {K(0, 0x78, AL | SH)}},
    {"Alt+Shift+letter", LEGACY, "\x1bQ", {K(0, 0x10, AL | SH)}},
    {"Alt-\\", LEGACY, "\x1b\\", {K(0, 0x2B, AL)}},
    {"Alt-Backspace, Alt-Enter", LEGACY, "\x1b\x7f\x1b\r", {K(0, 0x0E, AL), K(0, 0x1C, AL)}},
    {"Alt + non-Latin character: scan 0", LEGACY, "\x1b\xd1\x84", {K(0xE4, 0, AL)}},
    {"ESC ESC [A: Alt+Up", LEGACY, "\x1b\x1b[A", {K(0, 0x98, AL)}},
    {"ESC ESC x: Esc, Alt+X", LEGACY, "\x1b\x1bx", {K(0x1B, 0x01), K(0, 0x2D, AL)}},
    {"lone ESC after the delay", LEGACY, "\x1b", {K(0x1B, 0x01)}},
    {"ESC [ alone: Alt+[", LEGACY, "\x1b[", {K(0, 0x1A, AL)}},
    {"ESC O alone: Alt+Shift+O", LEGACY, "\x1bO", {K(0, 0x18, AL | SH)}},
    // Several keys in one read, unknown sequences swallowed whole.
    {"one read, several keys", LEGACY, "ab\x1b[Ac\x1bOP", {K('a', 0x1E), K('b', 0x30), K(0xE0, 0x48), K('c', 0x2E), K(0, 0x3B)}},
    {"unknown CSI swallowed", LEGACY, "\x1b[99;9X" "q\x1b[?1;2$y" "w", {K('q', 0x10), K('w', 0x11)}},
    {"unknown tilde key swallowed", LEGACY, "\x1b[99~\x1b[1106356;5u" "e", {K('e', 0x12)}},
    {"CSI broken off by a control byte", LEGACY, "\x1b[12\r", {K(0x0D, 0x1C)}},
    // xterm modifyOtherKeys 2.
    {"mOK Ctrl-Enter", LEGACY, "\x1b[27;5;13~", {K(0x0A, 0x1C, CT)}},
    {"mOK Ctrl-[", LEGACY, "\x1b[27;5;91~", {K(0x1B, 0x1A, CT)}},
    {"mOK Alt+a, Alt+!", LEGACY, "\x1b[27;3;97~\x1b[27;4;33~", {K(0, 0x1E, AL), K(0, 0x78, AL | SH)}},
    {"mOK Ctrl+1 and Ctrl+Shift+1: keypad digit", LEGACY, "\x1b[27;5;49~\x1b[27;6;33~", {K(0, 0x75, CT), K(0, 0x75, CT | SH)}},
    // tmux extended keys.
    {"tmux CSI u Ctrl+1, Ctrl-Enter", LEGACY, "\x1b[49;5u\x1b[13;5u", {K(0, 0x75, CT), K(0x0A, 0x1C, CT)}},
    // Linux console.
    {"VT F1..F5", VT, "\x1b[[A\x1b[[E", {K(0, 0x3B), K(0, 0x3F)}},
    {"VT Shift+F3 is F13", VT, "\x1b[25~\x1b[34~", {K(0, 0x56, SH), K(0, 0x5D, SH)}},
    {"VT keypad operators", VT, "\x1bOl\x1bOS\x1bOR", {K('+', 0x4E), K('-', 0x4A), K('*', 0x37)}},
    {"VT keypad digit, Num Lock off", VT, "\x1bOq", {K(0, 0x4F)}},
    {"VT keypad digit, Num Lock on", VT_NUMLOCK, "\x1bOq", {K('1', 0x4F, SHIFT_NUM)}},
    {"VT Shift+F1/F2 arrive as F11/F12", VT_SHIFT, "\x1b[23~\x1b[24~", {K(0, 0x54, SHIFT_RIGHT), K(0, 0x55, SHIFT_RIGHT)}},
    {"VT F11 without Shift", VT, "\x1b[23~", {K(0, 0x85)}},
    {"VT Ctrl from the ioctl", VT_CTRL, "\x1b[A\x1bOt", {K(0xE0, 0x8D, CT), K(0, 0x73, CT)}},
    // Kitty protocol.
    {"kitty Ctrl+a, Shift+a, Alt+a", LEGACY, "\x1b[97;5u\x1b[97:65;2;65u\x1b[97;3u",
     {K(1, 0x1E, CT), K('A', 0x1E, SH), K(0, 0x1E, AL)}},
    {"kitty text key with flag 8", LEGACY, "\x1b[97;;97u", {K('a', 0x1E)}},
    {"kitty non-Latin layout: base key gives the scan", LEGACY, "\x1b[1092::97;;1092u\x1b[1092::97;3u",
     {K(0xE4, 0x1E), K(0, 0x1E, AL)}},
    {"kitty non-Latin character the code page lacks", LEGACY, "\x1b[1103::97;;1103u", {}},
    {"kitty Esc Enter Backspace", LEGACY, "\x1b[27u\x1b[13;3u\x1b[127;5u", {K(0x1B, 0x01), K(0, 0x1C, AL), K(0x7F, 0x0E, CT)}},
    {"kitty Ctrl+keypad 0, Ctrl+keypad 5", LEGACY, "\x1b[57399;5u\x1b[57427;5u", {K(0, 0x92, CT), K(0, 0x8F, CT)}},
    {"kitty keypad + is not ambiguous", LEGACY, "\x1b[57413u", {K('+', 0x4E)}},
    {"kitty Num Lock bit", LEGACY, "\x1b[1;129A", {K(0xE0, 0x48, SHIFT_NUM)}},
    {"kitty Ctrl+Pause", LEGACY, "\x1b[57362;5u\x1b[57362u", {K(0, 0, CT, KEY_BREAK)}},
    {"kitty press, repeat, release", LEGACY, "\x1b[97;1:1u\x1b[97;1:2u\x1b[97;1:3u\x1b[1;1:3A",
     {K('a', 0x1E), K('a', 0x1E, 0, KEY_REPEAT)}},
    {"kitty Shift alone", LEGACY, "\x1b[57441;1:1u\x1b[57441;2:3u", {S(SH), S(0)}},
    {"kitty right Shift held with a key", LEGACY, "\x1b[57447u\x1b[97;2u\x1b[57447;2:3u",
     {S(SHIFT_RIGHT), K('A', 0x1E, SHIFT_RIGHT), S(0)}},
    {"kitty Ctrl, Alt alone", LEGACY, "\x1b[57442u\x1b[57443;5u\x1b[57443;7:3u\x1b[57442;5:3u",
     {S(CT), S(CT | AL), S(CT), S(0)}},
    // Mouse.
    {"SGR click", LEGACY, "\x1b[<0;11;6M\x1b[<0;11;6m", {M(0, 10, 5), M(0, 10, 5, false, true)}},
    {"SGR drag, right drag", LEGACY, "\x1b[<32;17;6M\x1b[<34;2;3M", {M(0, 16, 5, true), M(2, 1, 2, true)}},
    {"SGR Alt+click, Ctrl+wheel", LEGACY, "\x1b[<8;1;1M\x1b[<80;3;4M", {M(0, 0, 0, false, false, AL), M(64, 2, 3, false, false, CT)}},
    {"X10 mouse", LEGACY, "\x1b[M !!\x1b[M#!!", {M(0, 0, 0), M(3, 0, 0, false, true)}},
    // Paste, focus, replies.
    {"bracketed paste", LEGACY, "\x1b[200~ab\xc3\xa9\r\x1b[A\x1b[201~x", {P("ab\x82\r[A"), K('x', 0x2D)}},
    {"focus", LEGACY, "\x1b[I\x1b[O", {F(true), F(false)}},
    {"kitty flags reply", LEGACY, "\x1b[?31u", {R(ReplyKind::KITTY_FLAGS, "31", 31)}},
    {"XTVERSION reply", LEGACY, "\x1bP>|XTerm(379)\x1b\\", {R(ReplyKind::VERSION, "XTerm(379)")}},
    {"DA2 and DA1", LEGACY, "\x1b[>41;379;0c\x1b[?62;22c", {R(ReplyKind::DA2, "41;379;0"), R(ReplyKind::DA1, "62;22")}},
};

// Test names may hold only letters, digits and underscores, so the labels cannot be used; the name
// is the row's index, which shifts when a row is put in before it.
INSTANTIATE_TEST_SUITE_P(Rows, KeyDecoderTable, testing::ValuesIn(rows), [](const auto& param) {
    return "row" + std::to_string(param.index);
});

TEST(KeyDecoder, LoneEscWaitsForTheDeadline) {
    KeyDecoder d;
    d.feed("\x1b");
    // feed takes no time, so the wait starts at the first next() that meets the Esc: 100 plus the
    // default 50 gives 150. At 149 it is still pending.
    EXPECT_FALSE(d.next(Millis{100}));
    ASSERT_TRUE(d.deadline());
    EXPECT_EQ(*d.deadline(), Millis{150});
    EXPECT_FALSE(d.next(Millis{149}));
    EXPECT_EQ(d.next(Millis{150}), K(0x1B, 0x01));
    EXPECT_FALSE(d.deadline());
}

TEST(KeyDecoder, KeyBeforeTheDeadlineMakesAlt) {
    KeyDecoder d;
    d.feed("\x1b");
    EXPECT_FALSE(d.next(Millis{0}));
    d.feed("x");
    // 30 ms is inside the 50 ms delay, so the two bytes are one key with Alt and no Esc comes out.
    EXPECT_EQ(d.next(Millis{30}), K(0, 0x2D, SHIFT_ALT));
}

TEST(KeyDecoder, EscDelayOption) {
    KeyDecoderOptions o;
    o.escDelay = Millis{300};
    KeyDecoder d(o);
    d.feed("\x1b");
    EXPECT_FALSE(d.next(Millis{0}));
    EXPECT_FALSE(d.next(Millis{299}));
    EXPECT_EQ(d.next(Millis{300}), K(0x1B, 0x01));
}

TEST(KeyDecoder, EscDelayFromEnvironment) {
    setenv("ESCDELAY", "25", 1);
    EXPECT_EQ(escDelayFromEnvironment(), Millis{25});
    // Text that is not a number falls back to the default of 50 ms.
    setenv("ESCDELAY", "junk", 1);
    EXPECT_EQ(escDelayFromEnvironment(), Millis{50});
    // The environment belongs to the whole process, so the variable is removed again for the tests
    // that follow.
    unsetenv("ESCDELAY");
    EXPECT_EQ(escDelayFromEnvironment(), Millis{50});
}

TEST(KeyDecoder, SequenceSplitAcrossFeeds) {
    KeyDecoder d;
    d.feed("\x1b[1");
    // An unfinished sequence gives nothing but is kept, and the later feeds are joined to it: the
    // three pieces make "\x1b[1;5A", Ctrl+Up.
    EXPECT_FALSE(d.next(Millis{0}));
    d.feed(";5");
    EXPECT_FALSE(d.next(Millis{10}));
    d.feed("A");
    EXPECT_EQ(d.next(Millis{20}), K(0xE0, 0x8D, SHIFT_CTRL));
    // A UTF-8 character split in two.
    d.setTextMapper(testMapper);
    d.feed("\xc3");
    // C3 begins a two-byte character, so it must wait for A9 and not be taken as a Latin-1 letter.
    EXPECT_FALSE(d.next(Millis{30}));
    d.feed("\xa9");
    EXPECT_EQ(d.next(Millis{31}), K(0x82, 0));
}

TEST(KeyDecoder, SlowFragmentIsDroppedAtTheDeadline) {
    KeyDecoder d;
    d.feed("\x1b[1;5");
    EXPECT_FALSE(d.next(Millis{0}));
    // Unlike a lone Esc, a sequence broken off among its parameters names no key, so past the
    // delay it goes without an event and the decoder is idle again.
    EXPECT_FALSE(d.next(Millis{60}));
    EXPECT_TRUE(d.idle());
}

TEST(KeyDecoder, PasteSplitAcrossFeedsWaitsWhileBytesKeepComing) {
    KeyDecoder d;
    d.feed("\x1b[200~line one\r");
    EXPECT_FALSE(d.next(Millis{0}));
    // The silence is counted from the latest bytes: the gaps are 900 ms each, below the limit of
    // 1000, though the whole paste takes 1800. The end marker is cut here as well and must not
    // become text.
    d.feed("two\x1b[20");
    EXPECT_FALSE(d.next(Millis{900}));
    d.feed("1~");
    EXPECT_EQ(d.next(Millis{1800}), P("line one\rtwo"));
}

// An unterminated paste must not swallow every later key: a second without
// bytes ends it, and what follows is decoded as keys again.
TEST(KeyDecoder, UnterminatedPasteEndsAfterASecondOfSilence) {
    KeyDecoder d;
    d.feed("\x1b[200~abc\x1b[2");
    EXPECT_FALSE(d.next(Millis{0}));
    ASSERT_TRUE(d.deadline());
    EXPECT_EQ(*d.deadline(), Millis{1000});
    EXPECT_FALSE(d.next(Millis{999}));
    // The half-received end marker turns out to be text. Its Esc is removed, as in any paste,
    // which leaves "[2" after "abc".
    EXPECT_EQ(d.next(Millis{1000}), P("abc[2"));
    d.feed("\x1b[21~");  // F10
    EXPECT_EQ(d.next(Millis{1001}), K(0, 0x44));
}

// A paste that reaches the size bound is delivered at once; its rest, up to
// the end marker, is dropped rather than taken as keys.
TEST(KeyDecoder, OversizedPasteIsCutAndItsRestDropped) {
    KeyDecoder d;
    // Ten bytes more than the bound of 1048576, and no end marker yet.
    d.feed("\x1b[200~" + std::string((1 << 20) + 10, 'a'));
    auto e = d.next(Millis{0});
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, InputKind::PASTE);
    EXPECT_EQ(e->text.size(), size_t(1) << 20);
    // The ten bytes left over and the 5000 new ones vanish up to the marker; 'x' is the first key
    // after it.
    d.feed(std::string(5000, 'b') + "\x1b[201~x");
    EXPECT_EQ(d.next(Millis{10}), K('x', 0x2D));
    EXPECT_TRUE(d.idle());
}

TEST(KeyDecoder, CursorReportOnlyWhenAwaited) {
    KeyDecoder d;
    d.expectCursorReport();
    // Both sequences have the same form. One report was asked for, so the first gives row 12,
    // column 40, and the second is read as a key, where 5 means Ctrl.
    d.feed("\x1b[12;40R\x1b[1;5R");
    auto e = d.next(Millis{0});
    ASSERT_TRUE(e);
    EXPECT_EQ(e->reply, ReplyKind::CURSOR_POS);
    EXPECT_EQ(e->value, 12);
    EXPECT_EQ(e->value2, 40);
    EXPECT_EQ(d.next(Millis{0}), K(0, 0x60, SHIFT_CTRL));  // kitty 0.26's Ctrl+F3
}

TEST(KeyDecoder, NoSequenceIsAPrefixOfAnother) {
    std::string a, b;
    // If one sequence began another, the decoder could not tell on the shorter one whether the key
    // was complete. The tables are therefore checked separately, one for each kind of terminal.
    EXPECT_FALSE(keys::findPrefixConflict(keys::sequenceTable, keys::sequenceTableSize, &a, &b)) << a << " / " << b;
    EXPECT_FALSE(keys::findPrefixConflict(keys::linuxVtTable, keys::linuxVtTableSize, &a, &b)) << a << " / " << b;
    // A pair known to clash shows that the check does find conflicts.
    const keys::SeqRow bad[] = {{"\x1b[1", keys::Key::F1, 0}, {"\x1b[1~", keys::Key::HOME, 0}};
    EXPECT_TRUE(keys::findPrefixConflict(bad, 2, &a, &b));
}

TEST(KeyDecoder, PrintsReadableNames) {
    // The numbers in brackets are the character, the scan code and the modifier bits, in hex.
    EXPECT_EQ(testing::PrintToString(K(0, 0x58, SHIFT_LEFT)), "Key Shift+F5 (00 58 shift 0x02)");
    EXPECT_EQ(keyName({0, 0x2D, SHIFT_ALT, 0}), "Alt+X");
    // Ctrl+End has the same scan code 0x75, but with 0xE0 as its character; the 0 here makes it
    // the keypad digit.
    EXPECT_EQ(keyName({0, 0x75, SHIFT_CTRL, 0}), "Ctrl+Keypad 1");
    EXPECT_EQ(keyName({0xE0, 0x73, SHIFT_CTRL, 0}), "Ctrl+Left");
}

}  // namespace

// Under UTF-8 a typed character is its bytes, one key each in order; a paste
// keeps them as they came.
TEST(KeyDecoder, Utf8TextArrivesAsItsBytes) {
    KeyDecoder d;
    // This return value asks the decoder to pass on the bytes of the character in place of one
    // code page byte.
    d.setTextMapper([](char32_t) { return KeyDecoder::TEXT_AS_UTF8; });
    // Characters of two, one and three bytes, so six keys are expected. The literal is split
    // because 'a' would be read as part of the hex escape.
    d.feed("\xC3\xA9" "a\xE6\x97\xA5");
    std::vector<uint8_t> got;
    while (auto e = d.next(Millis{0}))
        if (e->kind == InputKind::KEY) got.push_back(e->key.ch);
    EXPECT_EQ(got, (std::vector<uint8_t>{0xC3, 0xA9, 'a', 0xE6, 0x97, 0xA5}));
    EXPECT_TRUE(d.idle());
    d.feed("\x1b[200~\xD0\x9F\xF0\x9F\x98\x80\x1b[201~");
    std::optional<InputEvent> paste;
    while (auto e = d.next(Millis{0})) paste = e;
    ASSERT_TRUE(paste && paste->kind == InputKind::PASTE);
    // The two- and four-byte characters stay whole in a single event, without a trip through the
    // mapper's code page.
    EXPECT_EQ(paste->text, "\xD0\x9F\xF0\x9F\x98\x80");
}
