// The editor where the text's code page and the screen's differ and one of
// them is UTF-8: a UTF-8 text (translation 1208) on a 437 screen, and an 866
// text on a UTF-8 screen. Shown, typed, pasted and searched text goes through
// the text's own form.
#include "editor_fixture.h"

#include "../foundation/no_more_files.h"
#include "editor/editor_codepage.h"
#include "foundation/user_prompt.h"

namespace editor_test {
namespace {

class CodePageTest : public EditorTest {
protected:
    void TearDown() override {
        editorTranslationCodePage() = 0;
        EditorTest::TearDown();
    }
    // The screen's code page (the fixture starts with 437) and the text's.
    void use(unsigned screen, unsigned text) {
        sys::setCodePageSetting(screen);
        resetScreenForTest(25, 80);
        editorTranslationCodePage() = text;
    }
    void runOn(VNEditor& e, const std::string& name, std::vector<Step> steps,
               std::function<void(int)> look = nullptr) {
        play(std::move(steps), std::move(look));
        ASSERT_TRUE(e.load(path(name).c_str(), -1, 0));
        e.run();
        e.storeLine();
    }
    static std::string blockText(VNEditor& e) {
        return e.block.marked ? std::string(e.textIn(e.block).c_str()) : "-";
    }
};

constexpr int SRight = 2077, F5 = 1063, F6 = 1064;

// A UTF-8 text on a 437 screen: the cursor steps over characters and counts
// cells, Del and Backspace take whole characters, a typed 437 byte goes in as
// its UTF-8, and a save changes only the edited line, bytes that are not
// UTF-8 included.
TEST_F(CodePageTest, Utf8TextOnASingleByteScreenGoesByCharacters) {
    use(437, 1208);
    make("f.txt",
         "a\xC3\xA9\xE6\x97\xA5"
         "b\r\nkeep \xFF\xC3\r\n");  // aé日b, then two bytes that are not UTF-8
    VNEditor e;
    std::string status, first, second;
    runOn(e, "f.txt", keys({Right, Right, Right, Left, Del, 0x82, 0x82, Backspace, F2}), [&](int n) {
        if (n == 3) {
            status = screenText(41, 0, 79, 0);
            first = screenText(0, 1, 5, 1);
            second = screenText(0, 2, 7, 2);
        }
    });
    EXPECT_NE(status.find("Col 5 "), std::string::npos) << status;  // a, é and the two cells of 日
    EXPECT_NE(status.find("CP1208"), std::string::npos) << status;
    EXPECT_EQ(first, "a\xC3\xA9??b ");                // é as 437's 0x82, 日 in two stand-in cells
    EXPECT_EQ(second, "keep \xC2\xA0\xE2\x94\x9C ");  // 0xFF and 0xC3 as their own glyphs
    EXPECT_EQ(read("f.txt"),
              "a\xC3\xA9\xC3\xA9"
              "b\r\nkeep \xFF\xC3\r\n");
    EXPECT_EQ(e.undoStack.size(), 4);  // Del, two typed characters, Backspace
}

// A line one byte short of full takes no character of two bytes, not even
// half of it, on either screen; a byte more still goes in.
TEST_F(CodePageTest, ANearlyFullLineTakesNoHalfCharacter) {
    struct Case {
        const char* name;
        unsigned screen, text;
        const char* typed;  // é as the screen's code page types it
    };
    const Case cases[] = {
        {"UTF-8 screen", 1208, 0, "\xC3\xA9"},
        {"437 screen", 437, 1208, "\x82"},
    };
    const std::string nearlyFull(65534, 'a');
    for (const Case& c : cases) {
        use(c.screen, c.text);
        make("f.txt", nearlyFull);
        VNEditor e;
        runOn(e, "f.txt", keys({End}) + text(c.typed) + text("x"));
        const std::string t = textOf(e);
        EXPECT_TRUE(t == nearlyFull + "x") << c.name << ": ends in " << t.substr(65530);
        EXPECT_EQ(e.undoStack.size(), 1) << c.name;
    }
}

// Alt+T to 1208 reads the bytes as characters from then on: a cursor inside
// one goes to its start, and the column counts cells.
TEST_F(CodePageTest, AltTToUtf8PutsTheCursorOnACharacter) {
    config().TranslateCP = "1208";
    make("f.txt", "\xC3\xA9\xE6\x97\xA5z");  // é日z, six bytes on a 437 screen
    VNEditor e;
    std::string status;
    runOn(e, "f.txt", keys({Right, Right, Right}) + std::vector<Step>{alt('t')} + keys({Right}), [&](int n) {
        if (n == 4) status = screenText(41, 0, 79, 0);
    });
    EXPECT_NE(status.find("Col 2 "), std::string::npos) << status;  // on 日, after é
    EXPECT_NE(status.find("CP1208"), std::string::npos) << status;
    EXPECT_EQ(e.cursorByte, 5);  // past 日, on z
}

// Marking goes by characters and the clipboard holds the screen's bytes:
// what 437 lacks is copied as '?', pasted 437 text goes in as UTF-8.
TEST_F(CodePageTest, ClipboardConvertsBetweenUtf8TextAndTheScreen) {
    use(437, 1208);
    make("f.txt", "\xC3\xA9\xE6\x97\xA5z");  // é日z
    VNEditor e;
    runOn(e, "f.txt", keys({SRight, SRight, F5}));
    EXPECT_EQ(clipText().joined("\n"), "\x82?");
    clipText().setText("\x94\x9B");  // ö¢
    sys::putClipboardText("\x94\x9B");
    VNEditor p;
    runOn(p, "f.txt", keys({End, F6}));
    EXPECT_EQ(textOf(p), "\xC3\xA9\xE6\x97\xA5z\xC3\xB6\xC2\xA2");
}

// A character the text's code page lacks, typed or in a paste, is refused
// with a message: nothing goes in, not even a '?' or a DEL in its place.
TEST_F(CodePageTest, ACharacterTheTextsCodePageLacksIsRefused) {
    struct Case {
        const char* name;
        unsigned screen, text;
        const char* typed;  // the screen's bytes of one character
    } cases[] = {
        {"\xC3\xA4 in 866 on UTF-8", 1208, 866, "\xC3\xA4"},
        {"\x84 in 1251 on 437", 437, 1251, "\x84"},
    };
    for (const Case& c : cases) {
        use(c.screen, c.text);
        make("f.txt", "ab");
        clipText().setText(std::string("x") + c.typed);
        sys::putClipboardText(std::string("x") + c.typed);
        std::vector<std::string> seen;
        VNEditor e;
        runOn(e, "f.txt", keys({End}) + text(c.typed) + keys({Enter, F6, Enter}), [&](int) {
            seen.push_back(screenText(0, 0, 79, 24));
        });
        EXPECT_EQ(textOf(e), "ab") << c.name;
        const size_t typedAt = 1 + std::string(c.typed).size();  // End, then the character's bytes
        ASSERT_GT(seen.size(), typedAt + 2) << c.name;
        EXPECT_NE(seen[typedAt].find("of this text has no"), std::string::npos) << c.name << seen[typedAt];
        EXPECT_NE(seen[typedAt + 2].find("nothing is pasted"), std::string::npos) << c.name << seen[typedAt + 2];
    }
}

// When the text's code page cannot be reached (its converter cannot be
// loaded), building the editor's byte tables tells the user once, not once
// for each byte, and every typed byte is refused. A fresh process, so that
// no converter is at hand already.
TEST_F(CodePageTest, AFailedTranslationIsToldOnceForTheWholeTable) {
    SKIP_WHERE_SANITIZERS_NEED_FILES();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static int prompts = 0;
            setUserPrompt([](const char* message, const char*, int) -> uint8_t {
                ++prompts;
                std::fprintf(stderr, "%s\n", message);
                return 27;
            });
            Estring warm = "A";
            translateCodePage(warm, 437, 866);
            use(437, 1251);
            useUpFileDescriptors();
            const uint8_t* typed = editorFromSystemMap();
            std::exit(typed && typed['A'] == 0x7F && editorToSystemMap()['A'] == '?' && prompts == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "Error translating text from Unicode to CP1251\n");
}

// Search for text typed in the screen's code page: on a 437 screen in UTF-8
// text, and as UTF-8 in an 866 text; without regard to case the letters of
// the text's code page fold. A character the text's code page lacks is
// found nowhere, not even as the '?' it would become.
TEST_F(CodePageTest, SearchFindsTextTypedInTheScreensCodePage) {
    struct Case {
        const char* name;
        unsigned screen, text;
        const char* pattern;
        uint8_t caseSensitive;
        int byte;  // -1: not found
    };
    const Case cases[] = {
        {"437 \xC3\xA9t\xC3\xA9", 437, 1208, "\x82t\x82", 1, 10},
        {"437 \xC3\x89T\xC3\x89 without case", 437, 1208, "\x90T\x90", 0, 10},
        {"437 \xC3\x89T\xC3\x89 with case", 437, 1208, "\x90T\x90", 1, -1},
        {"437 a blank and \xC3\xA9 after a wide character", 437, 1208, " \x82", 1, 9},
        {"437 ASCII alone", 437, 1208, "?", 0, 15},
        {"866 screen, \xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 typed in 866", 866, 1208,
         "\xAF\xE0\xA8\xA2\xA5\xE2", 0, 17},
        {"866 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", 1208, 866,
         "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", 1, 0},
        {"866 \xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 without case", 1208, 866,
         "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", 0, 0},
        {"866 \xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 with case", 1208, 866,
         "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", 1, -1},
        {"866 \xD0\x9C\xD0\x98\xD0\xA0 without case", 1208, 866, "\xD0\x9C\xD0\x98\xD0\xA0", 0, 8},
        {"866 lacks \xE6\x97\xA5", 1208, 866, "\xE6\x97\xA5", 0, -1},
    };
    for (const Case& c : cases) {
        use(c.screen, c.text);
        // Café 日 été? Привет, or Привет, мир? in 866.
        make("f.txt", c.text == 1208 ? "Caf\xC3\xA9 \xE6\x97\xA5 \xC3\xA9t\xC3\xA9? "
                                       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n"
                                     : "\x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0?\r\n");
        VNEditor e;
        runOn(e, "f.txt", keys({Home}));
        viewerShared().searchString = c.pattern;
        viewerShared().searchCase = c.caseSensitive;
        int32_t line = 0, byte = -1;
        play(keys({Enter}) + std::vector<Step>{ScriptedEventSource::idle()});  // "String not found"
        const int found = e.search(line, byte, false, false);
        EXPECT_EQ(found == 0 ? byte : -1, c.byte) << c.name;
    }
}

// A replace text typed in the screen's code page goes in as the text's bytes,
// and the search goes on after what was put in.
TEST_F(CodePageTest, ReplaceTextGoesInAsTheTextsBytes) {
    struct Case {
        const char* name;
        unsigned screen, text;
        const char* file;
        const char* pattern;
        const char* with;
        const char* result;
    };
    const Case cases[] = {
        {"\xD0\xBC\xD0\xB8\xD1\x80 by \xD1\x81\xD0\xB2\xD0\xB5\xD1\x82 in 866", 1208, 866,
         "\xAC\xA8\xE0 \xAC\xA8\xE0", "\xD0\x9C\xD0\x98\xD0\xA0", "\xD1\x81\xD0\xB2\xD0\xB5\xD1\x82",
         "\xE1\xA2\xA5\xE2 \xE1\xA2\xA5\xE2"},
        {"\xC3\xA9 by \xC3\x89\xC3\x89 in UTF-8 on 437", 437, 1208, "\xC3\xA9 \xC3\xA9", "\x82", "\x90\x90",
         "\xC3\x89\xC3\x89 \xC3\x89\xC3\x89"},
    };
    for (const Case& c : cases) {
        use(c.screen, c.text);
        make("f.txt", c.file);
        VNEditor e;
        runOn(e, "f.txt", keys({Home}));
        viewerShared().searchString = c.pattern;
        editorReplaceText() = c.with;
        int32_t line = 0, byte = 0;
        play(text("a") + keys({Enter}) +
             std::vector<Step>{ScriptedEventSource::idle()});  // All, "2 replacements"
        EXPECT_EQ(e.search(line, byte, false, true), 0) << c.name;
        e.storeLine();
        EXPECT_EQ(textOf(e), c.result) << c.name;
        EXPECT_EQ(e.undoStack.size(), 2) << c.name;
    }
}

}  // namespace
}  // namespace editor_test
