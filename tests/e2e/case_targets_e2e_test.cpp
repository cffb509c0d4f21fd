// Names that differ only in case, in a real terminal: a copy, a rename, an
// extraction and the editor's Save As beside a file of another spelling make a
// file of their own and never replace that one. Where the CaseFilter setting
// names the file system (as a FAT disk would be), the names fold: the overwrite
// question comes and names the file that is really there.
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e/vn_session.h"

using e2e::VnSession;

namespace {

std::string contents(const e2e::fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const e2e::fs::path& p, const std::string& text) {
    e2e::fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

bool have(const char* program) {
    return e2e::runProgram({"sh", "-c", std::string("command -v ") + program + " >/dev/null"}) == 0;
}

class CaseTargetsE2E : public ::testing::Test {
protected:
    void SetUp() override {
        dest = s.root / "dest";
        e2e::fs::create_directories(dest);
    }
    void startVn(const std::string& left = {}) {
        std::vector<std::string> args = {"/r", e2e::systemPath(dest)};
        if (!left.empty()) args.insert(args.begin(), {"/l", left});
        ASSERT_TRUE(s.start(80, 25, args));
        ASSERT_TRUE(s.waitFor("10Quit"));
    }
    void cursorTo(const std::string& name) {
        s.keys({"Home"});
        ASSERT_TRUE(s.waitRow(21, "\u2551.."));
        ASSERT_TRUE(s.stepUntilRow(21, "\u2551" + name, "Down", 10)) << "no entry " << name;
    }
    // Waits until `p` holds `text` or the screen asks about an existing file;
    // false (with the screen) when the question came.
    bool madeWithoutQuestion(const e2e::fs::path& p, const std::string& text) {
        std::string shown;
        s.waitUntil(
            [&](const std::string& screen) {
                shown = screen;
                return contents(p) == text || screen.find("already exists") != std::string::npos;
            },
            p.filename().string() + " or a question");
        if (shown.find("already exists") == std::string::npos) return true;
        ADD_FAILURE() << "asked about another file:\n" << shown;
        return false;
    }
    // The CaseFilter setting that makes the session's own file system fold
    // case: the default list with its Linux type added, as a user would.
    void foldCaseHere() {
        std::string type;
        if (e2e::runProgram({"findmnt", "-n", "-o", "FSTYPE", "-T", s.root.string()}, &type) != 0 || type.empty())
            GTEST_SKIP() << "findmnt cannot name the file system of " << s.root;
        while (!type.empty() && (type.back() == '\n' || type.back() == ' ')) type.pop_back();
        s.writeIni("CaseFilter=vfat msdos exfat iso9660 udf ntfs ntfs3 cifs smb3 " + type + "\r\n");
    }

    VnSession s;
    e2e::fs::path dest;
};

TEST_F(CaseTargetsE2E, F5BesideAnotherSpellingMakesAFileOfItsOwn) {
    writeText(s.work / "readme", "lower case bytes");
    writeText(dest / "README", "UPPER CASE BYTES");
    startVn();
    cursorTo("readme");
    s.keys({"F5"});
    ASSERT_TRUE(s.waitFor("Copy \"readme\" to"));
    s.keys({"Enter"});
    ASSERT_TRUE(madeWithoutQuestion(dest / "readme", "lower case bytes"));
    ASSERT_TRUE(s.waitGone("Copy \"readme\""));
    EXPECT_EQ(contents(dest / "README"), "UPPER CASE BYTES");
    EXPECT_EQ(contents(dest / "readme"), "lower case bytes");
}

TEST_F(CaseTargetsE2E, F6RenameBesideAnotherSpellingKeepsThatFile) {
    writeText(s.work / "a1", "first");
    writeText(s.work / "notes", "my notes");
    startVn();
    cursorTo("a1");
    s.keys({"S-F6"});
    ASSERT_TRUE(s.waitFor("Move/Rename \"a1\" to"));
    s.literal("NOTES");
    s.keys({"Enter"});
    ASSERT_TRUE(madeWithoutQuestion(s.work / "NOTES", "first"));
    EXPECT_EQ(contents(s.work / "notes"), "my notes");
    EXPECT_FALSE(e2e::fs::exists(s.work / "a1"));
    EXPECT_TRUE(s.waitRow(21, "\u2551NOTES"));
}

TEST_F(CaseTargetsE2E, ExtractingBesideAnotherSpellingMakesAFileOfItsOwn) {
    if (!have("zip") || !have("unzip")) GTEST_SKIP() << "zip and unzip are needed";
    writeText(s.root / "pack" / "readme", "from the archive");
    ASSERT_EQ(e2e::runProgram({"sh", "-c", "cd \"$0\" && zip -q \"$1\" readme", (s.root / "pack").string(),
                               (s.work / "pack.zip").string()}),
              0);
    writeText(dest / "README", "UPPER CASE BYTES");
    startVn(e2e::systemPath(s.work / "pack.zip"));
    ASSERT_TRUE(s.waitFor("pack.zip\\ ")) << s.screen();
    cursorTo("readme");
    s.keys({"F5"});
    ASSERT_TRUE(s.waitFor("Extract \"readme\" to"));
    s.keys({"Enter"});
    ASSERT_TRUE(madeWithoutQuestion(dest / "readme", "from the archive"));
    EXPECT_EQ(contents(dest / "README"), "UPPER CASE BYTES");
}

TEST_F(CaseTargetsE2E, SaveAsBesideAnotherSpellingMakesAFileOfItsOwn) {
    writeText(s.work / "f.txt", "edited\n");
    writeText(s.work / "README", "UPPER CASE BYTES");
    // Read-only: the other spelling's attribute raises no question either.
    e2e::fs::permissions(s.work / "README", e2e::fs::perms::owner_read | e2e::fs::perms::group_read);
    ASSERT_TRUE(s.start(80, 25, {"/e", "f.txt"}));
    ASSERT_TRUE(s.waitFor("Edit: "));
    s.keys({"F3"});
    ASSERT_TRUE(s.waitFor("Save As"));
    s.literal(e2e::systemPath(s.work / "readme"));
    s.keys({"Enter"});
    ASSERT_TRUE(madeWithoutQuestion(s.work / "readme", "edited\n"));
    EXPECT_EQ(contents(s.work / "README"), "UPPER CASE BYTES");
    s.keys({"Escape"});
    EXPECT_EQ(s.waitExit(), 0);
}

// A file opened by a name of another case is saved back to itself, not to a
// new file of the name typed.
TEST_F(CaseTargetsE2E, AFileOpenedUnderAnotherCaseIsSavedToItself) {
    writeText(s.work / "readme", "text\n");
    ASSERT_TRUE(s.start(80, 25, {"/e", "README"}));
    ASSERT_TRUE(s.waitFor("Edit: "));
    EXPECT_NE(s.screen().find("readme"), std::string::npos) << "the title names the file that is there";
    s.literal("new ");
    s.keys({"F2"});
    s.keys({"Escape"});
    EXPECT_EQ(s.waitExit(), 0);
    EXPECT_EQ(contents(s.work / "readme"), "new text\n");
    EXPECT_FALSE(e2e::fs::exists(s.work / "README"));
}

// CaseFilter names this file system: "readme" is README there, so the copy asks
// and names README; Cancel keeps it, OK replaces it under the name asked for.
TEST_F(CaseTargetsE2E, OnAFoldingFileSystemTheQuestionNamesTheFileThatIsThere) {
    foldCaseHere();
    writeText(s.work / "readme", "lower case bytes");
    writeText(dest / "README", "UPPER CASE BYTES");
    startVn();
    cursorTo("readme");
    s.keys({"F5"});
    ASSERT_TRUE(s.waitFor("Copy \"readme\" to"));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("File already exists, Overwrite?"));
    EXPECT_NE(s.screen().find(e2e::systemPath(dest / "README")), std::string::npos) << s.screen();
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone("File already exists"));
    EXPECT_EQ(contents(dest / "README"), "UPPER CASE BYTES");
    EXPECT_FALSE(e2e::fs::exists(dest / "readme"));

    s.keys({"F5"});
    ASSERT_TRUE(s.waitFor("Copy \"readme\" to"));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("File already exists, Overwrite?"));
    s.keys({"Enter"});
    for (int i = 0; i < 400 && contents(dest / "readme") != "lower case bytes"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(contents(dest / "readme"), "lower case bytes");
    EXPECT_FALSE(e2e::fs::exists(dest / "README")) << "one file, not two spellings";
}

}  // namespace
