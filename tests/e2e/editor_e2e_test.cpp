// The help window from the panels, the viewer and the editor, and the
// editor's blocks, replace and Save As checked on disk, in the real program.
#include "vn_session.h"

#include <algorithm>
#include <csignal>
#include <sys/stat.h>

namespace e2e {
namespace {

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const fs::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

TEST(HelpE2E, F1ShowsTheTopicOfThePanelsTheViewerAndTheEditor)
{
    VnSession s;
    writeText(s.work / "f.txt", "some text\n");
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.keys({"F1"});
    ASSERT_TRUE(s.waitFor("The Panels and Keys"));
    ASSERT_TRUE(s.waitFor(" Esc to Exit "));
    // F1 inside help opens the contents above; Esc comes back.
    s.keys({"F1"});
    ASSERT_TRUE(s.waitFor("Help Contents"));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitFor("The Panels and Keys"));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone(" Esc to Exit "));

    // The viewer: the cursor goes from ".." to f.txt.
    s.keys({"Down"});
    s.keys({"F3"});
    ASSERT_TRUE(s.waitFor("View: "));
    s.keys({"F1"});
    ASSERT_TRUE(s.waitFor("The File Viewer"));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone("The File Viewer"));
    ASSERT_TRUE(s.waitFor("some text"));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone("View: "));

    s.keys({"F4"});
    ASSERT_TRUE(s.waitFor("Edit: "));
    s.keys({"F1"});
    ASSERT_TRUE(s.waitFor("The Text Editor"));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone("The Text Editor"));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone("Edit: "));
}

TEST(ViewerE2E, AFifoShowsWhatIsWrittenIntoIt)
{
    VnSession s;
    const fs::path fifo = s.work / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(s.start(80, 25, {"/v", "pipe"}));
    ASSERT_TRUE(s.waitFor("View: "));
    // The viewer is open although nothing was written; a writer can come now.
    const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(w, 0);
    const std::string text = "first line\nsecond line\n";
    ASSERT_EQ(::write(w, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    s.keys({"End"});
    ASSERT_TRUE(s.waitFor("second line"));
    ::close(w);
    s.keys({"Escape"});
    EXPECT_EQ(s.waitExit(), 0);
}

TEST(EditorE2E, BlockCopyIsSavedToDisk)
{
    VnSession s;
    writeText(s.work / "f.txt", "abc\nxyz\n");
    ASSERT_TRUE(s.start(80, 25, {"/e", "f.txt"}));
    ASSERT_TRUE(s.waitFor("Edit: "));
    // Mark "ab", copy it with F5, paste it at the end of the second line.
    s.keys({"S-Right"});
    ASSERT_TRUE(s.waitFor("Col 2 "));
    s.keys({"S-Right"});
    ASSERT_TRUE(s.waitFor("Col 3 "));
    s.keys({"F5"});
    s.keys({"Down"});
    ASSERT_TRUE(s.waitFor("Line 2 "));
    s.keys({"End"});
    ASSERT_TRUE(s.waitFor("Col 4 "));
    s.keys({"F6"});
    ASSERT_TRUE(s.waitRow(2, "xyzab"));
    s.keys({"F2"});
    s.keys({"Escape"});
    EXPECT_EQ(s.waitExit(), 0);
    EXPECT_EQ(readFile(s.work / "f.txt"), "abc\nxyzab\n");
}

TEST(EditorE2E, AMouseDragMarksABlockToCopy)
{
    VnSession s;
    writeText(s.work / "f.txt", "hello world\n");
    ASSERT_TRUE(s.start(80, 25, {"/e", "f.txt"}));
    ASSERT_TRUE(s.waitFor("Edit: "));
    // Press on "h", drag (button 32: moving with the left button) to the
    // blank, release; copy with F5 and paste at the end of the line.
    s.mouse(0, 0, 1, false);
    s.mouse(32, 5, 1, false);
    s.mouse(0, 5, 1, true);
    ASSERT_TRUE(s.waitFor("Col 6 "));
    s.keys({"F5"});
    s.keys({"End"});
    ASSERT_TRUE(s.waitFor("Col 12 "));
    s.keys({"F6"});
    ASSERT_TRUE(s.waitRow(1, "hello worldhello"));
    s.keys({"S-F10"});
    EXPECT_EQ(s.waitExit(), 0);
    EXPECT_EQ(readFile(s.work / "f.txt"), "hello worldhello\n");
}

TEST(EditorE2E, ReplaceAllIsSavedToDisk)
{
    VnSession s;
    writeText(s.work / "f.txt", "one two one\r\nthree one\r\n");
    ASSERT_TRUE(s.start(80, 25, {"/e", "f.txt"}));
    ASSERT_TRUE(s.waitFor("Edit: "));
    s.keys({"F8"});
    ASSERT_TRUE(s.waitFor("Replace with:"));
    s.literal("one");
    s.keys({"Tab"});
    s.literal("1");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor(" String Found "));
    s.keys({"a"});
    ASSERT_TRUE(s.waitFor("3 replacements"));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone("3 replacements"));
    s.keys({"S-F10"});
    EXPECT_EQ(s.waitExit(), 0);
    EXPECT_EQ(readFile(s.work / "f.txt"), "1 two 1\r\nthree 1\r\n");
}

