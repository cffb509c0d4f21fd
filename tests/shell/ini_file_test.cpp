/*
 * Checks how the ini file is found, read, reported on and saved, and how colour phrases become
 * attribute bytes. The fixture gives each test its own directory and points config().iniPath into
 * it; load() writes a text there, reads it through loadConfig() and returns the messages shown,
 * while readIni() returns the bytes that saveConfig() left. Settings, association lists and
 * archiver programs are shared by the process, so SetUp starts from resetConfig() and TearDown
 * empties them again. Message boxes end in catchMessage(), which logs notices and answers
 * questions without a user.
 */
#include "screen/screen.h"
#include "shell/ini_file.h"
#include "foundation/user_prompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/program.h"
#include "foundation/config.h"

namespace fs = std::filesystem;

namespace {

// Holds one line for each notice, so tests count the notices by counting newlines.
std::string shownMessages;
// Not cleared by SetUp; a test that looks at it sets it to 0 itself.
int questionsAsked = 0;
uint8_t questionAnswer = 27;  // the answer to yes/no questions
// The low four bits of kind tell a yes/no question from a notice. Questions are counted and
// answered with questionAnswer but not logged, so the log holds nothing but notices; those get a
// fixed answer.
uint8_t catchMessage(const char* message, const char* detail, int kind) {
    if ((kind & 15) == 1) {
        ++questionsAsked;
        return questionAnswer;
    }
    shownMessages += message;
    shownMessages += " | ";
    shownMessages += detail ? detail : "";
    shownMessages += "\n";
    return 121;
}

// resetConfig() leaves iniPath alone, so tests may reset the settings and then load the same file
// again to prove that values came from disk.
class IniFile : public ::testing::Test {
protected:
    fs::path dir;
    std::string systemDir;

