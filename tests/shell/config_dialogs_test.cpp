// The configuration, colour and confirmations dialogs on scripted events:
// every control reaches its setting and the setting's ini key; Cancel leaves
// everything as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "dialogs/dialog_fixture.h"
#include "foundation/config.h"
#include "foundation/user_prompt.h"
#include "panels/panel_state.h"
#include "shell/config_dialogs.h"
#include "shell/ini_file.h"
#include "tools/directory_compare.h"
#include "screen/screen_picture.h"

namespace {

// Gives one fixed answer whatever is asked, so a message raised during a test is settled here and
// takes no events from the script.
uint8_t answerOk(const char*, const char*, int) { return 121; }

// Runs each dialog against a real, nearly empty ini file in the fixture's directory. A test queues
// events with play(), calls the dialog, which consumes them, and then looks at config() and at
// savedIni(). The base fixture is set up first and torn down last, so panels, prompt and ini path
// exist only within its lifetime.
class ConfigDialogs : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        allocatePanels();
        setUserPrompt(answerOk);
        std::ofstream(historyDir_ / "vn.ini", std::ios::binary) << "[General Options]\r\n";
        std::string ini;
        // The stream above needs the host path, while config() holds the drive and backslash form
        // of the same file.
        sys::toSystem((historyDir_ / "vn.ini").string(), ini);
        config().iniPath = ini.c_str();
    }
    void TearDown() override {
        setUserPrompt(nullptr);
        releasePanels();
        // Without an empty path here, later tests in this process would still point at this test's
        // ini file.
        config().iniPath = "";
        DialogTest::TearDown();
    }
    // Moves the focus n controls on from the first one; tabs(0) is an empty script and stays
    // there.
    std::vector<Step> tabs(int n) {
        std::vector<Step> out;
        for (int i = 0; i < n; ++i) out.push_back(key(KEY_TAB));
        return out;
    }
    // The ini file as written by Shift-F9.
    std::string savedIni() {
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
        // function that returns a string.
        EXPECT_EQ(saveConfig(), 0u);
        std::ifstream in(historyDir_ / "vn.ini", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(ConfigDialogs, EveryTextFieldReachesItsSettingAndIniKey) {
    struct Row {
        const char* key;
        // A pointer to member lets one loop reach ten different settings. The rows stand in the
        // dialog's Tab order, as row k is reached with k Tabs: Viewer needs none, PathAppend nine.
        // A field added to the dialog in between shifts all rows after it.
        Estring TCONFIG::*field;
    } rows[] = {{"Viewer", &TCONFIG::Viewer},       {"Viewer2", &TCONFIG::Viewer2},
                {"Editor", &TCONFIG::Editor},       {"Editor2", &TCONFIG::Editor2},
                {"Left", &TCONFIG::Left},           {"Right", &TCONFIG::Right},
                {"Background", &TCONFIG::Background}, {"TreeDir", &TCONFIG::TreeDir},
                {"CaseFilter", &TCONFIG::CaseFilter}, {"PathAppend", &TCONFIG::PathAppend}};
    for (int k = 0; k < 10; ++k) {
        // Starts each round from the defaults, so a value typed in an earlier round cannot satisfy
        // a later check.
        resetConfig();
        const std::string value = "value" + std::to_string(k);
        // Blanks around the text are trimmed on OK.
        play(tabs(k) + text(("  " + value + " ").c_str()) + keys({KEY_ENTER}));
        configurationDialog();
        EXPECT_EQ(std::string((config().*(rows[k].field)).c_str()), value) << rows[k].key;
        EXPECT_NE(savedIni().find(std::string(rows[k].key) + "=" + value + "\r\n"), std::string::npos) << rows[k].key;
    }
}

TEST_F(ConfigDialogs, CheckBoxesNumbersAndTimeModeReachTheirSettings) {
    struct Box {
        const char* key;
        // The number of Down presses from the first check box to this one; position 2 is not among
        // the cases.
        int down;
    } boxes[] = {{"AutoSave", 0}, {"NumLock", 1}, {"PMClip", 3}, {"CtrlRDriveChng", 4},
                 {"EscPanelSwitch", 5}, {"SizeCountPause", 6}, {"DeleteToTrash", 7}};
    for (const Box& b : boxes) {
        resetConfig();
        // Saved from the defaults, this is the text that the one toggled box has to change.
        const std::string before = savedIni();
        // Ten Tabs pass the ten text fields and land on the check boxes, which share a single Tab
        // stop.
        std::vector<Step> steps = tabs(10);
        for (int i = 0; i < b.down; ++i) {
            steps.push_back(ScriptedEventSource::idle());  // not taken for auto-repeat
            steps.push_back(key(KEY_DOWN));
        }
        play(steps + keys({KEY_SPACE, KEY_ENTER}));
        configurationDialog();
        const std::string after = savedIni();
        EXPECT_NE(before, after) << b.key;
        // The key's line is the one that changed.
        const size_t at = after.find(std::string("\n") + b.key + "=");
        ASSERT_NE(at, std::string::npos) << b.key;
        // at is the position of the LF before the key, so the line starts at at + 1 and ends
        // before the next CR. With the LF at 100 and the CR at 112 the length is 112 - 100 - 1 =
        // 11, which is "AutoSave=on".
        const std::string line = after.substr(at + 1, after.find('\r', at) - at - 1);
        // The complete line, value included, must be new; the key alone is in both files.
        EXPECT_EQ(before.find(line), std::string::npos) << line;
    }
    resetConfig();
    // Two Tabs beyond the start of the check boxes is the Saver field; each further Tab goes to
    // the next number and the last one to the time mode, where Down picks the 24-hour choice.
    play(tabs(12) + text("5") + keys({KEY_TAB}) + text("20") + keys({KEY_TAB}) + text("40") + keys({KEY_TAB}) +
         keys({KEY_DOWN, KEY_ENTER}));
    configurationDialog();
    EXPECT_EQ(config().Saver, 5);
    EXPECT_EQ(config().MouSpeed, 20);
    EXPECT_EQ(config().ScrollDelay, 40);
    // The setting holds the number of hours itself, not the position of the radio button.
    EXPECT_EQ(config().TimeMode, 24);
    const std::string ini = savedIni();
    for (const char* line : {"Saver=5\r\n", "MouSpeed=20\r\n", "ScrollDelay=40\r\n", "TimeMode=24\r\n"})
        EXPECT_NE(ini.find(line), std::string::npos) << line;
}

// The three values of ExactColours, from the default "auto".
TEST_F(ConfigDialogs, ExactColoursTakesEachOfItsValues) {
    // The keys are pressed on the default choice: one Up gives off, a second gives on, and the row
    // without keys shows that OK alone keeps auto and still writes it to the file.
    struct Row {
        std::vector<int> keys;
        uint8_t value;
        const char* line;
    } rows[] = {{{KEY_UP}, EXACT_COLOURS_OFF, "ExactColours=off\r\n"},
                {{KEY_UP, KEY_UP}, EXACT_COLOURS_ON, "ExactColours=on\r\n"},
                {{}, EXACT_COLOURS_AUTO, "ExactColours=auto\r\n"}};
    for (const Row& r : rows) {
        resetConfig();
        std::vector<Step> steps = tabs(16);
        for (int k : r.keys) {
            // The idle event separates the two Up presses, so the second is not taken for
            // auto-repeat.
            steps.push_back(ScriptedEventSource::idle());
            steps.push_back(key(k));
        }
        play(steps + keys({KEY_ENTER}));
        configurationDialog();
        EXPECT_EQ(config().ExactColours, r.value) << r.line;
        EXPECT_NE(savedIni().find(r.line), std::string::npos) << r.line;
    }
}

TEST_F(ConfigDialogs, CancelChangesNothingAndKeepsTheScreen) {
    resetConfig();
    // Differs from the default, so keeping the old value can be told from falling back to the
    // default.
    config().Viewer = "view-old";
    // A full copy, since config() returns the live settings that the dialog works on.
    const TCONFIG before = config();
    // Compares only the text from the general options on, leaving out the sections in front. If
    // the header were missing, substr would throw and the test would fail.
    auto options = [](const std::string& ini) { return ini.substr(ini.find("[General Options]")); };
    const std::string ini = options(savedIni());
    // Touches a text field, the check boxes and the control after them before Esc, so Cancel has
    // changes of different kinds to drop.
    play(text("new-viewer") + tabs(10) + keys({KEY_DOWN, KEY_DOWN, KEY_SPACE}) + tabs(1) + text("50") +
         keys({KEY_ESC}));
    configurationDialog();
    EXPECT_EQ(std::string(config().Viewer.c_str()), "view-old");
    EXPECT_EQ(config().Use132, before.Use132);
    EXPECT_EQ(config().Lines, before.Lines);
    EXPECT_EQ(screenRows, 25);
    EXPECT_EQ(screenCols, 80);
    EXPECT_EQ(options(savedIni()), ini);
}

// Rows the screen could not take (50 wanted, 25 in use) are offered as the
// rows in use; Cancel keeps the wanted ones and every other setting.
TEST_F(ConfigDialogs, CancelKeepsRowsTheScreenCouldNotTake) {
    resetConfig();
    config().Lines = 50;
    config().Clock = 1;
    play(keys({KEY_ESC}));
    configurationDialog();
    EXPECT_EQ(config().Lines, 50);
    EXPECT_EQ(config().Clock, 1);
    EXPECT_EQ(screenRows, 25);
    // Switched off again so that the clock does not stay on for the tests that follow.
    config().Clock = 0;
}

TEST_F(ConfigDialogs, ColourDialogCancelRestoresAndOkKeeps) {
    resetConfig();
    uint8_t before[COLOUR_SLOT_COUNT];
    std::memcpy(before, config().Colours, sizeof before);
    // F steps the foreground, B the background, of the chosen slot.
    play(text("fb") + keys({KEY_DOWN}) + text("F") + keys({KEY_ESC}));
    // The return value tells the caller how the dialog ended: -1 for Cancel, 0 for OK.
    EXPECT_EQ(colourDialog(), -1);
    EXPECT_EQ(std::memcmp(before, config().Colours, sizeof before), 0);
    play(text("f") + keys({KEY_ENTER}));
    EXPECT_EQ(colourDialog(), 0);
    EXPECT_NE(config().Colours[COLOUR_PANEL], before[COLOUR_PANEL]);
    // The upper four bits of a colour are its background; for the quick keys they must be 0 after
    // OK.
    EXPECT_EQ(config().Colours[COLOUR_MENU_QUICK_KEY] & 0xF0, 0);
}

// Every box's text stands inside the frame with a blank before its border.
TEST_F(ConfigDialogs, ConfirmationsFrameHoldsItsLongestText) {
    std::vector<std::string> rows;
    // The screen is copied from within the script, while the dialog is still drawn; once the call
    // returns it may be gone.
    play(keys({KEY_ESC}), [&](int) {
        for (int r = 0; r < screenRows; ++r) rows.push_back(screenText(0, r, screenCols - 1, r));
    });
    confirmationsDialog();
    bool found = false;
    for (const std::string& r : rows) {
        const size_t at = r.find("Non-Empty Directory");
        // Asks for the box's text and "YES" in the same row, so the text standing elsewhere on the
        // screen is not measured.
        if (at == std::string::npos || r.find("YES") == std::string::npos) continue;
        found = true;
        const size_t end = at + std::strlen("Non-Empty Directory");
        // Four bytes are compared because the border character takes three in UTF-8 and the blank
        // before it one.
        EXPECT_EQ(r.compare(end, 4, " \u2551"), 0) << "the right border after one blank: " << r;
    }
    // Without this the test would pass when no row matched and nothing was compared.
    EXPECT_TRUE(found);
}

TEST_F(ConfigDialogs, ConfirmationsBoxesAreTheBitsReversed) {
    resetConfig();
    // A set bit switches its confirmation off, while a ticked box means it is on. Starting with
    // the delete bit set, clearing the quit box adds CONFIRM_QUIT; ticking the second box then
    // removes the delete bit and leaves CONFIRM_QUIT alone, which the file shows as 8.
    config().Confirmations = CONFIRM_DELETE_TAGGED;
    // Down three times: "Quit ZU/2"; Space clears it, so the confirmation goes off.
    play(keys({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_SPACE}) + keys({KEY_ENTER}));
    confirmationsDialog();
    EXPECT_EQ(config().Confirmations, uint32_t(CONFIRM_DELETE_TAGGED | CONFIRM_QUIT));
    // The second box was unchecked; ticking it turns its confirmation on again.
    play(keys({KEY_DOWN, KEY_SPACE, KEY_ESC}));
    confirmationsDialog();
    EXPECT_EQ(config().Confirmations, uint32_t(CONFIRM_DELETE_TAGGED | CONFIRM_QUIT));
    play(keys({KEY_DOWN, KEY_SPACE, KEY_ENTER}));
    confirmationsDialog();
    EXPECT_EQ(config().Confirmations, uint32_t(CONFIRM_QUIT));
    EXPECT_NE(savedIni().find("Confirmations=8\r\n"), std::string::npos);
}

// The " Directory Compare " options: both radio groups, the two boxes and the
// mask reach their CMP keys on OK; Cancel keeps the old values; without the
// contents box (an archive panel) "Compare Contents" goes off.
TEST_F(ConfigDialogs, CompareOptionsReachTheirKeysAndCancelKeepsThem) {
    // Sets the compare options explicitly, so the key script starts from known positions whatever
    // the defaults are.
    auto prepare = [] {
        resetConfig();
        TCONFIG& c = config();
        c.CMPTime = 0;
        c.CMPSize = 0;
        c.CMPUnmatched = 0;
        c.CMPContents = 0;
        c.CMPMask = "";
    };
    // In order: Down twice in the time group, from 0 to 2, with an idle event so that the second
    // press counts; Up in the size group; Space on each of the two boxes; then the mask. Tab moves
    // from one to the next.
    const std::vector<Step> changes = keys({KEY_DOWN}) + std::vector<Step>{ScriptedEventSource::idle()} +
                                      keys({KEY_DOWN, KEY_TAB, KEY_UP, KEY_TAB, KEY_SPACE, KEY_TAB, KEY_SPACE,
                                            KEY_TAB}) +
                                      text("*.c");
    prepare();
    play(changes + keys({KEY_ESC}));
    EXPECT_FALSE(compareOptions(true));
    EXPECT_EQ(config().CMPTime, 0);
    EXPECT_EQ(config().CMPSize, 0);
    EXPECT_EQ(config().CMPUnmatched, 0);
    EXPECT_EQ(config().CMPContents, 0);
    EXPECT_TRUE(config().CMPMask.empty());

    // No second prepare() is needed: the cancelled run left the zeros in place, and the same keys
    // now have to arrive.
    play(changes + keys({KEY_ENTER}));
    EXPECT_TRUE(compareOptions(true));
    EXPECT_EQ(config().CMPTime, 2);  // "Tag Older"
    EXPECT_EQ(config().CMPSize, 3);  // Up from "Ignore Size" wraps to the last, "Tag Different"
    const std::string ini = savedIni();
    for (const char* line : {"CMPTime=2\r\n", "CMPSize=3\r\n", "CMPUnmatched=on\r\n", "CMPContents=on\r\n",
                             "CMPMask=*.c\r\n"})
        EXPECT_NE(ini.find(line), std::string::npos) << line;

    // The run before left CMPContents on, so the 0 below can come only from this call, which has
    // no contents box to offer.
    play(keys({KEY_ENTER}));
    EXPECT_TRUE(compareOptions(false));
    EXPECT_EQ(config().CMPContents, 0);
}

}  // namespace