TEST(EditorE2E, SaveAsWritesIntoAnotherDirectory)
{
    VnSession s;
    fs::create_directories(s.root / "other");
    writeText(s.work / "f.txt", "text\n");
    ASSERT_TRUE(s.start(80, 25, {"/e", "f.txt"}));
    ASSERT_TRUE(s.waitFor("Edit: "));
    s.literal("new ");
    s.keys({"F3"});
    ASSERT_TRUE(s.waitFor("Save As"));
    // The field holds the file's name: the first key typed replaces it.
    s.literal(systemPath(s.root / "other" / "g.txt"));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("g.txt"));
    s.keys({"Escape"});
    EXPECT_EQ(s.waitExit(), 0);
    EXPECT_EQ(readFile(s.root / "other" / "g.txt"), "new text\n");
    EXPECT_EQ(readFile(s.work / "f.txt"), "text\n");
}

// A UTF-8 file on a code page 437 screen, read as UTF-8 after Alt+T: the
// terminal shows é, 日 takes two stand-in cells, Del takes it whole, and an é
// typed on the keyboard is saved as its UTF-8.
TEST(EditorE2E, Utf8TextOnASingleByteScreen)
{
    VnSession s;
    s.writeIni("CodePage=437\r\nTranslateCP=1208\r\n");
    writeText(s.work / "f.txt", "a\xC3\xA9\xE6\x97\xA5" "b\n");  // aé日b
    ASSERT_TRUE(s.start(80, 25, {"/e", "f.txt"}));
    ASSERT_TRUE(s.waitFor("CP437"));
    s.keys({"M-t"});
    ASSERT_TRUE(s.waitFor("CP1208"));
    ASSERT_TRUE(s.waitRow(1, "a\xC3\xA9??b"));
    s.keys({"End"});
    ASSERT_TRUE(s.waitFor("Col 6 "));
    s.keys({"Left"});
    ASSERT_TRUE(s.waitFor("Col 5 "));
    s.keys({"Left"});
    ASSERT_TRUE(s.waitFor("Col 3 "));  // on 日, after a and é
    s.keys({"DC"});
    ASSERT_TRUE(s.waitRow(1, "a\xC3\xA9" "b"));
    s.literal("\xC3\xA9");
    ASSERT_TRUE(s.waitRow(1, "a\xC3\xA9\xC3\xA9" "b"));
    s.keys({"S-F10"});
    EXPECT_EQ(s.waitExit(), 0);
    EXPECT_EQ(readFile(s.work / "f.txt"), "a\xC3\xA9\xC3\xA9" "b\n");
}

// The status line names the character under the cursor: in UTF-8 text a
// character of several bytes by its code point, in the cells the byte form
// takes (the line still ends with the code page at column 80); a single byte,
// a byte that is not UTF-8, and any byte of a single-byte code page by itself.
TEST(EditorE2E, StatusLineShowsTheCodePointOfAUtf8Character)
{
    VnSession s;
    s.writeIni("TranslateCP=1251\r\n");
    writeText(s.work / "f.txt", "a\xE7\x95\x8C\xF0\x9F\x98\x80\x80" "b\n");  // a界😀, a stray byte, b
    ASSERT_TRUE(s.start(80, 25, {"/e", "f.txt"}));
    ASSERT_TRUE(s.waitFor("Col 1     97 x61 CP1208"));
    for (const std::string shown : {"Col 2    U+754C  CP1208", "Col 4    U+1F600 CP1208", "Col 6    128 x80 CP1208"}) {
        s.keys({"Right"});
        ASSERT_TRUE(s.waitFor(shown));
        const std::string status = s.row(0);
        EXPECT_EQ(status.size(), 80u) << status;
        EXPECT_EQ(status.substr(status.size() - shown.size()), shown) << status;
    }
    s.keys({"Home", "Right"});
    ASSERT_TRUE(s.waitFor("Col 2    U+754C  CP1208"));
    s.keys({"M-t"});
    ASSERT_TRUE(s.waitFor("Col 2    231 xE7 CP1251"));
    s.keys({"Escape"});
    EXPECT_EQ(s.waitExit(), 0);
}