    void SetUp() override {
        // Process id and test name together keep parallel runs and the tests of one run apart;
        // remove_all clears what an earlier process with the same id may have left.
        dir = fs::temp_directory_path() / ("vn-ini-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_TRUE(sys::toSystem(dir.string(), systemDir));
        config().iniPath = (systemDir + "\\vn.ini").c_str();
        resetConfig();
        shownMessages.clear();
        setUserPrompt(catchMessage);
    }
    void TearDown() override {
        setUserPrompt(nullptr);
        config().iniPath = "";
        resetConfig();
        // The four lists are emptied one by one in addition to the settings, since entries left
        // here would show up in the counts of later tests.
        associations().clear();
        viewerAssociations().clear();
        editorAssociations().clear();
        colourAssociations().clear();
        fs::remove_all(dir);
        sys::setProgramPathForTest("");
    }

    void writeIni(const std::string& text) { std::ofstream(dir / "vn.ini", std::ios::binary) << text; }
    // The name can be changed to look at the temporary file vn.!!! or at a second link to the old
    // ini file.
    std::string readIni(const char* name = "vn.ini") {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Loads the text as the ini file; returns what was shown in message boxes.
    std::string load(const std::string& text, bool reloading = false) {
        writeIni(text);
        // Cleared just before the load, so the returned text belongs to this load alone.
        shownMessages.clear();
        loadConfig(reloading);
        return shownMessages;
    }
};

TEST_F(IniFile, MissingFileGivesDefaultsSilently) {
    // Both are moved off their defaults first; finding the defaults afterwards shows that
    // loadConfig() resets the settings even when there is no file.
    config().Hidden = 1;
    config().LeftFilter = "*.c";
    loadConfig(false);
    EXPECT_EQ(shownMessages, "");
    const TCONFIG& c = config();
    EXPECT_EQ(c.Hidden, 0);
    EXPECT_STREQ(c.LeftFilter, "*");
    // These three depend on the machine and its environment, so they are compared with what the
    // host functions return and not with fixed text.
    EXPECT_STREQ(c.Viewer2, sys::pagerCommand().c_str());
    EXPECT_STREQ(c.Editor2, sys::editorCommand().c_str());
    EXPECT_STREQ(c.Background, sys::sessionPrefix().c_str());
    EXPECT_STREQ(c.CaseFilter, "vfat msdos exfat iso9660 udf ntfs ntfs3 cifs smb3");
    EXPECT_EQ(c.TimeMode, 12);
    EXPECT_EQ(c.CmdChar, '!');
    EXPECT_EQ(c.StartupSide, 'L');
    EXPECT_EQ(c.Colours[COLOUR_PANEL], 0x1B);
    EXPECT_EQ(c.Colours[COLOUR_ERRORS], 0x4F);
    EXPECT_EQ(c.Colours[COLOUR_INPUT_FIELDS], 0x30);
    EXPECT_EQ(c.Colours[COLOUR_CLOCK], 0x30);
    EXPECT_STREQ(archiverProgram(ARCHIVER_ZIP).CompressListfileSwitch, "-@ < ");
    EXPECT_STREQ(archiverProgram(ARCHIVER_ARJ).CompressDirSpec, "!\\*");
}

TEST_F(IniFile, GeneralOptionsByType) {
    // Mixes CRLF and LF line ends, blanks around keys and values, and key and word case on
    // purpose. Wrong values are passed over or corrected in silence, hence no message; only
    // unknown keys are reported.
    const std::string shown = load(
        "hidden=ON\r\n"
        "Clock=yes\r\n"
        "  LeftSort = rtime  \r\n"
        "RightSort=bogus\n"
        "LeftStyle=WIDE\n"
        "RightType=info\n"
        "TimeMode=24 \n"
        "MouSpeed=-3\n"
        "Saver=99999999999\n"
        "Confirmations=31\n"
        "CmdChar=#x\n"
        "StartupSide=\n"
        "Viewer=e:\\tools\\v.exe /a=b\n"
        "Left=d:\\work\n"
        "Manual=anything\n"
        "Colours=1 2  3\n"
        "TabWidth=12\n");
    EXPECT_EQ(shown, "");
    const TCONFIG& c = config();
    EXPECT_EQ(c.Hidden, 1);
    // Only the word "on" switches a setting on; "yes" does not.
    EXPECT_EQ(c.Clock, 0);
    EXPECT_EQ(c.LeftSort, 7);
    // An unknown sort word gives 0.
    EXPECT_EQ(c.RightSort, 0);
    EXPECT_EQ(c.LeftStyle, 2);
    EXPECT_EQ(c.RightType, 1);
    EXPECT_EQ(c.TimeMode, 24);
    EXPECT_EQ(c.MouSpeed, 8);            // corrected
    EXPECT_EQ(c.Saver, 2147483647);      // clamped as a 32-bit conversion does
    EXPECT_EQ(c.Confirmations, 31u);
    // Takes the first character of "#x" and drops the rest.
    EXPECT_EQ(c.CmdChar, '#');
    EXPECT_EQ(c.StartupSide, 'L');       // empty value keeps the setting
    EXPECT_STREQ(c.Viewer, "e:\\tools\\v.exe /a=b");
    EXPECT_STREQ(c.Left, "D:\\work");    // drive letter upper-cased
    EXPECT_EQ(c.Colours[0], 1);
    // The two blanks between 2 and 3 count as one separator, so no slot is skipped.
    EXPECT_EQ(c.Colours[2], 3);
    EXPECT_EQ(c.Colours[3], 0x3E);       // untouched slots keep their defaults
    // The 12 in the file is not accepted as a tab width.
    EXPECT_EQ(c.TabWidth, 8);
}

// The Links slot came after the eighteen others: a line written before it
// still sets those, and the links keep their default until a line names them.
TEST_F(IniFile, ColoursLineWithoutTheLinksSlot) {
    // Eighteen numbers, the last of them for the clock; the links are the nineteenth slot and so
    // keep 0x1F.
    const std::string older = "Colours=31 48 30 62 26 32 7 112 79 48 3 63 48 15 14 7 27 49 \r\n";
    EXPECT_EQ(load(older), "");
    EXPECT_EQ(config().Colours[COLOUR_PANEL], 31);
    EXPECT_EQ(config().Colours[COLOUR_CLOCK], 49);
    EXPECT_EQ(config().Colours[COLOUR_LINKS], 0x1F);
    resetConfig();
    EXPECT_EQ(load("Colours=27 48 30 62 26 32 7 112 79 48 3 63 48 15 14 7 27 48 29 \r\n"), "");
    EXPECT_EQ(config().Colours[COLOUR_LINKS], 29);
    EXPECT_STREQ(colourNames[COLOUR_LINKS], "Links");
}

TEST_F(IniFile, TimeModeNeedsExactly24) {
    // The whole value has to be 24, apart from the trailing blank that another test allows; a
    // number at its start is not enough.
    load("TimeMode=24h\n");
    EXPECT_EQ(config().TimeMode, 12);
}

TEST_F(IniFile, StoredDirectoriesAndBadDirectives) {
    // Keys match in either case and a later line replaces an earlier one, so d3 ends as f:\later
    // with its drive letter raised. Two digits are no valid slot, and a line with nothing before
    // "=" is reported with an empty name.
    const std::string shown = load("D3=e:\\work\nd10=x\nd3=f:\\later\nnonsense=1\n=v\n");
    EXPECT_STREQ(storedDirectory(3), "F:\\later");
    EXPECT_NE(shown.find("Bad directive (d10) in vn.ini, line 2"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Bad directive (nonsense) in vn.ini, line 4"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Bad directive () in vn.ini, line 5"), std::string::npos) << shown;
}

TEST_F(IniFile, SectionsAndSeparators) {
    // The separator decides together with the section: associations need a colon, archiver
    // settings an equals sign, and a line with the wrong one is dropped. A header that is not
    // recognised does not close the current section, so the Delete under [Unknown] still belongs
    // to ZIP. Pairs with a colon before the first header or under [General Options] go to the
    // plain associations.
    load("*.c: cc\n"
         "[Viewer Associations]\n"
         "*.txt: e:\\tools\\ed.exe\n"
         "*.doc=word\n"
         "[Archiver:ZIP]\n"
         "extract = myunzip -x\n"
         "Unknown=1\n"
         "Compress: ignored\n"
         "[archiver:rar]\n"          // headers are case-sensitive: an ordinary line
         "Delete=notrar\n"
         "[Unknown]\n"
         "Delete=still zip\n"
         "[Colours]\n"
         "*.bak: red on blue\n"
         "[General Options]\n"
         "[Archiver:X]: y\n"
         "*.h: cc -h\n");
    ASSERT_EQ(associations().count, 2);
    EXPECT_STREQ(associations().at(0)->key, "*.c");
    EXPECT_STREQ(associations().at(0)->value, "cc");
    EXPECT_STREQ(associations().at(1)->key, "*.h");
    ASSERT_EQ(viewerAssociations().count, 1);
    EXPECT_STREQ(viewerAssociations().at(0)->key, "*.txt");
    EXPECT_STREQ(viewerAssociations().at(0)->value, "e:\\tools\\ed.exe");
    EXPECT_STREQ(archiverProgram(ARCHIVER_ZIP).Extract, "myunzip -x");
    // Set twice: "notrar" came first, under the header in the wrong case, and the line under
    // [Unknown] replaced it.
    EXPECT_STREQ(archiverProgram(ARCHIVER_ZIP).Delete, "still zip");
    // "Compress: ignored" has a colon where an archiver setting needs "=", so the default stays.
    EXPECT_STREQ(archiverProgram(ARCHIVER_ZIP).Compress, "zip -r");
    EXPECT_STREQ(archiverProgram(ARCHIVER_RAR).Delete, "rar d");
    ASSERT_EQ(colourAssociations().count, 1);
    EXPECT_STREQ(colourAssociations().at(0)->value, "red on blue");
}

TEST_F(IniFile, ReloadTakesListsAndArchiversOnly) {
    load("Hidden=on\n*.a: one\n");
    // Memory now differs from the file, which shows whether a reload touches the general options.
    config().Hidden = 0;
    const std::string shown = load("Hidden=on\nbogus=1\n*.b: two\n[Archiver:ACE]\nDelete=acedel\n", true);
    // On a reload the general options are skipped altogether, so even the unknown key "bogus"
    // brings no message.
    EXPECT_EQ(shown, "");
    EXPECT_EQ(config().Hidden, 0);
    // The list is replaced and not extended: *.a from the first load is gone.
    ASSERT_EQ(associations().count, 1);
    EXPECT_STREQ(associations().at(0)->key, "*.b");
    EXPECT_STREQ(archiverProgram(ARCHIVER_ACE).Delete, "acedel");
}

// Lines over 198 characters arrive in pieces; binary junk and NUL bytes do no harm.
TEST_F(IniFile, LongLinesAndJunk) {
    std::string longValue(300, 'x');
    std::string text = "Viewer=" + longValue + "\n";  // piece 2 is "xxx..." without "=": ignored
    // The length is given because a plain literal would end at the NUL. The eleven characters are
    // Edi, the NUL, tor=zz and the LF.
    text += std::string("Edi\0tor=zz\n", 11);           // NUL ends the text: "Edi" has no separator
    text += "\x01\x02\xff\xfe=\x80\n";
    text += "Editor2=ok\n";
    const std::string shown = load(text);
    // The piece of 198 characters includes the key: "Viewer=" takes 7 and leaves 191 for the
    // value.
    EXPECT_EQ(config().Viewer.length(), 198 - 7);
    EXPECT_STREQ(config().Editor, "");
    EXPECT_STREQ(config().Editor2, "ok");
    EXPECT_NE(shown.find("line 4"), std::string::npos) << shown;  // the junk key, after the two pieces
}

// A huge line full of "=" is one bad directive, not one per piece; after five
// reports the user is offered to stop them.
TEST_F(IniFile, BadDirectivesAreReportedOncePerLineAndMayBeStopped) {
    std::string huge;
    // 200000 times three characters make 600000, or more than 3000 pieces of 198, each with "=" in
    // it and so each a possible report.
    for (int i = 0; i < 200000; ++i) huge += "k=v";
    const std::string text = huge + "\n" + "TabWidth=4\n";
    questionsAsked = 0;
    questionAnswer = 27;
    std::string shown = load(text);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown.substr(0, 400);
    // The next real line is still read correctly after the huge one.
    EXPECT_EQ(config().TabWidth, 4);

    std::string many;
    for (int i = 0; i < 12; ++i) many += "bad" + std::to_string(i) + "=1\n";
    struct Case {
        uint8_t answer;
        int reports, questions;
    } cases[] = {{121, 5, 1}, {27, 12, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        questionsAsked = 0;
        questionAnswer = c.answer;
        shown = load(many);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), c.reports) << shown;
        EXPECT_EQ(questionsAsked, c.questions);
    }
    // SetUp does not set this variable, so the usual answer is put back for the tests that follow.
    questionAnswer = 27;
}

TEST_F(IniFile, SaveWritesSectionsInOrderWithCrLf) {
    load("d2=c:\\two\n*.c: cc\n[Editor Associations]\n*.txt: ed\n");
    storedDirectory(0) = "C:\\zero";
    config().Hidden = 1;
    config().RightSort = 9;
    // The wanted 50 rows differ from the 25 in use, and the file gets those in use.
    config().Lines = 50;
    screenRows = 25;
    ASSERT_EQ(saveConfig(), 0u);
    EXPECT_FALSE(fs::exists(dir / "vn.!!!"));
    const std::string t = readIni();
    // Searching backwards from position 0 can match only there, so this pins the start of the
    // file: the order of the sections, a blank line after each, and empty sections written with
    // their header alone.
    EXPECT_EQ(t.rfind("[Associations]\r\n*.c: cc\r\n\r\n[Viewer Associations]\r\n\r\n"
                      "[Editor Associations]\r\n*.txt: ed\r\n\r\n[Colours]\r\n\r\n[Archiver:ZIP]\r\n"
                      "Compress=zip -r\r\nCompressListfileSwitch=-@ < \r\nExtract=unzip -o\r\n",
                      0),
              0u)
        << t;
    EXPECT_NE(t.find("\r\n\r\n[Archiver:RAR]\r\n"), std::string::npos);
    EXPECT_NE(t.find("\r\n[General Options]\r\nAutoIndent=off\r\nAutoSave=off\r\nBriefWordRight=on\r\n"),
              std::string::npos);
    EXPECT_NE(t.find("\r\nHidden=on\r\n"), std::string::npos);
    EXPECT_NE(t.find("\r\nRightSort=unsorted\r\n"), std::string::npos);
    EXPECT_NE(t.find("\r\nLines=25\r\n"), std::string::npos);
    // Manual is accepted when read but not written back.
    EXPECT_EQ(t.find("Manual"), std::string::npos);
    // The colours line ends with a blank after its last number. Of the stored directories only
    // those in use are written, so d1 is left out between d0 and d2.
    EXPECT_NE(t.find("\r\nWaitDOS=off\r\nColours=27 48 30 62 26 32 7 112 79 48 3 63 48 15 14 7 27 48 31 \r\n"
                     "\r\nd0=C:\\zero\r\nd2=C:\\two\r\n"),
              std::string::npos)
        << t;
    EXPECT_EQ(t.substr(t.size() - 2), "\r\n");
    // Looks at each LF and demands a CR before it; i > 0 keeps the look back inside the string.
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == '\n') {
            ASSERT_TRUE(i > 0 && t[i - 1] == '\r') << "bare LF at " << i;
        }
}

TEST_F(IniFile, SaveThenLoadRoundTrips) {
    load("*.zip: unzip -l !\n");
    // A reference to the live settings, so after the reset and the load below c shows what came
    // from the file.
    TCONFIG& c = config();
    c.Hidden = 1;
    // Blanks and a bar inside the value have to survive, although blanks around it are trimmed on
    // reading.
    c.LeftFilter = "*.c | *.h";
    c.TimeMode = 24;
    c.CmdChar = '@';
    c.LeftSort = 8;
    c.RightStyle = 3;
    c.Confirmations = 0x1F;
    c.Colours[COLOUR_MENU] = 0x4E;
    c.CMPMask = "{a,b}*";
    ASSERT_EQ(saveConfig(), 0u);
    resetConfig();
    loadConfig(false);
    EXPECT_EQ(shownMessages, "");
    EXPECT_EQ(c.Hidden, 1);
    EXPECT_STREQ(c.LeftFilter, "*.c | *.h");
    EXPECT_EQ(c.TimeMode, 24);
    EXPECT_EQ(c.CmdChar, '@');
    EXPECT_EQ(c.LeftSort, 8);
    EXPECT_EQ(c.RightStyle, 3);
    EXPECT_EQ(c.Confirmations, 0x1Fu);
    EXPECT_EQ(c.Colours[COLOUR_MENU], 0x4E);
    EXPECT_STREQ(c.CMPMask, "{a,b}*");
    ASSERT_EQ(associations().count, 1);
    EXPECT_STREQ(associations().at(0)->value, "unzip -l !");
}

// Viewer2, Editor2 and Background default to the host's programs: at their
// default they are left out of the file, so that a later start follows
// $PAGER, $EDITOR and tmux again; a value of the user's own is written, also
// an empty prefix where the host's is not.
TEST_F(IniFile, HostDefaultsAreWrittenOnlyWhenChanged) {
    struct Kept {
        const char* name;
        // The optional keeps "not set" apart from "set but empty", so the environment can be put
        // back exactly.
        std::optional<std::string> value;
    } kept[] = {{"PAGER", {}}, {"VISUAL", {}}, {"EDITOR", {}}, {"TMUX", {}}, {"DISPLAY", {}}, {"WAYLAND_DISPLAY", {}}};
    for (Kept& k : kept) {
        if (const char* v = std::getenv(k.name)) k.value = v;
        // All six are removed so that the defaults do not depend on the desktop or terminal in
        // which the tests run.
        unsetenv(k.name);
    }
    setenv("EDITOR", "nano", 1);
    resetConfig();
    ASSERT_EQ(saveConfig(), 0u);
    std::string t = readIni();
    for (const char* key : {"\r\nViewer2=", "\r\nEditor2=", "\r\nBackground="})
        EXPECT_EQ(t.find(key), std::string::npos) << key << "\n" << t;
    // The file has no Editor2 line, so the new default must come from the changed environment; a
    // stored "nano" would hide it.
    setenv("EDITOR", "vim", 1);
    resetConfig();
    loadConfig(false);
    EXPECT_STREQ(config().Editor2, "vim");

    config().Editor2 = "emacs";
    config().Background = "xterm -e";
    ASSERT_EQ(saveConfig(), 0u);
    t = readIni();
    EXPECT_NE(t.find("\r\nEditor2=emacs\r\n"), std::string::npos) << t;
    EXPECT_NE(t.find("\r\nBackground=xterm -e\r\n"), std::string::npos) << t;
    resetConfig();
    loadConfig(false);
    EXPECT_STREQ(config().Editor2, "emacs");
    // Needs an installed tmux: there the host's default prefix is not empty, so an empty one
    // counts as the user's own choice and must appear as "Background=" with nothing after it.
    if (!sys::findOnPath("tmux").empty()) {
        setenv("TMUX", "/tmp/none,1,0", 1);
        config().Background = "";
        ASSERT_EQ(saveConfig(), 0u);
        EXPECT_NE(readIni().find("\r\nBackground=\r\n"), std::string::npos) << "no session, chosen inside tmux";
    }
    for (const Kept& k : kept) {
        if (k.value) setenv(k.name, k.value->c_str(), 1);
        else unsetenv(k.name);
    }
    // Comes after the environment is restored, so the host defaults are worked out from the real
    // variables again.
    resetConfig();
}

// The new ini file is renamed over the old one (a second name of the old file
// keeps all of it) and carries its permissions; no temporary file is left.
TEST_F(IniFile, SaveReplacesTheFileByRename) {
    writeIni("Hidden=on\r\n");
    fs::permissions(dir / "vn.ini", fs::perms::owner_read | fs::perms::owner_write);
    // Both names lead to the same file data. Writing into the old file would change old.ini too; a
    // rename gives vn.ini new data and leaves old.ini with the old.
    fs::create_hard_link(dir / "vn.ini", dir / "old.ini");
    ASSERT_EQ(saveConfig(), 0u);
    EXPECT_EQ(readIni("old.ini"), "Hidden=on\r\n");
    EXPECT_NE(readIni().find("[General Options]"), std::string::npos);
    EXPECT_EQ(fs::status(dir / "vn.ini").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(dir / "vn.!!!"));
}

// Saving does not change the settings: on the defaults two saves in a row
// write the same file, and an archiver value whose trailing blank parts it
// from the list file's name keeps the blank through a save and a read.
TEST_F(IniFile, TwoSavesWriteTheSameFileAndArchiverBlanksSurvive) {
    ASSERT_EQ(saveConfig(), 0u);
    const std::string first = readIni();
    ASSERT_NE(first.find("\r\nCompressListfileSwitch=-@ < \r\n"), std::string::npos) << first;
    ASSERT_EQ(saveConfig(), 0u);
    EXPECT_EQ(readIni(), first);
    resetConfig();
    // Emptied in memory, so the value checked after the load is not one left over from before the
    // save.
    archiverProgram(ARCHIVER_ZIP).CompressListfileSwitch = "";
    loadConfig(false);
    EXPECT_STREQ(archiverProgram(ARCHIVER_ZIP).CompressListfileSwitch, "-@ < ");
    ASSERT_EQ(saveConfig(), 0u);
    EXPECT_EQ(readIni(), first);
    // Leading blanks and the line's end still go.
    load("[Archiver:ARJ]\r\nCompress=   arj a -r -y \r\n");
    EXPECT_STREQ(archiverProgram(ARCHIVER_ARJ).Compress, "arj a -r -y ");
}

// The three values of ExactColours are written as their words and read back;
// any other word is the default, "auto".
TEST_F(IniFile, ExactColoursRoundTrips) {
    EXPECT_EQ(config().ExactColours, EXACT_COLOURS_AUTO);
    const struct { uint8_t value; const char* line; } values[] = {
        {EXACT_COLOURS_ON, "\r\nExactColours=on\r\n"},
        {EXACT_COLOURS_OFF, "\r\nExactColours=off\r\n"},
        {EXACT_COLOURS_AUTO, "\r\nExactColours=auto\r\n"},
    };
    for (const auto& v : values) {
        config().ExactColours = v.value;
        ASSERT_EQ(saveConfig(), 0u);
        const std::string t = readIni();
        // The neighbours on both sides are part of the search, so the key's place in the file is
        // fixed as well as its word.
        EXPECT_NE(t.find(std::string("\r\nEscPanelSwitch=off") + v.line + "FFRootSearch="), std::string::npos) << t;
        resetConfig();
        // 99 is none of the three values, so a load that skipped the key could not pass by leaving
        // the old value.
        config().ExactColours = 99;
        loadConfig(false);
        EXPECT_EQ(shownMessages, "");
        EXPECT_EQ(config().ExactColours, v.value) << v.line;
    }
    load("exactcolours=OFF\n");
    EXPECT_EQ(config().ExactColours, EXACT_COLOURS_OFF);
    load("ExactColours=yes\n");
    EXPECT_EQ(config().ExactColours, EXACT_COLOURS_AUTO);
}

TEST_F(IniFile, SaveTakesOverHandEditedLists) {
    load("*.a: one\n");
    // Stands for a user editing the file while the program runs: memory still holds *.a and Hidden
    // off. Saving reads the lists from the file again first, so *.b is kept and *.a is lost.
    writeIni("*.b: edited by hand\nHidden=on\n");
    ASSERT_EQ(saveConfig(), 0u);
    const std::string t = readIni();
    EXPECT_NE(t.find("*.b: edited by hand"), std::string::npos);
    EXPECT_EQ(t.find("*.a: one"), std::string::npos);
    EXPECT_NE(t.find("Hidden=off"), std::string::npos);  // general options come from memory
}

TEST_F(IniFile, SaveFailureLeavesOldFile) {
    writeIni("Hidden=on\n");
    // The directory does not exist, so nothing can be written there. The save must return an
    // error, name the path in a message and leave the first file alone.
    config().iniPath = (systemDir + "\\missing\\vn.ini").c_str();
    const unsigned rc = saveConfig();
    const std::string shown = shownMessages;
    EXPECT_NE(rc, 0u);
    EXPECT_NE(shown.find("missing"), std::string::npos) << shown;
    EXPECT_EQ(readIni(), "Hidden=on\n");
}

TEST_F(IniFile, ReadOnlyIniStaysAndNewSettingsStayInTemp) {
    writeIni("Hidden=on\n");
    ASSERT_EQ(sys::setPathAttributes(config().iniPath.c_str(), sys::FILE_READONLY), 0u);
    config().Clock = 1;
    EXPECT_EQ(saveConfig(), unsigned(sys::ERROR_ACCESS_DENIED));
    EXPECT_NE(shownMessages.find("vn.ini"), std::string::npos) << shownMessages;
    EXPECT_EQ(readIni(), "Hidden=on\n");
    // When the old file cannot be replaced, the finished new one is kept under its temporary name,
    // so the settings are not lost.
    EXPECT_NE(readIni("vn.!!!").find("\r\nClock=on\r\n"), std::string::npos);
    sys::setPathAttributes(config().iniPath.c_str(), 0);
}

TEST_F(IniFile, NamedFileOrDefaultBesideProgram) {
    // A portable copy: its own ini file stands beside it.
    writeIni("");
    // The name "vn" need not exist; its directory is what decides where the default ini file is
    // looked for.
    sys::setProgramPathForTest(systemDir + "\\vn");
    const Estring besideProgram = (systemDir + "\\vn.ini").c_str();
    config().iniPath = "";
    EXPECT_EQ(iniPath(false), besideProgram);
    EXPECT_EQ(iniPath(true), besideProgram);
    config().iniPath = (systemDir + "\\work.ini").c_str();
    // The argument true asks for the path to write: the named file is used even though it does not
    // exist yet. With false, for reading, an existing file is needed.
    EXPECT_EQ(iniPath(true), config().iniPath);
    EXPECT_EQ(iniPath(false), besideProgram);  // reading falls back while it does not exist
    // One rename changes both conditions: the named file now exists and the default beside the
    // program is gone.
    fs::rename(dir / "vn.ini", dir / "work.ini");
    EXPECT_EQ(iniPath(false), config().iniPath);
}

TEST(ParseColour, Phrases) {
    struct {
        const char* phrase;
        // start supplies what the phrase does not name: "yellow" on 0x1B keeps background 1 and
        // gives 0x16, "on green" keeps the text colour and gives 0x2B. The background is in the
        // upper four bits, and "bright" adds 8, so bright red is 4 + 8 = 0xC. An unknown word
        // gives 0 for its half, as does "on" with nothing after it, while an empty phrase changes
        // nothing. The start of a word is enough for a match, so "redder" is red.
        uint8_t start, expected;
    } cases[] = {
        {"bright red on blue", 0x00, 0x1C}, {"yellow", 0x1B, 0x16}, {"on green", 0x1B, 0x2B},
        {"Bright White On Bright Cyan", 0x00, 0xBF}, {"grey", 0x17, 0x12}, {"nonsense", 0x1B, 0x10},
        {"", 0x1B, 0x1B}, {"  red   ", 0x70, 0x74}, {"on", 0x5A, 0x0A}, {"redder", 0x00, 0x04},
    };
    for (const auto& c : cases) EXPECT_EQ(parseColour(c.phrase, c.start), c.expected) << c.phrase;
    // A null phrase is allowed and returns start unchanged, like an empty one.
    EXPECT_EQ(parseColour(nullptr, 0x33), 0x33);
}

}  // namespace
