// A member edited with F4 goes back into its archive as soon as the editor
// ends, the internal one or an external one, with no further key: the
// archive on disk and the panel show the edit. When the archiver fails, a
// message names the member and the edited copy is kept.
#include <chrono>
#include <fstream>
#include <thread>

#include "e2e/vn_session.h"

using e2e::VnSession;

namespace {

bool have(const char* program) {
    return e2e::runProgram({"sh", "-c", std::string("command -v ") + program}) == 0;
}

class MemberEditE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have("zip") || !have("unzip")) GTEST_SKIP() << "zip and unzip are needed";
        e2e::fs::create_directories(s.work / "t");
        { std::ofstream(s.work / "t" / "note.txt", std::ios::binary) << "old\n"; }
        const std::string dir = (s.work / "t").string();
        ASSERT_EQ(e2e::runProgram({"sh", "-c", "cd \"$0\" && zip -q ../notes.zip note.txt", dir}), 0);
    }
    // Opens the archive with the cursor on note.txt.
    void openArchive(const std::string& ini = "") {
        s.writeIni(ini);
        ASSERT_TRUE(s.start(80, 25, {"/l", e2e::systemPath(s.work / "notes.zip")}));
        ASSERT_TRUE(s.waitFor("notes.zip\\ ")) << s.screen();
        s.keys({"Down"});
        ASSERT_TRUE(s.waitRow(21, "\u2551note.txt")) << s.screen();
    }
    // The member's text in the archive on disk once it is `want` (or the
    // last text read, after the wait).
    std::string memberText(const std::string& want) {
        std::string text;
        for (int waited = 0; waited <= VnSession::defaultWaitMs; waited += 50) {
            text.clear();
            e2e::runProgram({"unzip", "-p", (s.work / "notes.zip").string(), "note.txt"}, &text);
            if (text == want) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return text;
    }
    // Edits note.txt in the internal editor: "new " typed in front, F2, Esc.
    void editInside() {
        s.keys({"F4"});
        ASSERT_TRUE(s.waitFor("Line 1 ")) << s.screen();
        s.literal("new ");
        ASSERT_TRUE(s.waitFor("Col 5 ")) << s.screen();
        s.keys({"F2"});
        // A lone Esc straight after F2's sequence could be read as part of it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        s.keys({"Escape"});
    }
    VnSession s;
};

}  // namespace

TEST_F(MemberEditE2E, TheInternalEditorsSaveIsInTheArchiveWhenItEnds) {
    openArchive();
    editInside();
    EXPECT_EQ(memberText("new old\n"), "new old\n") << s.screen();
    // The panel lists the member as the archive now holds it.
    EXPECT_TRUE(s.waitRow(2, "\u2551note.txt     \u2502       8")) << s.screen();
    // Leaving the archive later runs nothing more and changes nothing.
    s.keys({"C-PPage"});
    ASSERT_TRUE(s.waitRow(21, "\u2551notes.zip")) << s.screen();
    EXPECT_EQ(memberText("new old\n"), "new old\n");
}

TEST_F(MemberEditE2E, AnExternalEditorsChangeIsInTheArchiveWhenItEnds) {
    openArchive("Editor=sed -i s/old/external/\r\n");
    s.keys({"F4"});
    EXPECT_EQ(memberText("external\n"), "external\n") << s.screen();
    EXPECT_TRUE(s.waitRow(2, "\u2551note.txt     \u2502       9")) << s.screen();
}

TEST_F(MemberEditE2E, AFailedUpdateNamesTheMemberAndKeepsTheCopy) {
    openArchive("[Archiver:ZIP]\r\nCompress=false\r\n");
    editInside();
    ASSERT_TRUE(s.waitFor("An error occurred updating")) << s.screen();
    EXPECT_TRUE(s.waitFor("note.txt to ")) << s.screen();
    EXPECT_EQ(memberText("old\n"), "old\n");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("The edited copy is kept in")) << s.screen();
    // The copy named there holds the edit.
    std::string kept;
    for (const std::string& line : s.lines()) {
        const size_t at = line.find("C:\\");
        if (at != std::string::npos && line.find("note.txt", at) != std::string::npos) {
            kept = line.substr(at + 2, line.find("note.txt", at) + 8 - at - 2);
            for (char& c : kept)
                if (c == '\\') c = '/';
        }
    }
    ASSERT_FALSE(kept.empty()) << s.screen();
    std::ifstream in(kept, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "new old\n") << kept;
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("10Quit")) << s.screen();
}