// A new file read by code page 1251 (Alt+T) on a UTF-8 terminal: a character 1251 has
// (ж) is typed as its byte; one it lacks (ä, 中) is refused with a message,
// never stored as something less.
TEST(EditorE2E, ACharacterTheCodePageLacksIsRefusedWithAMessage)
{
    VnSession s;
    s.writeIni("TranslateCP=1251\r\n");
    ASSERT_TRUE(s.start(80, 25, {"/e", "n.txt"}));
    ASSERT_TRUE(s.waitFor("File does not exist, Create?"));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("CP1208"));
    s.keys({"M-t"});
    ASSERT_TRUE(s.waitFor("CP1251"));
    s.literal("\xD0\xB6");  // ж
    ASSERT_TRUE(s.waitFor("Col 2 "));
    for (const char* lacking : {"\xC3\xA4", "\xE4\xB8\xAD"}) {  // ä, 中
        s.literal(lacking);
        ASSERT_TRUE(s.waitFor(std::string("Code page 1251 of this text has no \"") + lacking + "\""));
        s.keys({"Enter"});
        ASSERT_TRUE(s.waitGone("Code page 1251"));
    }
    s.literal("b");
    ASSERT_TRUE(s.waitFor("Col 3 "));
    s.keys({"S-F10"});
    EXPECT_EQ(s.waitExit(), 0);
    EXPECT_EQ(readFile(s.work / "n.txt"), "\xE6" "b");
}


// A new file written in the editor is saved with LF line ends, so a shell
// script made that way runs; the status line says "LF".
TEST(EditorE2E, AShellScriptWrittenInTheEditorRuns)
{
    VnSession s;
    s.writeIni("Confirmations=8\r\n");
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.keys({"S-F4"});
    ASSERT_TRUE(s.waitFor("Edit the file:"));
    s.keys({"C-y"});
    s.literal("run.sh");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("File does not exist, Create?"));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("Edit: "));
    s.literal("#!/bin/sh");
    s.keys({"Enter"});
    s.literal("echo ok");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("Line 3 "));
    EXPECT_EQ(s.row(0).substr(37, 5), "LF   ") << s.row(0);
    s.keys({"F2"});
    ASSERT_TRUE(s.waitUntil([&](const std::string&) { return readFile(s.work / "run.sh") == "#!/bin/sh\necho ok\n"; },
                            "run.sh saved with LF"));
    s.keys({"F10"});
    ASSERT_TRUE(s.waitFor("10Quit"));
    s.literal("chmod +x run.sh && ./run.sh");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone("chmod +x"));
    s.keys({"C-o"});
    auto trimmed = [](std::string line) {
        line.erase(line.find_last_not_of(' ') + 1);
        return line.erase(0, line.find_first_not_of(' '));
    };
    ASSERT_TRUE(s.waitUntil(
        [&](const std::string&) {
            const std::vector<std::string> all = s.lines();
            return std::any_of(all.begin(), all.end(), [&](const std::string& l) { return trimmed(l) == "ok"; });
        },
        "the script's \"ok\" on the user screen"))
        << s.screen();
    s.keys({"C-o"});
    s.keys({"F10"});
    EXPECT_EQ(s.waitExit(), 0);
}

// A file with CR LF line ends keeps them after an edit, also for the lines
// added; the status line says "CRLF".
TEST(EditorE2E, ACrLfFileKeepsCrLfAfterAnEdit)
{
    VnSession s;
    writeText(s.work / "dos.txt", "one\r\ntwo\r\n");
    ASSERT_TRUE(s.start(80, 25, {"/e", "dos.txt"}));
    ASSERT_TRUE(s.waitFor("Edit: "));
    ASSERT_TRUE(s.waitFor("CRLF"));
    EXPECT_EQ(s.row(0).substr(37, 5), "CRLF ") << s.row(0);
    EXPECT_EQ(s.row(0).size(), 80u) << s.row(0);
    s.keys({"End"});
    s.literal("!");
    s.keys({"Enter"});
    s.literal("new");
    s.keys({"S-F10"});
    EXPECT_EQ(s.waitExit(), 0);
    EXPECT_EQ(readFile(s.work / "dos.txt"), "one!\r\nnew\r\ntwo\r\n");
}

