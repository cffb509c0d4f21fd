/*
 * Checks the escape strings a Terminal sends as it starts, suspends, resumes and stops, with a
 * string sink standing in for the tty. One test replays the collected output through a small mode
 * tracker and looks at what is still set at the end; the others compare the sink with enterString
 * and leaveString or search it for single sequences. startOnSink has to come first, since the
 * strings and the extra modes build on it.
 */
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>

namespace {

// Net effect of a mode string: private modes (h set, l/r reset, s saves),
// plus the title stack, the keypad mode, the kitty flag stack and modifyOtherKeys.
struct ModeState {
    std::map<int, char> priv;  // mode -> last of 'h' 'l' 'r' 's'
    int titleDepth = 0;
    int kittyDepth = 0;
    bool keypad = false;
    bool otherKeys = false;

    void apply(const std::string& s) {
        // Groups 1 to 3 hold a plain or '?' sequence, 4 and 5 the '>' form, 6 the keypad mode; the
        // kitty pop has no group and is known by its whole text. Other bytes are skipped.
        static const std::regex seq("\x1b\\[(\\?{0,1})([0-9;]*)([hlrstu m])|\x1b\\[>([0-9;]*)([um])|\x1b\\[<u|\x1b([=>])");
        for (auto it = std::sregex_iterator(s.begin(), s.end(), seq); it != std::sregex_iterator(); ++it) {
            const std::smatch& m = *it;
            if (m[6].matched) keypad = m[6] == "=";
            else if (m.str(0) == "\x1b[<u") --kittyDepth;
            else if (m[5].matched) {
                // "\x1b[>31u" is a push. For 'm', "4;2" turns modifyOtherKeys on, while a bare "4"
                // resets it.
                if (m[5] == "u") ++kittyDepth;
                else otherKeys = m[4] != "4";
            } else if (m[1] == "?") {
                // One sequence may set several modes: "1000;1006" with 'h' records 'h' for both.
                // Each item must be a number, since std::stoi throws on an empty one.
                std::string list = m[2];
                size_t pos = 0;
                while (pos <= list.size()) {
                    size_t end = list.find(';', pos);
                    if (end == std::string::npos) end = list.size();
                    priv[std::stoi(list.substr(pos, end - pos))] = m.str(3)[0];
                    pos = end + 1;
                }
            } else if (m[3] == "t") {
                titleDepth += m[2] == "22;0" ? 1 : m[2] == "23;0" ? -1 : 0;
            }
        }
    }
};

TEST(Terminal, RestoreStringUndoesEveryModeTheStartSets) {
    for (bool vt : {false, true}) {
        SCOPED_TRACE(vt ? "linux vt" : "xterm");
        std::string sink;
        sys::Terminal t;
        t.startOnSink(&sink, 25, 80, vt);
        t.addModes("\x1b[>31u", "\x1b[<u");
        t.addModes("\x1b[>4;2m", "\x1b[>4m");
        t.addModes("\x1b[?1036s\x1b[?1036h", "\x1b[?1036r");
        t.addModes("\x1b[?1003h", "\x1b[?1003l");
        sink += "\x1b[?25l";  // the writer hid the cursor
        t.stop();
        ModeState st;
        st.apply(sink);
        // Modes 25 (cursor shown) and 7 (autowrap) are normally on, so they alone may end as 'h'.
        for (auto [mode, last] : st.priv)
            EXPECT_TRUE(last == 'l' || last == 'r' || (mode == 25 && last == 'h') || (mode == 7 && last == 'h'))
                << "mode " << mode << " left as " << last;
        EXPECT_EQ(st.priv.count(7) ? st.priv[7] : 'h', 'h');
        EXPECT_EQ(st.titleDepth, 0);
        EXPECT_EQ(st.kittyDepth, 0);
        EXPECT_FALSE(st.keypad);
        EXPECT_FALSE(st.otherKeys);
        if (!vt) {
            // operator[] inserts a zero for a mode never sent, so a missing sequence fails here
            // too.
            EXPECT_EQ(st.priv[1049], 'l');
            EXPECT_EQ(st.priv[1036], 'r');
        }
    }
}

TEST(Terminal, ExtraModesLeaveBeforeTheBaseModesInReverseOrder) {
    std::string sink;
    sys::Terminal t;
    t.startOnSink(&sink, 25, 80);
    t.addModes("A", "a");
    t.addModes("B", "b");
    std::string leave = t.leaveString(true);
    // A string that is not found gives npos, the largest value, so a missing "b" fails as well.
    EXPECT_LT(leave.find('b'), leave.find('a'));
    EXPECT_LT(leave.find('a'), leave.find("\x1b[?1049l"));
    // The kitty push must come after entering the alternate screen.
    std::string enter = t.enterString(false);
    EXPECT_GT(enter.find('A'), enter.find("\x1b[?1049h"));
    EXPECT_EQ(enter.find("\x1b[22;0t"), std::string::npos);  // the title is pushed once
    // Modes are removed by their enter string, and the matching leave string goes out at once.
    t.removeModes("A");
    EXPECT_EQ(sink.substr(sink.size() - 1), "a");
    EXPECT_EQ(t.leaveString(true).find('a'), std::string::npos);
}

TEST(Terminal, StopIsIdempotentAndSuspendKeepsTheTitle) {
    std::string sink;
    sys::Terminal t;
    t.startOnSink(&sink, 30, 100);
    EXPECT_EQ(sink, t.enterString(true));
    int rows = 0, cols = 0;
    ASSERT_TRUE(t.size(rows, cols));
    EXPECT_EQ(rows, 30);
    EXPECT_EQ(cols, 100);

    sink.clear();
    t.suspend();
    // A suspend leaves the title pushed, so the resume must not push it again and only stop pops
    // it.
    EXPECT_EQ(sink, t.leaveString(false));
    EXPECT_EQ(sink.find("\x1b[23;0t"), std::string::npos);
    t.write("ignored while a child owns the terminal");
    sink.clear();
    t.resume();
    EXPECT_EQ(sink, t.enterString(false));

    sink.clear();
    t.stop();
    EXPECT_EQ(sink, t.leaveString(true));
    sink.clear();
    t.stop();
    EXPECT_EQ(sink, "");
    EXPECT_FALSE(t.started());
}

TEST(Terminal, LinuxVtSendsNoAlternateScreenTitleOrMouse) {
    std::string sink;
    sys::Terminal t;
    t.startOnSink(&sink, 25, 80, true);
    t.stop();
    for (const char* absent : {"1049", "22;0t", "23;0t", "1000", "2004", "\x1b]"})
        EXPECT_EQ(sink.find(absent), std::string::npos) << absent;
    EXPECT_NE(sink.find("\x1b[?0c"), std::string::npos);
    EXPECT_NE(sink.find("\x1b>"), std::string::npos);
}

}  // namespace