// Hidden temporaries beside a file, of the names a save makes (".f.vnXXXXXX").
std::vector<std::string> hiddenCopies(const fs::path& dir, const std::string& leaf)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (n.rfind("." + leaf + ".vn", 0) == 0)
            out.push_back(n);
    }
    return out;
}

std::string bigText(size_t bytes)
{
    std::string text;
    text.reserve(bytes + 64);
    for (int i = 0; text.size() < bytes; ++i)
        text += "line " + std::to_string(i) + " of a text larger than the limit\n";
    return text;
}

// A 2 MB text under a 512 KiB file size limit: the safe copy stops at the
// limit, and so would a rewrite in place, so none is offered; the message
// says why, the file keeps its bytes and the text stays modified.
TEST(EditorE2E, SaveBeyondTheFileSizeLimitOffersNoRewriteAndKeepsTheFile)
{
    VnSession s;
    const std::string old = bigText(2 << 20);
    writeText(s.work / "big.txt", old);
    s.shellBefore = "ulimit -f 1024;";
    ASSERT_TRUE(s.start(100, 25, {"/e", "big.txt"}));
    ASSERT_TRUE(s.waitFor("Edit: "));
    s.literal("X");
    ASSERT_TRUE(s.waitFor("Col 2 "));
    s.keys({"F2"});
    ASSERT_TRUE(s.waitFor("more than the file size limit of"));
    const std::string shown = s.screen();
    EXPECT_NE(shown.find("The file is unchanged"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Rewrite"), std::string::npos) << shown;
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone("file size limit"));
    EXPECT_TRUE(s.waitFor(" *  Line 1"));
    EXPECT_TRUE(readFile(s.work / "big.txt") == old) << "the file on disk changed";
    EXPECT_TRUE(hiddenCopies(s.work, "big.txt").empty());
}

// SIGTERM while a large text is being saved: the hidden copy goes with the
// program, and the file keeps its old text. A copy of that naming left by a
// save that could not clean up (kill -9) goes at the next save; another
// hidden file is kept.
TEST(EditorE2E, ASaveCutShortLeavesNoHiddenCopy)
{
    VnSession s;
    const std::string old = bigText(64 << 20);
    writeText(s.work / "big.txt", old);
    ASSERT_TRUE(s.start(80, 25, {"/e", "big.txt"}));
    ASSERT_TRUE(s.waitFor("Edit: ", 60000));
    const pid_t vn = s.processId();
    ASSERT_GT(vn, 0);
    // Stopped while its copy is there, it is surely in the middle of a save.
    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
        s.literal("X");
        s.keys({"F2"});
        for (int spin = 0; spin < 2000000 && !caught; ++spin) {
            if (hiddenCopies(s.work, "big.txt").empty())
                continue;
            kill(vn, SIGSTOP);
            caught = !hiddenCopies(s.work, "big.txt").empty();
            if (!caught)
                kill(vn, SIGCONT);
        }
        if (!caught) {
            ASSERT_TRUE(s.waitGone(" *  Line"));
        }
    }
    ASSERT_TRUE(caught) << "no save was caught in the middle";
    kill(vn, SIGTERM);
    kill(vn, SIGCONT);
    EXPECT_EQ(s.waitExit(60000), 128 + SIGTERM);
    EXPECT_EQ(hiddenCopies(s.work, "big.txt"), std::vector<std::string>{});
    EXPECT_TRUE(readFile(s.work / "big.txt") == old) << "the file on disk changed";

    VnSession next;
    writeText(next.work / "f.txt", "text\n");
    writeText(next.work / ".f.txt.vnQ7x2Lp", "half a save");
    writeText(next.work / ".f.txt.vn-notes", "not ours");
    ASSERT_TRUE(next.start(80, 25, {"/e", "f.txt"}));
    ASSERT_TRUE(next.waitFor("Edit: "));
    next.literal("new ");
    next.keys({"S-F10"});
    EXPECT_EQ(next.waitExit(), 0);
    EXPECT_EQ(readFile(next.work / "f.txt"), "new text\n");
    EXPECT_EQ(hiddenCopies(next.work, "f.txt"), std::vector<std::string>{".f.txt.vn-notes"});
}

}  // namespace
}  // namespace e2e
